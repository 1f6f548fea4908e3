// A template: instantiated by a scene that includes it and by code, then run for two frames.
#include "engine/scene/scene_manager.h"
#include "fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace gz;
  const std::string assets = fuzz::fuzzAssetDir();
  static const bool sceneWritten = [&] {
    const char scene[] = R"({"objects": [{"template": "Fuzzed", "name": "A"},
      {"template": "Fuzzed", "name": "B", "position": [1, 2, 3], "active": false}]})";
    fuzz::writeBytes(assets + "/scenes/UsesFuzzed.json", reinterpret_cast<const uint8_t*>(scene),
                     sizeof scene - 1);
    return true;
  }();
  (void)sceneWritten;
  fuzz::writeBytes(assets + "/templates/Fuzzed.json", data, size);
  App& app = fuzz::fuzzApp();
  if (app.scenes().loadNow("UsesFuzzed").empty()) {
    app.scenes().instantiate("Fuzzed");
    app.frame(1.0f / 60);
    app.frame(1.0f / 60);
  }
  // The shipped templates stay parsed; this one is the next input's.
  app.scenes().forgetTemplate("Fuzzed");
  fuzz::resetFuzzApp(app);
  return 0;
}
