// Audio files into mono clips at the mixer's rate: WAV through SDL, Ogg Vorbis through
// stb_vorbis (this is the one translation unit with its code).
#include <SDL.h>
#include <alloca.h>
#include <assert.h>
#include <limits.h>
#include <math.h>
#include <stdlib.h>
#include <string.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <memory>
#include <sstream>
#include <unordered_map>

#include "engine/audio/audio.h"
#include "engine/core/file.h"

namespace gz {
namespace {

// The Vorbis decoder's heap, one per file. After a failed setup the decoder's cleanup frees
// pointers it never set and some twice, and it leaks on other failures; so its frees only
// mark, and everything it took is released when the file is done. Its total is capped at
// 2 MB and four times the file (real files need about 0.2 MB): a damaged header asks for any
// size, and the decoder then spends its time filling it.
class VorbisHeap {
 public:
  explicit VorbisHeap(size_t fileSize) : outer_(current_), cap_((size_t(2) << 20) + 4 * fileSize) {
    current_ = this;
  }
  ~VorbisHeap() {
    current_ = outer_;
    for (auto& [p, n] : blocks_) std::free(p);
  }
  VorbisHeap(const VorbisHeap&) = delete;
  VorbisHeap& operator=(const VorbisHeap&) = delete;

  static void* allocate(size_t n) {
    VorbisHeap* h = current_;
    if (!h || n > h->cap_ - h->bytes_) return nullptr;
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
  size_t cap_, bytes_ = 0;
};
thread_local VorbisHeap* VorbisHeap::current_ = nullptr;

}  // namespace
}  // namespace gz

namespace gz {
namespace {
// The decoder turns floor() of values from the stream into int; inf or a huge value makes
// that conversion undefined, so the value is held within int's range first (too large a
// value fails the decoder's own checks as before).
double vorbisFloor(double x) {
  if (!(x > -2e9)) return -2e9;  // NaN too
  return x > 2e9 ? 2e9 : std::floor(x);
}
}  // namespace
}  // namespace gz

// The C headers the decoder includes are in already, so these reach only its own calls.
#define floor(x) gz::vorbisFloor(x)
#define malloc(n) gz::VorbisHeap::allocate(n)
#define free(p) gz::VorbisHeap::release(p)
#define realloc(p, n) gz::VorbisHeap::reallocate(p, n)
#define STB_VORBIS_NO_STDIO
#include <stb/stb_vorbis.h>
#undef floor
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
  // At least one sample: a frame or two at a high rate is still a (very short) clip.
  const size_t n =
      rate == AudioClip::kRate ? frames : std::max<size_t>(1, size_t(double(frames) / step));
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

bool readWhole(const std::string& path, std::string& data) {
  return readFile(path, data) && data.size() <= size_t(INT_MAX);  // the decoders take int sizes
}

/// Cuts every RIFF chunk size down to the bytes the file holds: SDL allocates what a chunk
/// claims before it reads, so a 300-byte file claiming 2 GB of samples would cost 2 GB. A cut
/// file still reads as far as it goes.
void clampRiffChunks(std::string& d) {
  auto at = [&](size_t i) { return reinterpret_cast<unsigned char*>(d.data()) + i; };
  auto u32At = [&](size_t i) {
    return uint32_t(*at(i)) | uint32_t(*at(i + 1)) << 8 | uint32_t(*at(i + 2)) << 16 |
           uint32_t(*at(i + 3)) << 24;
  };
  auto put = [&](size_t i, uint32_t v) {
    for (int b = 0; b < 4; ++b) *at(i + size_t(b)) = uint8_t(v >> (8 * b));
  };
  size_t first = 12;  // the chunks after "RIFF", its size and "WAVE"
  if (d.size() >= 12 && d.compare(0, 4, "RIFF") == 0) {
    if (u32At(4) > d.size() - 8) put(4, uint32_t(d.size() - 8));
  } else if (d.size() >= 4 && d.compare(0, 4, "WAVE") == 0) {
    first = 4;  // SDL reads a file without its RIFF header too
  } else {
    return;
  }
  for (size_t i = first; i + 8 <= d.size();) {
    const size_t room = d.size() - (i + 8);
    if (u32At(i + 4) > room) put(i + 4, uint32_t(room));
    const size_t size = u32At(i + 4);
    i += 8 + size + (size & 1);
  }
}

bool decodeWav(const std::string& path, AudioClip& out, std::string& error) {
  std::string data;
  if (!readWhole(path, data)) return error = "cannot read the WAV file " + path, false;
  clampRiffChunks(data);
  SDL_AudioSpec wav;
  Uint8* buf = nullptr;
  Uint32 len = 0;
  if (!SDL_LoadWAV_RW(SDL_RWFromConstMem(data.data(), int(data.size())), 1, &wav, &buf, &len)) {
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

/// False when the Vorbis comment header (the packet that starts the second page) claims more
/// comments, or a longer one, than it has bytes for. The decoder reads past its cleanup's reach
/// then: when it cannot allocate their list, it walks the missing list as it cleans up; and a
/// comment of 2^31 - 1 bytes overflows its length plus one. Anything this does not recognise is
/// left to the decoder.
bool commentsFit(const unsigned char* d, size_t n) {
  auto u32 = [](const unsigned char* at) {
    return uint32_t(at[0]) | uint32_t(at[1]) << 8 | uint32_t(at[2]) << 16 | uint32_t(at[3]) << 24;
  };
  // The first page holds the 30-byte identification header alone, as the decoder reads it.
  if (n < 28 || std::memcmp(d, "OggS", 4) != 0) return true;
  size_t pos = 27 + size_t(d[26]);
  if (d[26] == 0 || pos > n || d[27] != 30) return true;
  pos += 30;
  std::string packet;  // the comment header, joined across pages
  bool ended = false;
  while (!ended && pos + 27 <= n && std::memcmp(d + pos, "OggS", 4) == 0) {
    const size_t segments = d[pos + 26];
    size_t body = pos + 27 + segments;
    if (body > n) break;
    for (size_t i = 0; i < segments && !ended; ++i) {
      const size_t len = d[pos + 27 + i], have = std::min(len, n - body);
      // Past the end of a cut file the decoder reads zeros for what the page declared.
      packet.append(reinterpret_cast<const char*>(d + body), have);
      packet.append(len - have, '\0');
      ended = len < 255;
      body += have;
    }
    if (body >= n) break;
    pos = body;
  }
  const auto* p = reinterpret_cast<const unsigned char*>(packet.data());
  if (packet.size() < 7 + 4 || p[0] != 3) return true;
  const size_t vendor = u32(p + 7);
  if (vendor > packet.size() - 11) return true;  // the decoder fails before the comments
  const size_t at = 11 + vendor;
  if (packet.size() - at < 4) return true;
  const uint32_t comments = u32(p + at);
  if (comments > uint32_t(INT_MAX)) return true;  // a negative count: the decoder reads none
  if (comments > (packet.size() - at - 4) / 4) return false;
  size_t next = at + 4;
  for (uint32_t i = 0; i < comments; ++i) {
    if (packet.size() - next < 4) return false;
    const uint32_t len = u32(p + next);
    next += 4;
    if (len > uint32_t(INT_MAX)) continue;  // negative: the decoder fails to allocate it
    if (len > packet.size() - next) return false;
    next += len;
  }
  return true;
}

bool decodeOgg(const std::string& path, AudioClip& out, std::string& error) {
  std::string data;
  if (!readWhole(path, data)) return error = "cannot read the Ogg file " + path, false;
  const auto* bytes = reinterpret_cast<const unsigned char*>(data.data());
  if (!commentsFit(bytes, data.size()))
    return error = "the Ogg file " + path + " is not a readable Vorbis stream (its comment " +
                   "header lists more comments, or longer ones, than it holds)",
           false;
  VorbisHeap heap(data.size());
  int code = 0;
  stb_vorbis* v = stb_vorbis_open_memory(bytes, int(data.size()), &code, nullptr);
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

// Picks the decoder by extension, so .Wav in mixed case is refused. Decoding fills a local clip
// that carries the name over, and out is replaced only on success.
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
