// The headset stereo kit: a loader that starts and stops stereo rendering, the kit's buttons
// (gear, close, held trigger), head tracking with re-centring, and headset profiles.
//
// One kit per App (StereoKit::of). Gameplay drives it through a StereoLoader it owns:
//   create (constructor) -> initialize -> start ... stop -> deinitialize
// While started, the renderer draws the main camera as two eyes with the profile's lens
// correction, and a HeadPoseDriver on the camera follows the head. All main-thread only.
#pragma once

#include <array>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/component.h"
#include "engine/core/world.h"
#include "engine/math/math.h"
#include "engine/render/stereo_view.h"
#include "engine/xr/head_tracker.h"
#include "engine/xr/profile.h"

namespace gz {

class App;

/// The kit's loader for one scene. Made by gameplay, owned by it; a loader that is destroyed
/// while running stops the kit. Every call is safe in any state (a call out of order does
/// nothing and returns false).
class StereoLoader {
 public:
  enum class State { Created, Initialized, Running, Stopped, Deinitialized };
  explicit StereoLoader(App& app);
  ~StereoLoader();
  StereoLoader(const StereoLoader&) = delete;
  StereoLoader& operator=(const StereoLoader&) = delete;

  /// Prepares the kit (profile loaded, tracker reset). False when already initialised.
  bool initialize();
  /// Starts stereo rendering and head tracking. Needs initialize() first.
  bool start();
  /// Stops stereo rendering; the screen is the app's again.
  bool stop();
  /// Releases the kit. Allowed before or after stop(); a running kit stops with it.
  bool deinitialize();
  State state() const { return state_; }
  bool running() const { return state_ == State::Running; }
  /// The calls made so far, in order ("initialize start deinitialize stop"), made or not.
  std::string_view history() const { return {history_.data(), historyLength_}; }

 private:
  void note(const char* call);
  App& app_;
  State state_ = State::Created;
  std::array<char, 160> history_{};
  size_t historyLength_ = 0;
};

/// The kit of one App: the poll-style operations gameplay calls every frame.
class StereoKit : public Subsystem, public EyePoseSource {
 public:
  /// The app's kit, made on first use.
  static StereoKit& of(App& app);
  explicit StereoKit(App& app);
  ~StereoKit() override;
  StereoKit(const StereoKit&) = delete;
  StereoKit& operator=(const StereoKit&) = delete;

  /// True while a loader has started stereo rendering.
  bool running() const { return running_; }
  /// True between a loader's initialize and deinitialize.
  bool initialized() const { return initialized_; }

  /// Adapts to the current screen size and orientation (call every frame, first).
  void updateScreenParameters();
  /// Screen size seen by the last updateScreenParameters, in pixels (landscape while running).
  int screenWidth() const { return screenWidth_; }
  int screenHeight() const { return screenHeight_; }

  /// True in the frame the kit's settings (gear) button was pressed. False when not running.
  bool gearButtonPressed() const;
  /// True in the frame the kit's close button was pressed. False when not running.
  bool closeButtonPressed() const;
  /// True while the headset trigger is held. False when not running.
  bool triggerHeldPressed() const;
  /// The current heading becomes straight ahead (pitch and roll still follow the head).
  void recenter();
  /// Number of recenter calls so far (diagnostics, dump).
  int recenterCount() const { return recenterCount_; }

  /// Opens the profile picker: a list on the desktop; headless, the next profile is chosen at
  /// once. A chosen profile is reported by hasNewDeviceParameters from the next frame on.
  void scanDeviceParameters();
  /// True once a newly chosen profile waits to be applied.
  bool hasNewDeviceParameters() const;
  /// Applies the chosen profile (and remembers it in the store).
  void reloadDeviceParameters();

  /// The picker: open while the user chooses (desktop); choose() picks a listed profile.
  bool pickerOpen() const { return pickerOpen_; }
  void choose(int index);
  void closePicker() { pickerOpen_ = false; }

  /// The profile in use, and every known one: built-ins, then <assets>/headsets/*.json (by file
  /// name), then imported ones.
  const HeadsetProfile& profile() const { return profile_; }
  const std::vector<HeadsetProfile>& profiles() const { return profiles_; }
  /// Offers a profile for choosing (as a scan would find it): it becomes the pending one,
  /// reported by hasNewDeviceParameters from the next frame on.
  void offerProfile(const HeadsetProfile& p);
  /// Imports a phone-headset payload (base64url, optionally a URL with "p=<payload>"). On
  /// success the profile is offered as by offerProfile; on failure error names the fault and
  /// the current profile stays.
  bool importPayload(const std::string& payload, std::string& error);

  /// The head tracker (smoothing, drift removal, re-centring).
  HeadTracker& tracker() { return tracker_; }
  /// The head's rotation this frame relative to straight ahead (engine frame). Updated at most
  /// once per frame from the gyroscope attitude, or the automated look when one is set.
  Quat headRotation();

  /// Lifecycle, called by StereoLoader.
  void onInitialize();
  void onStart();
  void onStop();
  void onDeinitialize();
  /// Keeps tracking (and the drift estimate) going while no driver asks for the pose.
  void frameEnd() override;
  /// For a camera its HeadPoseDriver turned this frame: its rotation with the head pose read
  /// again now (the input's sampleAttitude), the tracker's state untouched. False while an
  /// automated look holds the head or nothing newer can be read.
  bool latestRotation(const Camera& cam, Quat& outRotation) override;
  /// Store key of the remembered profile (JSON).
  static constexpr const char* kProfileKey = "xr_headset_profile";

 private:
  void applyView();         // what the renderer draws follows the kit's state and profile
  void loadProfileFiles();  // <assets>/headsets/*.json join the built-in viewers
  void takeSavedProfile();  // the remembered profile, when it changed since last taken
  App& app_;
  // Made with the kit, so a loader starting mid-game builds no key string.
  const std::string profileKey_{kProfileKey};
  // The remembered profile as last read, and the text profile_ was last taken from: a loader
  // starting again with the same remembered profile parses nothing.
  std::string saved_, savedApplied_;
  bool initialized_ = false;
  bool running_ = false;
  int screenWidth_ = 0, screenHeight_ = 0;
  int recenterCount_ = 0;
  HeadsetProfile profile_;
  std::vector<HeadsetProfile> profiles_;
  HeadsetProfile pending_;
  bool hasPending_ = false;
  long pendingFrame_ = -1;
  bool pickerOpen_ = false;
  HeadTracker tracker_;
  long trackedFrame_ = -1;
  Quat head_ = identityQuat();
};

/// Turns its object (the camera) with the kit's head pose while the kit runs. Gameplay
/// switches it off to take the camera over (its rotation then stays where it was).
class HeadPoseDriver : public Component {
 public:
  /// Frames in which the pose was applied (diagnostics, dump).
  int appliedFrames = 0;
  /// The frame the pose was last applied in (-1: never); not saved.
  long appliedFrame = -1;
  void LateUpdate() override;
  GZ_REFLECT(HeadPoseDriver, Component, appliedFrames)
};

void registerXrComponents(Registry& r);

}  // namespace gz
