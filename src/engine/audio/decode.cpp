// Audio files into mono clips at the mixer's rate: WAV through SDL, Ogg Vorbis through
// stb_vorbis (this is the one translation unit with its code).
#include <SDL.h>
#include <alloca.h>
#include <assert.h>
#include <limits.h>
#include <math.h>
#include <stdlib.h>
#include <string.h>

#include <cstdio>
#include <cstring>
#include <fstream>
#include <memory>
#include <sstream>
#include <unordered_map>

#include "engine/audio/audio.h"

namespace gz {
namespace {

// The Vorbis decoder's heap, one per file. After a failed setup the decoder's cleanup frees
// pointers it never set and some twice, and it leaks on other failures; so its frees only
// mark, and everything it took is released when the file is done. Its total is capped: a
// damaged header asks for any size.
class VorbisHeap {
 public:
  static constexpr size_t kCap = size_t(16) << 20;
  VorbisHeap() : outer_(current_) { current_ = this; }
  ~VorbisHeap() {
    current_ = outer_;
    for (auto& [p, n] : blocks_) std::free(p);
  }
  VorbisHeap(const VorbisHeap&) = delete;
  VorbisHeap& operator=(const VorbisHeap&) = delete;

  static void* allocate(size_t n) {
    VorbisHeap* h = current_;
    if (!h || n > kCap - h->bytes_) return nullptr;
    void* p = std::malloc(std::max<size_t>(n, 1));
    if (!p) return nullptr;
    h->blocks_.emplace(p, n);
    h->bytes_ += n;
    return p;
  }
  static void release(void*) {}  // at the end of the file
  static void* reallocate(void* p, size_t n) {
    void* q = allocate(n);
    if (q && p && current_) {
      const auto it = current_->blocks_.find(p);
      if (it != current_->blocks_.end()) std::memcpy(q, p, std::min(n, it->second));
    }
    return q;
  }

 private:
  static thread_local VorbisHeap* current_;
  VorbisHeap* outer_;
  std::unordered_map<void*, size_t> blocks_;
  size_t bytes_ = 0;
};
thread_local VorbisHeap* VorbisHeap::current_ = nullptr;

}  // namespace
}  // namespace gz

// The C headers the decoder includes are in already, so these reach only its own calls.
#define malloc(n) gz::VorbisHeap::allocate(n)
#define free(p) gz::VorbisHeap::release(p)
#define realloc(p, n) gz::VorbisHeap::reallocate(p, n)
#define STB_VORBIS_NO_STDIO
#include <stb/stb_vorbis.h>
#undef malloc
#undef free
#undef realloc

namespace gz {

namespace {

// What a clip may be: rates sound files are made at, and a length that keeps a decoded clip
// (mono floats at the mixer's rate, 53 MB at the most) and its decoding within bounds.
constexpr int kMinRate = 8000, kMaxRate = 96000;
constexpr double kMaxSeconds = 300;

bool checkRateAndLength(const std::string& kind, const std::string& path, int rate, double frames,
                        std::string& error) {
  if (rate < kMinRate || rate > kMaxRate) {
    error = "the " + kind + " file " + path + " has a sample rate of " + std::to_string(rate) +
            " Hz; clips are " + std::to_string(kMinRate) + " to " + std::to_string(kMaxRate) +
            " Hz";
    return false;
  }
  if (frames / rate > kMaxSeconds) {
    error = "the " + kind + " file " + path + " is longer than " +
            std::to_string(int(kMaxSeconds)) + " seconds";
    return false;
  }
  return true;
}

// Interleaved float samples of any rate and channel count to mono at the mixer's rate.
void toMono(const float* in, size_t frames, int channels, int rate, AudioClip& out) {
  const double step = double(rate) / AudioClip::kRate;
  const size_t n = rate == AudioClip::kRate ? frames : size_t(double(frames) / step);
  out.samples.assign(n, 0.0f);
  for (size_t i = 0; i < n; ++i) {
    const double src = double(i) * step;
    const size_t a = std::min(size_t(src), frames - 1), b = std::min(a + 1, frames - 1);
    const float f = float(src - double(a));
    float s = 0;
    for (int c = 0; c < channels; ++c)
      s +=
          in[a * size_t(channels) + size_t(c)] * (1 - f) + in[b * size_t(channels) + size_t(c)] * f;
    out.samples[i] = s / float(channels);
  }
}

bool decodeWav(const std::string& path, AudioClip& out, std::string& error) {
  SDL_AudioSpec wav;
  Uint8* buf = nullptr;
  Uint32 len = 0;
  if (!SDL_LoadWAV(path.c_str(), &wav, &buf, &len)) {
    error = std::string("cannot read the WAV file ") + path + ": " + SDL_GetError();
    return false;
  }
  const size_t frameBytes =
      size_t(SDL_AUDIO_BITSIZE(wav.format) / 8) * std::max<size_t>(wav.channels, 1);
  if (!checkRateAndLength("WAV", path, wav.freq, double(len) / double(frameBytes), error)) {
    SDL_FreeWAV(buf);
    return false;
  }
  SDL_AudioCVT cvt;
  if (SDL_BuildAudioCVT(&cvt, wav.format, wav.channels, wav.freq, AUDIO_F32SYS, wav.channels,
                        wav.freq) < 0) {
    SDL_FreeWAV(buf);
    error = "unsupported WAV sample format in " + path;
    return false;
  }
  std::vector<Uint8> work(size_t(len) * size_t(std::max(cvt.len_mult, 1)));
  std::copy(buf, buf + len, work.begin());
  SDL_FreeWAV(buf);
  cvt.buf = work.data();
  cvt.len = int(len);
  if (cvt.needed && SDL_ConvertAudio(&cvt) < 0) {
    error = "cannot convert the WAV file " + path;
    return false;
  }
  const size_t bytes = cvt.needed ? size_t(cvt.len_cvt) : size_t(len);
  const size_t frames = bytes / sizeof(float) / size_t(wav.channels);
  if (frames == 0) return error = "the WAV file " + path + " holds no samples", false;
  toMono(reinterpret_cast<const float*>(work.data()), frames, wav.channels, wav.freq, out);
  return true;
}

bool decodeOgg(const std::string& path, AudioClip& out, std::string& error) {
  std::ifstream f(path, std::ios::binary);
  if (!f) return error = "cannot read the Ogg file " + path, false;
  std::ostringstream ss;
  ss << f.rdbuf();
  const std::string data = ss.str();
  if (data.size() > size_t(INT_MAX)) return error = "the Ogg file " + path + " is too large", false;
  VorbisHeap heap;
  int code = 0;
  stb_vorbis* v = stb_vorbis_open_memory(reinterpret_cast<const unsigned char*>(data.data()),
                                         int(data.size()), &code, nullptr);
  if (!v) return error = "the Ogg file " + path + " is not a readable Vorbis stream", false;
  const stb_vorbis_info info = stb_vorbis_get_info(v);
  const int rate = int(info.sample_rate);
  std::vector<float> mono;  // at the file's rate, channels averaged as they come
  bool ok = info.channels > 0 && checkRateAndLength("Ogg", path, rate, 0, error);
  while (ok) {
    int channels = 0;
    float** frame = nullptr;
    const int n = stb_vorbis_get_frame_float(v, &channels, &frame);
    if (n <= 0 || channels <= 0) break;
    if (!(ok = checkRateAndLength("Ogg", path, rate, double(mono.size() + size_t(n)), error)))
      break;
    for (int i = 0; i < n; ++i) {
      float sum = 0;
      for (int c = 0; c < channels; ++c) sum += frame[c][i];
      mono.push_back(sum / float(channels));
    }
  }
  stb_vorbis_close(v);
  if (!ok) return false;
  if (mono.empty()) return error = "the Ogg file " + path + " holds no samples", false;
  toMono(mono.data(), mono.size(), 1, rate, out);
  return true;
}

}  // namespace

bool decodeAudioFile(const std::string& path, AudioClip& out, std::string& error) {
  const size_t dot = path.rfind('.');
  const std::string ext = dot == std::string::npos ? "" : path.substr(dot + 1);
  AudioClip c;
  c.name = out.name;
  bool ok;
  if (ext == "wav" || ext == "WAV")
    ok = decodeWav(path, c, error);
  else if (ext == "ogg" || ext == "OGG")
    ok = decodeOgg(path, c, error);
  else
    return error = "not a .wav or .ogg file: " + path, false;
  if (ok) out = std::move(c);
  return ok;
}

}  // namespace gz
