// A scene file: loaded by name into a fresh App and run for two frames. Bad content must end in
// an error, never a crash.
#include "engine/scene/scene_manager.h"
#include "fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace gz;
  fuzz::writeBytes(fuzz::fuzzAssetDir() + "/scenes/Fuzzed.json", data, size);
  auto app = fuzz::makeFuzzApp();
  if (app->scenes().loadNow("Fuzzed").empty()) {
    app->frame(1.0f / 60);
    app->frame(1.0f / 60);
  }
  return 0;
}
