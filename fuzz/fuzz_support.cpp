#include "fuzz_support.h"

#include <stdlib.h>

#include <filesystem>
#include <fstream>

#include "app/boot.h"
#include "engine/scene/scene_manager.h"

namespace gz::fuzz {

namespace fs = std::filesystem;

const std::string& scratchDir() {
  // Never freed: the exit handler that removes it runs after static objects are gone.
  static const std::string* dir = [] {
    auto* d = new std::string((fs::temp_directory_path() / "gz-fuzz-XXXXXX").string());
    // mkdtemp rewrites the six trailing X characters in place, so it needs this mutable string.
    if (!mkdtemp(d->data())) abort();
    std::atexit([] {
      std::error_code ec;
      fs::remove_all(*dir, ec);
    });
    return d;
  }();
  return *dir;
}

void writeBytes(const std::string& path, const uint8_t* data, size_t size) {
  std::ofstream(path, std::ios::binary | std::ios::trunc)
      .write(reinterpret_cast<const char*>(data), std::streamsize(size));
}

const std::string& fuzzAssetDir() {
  static const std::string dir = [] {
    const std::string d = scratchDir() + "/assets";
    const std::string shipped = findAssetDir("");
    fs::create_directories(d + "/scenes");
    fs::create_directories(d + "/templates");
    // Linked file by file into a real directory, so a target's new template lands here and not
    // among the shipped ones.
    for (const auto& e : fs::directory_iterator(shipped + "/templates"))
      fs::create_symlink(e.path(), d + "/templates/" + e.path().filename().string());
    fs::create_directory_symlink(shipped + "/text", d + "/text");
    return d;
  }();
  return dir;
}

std::unique_ptr<App> makeFuzzApp() {
  AppOptions o;
  o.prefsPath = ":memory:";
  o.eventsInMemory = true;
  o.assetDir = fuzzAssetDir();
  o.headless = true;
  o.quietLog = true;
  o.seed = 1;
  return makeApp(o);
}

App& fuzzApp() {
  static App* app = makeFuzzApp().release();  // never freed: exit needs no teardown
  return *app;
}

void resetFuzzApp(App& app) {
  app.scenes().cancelLoads();
  app.world().clear();
  if (app.world().objectCount() != 0) abort();
  app.clearShared();
  // A fresh in-memory store costs more than most inputs; most inputs write nothing to it.
  if (!app.prefs().all().empty()) {
    app.prefs().close();
    app.prefs().open(app.options().prefsPath, &app.log());
  }
  app.random().seed(*app.options().seed);
  app.time() = Time{};
  app.world().frameTimer() = FrameTimer{};  // a scene may change the fixed step
  app.input() = Input{};
  app.screen() = Screen{};
  app.application() = Application{};
  app.analytics().clearEvents();
  app.push().clearSubscribers();
}

}  // namespace gz::fuzz
