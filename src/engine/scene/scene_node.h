// Parsed scene and template trees (private to the scene module).
#pragma once

#include <map>
#include <memory>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "engine/app.h"
#include "engine/core/reflect.h"
#include "engine/math/math.h"

namespace gz {

struct ComponentSpec {
  const ClassInfo* info = nullptr;
  bool enabled = true;
  nlohmann::json fields = nlohmann::json::object();
  /// Per field: references resolve from the node this many levels up (a template's root), or
  /// from the scene root for -1; and the file the value came from, for messages.
  std::map<std::string, std::pair<int, std::string>> origin;
};

struct SceneNode {
  std::string name;
  std::string tag = "Untagged";
  int layer = 0;
  bool active = true;
  bool keepOnLoad = false;
  Vec3 position{0};
  Quat rotation = identityQuat();
  Vec3 scale{1};
  std::vector<ComponentSpec> components;
  std::vector<std::shared_ptr<SceneNode>> children;

  std::shared_ptr<SceneNode> clone() const;
};

/// "file: object "path", field "name": what".
std::string describe(const std::string& file, const std::string& objPath, const std::string& field,
                     const std::string& what);
bool readFile(const std::string& path, std::string& out);
/// n numbers from a JSON list of exactly n numbers.
bool readVec(const nlohmann::json& v, float* out, size_t n);
/// A quaternion [x, y, z, w] or Euler degrees [x, y, z].
bool readRotation(const nlohmann::json& v, Quat& q);
/// An int32, also from a float with an integral value.
bool readInt(const nlohmann::json& v, int& out);

/// Resolves object paths while checking (against parsed nodes) or building (against objects).
class RefResolver {
 public:
  RefResolver(App& app, const Registry& reg) : app_(app), reg_(reg) {}
  // Checking phase.
  const SceneNode* sceneRoot = nullptr;
  std::vector<const SceneNode*> chain;  // node ancestry of the component being checked
  // Building phase.
  bool building = false;
  std::vector<Object*> objChain;
  int baseUp = -1;

  App& app() { return app_; }
  const Registry& registry() { return reg_; }

  /// Checking: the node at path (or null). "." is the base itself.
  const SceneNode* findNode(const std::string& path) const {
    const SceneNode* base = baseNode();
    if (!base) return nullptr;
    if (path == ".") return base;
    const SceneNode* cur = base;
    size_t start = 0;
    while (start <= path.size()) {
      const size_t slash = path.find('/', start);
      const std::string part =
          path.substr(start, slash == std::string::npos ? std::string::npos : slash - start);
      const SceneNode* next = nullptr;
      for (auto& c : cur->children)
        if (c->name == part) {
          next = c.get();
          break;
        }
      if (!next) return nullptr;
      cur = next;
      if (slash == std::string::npos) break;
      start = slash + 1;
    }
    return cur;
  }
  /// Building: the object at path (or null).
  Object* findObject(const std::string& path) const {
    if (baseUp < 0) return app_.world().find(path);
    if (int(objChain.size()) <= baseUp) return nullptr;
    Object* base = objChain[objChain.size() - 1 - size_t(baseUp)];
    return path == "." ? base : base->find(path);
  }
  /// Kept objects (a persistent master, say) can be referenced from any scene.
  Object* findKept(const std::string& path) const {
    Object* o = app_.world().find(path);
    return (o && app_.world().keptOnLoad(o)) ? o : nullptr;
  }

 private:
  const SceneNode* baseNode() const {
    if (baseUp < 0) return sceneRoot;
    if (int(chain.size()) <= baseUp) return nullptr;
    return chain[chain.size() - 1 - size_t(baseUp)];
  }
  App& app_;
  const Registry& reg_;
};

/// Reads a value of a field from JSON. With dest null only checks it. Returns "" or the error.
std::string applyField(const FieldInfo& f, const nlohmann::json& v, Component* dest,
                       RefResolver& r);

}  // namespace gz
