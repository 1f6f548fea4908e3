// A sound file, built as fuzz_wav (.wav) and fuzz_ogg (.ogg): decoded into a clip at the
// mixer's rate or refused by name; a refused file leaves the clip as it was.
#include <cmath>

#include "engine/audio/audio.h"
#include "fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace gz;
  static const std::string path = fuzz::scratchDir() + "/clip" GZ_FUZZ_AUDIO_EXT;
  fuzz::writeBytes(path, data, size);
  AudioClip clip;
  clip.name = "fuzzed";
  clip.samples = {0.5f};
  std::string error;
  if (decodeAudioFile(path, clip, error)) {
    if (clip.samples.empty() || clip.length() > 301) abort();
  } else if (error.find(path) == std::string::npos || clip.samples.size() != 1) {
    abort();
  }
  return 0;
}
