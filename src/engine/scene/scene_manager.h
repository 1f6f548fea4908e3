// Scenes by name: load (at the end of the frame), load asynchronously with activation withheld,
// reload, and templates instantiated by code. Scene files are JSON under <assets>/scenes/,
// templates under <assets>/templates/. A file with an error is reported with file, object path
// and field, and the running scene is left as it was.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "engine/math/math.h"

namespace gz {

class App;
struct ClassInfo;
class Component;
class Object;
struct SceneNode;
struct DataError;

/// What one load may build, so that a small or malformed file can exhaust neither the stack nor
/// memory. Each limit is far beyond what a game scene needs (the hub is 351 objects, 8 levels
/// deep, templates one deep; 99,900 objects load in ~0.25 s and ~60 MB); going over one is a
/// load error naming the file and place.
struct SceneLimits {
  /// Arrays and objects nested in one JSON file.
  static constexpr int kMaxJsonDepth = 1000;
  /// Levels of objects in a loaded tree, templates expanded.
  static constexpr int kMaxObjectDepth = 200;
  /// Templates including templates.
  static constexpr int kMaxTemplateNesting = 64;
  /// Objects made by one scene file or one template, templates expanded.
  static constexpr size_t kMaxObjects = 100000;
  /// instantiate() calls in one frame, and objects they make (kMaxObjects).
  static constexpr int kMaxInstancesPerFrame = 10000;
  /// instantiate() called from inside an instance being made (its Awake or OnEnable).
  static constexpr int kMaxNestedInstantiate = 32;
};

/// Progress of an asynchronous load. progress stops at 0.9 until allowSceneActivation is set;
/// isDone turns true once the new scene has been activated.
///
/// The load's work (reading and checking the file and its templates, making its sounds, meshes,
/// collision trees) is done off the frame when the app loads in the background (AppOptions::
/// backgroundLoads: a worker thread, or slices of a few ms a frame on the main thread in the
/// browser and with AppOptions::slicedLoads; the running scene keeps updating and drawing
/// meanwhile); otherwise on the main thread at the end of the load's second frame, so a headless
/// run gives the same frames every time. Activation (unload, make the objects, Awake) is one
/// end-of-frame point either way.
struct AsyncLoad {
  std::string sceneName;
  float progress = 0;
  bool allowSceneActivation = true;
  bool isDone = false;
  std::string error;       ///< set when the load failed; isDone stays false
  bool cancelled = false;  ///< set to drop a load that has not activated yet
};

class SceneManager {
 public:
  explicit SceneManager(App& app);
  ~SceneManager();

  /// Name of the scene that is running ("" before the first load).
  const std::string& activeSceneName() const { return active_; }
  /// Scenes made so far, a reload of the running scene included (tools tell load frames by it).
  uint64_t loadCount() const { return loads_; }
  /// Asks for name to replace the running scene at the end of this frame. An unknown scene or a
  /// broken file is logged and returns false; nothing changes then. Where the app loads in the
  /// background (AppOptions::backgroundLoads) the scene is made off the frame as loadAsync makes
  /// it and switches in at the end of the frame it is ready; false then only for an unknown
  /// scene, and a broken file is logged when found, the running scene staying. The last load
  /// asked for wins.
  bool load(const std::string& name);
  /// Starts loading name in the background; activation waits for allowSceneActivation.
  /// Returns null (and logs) when the scene does not exist.
  std::shared_ptr<AsyncLoad> loadAsync(const std::string& name);
  /// Loads the running scene again at the end of the frame.
  void reload() { load(active_); }
  /// Loads name now, replacing the running scene; returns the error text, empty on success.
  /// Asked for while the tree is walked (from a component's hook, or during a switch), the
  /// switch waits for the end of the frame, as load() does: the caller is not freed under it.
  std::string loadNow(const std::string& name);
  bool exists(const std::string& name) const;
  /// True while an asynchronous load holds a prepared scene that has not been activated.
  bool loadingInBackground() const { return !loading_.empty(); }
  /// True when an asynchronous load has its scene made and waits only for activation.
  bool backgroundLoadReady() const;
  std::vector<std::string> sceneNames() const;

  /// Makes a copy of the template under parent (null: a root); null and a logged error when the
  /// template does not exist or is broken, or when a limit of SceneLimits is reached (too many
  /// instances this frame, or an instance that makes copies from its own Awake without end).
  /// The copy wakes at once.
  Object* instantiate(const std::string& templateName, Object* parent = nullptr);

  /// The end-of-frame point: performs a requested switch and advances async loads.
  void endOfFrame();

  /// Drops every load asked for and not made yet (pending switches and asynchronous loads).
  void cancelLoads();
  /// Forgets the parsed template name, so its file is read again when next used (parsed
  /// templates are otherwise kept for the app's life).
  void forgetTemplate(const std::string& name) { parse_.templates.erase(name); }

  /// Parses and checks a scene file without touching the world; returns the error or "".
  std::string validate(const std::string& name);

  struct Job;  ///< a load's work, as steps

  /// What a warmer knows of the object its component will be on.
  struct WarmContext {
    std::string assetDir;
    /// The object's scale in the world as the scene makes it (its parents' scales times its own).
    Vec3 lossyScale{1};
    /// A detached copy, with the file's values, of the object's component of class className
    /// (the first), or null.
    std::function<const Component*(const std::string& className)> sibling;
  };
  /// Work that a component class's data allows ahead of the component (a mesh built, a file
  /// decoded, a collision tree made) into a cache of the process that the component then finds
  /// filled. Called during a load's work (on its worker thread where there is one) with a
  /// detached copy of the component holding the scene file's values: it may read the copy, the
  /// context and the files under its assetDir, nothing of any app.
  using LoadWarmer = void (*)(const Component& fields, const WarmContext& context);
  /// Registers the warmer of the component class named className (process-wide).
  static void addLoadWarmer(const std::string& className, LoadWarmer warm);

  /// Makes a module of app that components make as they first wake and that only the main
  /// thread may make (the physics world).
  using ModuleMaker = void (*)(App& app);
  /// Where the app loads in the background, a load whose scene (or a template its fields name)
  /// holds a component of class className, or of a class derived from it, has make run at the
  /// end of the frame its work is done, ahead of the switch, instead of in the switch's Awake.
  void addModuleMaker(const std::string& className, ModuleMaker make);

 private:
  /// What parsing reads and writes: the parsed templates and the chain being parsed. The main
  /// thread has one; a load on a worker thread works on a copy and hands its templates back.
  struct ParseState {
    std::map<std::string, std::shared_ptr<SceneNode>> templates;
    std::vector<std::string> stack;  ///< templates being parsed, outermost first
    int includeLevels = 0;           ///< objects above the innermost template being parsed
    const std::set<std::string>* keptPaths = nullptr;  ///< kept objects, off the main thread
  };

  std::string scenePath(const std::string& name) const;
  std::string switchTo(const std::string& name, std::shared_ptr<SceneNode> prepared);
  /// Reads and parses the scene file (and the templates it includes); null with error set.
  std::shared_ptr<SceneNode> parse(ParseState& ps, const std::string& name, std::string& error);
  /// Checks the fields of root's child i against the tree; false with error set.
  bool checkRoot(const ParseState& ps, const SceneNode& root, size_t i, std::string& error);
  /// Runs the next step of j's work; true once none is left (j.prepared or j.error set).
  bool step(Job& j);
  /// True while j's worker thread is at it.
  static bool running(const Job& j);
  /// Makes the modules the component classes a load found need (see addModuleMaker).
  void makeModules(const std::set<const ClassInfo*>& classes);
  /// Makes what the objects of root need (a load's making-ahead steps) now, on a few threads.
  void makeAheadNow(const SceneNode& root);
  /// parse and every check, without making anything ahead.
  std::shared_ptr<SceneNode> prepare(ParseState& ps, const std::string& name, std::string& error);
  std::shared_ptr<SceneNode> prepare(const std::string& name, std::string& error) {
    return prepare(parse_, name, error);
  }
  /// The parsed template name; levelsAbove: objects above it in the including file.
  std::shared_ptr<SceneNode> templateNode(ParseState& ps, const std::string& name, DataError& error,
                                          int levelsAbove = 0);
  /// Starts the work of loading name on a worker thread.
  std::shared_ptr<Job> startJob(const std::string& name);
  /// Drops a switched-in scene's parsed tree, off the frame where a thread can take it.
  void freeOffFrame(std::shared_ptr<SceneNode> tree);
  /// Logs a refusal of instantiate once per frame and kind (logged is that kind's flag).
  void refuseInstance(bool& logged, const std::string& why);

  App& app_;
  std::string active_;
  uint64_t loads_ = 0;
  std::string pending_;
  std::shared_ptr<SceneNode> pendingPrepared_;
  struct Loading {
    std::shared_ptr<AsyncLoad> op;
    std::shared_ptr<SceneNode> prepared;
    int frames = 0;
    std::shared_ptr<Job> job;  ///< the worker's work, while it runs
  };
  std::vector<Loading> loading_;
  std::vector<std::shared_ptr<Job>> retired_;  ///< dropped loads whose worker still runs
  ParseState parse_;
  int instancesThisFrame_ = 0;
  size_t instancedObjectsThisFrame_ = 0;
  int nestedInstantiate_ = 0;
  bool nestingLogged_ = false, capLogged_ = false;
  bool switching_ = false;
  bool background_ = false;
  bool sliced_ = false;              ///< background work in slices on the main thread
  std::weak_ptr<AsyncLoad> loadOp_;  ///< the load() under way in the background
  std::vector<std::pair<std::string, ModuleMaker>> moduleMakers_;
};

}  // namespace gz
