// Audio: clips (synthesised in code, or WAV/OGG files), sources that play them (looped or
// once, plus one-shots), the listener whose pose pans 3D sources, and the mixer that sends
// the result to the SDL audio device (the dummy driver headless).
//
// The mixer runs on the main loop at each frame's end and mixes exactly that frame's game
// time, so headless runs are deterministic and tests can read what was mixed. Main thread only.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/component.h"
#include "engine/core/object.h"
#include "engine/core/world.h"
#include "engine/math/math.h"

namespace gz {

class App;

/// Mono samples at the mixer's rate.
struct AudioClip {
  std::string name;
  std::vector<float> samples;  ///< -1..1
  static constexpr int kRate = 44100;
  float length() const { return float(samples.size()) / float(kRate); }
};

/// The clips of one app: the built-in synthesised ones by name ("footstep", "gun",
/// "explosion", "pickup", "slice", "engine_hum", "music1", "music2", "music3"), else
/// <assets>/audio/NAME.wav or .ogg, loaded on first use and kept. Built-in clips and decoded
/// files are shared by every app of the process: a second app makes and decodes none again.
class AudioClips {
 public:
  static AudioClips& of(App& app);
  /// The clip, or null (logged once) when unknown or unreadable. Main thread.
  const AudioClip* get(App& app, const std::string& name);
  /// Adds or replaces a clip made in code.
  const AudioClip* add(AudioClip clip);
  /// Makes or decodes the clip into the process's shared clips without touching this app (no
  /// log): what a load on a worker thread calls so that get() later finds it made.
  static void warm(const std::string& assetDir, const std::string& name);

 private:
  std::vector<std::unique_ptr<AudioClip>> clips_;
  std::vector<std::shared_ptr<const AudioClip>> files_;  ///< decoded files this app holds
  std::vector<std::string> failed_;
};

/// Names of the built-in clips, and the synthesiser behind them (null for another name).
const std::vector<std::string>& builtInClipNames();
bool synthesizeClip(const std::string& name, AudioClip& out);
/// The built-in clip name, made on the first call in the process and kept for its life (null
/// for another name). Thread-safe.
const AudioClip* builtInClip(const std::string& name);

/// Decodes a WAV (PCM 8/16/32-bit or float, any rate and channel count) or an Ogg Vorbis file
/// into a mono clip at the mixer's rate. False with error set when it cannot.
bool decodeAudioFile(const std::string& path, AudioClip& out, std::string& error);

/// Plays a clip on its object. Every play and stop counts in playCount / stopCount (dump).
class AudioSource : public Component {
 public:
  std::string clip;
  bool loop = false;
  float volume = 1;
  bool playOnAwake = false;
  bool mute = false;
  float spatialBlend = 0;  ///< 0: 2D, 1: fully panned and attenuated by the listener's pose
  float minDistance = 1;   ///< full volume up to here, then falling as minDistance / distance
  // State, in the dump.
  bool playing = false;
  float time = 0;  ///< seconds into the clip
  int playCount = 0;
  int stopCount = 0;
  int oneShotCount = 0;

  /// Plays clip from its start (restarts when playing).
  void play();
  void stop();
  bool isPlaying() const { return playing; }
  /// Plays another clip once over whatever plays, at volumeScale times the volume.
  void playOneShot(const std::string& clipName, float volumeScale = 1);
  void Play() { play(); }
  void Stop() { stop(); }
  void PlayOneShot(std::string clipName) { playOneShot(clipName); }

  void Awake() override;
  void Preload() override { Awake(); }
  void OnEnable() override;
  void OnDisable() override;
  GZ_REFLECT(AudioSource, Component, clip, loop, volume, playOnAwake, mute, spatialBlend,
             minDistance, playing, time, playCount, stopCount, oneShotCount, Play, Stop,
             PlayOneShot)

  /// Mixer side: the resolved clip and the one-shot voices.
  const AudioClip* resolved = nullptr;
  struct Voice {
    const AudioClip* clip = nullptr;
    size_t pos = 0;
    float gain = 1;
  };
  static constexpr int kVoices = 8;
  Voice voices[kVoices];
  size_t pos = 0;  ///< sample position of the main clip
};

/// Hears the scene; without an enabled listener the scene is silent. Its world pose pans and
/// attenuates 3D sources.
class AudioListener : public Component {
 public:
  void OnEnable() override;
  void OnDisable() override;
  GZ_REFLECT(AudioListener, Component)
};

/// The mixer of one App.
class AudioSystem : public Subsystem {
 public:
  static AudioSystem& of(App& app);
  explicit AudioSystem(App& app);
  ~AudioSystem() override;
  AudioSystem(const AudioSystem&) = delete;
  AudioSystem& operator=(const AudioSystem&) = delete;

  /// Whole-app volume (the sound setting), 0..1.
  float masterVolume = 1;
  /// Mixes the frame's time into the device (or only into lastBlock when none opened).
  void frameEnd() override;
  /// Interleaved stereo samples of the last mixed frame, and their peak.
  const std::vector<float>& lastBlock() const { return block_; }
  float lastPeak() const { return peak_; }
  /// True when an SDL audio device is open.
  bool deviceOpen() const { return device_ != 0; }

  void add(AudioSource* s);
  void remove(AudioSource* s);
  void addListener(AudioListener* l);
  void removeListener(AudioListener* l);
  const AudioListener* listener() const { return listeners_.empty() ? nullptr : listeners_.back(); }

 private:
  void mix(size_t frames);
  App& app_;
  uint32_t device_ = 0;
  std::vector<AudioSource*> sources_;
  std::vector<AudioListener*> listeners_;
  std::vector<float> block_;
  float peak_ = 0;
  double carry_ = 0;
};

void registerAudioComponents(Registry& r);

}  // namespace gz
