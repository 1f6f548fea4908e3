// A scene file: loaded by name into the process's App and run for two frames. Bad content must
// end in an error, never a crash.
#include "engine/scene/scene_manager.h"
#include "fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace gz;
  App& app = fuzz::fuzzApp();
  fuzz::writeBytes(fuzz::fuzzAssetDir() + "/scenes/Fuzzed.json", data, size);
  if (app.scenes().loadNow("Fuzzed").empty()) {
    app.frame(1.0f / 60);
    app.frame(1.0f / 60);
  }
  fuzz::resetFuzzApp(app);
  return 0;
}
