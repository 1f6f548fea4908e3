// Scenes by name: load (at the end of the frame), load asynchronously with activation withheld,
// reload, and templates instantiated by code. Scene files are JSON under <assets>/scenes/,
// templates under <assets>/templates/. A file with an error is reported with file, object path
// and field, and the running scene is left as it was.
#pragma once

#include <map>
#include <memory>
#include <string>
#include <vector>

namespace gz {

class App;
class Object;
struct SceneNode;

/// Progress of an asynchronous load. progress stops at 0.9 until allowSceneActivation is set;
/// isDone turns true once the new scene has been activated.
struct AsyncLoad {
  std::string sceneName;
  float progress = 0;
  bool allowSceneActivation = true;
  bool isDone = false;
  std::string error;  ///< set when the load failed; isDone stays false
  bool cancelled = false;  ///< set to drop a load that has not activated yet
};

class SceneManager {
 public:
  explicit SceneManager(App& app);
  ~SceneManager();

  /// Name of the scene that is running ("" before the first load).
  const std::string& activeSceneName() const { return active_; }
  /// Asks for name to replace the running scene at the end of this frame. An unknown scene or a
  /// broken file is logged and returns false; nothing changes then.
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
  std::vector<std::string> sceneNames() const;

  /// Makes a copy of the template under parent (null: a root); null and a logged error when the
  /// template does not exist or is broken. The copy wakes at once.
  Object* instantiate(const std::string& templateName, Object* parent = nullptr);

  /// The end-of-frame point: performs a requested switch and advances async loads.
  void endOfFrame();

  /// Parses and checks a scene file without touching the world; returns the error or "".
  std::string validate(const std::string& name);

 private:
  std::string scenePath(const std::string& name) const;
  std::string switchTo(const std::string& name, std::shared_ptr<SceneNode> prepared);
  std::shared_ptr<SceneNode> prepare(const std::string& name, std::string& error);
  std::shared_ptr<SceneNode> templateNode(const std::string& name, std::string& error);

  App& app_;
  std::string active_;
  std::string pending_;
  std::shared_ptr<SceneNode> pendingPrepared_;
  struct Loading {
    std::shared_ptr<AsyncLoad> op;
    std::shared_ptr<SceneNode> prepared;
    int frames = 0;
  };
  std::vector<Loading> loading_;
  std::map<std::string, std::shared_ptr<SceneNode>> templates_;
  bool switching_ = false;
};

}  // namespace gz
