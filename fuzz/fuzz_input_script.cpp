// An input script: parsed, and when it parses, applied to the sample scene (dumps left out, so
// the target writes no files of its own choosing).
#include <string>
#include <vector>

#include "app/boot.h"
#include "app/input_script.h"
#include "engine/scene/scene_manager.h"
#include "fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace gz;
  std::vector<InputAction> actions;
  std::string error;
  if (!parseInputScript(std::string(reinterpret_cast<const char*>(data), size), actions, error)) {
    if (error.empty()) abort();  // a rejection must say why
    return 0;
  }
  static std::unique_ptr<App> app = [] {
    AppOptions o;
    o.prefsPath = ":memory:";
    o.eventsInMemory = true;
    o.headless = true;
    o.quietLog = true;
    o.seed = 1;
    auto a = makeApp(o);
    if (!a->scenes().loadNow("Sample").empty()) abort();
    return a;
  }();
  for (const InputAction& a : actions) {
    if (a.verb == InputAction::Verb::Dump) continue;
    describeAction(a);
    applyInputAction(*app, a, error);
  }
  app->frame(1.0f / 60);
  return 0;
}
