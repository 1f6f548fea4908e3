// App: the context every engine module and gameplay class sees — everything one running
// process has — its world of objects, the preference store, the
// random source, the platform services and the class-wide values that gameplay keeps "for the
// life of the process". Nothing of this is global, so a test or the runner can start a fresh
// process-like App without exiting, and two can exist side by side.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <typeindex>
#include <unordered_map>

#include "engine/core/assert.h"
#include "engine/core/random.h"
#include "engine/core/world.h"
#include "engine/input/input.h"
#include "engine/prefs/prefs.h"
#include "engine/services/services.h"

namespace gz {

class SceneManager;

struct AppOptions {
  std::string prefsPath;         ///< store file; empty: the user's data directory
  std::optional<uint64_t> seed;  ///< random seed; unset: unseeded (play)
  std::optional<Date> today;     ///< overrides the local date
  std::string eventsPath;        ///< analytics JSON lines; empty: <data dir>/events.jsonl
  bool eventsInMemory = false;   ///< keep analytics in memory only (tests)
  std::string assetDir;          ///< empty: found next to the binary or the source tree
  /// No window: null renderer, no audio device (SDL_AUDIODRIVER may name one).
  bool headless = true;
  bool quietLog = false;  ///< debug log not echoed to stderr
  /// Asynchronous scene loads do their work on a worker thread (the window, benchmarks);
  /// off, they advance at fixed frames on the main thread, so headless runs repeat exactly.
  bool backgroundLoads = false;
  /// With backgroundLoads: the load's work runs on the main thread in slices of a few ms a
  /// frame instead of on a worker (what the browser, which has no threads, always does).
  bool slicedLoads = false;
};

class App {
 public:
  explicit App(AppOptions options = {});
  ~App();
  App(const App&) = delete;
  App& operator=(const App&) = delete;

  const AppOptions& options() const { return options_; }
  World& world() { return world_; }
  Registry& registry() { return world_.registry(); }
  Random& random() { return random_; }
  Prefs& prefs() { return prefs_; }
  Log& log() { return log_; }
  Input& input() { return input_; }
  Screen& screen() { return screen_; }
  Application& application() { return application_; }
  Analytics& analytics() { return analytics_; }
  Push& push() { return push_; }
  Clock& clock() { return clock_; }
  SceneManager& scenes() { return *scenes_; }
  Time& time() { return world_.time(); }
  /// Directory holding scenes/ and templates/.
  const std::string& assetDir() const { return assetDir_; }

  /// Runs one frame of dt seconds.
  void frame(float dt);

  /// The class-wide state of one gameplay class, made on first use and kept for the App's life.
  template <class T>
  T& shared() {
    auto it = shared_.find(typeid(T));
    if (it == shared_.end())
      it = shared_.emplace(typeid(T), Holder(new T(), [](void* p) { delete static_cast<T*>(p); }))
               .first;
    return *static_cast<T*>(it->second.get());
  }
  /// Drops every class-wide state, as a new App would start; only with the world empty (a
  /// harness that reuses one App for many inputs, after World::clear).
  void clearShared() {
    GZ_ASSERT(world_.objectCount() == 0, "clearShared with objects that may hold its state");
    shared_.clear();
  }
  /// A module's per-app backend (physics world, renderer); null until installed.
  template <class T>
  T* module() const {
    auto it = modules_.find(typeid(T));
    return it == modules_.end() ? nullptr : static_cast<T*>(it->second.get());
  }
  /// Makes m the app's T module, replacing (and destroying) the one before; m must be set.
  template <class T>
  T& installModule(std::unique_ptr<T> m) {
    GZ_ASSERT(m != nullptr, "installModule needs a module; removeModule takes one away");
    T* raw = m.get();
    modules_.erase(typeid(T));
    modules_.emplace(typeid(T), Holder(m.release(), [](void* p) { delete static_cast<T*>(p); }));
    return *raw;
  }
  /// Removes (and destroys) the app's T module, if any.
  template <class T>
  void removeModule() {
    modules_.erase(typeid(T));
  }

 private:
  using Holder = std::unique_ptr<void, void (*)(void*)>;
  AppOptions options_;
  std::string assetDir_;
  Log log_;
  Random random_;
  Prefs prefs_;
  Input input_;
  Screen screen_;
  Application application_;
  Analytics analytics_;
  Push push_;
  Clock clock_;
  std::unordered_map<std::type_index, Holder> shared_;
  World world_;
  std::unordered_map<std::type_index, Holder> modules_;
  SceneManager* scenes_ = nullptr;  // one of modules_, installed by the composition
  friend void composeEngine(App& app);
};

/// The asset directory: given when not empty, else $GAZEHUB_ASSETS, else next to the binary,
/// else the source tree's.
std::string findAssetDir(const std::string& given);

}  // namespace gz
