// Sources, listener, 3D panning, the built-in clips and file loading, all read back from what
// the mixer mixed.
#include "engine/audio/audio.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <nlohmann/json.hpp>

#include "app/boot.h"
#include "engine/scene/dump.h"
#include "engine/scene/scene_manager.h"
#include "support/temp_dir.h"

namespace gz::test {
namespace {

// Plays a small scene and checks what the mixer produced. The listener has no position or rotation
// of its own, the looping Hum starts by itself 5 units in front of it, and Beep stays silent until
// a test plays it. SetUp already runs one frame, so Hum is 1/60 s into its clip when a test body
// begins.
class AudioTest : public ::testing::Test {
 protected:
  void SetUp() override {
    dir.write("scenes/Sound.json", R"({"objects": [
      {"name": "Head", "components": [{"type": "AudioListener"}]},
      {"name": "Hum", "position": [0, 0, 5], "components": [{"type": "AudioSource", "clip": "engine_hum", "loop": true, "playOnAwake": true}]},
      {"name": "Beep", "components": [{"type": "AudioSource", "clip": "pickup"}]}]})");
    app = makeApp(dir.appOptions());
    ASSERT_EQ(app->scenes().loadNow("Sound"), "");
    frames(1);
  }
  void frames(int n) {
    for (int i = 0; i < n; ++i) app->frame(1.0f / 60);
  }
  // The path must name an object in the loaded scene, as the result of find is used unchecked.
  AudioSource* source(const char* path) { return app->world().find(path)->get<AudioSource>(); }
  AudioSystem& mixer() { return AudioSystem::of(*app); }
  /// Sum of squares of the left and right channels of the last mixed frame.
  std::pair<double, double> energy() {
    double l = 0, r = 0;
    // Samples are interleaved, left at even indices and right at odd ones, so the loop steps by
    // two.
    const auto& b = mixer().lastBlock();
    for (size_t i = 0; i + 1 < b.size(); i += 2) l += b[i] * b[i], r += b[i + 1] * b[i + 1];
    return {l, r};
  }

  TempDir dir;
  std::unique_ptr<App> app;
};

TEST_F(AudioTest, LoopedSourceKeepsPlayingAcrossFrames) {
  AudioSource* hum = source("Hum");
  for (int i = 0; i < 150; ++i) {  // 2.5 s of a 1 s loop
    frames(1);
    ASSERT_TRUE(hum->isPlaying()) << "frame " << i;
    ASSERT_GT(mixer().lastPeak(), 0.05f) << "frame " << i;
  }
  // With the frame from SetUp, 151 frames have played: 151/60 is about 2.517 s, which wraps twice
  // round the 1 s clip to 0.517. Wrapping counts neither as a new play nor as a stop.
  EXPECT_NEAR(hum->time, 0.5f + 1.0f / 60, 0.02f);
  EXPECT_EQ(hum->playCount, 1);
  EXPECT_EQ(hum->stopCount, 0);
  hum->stop();
  frames(1);
  EXPECT_FLOAT_EQ(mixer().lastPeak(), 0);
  EXPECT_EQ(hum->stopCount, 1);
}

TEST_F(AudioTest, OnceSourceEndsAndOneShotsMixOver) {
  // Hum has to be silent first, or the peaks below would be its sound and not Beep's.
  source("Hum")->stop();
  AudioSource* beep = source("Beep");
  beep->play();
  frames(1);
  EXPECT_TRUE(beep->isPlaying());
  EXPECT_GT(mixer().lastPeak(), 0.01f);
  frames(30);  // the 0.35 s clip is over
  EXPECT_FALSE(beep->isPlaying());
  EXPECT_EQ(beep->stopCount, 0) << "an end is not a stop";
  beep->playOneShot("gun");
  frames(1);
  EXPECT_GT(mixer().lastPeak(), 0.05f);
  EXPECT_FALSE(beep->isPlaying()) << "a one-shot leaves the source's own clip alone";
  EXPECT_EQ(beep->oneShotCount, 1);
}

TEST_F(AudioTest, DisabledListenerSilencesTheScene) {
  frames(2);
  ASSERT_GT(mixer().lastPeak(), 0.05f);
  AudioListener* ears = app->world().find("Head")->get<AudioListener>();
  ears->setEnabled(false);
  // Only three frames have played, about 0.05 s of the 1 s loop, so the next three cannot wrap the
  // time and a plain greater-than is enough.
  const float before = source("Hum")->time;
  frames(3);
  EXPECT_FLOAT_EQ(mixer().lastPeak(), 0);
  EXPECT_TRUE(source("Hum")->isPlaying()) << "sources play on unheard";
  EXPECT_GT(source("Hum")->time, before);
  ears->setEnabled(true);
  frames(1);
  EXPECT_GT(mixer().lastPeak(), 0.05f);
}

TEST_F(AudioTest, SpatialSourcesPanByTheListenersHead) {
  AudioSource* hum = source("Hum");
  hum->spatialBlend = 1;
  Object* src = app->world().find("Hum");
  Object* head = app->world().find("Head");
  // The head still faces forward along z, so positive x is its right-hand side.
  src->setPosition(Vec3(3, 0, 0));  // to the right
  frames(1);
  auto [l, r] = energy();
  EXPECT_GT(r, l * 4);
  head->setRotation(euler(0, 180, 0));  // turn round: now it is on the left
  frames(1);
  std::tie(l, r) = energy();
  EXPECT_GT(l, r * 4);
  // The total at distance 3, taken over both ears so that panning does not affect the comparison
  // with distance 12.
  const double near = l + r;
  src->setPosition(Vec3(12, 0, 0));
  frames(1);
  std::tie(l, r) = energy();
  // Amplitude falling with distance gives (3/12)^2 = 1/16 of the energy. The bound of 1/8 leaves
  // room, because the two frames hold different parts of the waveform.
  EXPECT_LT(l + r, near / 8) << "four times as far: a sixteenth of the energy";
}

TEST_F(AudioTest, DumpShowsEachSourcesPlayClipAndTime) {
  frames(30);
  // No frame runs between play and stop, so the dump has to show both counts from the calls alone,
  // without any mixing.
  source("Beep")->play();
  source("Beep")->stop();
  const nlohmann::json d = nlohmann::json::parse(dumpState(*app));
  auto sourceOf = [&](const std::string& path) {
    for (const auto& o : d["objects"])
      if (o["path"] == path) return o["components"]["AudioSource"];
    return nlohmann::json();
  };
  const nlohmann::json hum = sourceOf("Hum"), beep = sourceOf("Beep");
  EXPECT_EQ(hum["clip"], "engine_hum");
  EXPECT_EQ(hum["playing"], true);
  EXPECT_EQ(hum["playCount"], 1);
  // 31 frames including the one in SetUp make 0.517 s, inside the tolerance of 0.02.
  EXPECT_NEAR(hum["time"].get<double>(), 0.5, 0.02);
  EXPECT_EQ(beep["playing"], false);
  EXPECT_EQ(beep["playCount"], 1);
  EXPECT_EQ(beep["stopCount"], 1);
}

TEST(AudioClipsBuiltIn, EverySoundIsAudibleBoundedAndLoopsJoin) {
  for (const std::string& name : builtInClipNames()) {
    AudioClip c;
    ASSERT_TRUE(synthesizeClip(name, c)) << name;
    float peak = 0;
    double energy = 0;
    for (float v : c.samples) peak = std::max(peak, std::fabs(v)), energy += v * v;
    EXPECT_GT(peak, 0.3f) << name;
    EXPECT_LE(peak, 1.0f) << name;
    // The mean square catches a clip that is silent but for one spike, which the peak test would
    // let through. 1e-4 corresponds to an RMS level of 0.01.
    EXPECT_GT(energy / double(c.samples.size()), 1e-4) << name;
    // Only these clips are held to a smooth join: in a loop the last sample is followed directly
    // by the first, and a jump between them is heard as a click.
    if (name == "engine_hum" || name.rfind("music", 0) == 0) {
      EXPECT_LT(std::fabs(c.samples.back() - c.samples.front()), 0.05f)
          << name << " clicks at its loop";
    }
  }
  AudioClip none;
  EXPECT_FALSE(synthesizeClip("kazoo", none));
}

// A PCM WAV file of frames x channels 16-bit samples.
std::string wav(int rate, int channels, const std::vector<int16_t>& samples) {
  std::string out = "RIFF";
  // Both helpers append the bytes as they lie in memory, which gives WAV's little-endian order
  // only on a little-endian machine.
  auto u32 = [&](uint32_t v) { out.append(reinterpret_cast<const char*>(&v), 4); };
  auto u16 = [&](uint16_t v) { out.append(reinterpret_cast<const char*>(&v), 2); };
  const uint32_t data = uint32_t(samples.size() * 2);
  // The RIFF size leaves out its own 8-byte header: 4 bytes for "WAVE", 24 for the fmt chunk and 8
  // for the data header make 36, plus the samples.
  u32(36 + data);
  out += "WAVEfmt ";
  // The fields are chunk size, format 1 for PCM, channels, sample rate, bytes per second, bytes
  // per frame and bits per sample. Stereo at 22050 Hz gives 88200 bytes per second and 4 per
  // frame.
  u32(16), u16(1), u16(uint16_t(channels)), u32(uint32_t(rate)), u32(uint32_t(rate * channels * 2)),
      u16(uint16_t(channels * 2)), u16(16);
  out += "data";
  u32(data);
  out.append(reinterpret_cast<const char*>(samples.data()), data);
  return out;
}

TEST_F(AudioTest, ClipsLoadFromWavFilesAndBadFilesAreNamed) {
  // Half a second of stereo at 22050 Hz: left full, right silent.
  std::vector<int16_t> s;
  for (int i = 0; i < 11025; ++i)
    s.push_back(int16_t(i % 50 < 25 ? 16000 : -16000)), s.push_back(0);
  dir.write("audio/square.wav", wav(22050, 2, s));
  dir.write("audio/broken.wav", "RIFF not really");
  dir.write("audio/broken.ogg", "OggS but not vorbis");
  const AudioClip* c = AudioClips::of(*app).get(*app, "square");
  ASSERT_NE(c, nullptr);
  EXPECT_NEAR(c->length(), 0.5f, 0.01f);
  float peak = 0;
  for (float v : c->samples) peak = std::max(peak, std::fabs(v));
  // 16000/32768 is about 0.488, and averaging with the silent right channel halves it to 0.244.
  EXPECT_NEAR(peak, 16000.0f / 32768 / 2, 0.02f) << "mono is the mean of the channels";

  EXPECT_EQ(AudioClips::of(*app).get(*app, "broken"), nullptr);
  EXPECT_TRUE(logged(*app, "audio clip \"broken\": cannot read the WAV file"));
  AudioClip ogg;
  std::string e;
  // The decoder is called directly here to read its own error text, while get above returns null
  // and logs.
  EXPECT_FALSE(decodeAudioFile(dir.file("audio/broken.ogg"), ogg, e));
  EXPECT_NE(e.find("not a readable Vorbis stream"), std::string::npos) << e;
  source("Beep")->clip = "nowhere";
  source("Beep")->play();
  EXPECT_FALSE(source("Beep")->isPlaying());
  EXPECT_TRUE(logged(*app, "audio clip \"nowhere\" not found"));
}

TEST_F(AudioTest, ClipsAreMadeOncePerProcessAndAChangedFileIsReadAgain) {
  // A second app (a relaunch, a fuzzer's next input) synthesises and decodes nothing again.
  auto again = makeApp(dir.appOptions());
  const AudioClip* music = AudioClips::of(*app).get(*app, "music1");
  ASSERT_NE(music, nullptr);
  EXPECT_EQ(AudioClips::of(*again).get(*again, "music1"), music);
  AudioClip direct;
  ASSERT_TRUE(synthesizeClip("music1", direct));
  EXPECT_EQ(music->samples, direct.samples);

  dir.write("audio/tone.wav", wav(44100, 1, std::vector<int16_t>(4410, 8000)));
  const AudioClip* first = AudioClips::of(*app).get(*app, "tone");
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(AudioClips::of(*again).get(*again, "tone"), first);
  // Written again with another length: a new app reads the new file; the first keeps its clip.
  dir.write("audio/tone.wav", wav(44100, 1, std::vector<int16_t>(8820, 8000)));
  auto third = makeApp(dir.appOptions());
  const AudioClip* changed = AudioClips::of(*third).get(*third, "tone");
  ASSERT_NE(changed, nullptr);
  EXPECT_NEAR(changed->length(), 0.2f, 0.001f);
  EXPECT_NEAR(first->length(), 0.1f, 0.001f);
}

// Real Vorbis files decode; damaged ones (fuzzer findings that crashed the decoder's cleanup after
// a failed setup) and WAV files of absurd rate or length are refused by name, and the clip
// handed in stays as it was.
TEST(AudioFiles, VorbisDecodesAndBadRatesLengthsAndStreamsAreRefused) {
  TempDir dir;
  const std::string data = std::string(GAZEHUB_TEST_DATA) + "/audio/";
  dir.write("audio/slow.wav", wav(1, 1, std::vector<int16_t>(400, 1000)));
  dir.write("audio/long.wav", wav(8000, 1, std::vector<int16_t>(8000 * 301, 0)));
  // Cut short: its data chunk claims 2 GB (once allocated before reading) and holds 0.1 s.
  std::string cut = wav(8000, 1, std::vector<int16_t>(800, 16000));
  cut.replace(40, 4, "\xf0\xff\xff\x7f");
  dir.write("audio/cut.wav", cut);
  struct Case {
    std::string path;
    float seconds;      // when it decodes
    const char* error;  // when it does not
  } cases[] = {
      {data + "tone.ogg", 0.25f, nullptr},   // 22050 Hz mono, 440 Hz at half scale
      {data + "stereo.ogg", 0.5f, nullptr},  // 44100 Hz, 440 Hz left and 660 Hz right
      {data + "bad_comments.ogg", 0, "not a readable Vorbis stream"},
      {data + "bad_setup.ogg", 0, "not a readable Vorbis stream"},
      {data + "huge_lookup.ogg", 0, "not a readable Vorbis stream"},  // once inf into an int
      {data + "cut_comments.ogg", 0, "lists more comments, or longer ones"},  // cut mid-header
      {data + "long_comment.ogg", 0, "lists more comments, or longer ones"},  // 2^31 - 1 bytes
      {dir.file("audio/cut.wav"), 0.1f, nullptr},
      {dir.file("audio/slow.wav"), 0, "has a sample rate of 1 Hz"},
      {dir.file("audio/long.wav"), 0, "is longer than 300 seconds"},
  };
  for (const Case& c : cases) {
    AudioClip clip;
    clip.samples = {0.25f};
    std::string e;
    const bool ok = decodeAudioFile(c.path, clip, e);
    if (!c.error) {
      ASSERT_TRUE(ok) << c.path << ": " << e;
      EXPECT_NEAR(clip.length(), c.seconds, 0.03f) << c.path;
      float peak = 0;
      for (float v : clip.samples) peak = std::max(peak, std::fabs(v));
      EXPECT_GT(peak, 0.3f) << c.path;
      EXPECT_LT(peak, 0.6f) << c.path;  // the tones and the cut file are at half scale
      continue;
    }
    EXPECT_FALSE(ok) << c.path;
    EXPECT_NE(e.find(c.error), std::string::npos) << e;
    EXPECT_NE(e.find(c.path), std::string::npos) << e;
    EXPECT_EQ(clip.samples, std::vector<float>{0.25f});
  }
  // Three frames at 87.6 kHz make less than one at the mixer's rate: still a clip, not none.
  dir.write("audio/blip.wav", wav(87597, 1, {8000, 8000, 8000}));
  AudioClip blip;
  std::string e;
  ASSERT_TRUE(decodeAudioFile(dir.file("audio/blip.wav"), blip, e)) << e;
  EXPECT_EQ(blip.samples.size(), 1u);
  // No RIFF header (SDL takes that too) and a data chunk claiming 3.3 GB: once allocated so.
  AudioClip headless;
  EXPECT_FALSE(decodeAudioFile(data + "no_riff_header.wav", headless, e));
  EXPECT_NE(e.find("no_riff_header.wav"), std::string::npos) << e;
}

}  // namespace
}  // namespace gz::test
