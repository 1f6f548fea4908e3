/*
 * Turns loader calls into stereo rendering, head tracking and profile changes for one App. A
 * StereoLoader guards the call order with its own state and forwards accepted calls to the shared
 * StereoKit, which copies its profile and running flag into StereoView. Profiles from files, the
 * store or a payload gather in profiles_; a chosen one waits in pending_ until gameplay calls
 * reloadDeviceParameters. The head attitude passes through the tracker at most once a frame,
 * HeadPoseDriver applies it to the camera, and latestRotation can then supply a newer reading.
 */
#include <algorithm>
#include <cstring>
#include <filesystem>
#include <memory>

#include "engine/app.h"
#include "engine/core/file.h"
#include "engine/input/attitude.h"
#include "engine/render/render.h"
#include "engine/render/stereo_view.h"
#include "engine/xr/xr.h"

namespace gz {

// ---- loader ----

StereoLoader::StereoLoader(App& app) : app_(app) {}

void StereoLoader::note(const char* call) {
  // A fixed buffer: a loader is made mid-game and must not allocate; the oldest calls are
  // the ones tests and logs look at, so a full history keeps them and drops the newest.
  const size_t n = std::strlen(call) + (historyLength_ ? 1 : 0);
  // The separator counts towards the length, so a name goes in whole with its space or not at all:
  // after "initialize" (10 characters), "start" needs 6 more.
  if (historyLength_ + n > history_.size()) return;
  if (historyLength_) history_[historyLength_++] = ' ';
  std::memcpy(history_.data() + historyLength_, call, std::strlen(call));
  historyLength_ += std::strlen(call);
}

// Looks the kit up without StereoKit::of, so destroying a loader does not build a kit. A loader in
// Created or Deinitialized holds nothing and leaves the kit alone, even if another loader is using
// it.
StereoLoader::~StereoLoader() {
  if (state_ == State::Running || state_ == State::Initialized || state_ == State::Stopped) {
    if (StereoKit* kit = app_.module<StereoKit>()) {
      if (state_ == State::Running) kit->onStop();
      kit->onDeinitialize();
    }
  }
}

bool StereoLoader::initialize() {
  note("initialize");
  // A deinitialised loader may be initialised again, so one loader can go through several rounds.
  if (state_ != State::Created && state_ != State::Deinitialized) return false;
  StereoKit::of(app_).onInitialize();
  state_ = State::Initialized;
  return true;
}

bool StereoLoader::start() {
  note("start");
  if (state_ != State::Initialized && state_ != State::Stopped) return false;
  StereoKit::of(app_).onStart();
  state_ = State::Running;
  return true;
}

bool StereoLoader::stop() {
  note("stop");
  if (state_ != State::Running) return false;
  StereoKit::of(app_).onStop();
  state_ = State::Stopped;
  return true;
}

bool StereoLoader::deinitialize() {
  note("deinitialize");
  if (state_ == State::Created || state_ == State::Deinitialized) return false;
  StereoKit& kit = StereoKit::of(app_);
  if (state_ == State::Running) kit.onStop();
  kit.onDeinitialize();
  state_ = State::Deinitialized;
  return true;
}

// ---- kit ----

StereoKit& StereoKit::of(App& app) {
  if (StereoKit* k = app.module<StereoKit>()) return *k;
  return app.installModule(std::make_unique<StereoKit>(app));
}

StereoKit::StereoKit(App& app)
    : app_(app), profile_(builtInProfiles().front()), profiles_(builtInProfiles()) {
  profiles_.reserve(16);
  saved_.reserve(256);  // a profile's JSON is about 150 characters
  savedApplied_.reserve(256);
  // Files come before the remembered profile, so one equal to a file's is found in the list; taken
  // earlier, it would be listed ahead of the files.
  loadProfileFiles();
  takeSavedProfile();                      // read now, so the first loader to start parses nothing
  StereoView::of(app_).poseSource = this;  // made now rather than when the first loader starts
  app_.world().addSubsystem(this);
}

void StereoKit::loadProfileFiles() {
  namespace fs = std::filesystem;
  const fs::path dir = fs::path(app_.assetDir()) / "headsets";
  std::error_code ec;
  if (!fs::is_directory(dir, ec)) return;
  std::vector<fs::path> files;
  for (const auto& e : fs::directory_iterator(dir, ec))
    if (e.path().extension() == ".json") files.push_back(e.path());
  std::sort(files.begin(), files.end());  // the picker lists them in a stable order
  for (const fs::path& f : files) {
    std::string text, error;
    readFile(f.string(), text);  // an unreadable file parses as empty and is logged below
    HeadsetProfile p;
    if (!profileFromJson(text, p, error)) {
      app_.log().error("stereo kit: " + f.string() + ": " + error);
      continue;
    }
    // Named before the comparison because equality covers the name too: the same optics under two
    // names make two entries, while an exact copy is dropped.
    if (p.name.empty()) p.name = f.stem().string();
    if (std::find(profiles_.begin(), profiles_.end(), p) == profiles_.end()) profiles_.push_back(p);
  }
}

StereoKit::~StereoKit() {
  StereoView& v = StereoView::of(app_);
  // Clears the pointer only if it is still this kit's, since another source may have replaced it;
  // left in place, it would point at a destroyed kit.
  if (v.poseSource == this) v.poseSource = nullptr;
  app_.world().removeSubsystem(this);
}

void StereoKit::onInitialize() {
  initialized_ = true;
  tracker_.reset();
  // No frame has this number, so the next headRotation feeds the reset tracker even if a sample
  // was already taken this frame.
  trackedFrame_ = -1;
  takeSavedProfile();
}

void StereoKit::takeSavedProfile() {
  app_.prefs().readString(profileKey_, saved_);
  if (!saved_.empty() && saved_ != savedApplied_) {
    // Recorded before parsing, so unusable text is logged once and not parsed again at the next
    // initialise. The view is not touched here; onStart passes the profile on.
    savedApplied_ = saved_;
    HeadsetProfile p;
    std::string error;
    if (profileFromJson(saved_, p, error)) {
      profile_ = p;
      if (std::find(profiles_.begin(), profiles_.end(), p) == profiles_.end())
        profiles_.push_back(p);
    } else {
      app_.log().info("stereo kit: the remembered headset profile is unusable (" + error +
                      "); using \"" + profile_.name + "\"");
    }
  }
}

void StereoKit::onStart() {
  running_ = true;
  updateScreenParameters();
  applyView();
}

// The picker closes with the kit, but a pending profile stays and can still be applied by
// reloadDeviceParameters.
void StereoKit::onStop() {
  running_ = false;
  pickerOpen_ = false;
  applyView();
}

void StereoKit::onDeinitialize() {
  running_ = false;
  initialized_ = false;
  pickerOpen_ = false;
  applyView();
}

// The view holds copies, so this must run after a change of running_ or profile_ that the renderer
// should see.
void StereoKit::applyView() {
  StereoView& v = StereoView::of(app_);
  v.enabled = running_;
  v.interLens = profile_.interLens;
  v.screenToLens = profile_.screenToLens;
  v.trayToLens = profile_.trayToLens;
  v.fovLeft = profile_.fovLeft, v.fovRight = profile_.fovRight;
  v.fovBottom = profile_.fovBottom, v.fovTop = profile_.fovTop;
  v.k1 = profile_.k1, v.k2 = profile_.k2;
}

// A portrait screen of 1080 by 1920 pixels gives a width of 1920 and a height of 1080.
void StereoKit::updateScreenParameters() {
  const Screen& s = app_.screen();
  // The kit always lays the eyes side by side across the long edge.
  screenWidth_ = std::max(s.width, s.height);
  screenHeight_ = std::min(s.width, s.height);
}

bool StereoKit::gearButtonPressed() const {
  return running_ && app_.input().gearPressed;
}
bool StereoKit::closeButtonPressed() const {
  return running_ && app_.input().closePressed;
}
bool StereoKit::triggerHeldPressed() const {
  return running_ && app_.input().trigger;
}

void StereoKit::recenter() {
  headRotation();  // this frame's sample first, so its heading is the one taken
  tracker_.recenter();
  // headRotation returns the cached head_ for the rest of this frame, so it is refreshed here;
  // otherwise a driver running later would still apply the old heading.
  head_ = tracker_.rotation();
  ++recenterCount_;
}

void StereoKit::scanDeviceParameters() {
  if (!app_.options().headless) {
    pickerOpen_ = true;
    return;
  }
  // No one to ask: take the profile after the current one.
  size_t i = 0;
  while (i < profiles_.size() && !(profiles_[i] == profile_)) ++i;
  // Wraps at the end: with three profiles and the third in use, i is 2 and (2 + 1) % 3 gives the
  // first. The reference into profiles_ stays valid because offerProfile finds an equal entry and
  // does not grow the list.
  offerProfile(profiles_[(i + 1) % profiles_.size()]);
}

void StereoKit::choose(int index) {
  if (index < 0 || size_t(index) >= profiles_.size()) return;
  pickerOpen_ = false;
  offerProfile(profiles_[size_t(index)]);
}

// Only the latest offer waits: another one before reloadDeviceParameters replaces it and restarts
// the wait for the next frame.
void StereoKit::offerProfile(const HeadsetProfile& p) {
  pending_ = p;
  hasPending_ = true;
  pendingFrame_ = long(app_.time().frameCount);
  if (std::find(profiles_.begin(), profiles_.end(), p) == profiles_.end()) profiles_.push_back(p);
}

bool StereoKit::hasNewDeviceParameters() const {
  // An offer made in frame 100 is first reported in frame 101, whatever order the callers run in.
  return hasPending_ && long(app_.time().frameCount) > pendingFrame_;
}

void StereoKit::reloadDeviceParameters() {
  if (!hasNewDeviceParameters()) return;
  profile_ = pending_;
  hasPending_ = false;
  applyView();
  savedApplied_ = profileToJson(profile_);  // what the store now holds is the profile in use
  app_.prefs().setString(profileKey_, savedApplied_);
  app_.log().info("stereo kit: headset profile \"" + profile_.name + "\"");
}

bool StereoKit::importPayload(const std::string& payload, std::string& error) {
  HeadsetProfile p;
  if (!profileFromPayload(payload, p, error)) {
    app_.log().info("stereo kit: " + error + "; keeping \"" + profile_.name + "\"");
    return false;
  }
  offerProfile(p);
  return true;
}

Quat StereoKit::headRotation() {
  const long frame = long(app_.time().frameCount);
  // The first caller in a frame advances the tracker and later ones get the cached result, because
  // a second update would count the same frame time twice.
  if (frame != trackedFrame_) {
    trackedFrame_ = frame;
    head_ = tracker_.update(attitudeToEngine(app_.input().attitude), app_.time().unscaledDeltaTime);
  }
  return head_;
}

void StereoKit::frameEnd() {
  if (running_) headRotation();
}

bool StereoKit::latestRotation(const Camera& cam, Quat& outRotation) {
  Input& in = app_.input();
  const long frame = long(app_.time().frameCount);
  if (!running_ || trackedFrame_ != frame || in.lookOverride || !in.sampleAttitude) return false;
  const HeadPoseDriver* driver = cam.object().get<HeadPoseDriver>();
  // Unless the driver turned this camera in this frame, its rotation belongs to something else and
  // must not be replaced by the head's.
  if (!driver || !driver->isActiveAndEnabled() || driver->appliedFrame != frame) return false;
  Quat sensor;
  if (!in.sampleAttitude(sensor)) return false;
  // The driver set the camera's local rotation to the head: the newer head in its place.
  const Quat head = tracker_.predict(attitudeToEngine(sensor));
  const Object* parent = cam.object().parent();
  // The driver sets a local rotation but the caller gets a world one, so the parent's rotation is
  // multiplied in on the left.
  outRotation = parent ? normalize(parent->rotation() * head) : head;
  return true;
}

// ---- head pose driver ----

void HeadPoseDriver::LateUpdate() {
  // Looked up without creating, so a driver alone does not bring a kit into being. The head is
  // read before the look is checked, which keeps the tracker updating under an automated look.
  StereoKit* kit = app().module<StereoKit>();
  if (!kit || !kit->running()) return;
  const Quat head = kit->headRotation();
  // An automated look (tests, demos) names the world rotation outright.
  if (const auto& look = app().input().lookOverride)
    object().setRotation(*look);
  else
    object().setLocalRotation(head);
  ++appliedFrames;
  // latestRotation compares this with the current frame to tell whether the driver has turned the
  // camera.
  appliedFrame = long(app().time().frameCount);
}

void registerXrComponents(Registry& r) {
  r.add<HeadPoseDriver>();
}

}  // namespace gz
