#include "engine/audio/audio.h"

#include <SDL.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <mutex>

#include "engine/app.h"
#include "engine/core/file.h"

namespace gz {

// ---- clips ----

AudioClips& AudioClips::of(App& app) {
  return app.shared<AudioClips>();
}

const AudioClip* AudioClips::add(AudioClip clip) {
  for (auto& c : clips_)
    if (c->name == clip.name) {
      *c = std::move(clip);
      return c.get();
    }
  clips_.push_back(std::make_unique<AudioClip>(std::move(clip)));
  return clips_.back().get();
}

namespace {

/// Decoded audio files shared by the apps of the process, keyed by path and checked against the
/// file's size and change time, so an edited file is read again. Bounded: past kMaxSamples the
/// oldest entries are dropped from the cache (apps that hold them keep them).
class FileClipCache {
 public:
  static FileClipCache& instance() {
    static FileClipCache c;
    return c;
  }
  /// The clip decoded from path (name: the clip's name); null with error when it cannot be.
  std::shared_ptr<const AudioClip> get(const std::string& path, const std::string& name,
                                       const FileStamp& stamp, std::string& error) {
    std::lock_guard<std::mutex> lock(m_);
    for (const Entry& e : entries_)
      if (e.path == path && e.stamp == stamp) return e.clip;
    auto clip = std::make_shared<AudioClip>();
    clip->name = name;
    if (!decodeAudioFile(path, *clip, error)) return nullptr;
    entries_.erase(std::remove_if(entries_.begin(), entries_.end(),
                                  [&](const Entry& e) { return e.path == path; }),
                   entries_.end());
    entries_.push_back(Entry{path, stamp, clip});
    size_t total = 0;
    for (const Entry& e : entries_) total += e.clip->samples.size();
    while (total > kMaxSamples && entries_.size() > 1) {
      total -= entries_.front().clip->samples.size();
      entries_.erase(entries_.begin());
    }
    return clip;
  }

 private:
  static constexpr size_t kMaxSamples = size_t(16) << 20;  // 64 MB of samples
  struct Entry {
    std::string path;
    FileStamp stamp;
    std::shared_ptr<const AudioClip> clip;
  };
  std::mutex m_;
  std::vector<Entry> entries_;
};

/// The decoded file for clip name under assetDir, or null with error (empty when there is no
/// file at all).
std::shared_ptr<const AudioClip> clipFile(const std::string& assetDir, const std::string& name,
                                          std::string& error) {
  for (const char* ext : {".wav", ".ogg"}) {
    const std::string path = assetDir + "/audio/" + name + ext;
    FileStamp stamp;
    if (!fileStamp(path, stamp)) continue;
    std::string e;
    if (auto c = FileClipCache::instance().get(path, name, stamp, e)) return c;
    error = "audio clip \"" + name + "\": " + e;
    return nullptr;
  }
  return nullptr;
}

}  // namespace

void AudioClips::warm(const std::string& assetDir, const std::string& name) {
  if (name.empty() || builtInClip(name)) return;
  std::string error;
  clipFile(assetDir, name, error);
}

const AudioClip* AudioClips::get(App& app, const std::string& name) {
  for (auto& c : clips_)
    if (c->name == name) return c.get();
  for (auto& c : files_)
    if (c->name == name) return c.get();
  if (name.empty() || std::find(failed_.begin(), failed_.end(), name) != failed_.end())
    return nullptr;
  if (const AudioClip* c = builtInClip(name)) return c;
  std::string error;
  if (auto c = clipFile(app.assetDir(), name, error)) {
    files_.push_back(std::move(c));
    return files_.back().get();
  }
  if (error.empty())
    error = "audio clip \"" + name + "\" not found (no built-in clip and no " + app.assetDir() +
            "/audio/" + name + ".wav or .ogg)";
  app.log().error(error);
  failed_.push_back(name);
  return nullptr;
}

// ---- source ----

void AudioSource::play() {
  resolved = AudioClips::of(app()).get(app(), clip);
  ++playCount;
  pos = 0;
  time = 0;
  playing = resolved != nullptr && isActiveAndEnabled();
}

void AudioSource::stop() {
  if (playing) ++stopCount;
  playing = false;
  pos = 0;
  time = 0;
  for (Voice& v : voices) v.clip = nullptr;
}

void AudioSource::playOneShot(const std::string& clipName, float volumeScale) {
  if (!isActiveAndEnabled()) return;
  const AudioClip* c = AudioClips::of(app()).get(app(), clipName);
  ++oneShotCount;
  if (!c) return;
  // A free voice, else the one furthest through its clip.
  Voice* pick = &voices[0];
  for (Voice& v : voices) {
    if (!v.clip) {
      pick = &v;
      break;
    }
    if (v.pos > pick->pos) pick = &v;
  }
  *pick = Voice{c, 0, volumeScale};
}

void AudioSource::Awake() {
  // Built or decoded while the scene loads rather than at the first play mid-game, and the
  // mixer made then too when this (hidden) source is the scene's first.
  if (!clip.empty()) AudioClips::of(app()).get(app(), clip);
  AudioSystem::of(app());
}

void AudioSource::OnEnable() {
  AudioSystem::of(app()).add(this);
  if (playOnAwake && !clip.empty()) play();
}

void AudioSource::OnDisable() {
  stop();
  if (AudioSystem* s = app().module<AudioSystem>()) s->remove(this);
}

void AudioListener::OnEnable() {
  AudioSystem::of(app()).addListener(this);
}
void AudioListener::OnDisable() {
  if (AudioSystem* s = app().module<AudioSystem>()) s->removeListener(this);
}

// ---- mixer ----

namespace {
constexpr size_t kMaxFrames = AudioClip::kRate / 4;  // a quarter second per frame at most
}

AudioSystem& AudioSystem::of(App& app) {
  if (AudioSystem* s = app.module<AudioSystem>()) return *s;
  return app.installModule(std::make_unique<AudioSystem>(app));
}

AudioSystem::AudioSystem(App& app) : app_(app) {
  sources_.reserve(256);
  listeners_.reserve(4);
  block_.reserve(kMaxFrames * 2);
  app_.world().addSubsystem(this);
  if (app_.options().headless) {
    // Headless runs have no sound card to feed. Unless a driver that keeps the samples was asked
    // for (the disk writer), the mix goes nowhere: no device, so closing the app does not wait a
    // buffer period for the dummy driver's thread to wake and be joined.
    const char* asked = std::getenv("SDL_AUDIODRIVER");
    if (!asked || !*asked || std::strcmp(asked, "dummy") == 0) return;
  }
  if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
    app_.log().info(std::string("audio: no audio device (") + SDL_GetError() +
                    "); mixing silently");
    return;
  }
  SDL_AudioSpec want{}, have{};
  want.freq = AudioClip::kRate;
  want.format = AUDIO_F32SYS;
  want.channels = 2;
  want.samples = 1024;
  device_ = SDL_OpenAudioDevice(nullptr, 0, &want, &have, 0);
  if (device_ == 0) {
    app_.log().info(std::string("audio: cannot open a device (") + SDL_GetError() +
                    "); mixing silently");
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
    return;
  }
  // A little silence ahead, so a late frame does not starve the device.
  block_.assign(2048 * 2, 0.0f);
  SDL_QueueAudio(device_, block_.data(), Uint32(block_.size() * sizeof(float)));
  block_.clear();
  SDL_PauseAudioDevice(device_, 0);
}

AudioSystem::~AudioSystem() {
  app_.world().removeSubsystem(this);
  if (device_) {
    SDL_CloseAudioDevice(device_);
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
  }
}

void AudioSystem::add(AudioSource* s) {
  if (std::find(sources_.begin(), sources_.end(), s) == sources_.end()) sources_.push_back(s);
}
void AudioSystem::remove(AudioSource* s) {
  sources_.erase(std::remove(sources_.begin(), sources_.end(), s), sources_.end());
}
void AudioSystem::addListener(AudioListener* l) {
  if (std::find(listeners_.begin(), listeners_.end(), l) == listeners_.end())
    listeners_.push_back(l);
}
void AudioSystem::removeListener(AudioListener* l) {
  listeners_.erase(std::remove(listeners_.begin(), listeners_.end(), l), listeners_.end());
}

void AudioSystem::frameEnd() {
  // Audio runs in real time, paused game or not.
  carry_ += double(app_.time().unscaledDeltaTime) * AudioClip::kRate;
  size_t frames = size_t(carry_);
  carry_ -= double(frames);
  frames = std::min(frames, kMaxFrames);
  mix(frames);
  if (device_ && !block_.empty()) {
    // A headless run outpaces the device: keep at most a quarter second queued.
    if (SDL_GetQueuedAudioSize(device_) < kMaxFrames * 2 * sizeof(float))
      SDL_QueueAudio(device_, block_.data(), Uint32(block_.size() * sizeof(float)));
  }
}

namespace {
/// Adds n mono samples into an interleaved stereo block with the two gains; silence adds
/// nothing, so a muted or unheard source only advances.
void addSamples(float* out, const float* in, size_t n, float gl, float gr) {
  if (gl == 0 && gr == 0) return;
  for (size_t k = 0; k < n; ++k) {
    out[2 * k] += in[k] * gl;
    out[2 * k + 1] += in[k] * gr;
  }
}
}  // namespace

void AudioSystem::mix(size_t frames) {
  block_.assign(frames * 2, 0.0f);
  const AudioListener* l = listener();
  const bool hearing = l && l->isActiveAndEnabled() && masterVolume > 0;
  const Vec3 lp = l ? l->object().position() : Vec3(0);
  const Quat lr = l ? l->object().rotation() : identityQuat();
  for (AudioSource* s : sources_) {
    // Most sources are quiet most of the time; those cost no placing around the listener.
    bool sounding = s->playing && s->resolved;
    for (const AudioSource::Voice& v : s->voices) sounding = sounding || v.clip;
    if (!sounding) continue;
    float gl = 0, gr = 0;
    if (hearing && !s->mute) {
      float left = 1, right = 1;
      const float blend = clamp01(s->spatialBlend);
      if (blend > 0) {
        // Pan by where the source is around the listener's head; attenuate with distance.
        const Vec3 rel = inverse(lr) * (s->object().position() - lp);
        const float d = length(rel);
        const float att = d > s->minDistance ? s->minDistance / d : 1.0f;
        const float pan = d > 1e-4f ? clamp(rel.x / d, -1.0f, 1.0f) : 0.0f;
        const float angle = (pan + 1) * 0.785398f;
        left = (1 - blend) + blend * att * 1.41421f * std::cos(angle);
        right = (1 - blend) + blend * att * 1.41421f * std::sin(angle);
      }
      gl = left * s->volume * masterVolume;
      gr = right * s->volume * masterVolume;
    }
    if (s->playing && s->resolved) {
      const std::vector<float>& smp = s->resolved->samples;
      if (smp.empty()) s->playing = false;
      // In runs up to the clip's end, so the inner loop has no wrap test.
      for (size_t i = 0; i < frames && s->playing;) {
        const size_t n = std::min(frames - i, smp.size() - s->pos);
        addSamples(block_.data() + 2 * i, smp.data() + s->pos, n, gl, gr);
        i += n;
        s->pos += n;
        if (s->pos >= smp.size()) {
          if (s->loop)
            s->pos = 0;
          else
            s->playing = false;  // ended by itself: not a stop
        }
      }
      s->time = float(s->pos) / AudioClip::kRate;
    }
    for (AudioSource::Voice& v : s->voices) {
      if (!v.clip) continue;
      const std::vector<float>& smp = v.clip->samples;
      if (v.pos < smp.size()) {
        const size_t n = std::min(frames, smp.size() - v.pos);
        addSamples(block_.data(), smp.data() + v.pos, n, gl * v.gain, gr * v.gain);
        v.pos += n;
      }
      if (v.pos >= smp.size()) v.clip = nullptr;
    }
  }
  float peak = 0;  // a local, so the loop does not reload the member on every sample
  for (float& x : block_) {
    x = clamp(x, -1.0f, 1.0f);
    peak = std::max(peak, std::fabs(x));
  }
  peak_ = peak;
}

void registerAudioComponents(Registry& r) {
  r.add<AudioSource>();
  r.add<AudioListener>();
}

}  // namespace gz
