// Audio files into mono clips at the mixer's rate: WAV through SDL, Ogg Vorbis through
// stb_vorbis (this is the one translation unit with its code).
#include <SDL.h>

#include <cstdio>
#include <fstream>
#include <sstream>

#include "engine/audio/audio.h"

#define STB_VORBIS_NO_STDIO
#include <stb/stb_vorbis.h>

namespace gz {

namespace {

// Interleaved float samples of any rate and channel count to mono at the mixer's rate.
void toMono(const float* in, size_t frames, int channels, int rate, AudioClip& out) {
  // Source frames per output sample: a 22050 Hz file has step 0.5, so 100 frames become 200
  // samples.
  const double step = double(rate) / AudioClip::kRate;
  const size_t n = rate == AudioClip::kRate ? frames : size_t(double(frames) / step);
  out.samples.assign(n, 0.0f);
  for (size_t i = 0; i < n; ++i) {
    const double src = double(i) * step;
    // Both neighbours are held at the last frame, so the tail cannot read past the input. With
    // step 0.5, sample 3 sits at 1.5, halfway between frames 1 and 2. Needs at least one frame, or
    // frames - 1 would wrap; both decoders reject empty input first.
    const size_t a = std::min(size_t(src), frames - 1), b = std::min(a + 1, frames - 1);
    const float f = float(src - double(a));
    float s = 0;
    for (int c = 0; c < channels; ++c)
      s +=
          in[a * size_t(channels) + size_t(c)] * (1 - f) + in[b * size_t(channels) + size_t(c)] * f;
    // Averaging instead of summing keeps full-scale channels within -1..1.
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
  SDL_AudioCVT cvt;
  // Only the sample format changes here; channel count and rate match on both sides because toMono
  // handles those.
  if (SDL_BuildAudioCVT(&cvt, wav.format, wav.channels, wav.freq, AUDIO_F32SYS, wav.channels,
                        wav.freq) < 0) {
    SDL_FreeWAV(buf);
    error = "unsupported WAV sample format in " + path;
    return false;
  }
  // SDL converts in place, so the buffer must already have room for the grown data.
  std::vector<Uint8> work(size_t(len) * size_t(std::max(cvt.len_mult, 1)));
  std::copy(buf, buf + len, work.begin());
  SDL_FreeWAV(buf);
  cvt.buf = work.data();
  cvt.len = int(len);
  if (cvt.needed && SDL_ConvertAudio(&cvt) < 0) {
    error = "cannot convert the WAV file " + path;
    return false;
  }
  // len_cvt is filled in by the conversion; a file already in float keeps len. 4000 bytes of
  // 16-bit stereo become 8000 bytes, or 1000 frames.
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
  int channels = 0, rate = 0;
  short* pcm = nullptr;
  const int frames = stb_vorbis_decode_memory(reinterpret_cast<const unsigned char*>(data.data()),
                                              int(data.size()), &channels, &rate, &pcm);
  // The decoder returns frames per channel, negative on failure.
  if (frames <= 0 || channels <= 0 || rate <= 0) {
    if (pcm) std::free(pcm);
    return error = "the Ogg file " + path + " is not a readable Vorbis stream", false;
  }
  std::vector<float> fl(size_t(frames) * size_t(channels));
  // Maps -32768 to -1 and 32767 to just under 1.
  for (size_t i = 0; i < fl.size(); ++i) fl[i] = float(pcm[i]) / 32768.0f;
  std::free(pcm);
  toMono(fl.data(), size_t(frames), channels, rate, out);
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
