// Parsed scene and template trees, the JSON readers and the field codecs (private to the scene
// module: the only place that sees the JSON library).
#pragma once

#include <map>
#include <memory>
#include <nlohmann/json.hpp>
#include <set>
#include <string>
#include <vector>

#include "engine/app.h"
#include "engine/core/file.h"
#include "engine/core/reflect.h"
#include "engine/math/math.h"
#include "engine/scene/data_error.h"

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
  size_t count = 1;  ///< objects in this subtree, itself included
  int height = 1;    ///< levels of this subtree, itself included

  std::shared_ptr<SceneNode> clone() const;
  /// Recomputes count and height from the children's.
  void measure();
};

// ---- JSON text and plain values (scene_json.cpp) ----

/// Parses text, refusing nesting deeper than maxDepth before building anything, so neither the
/// parser nor later copies recurse without bound. On failure fills err (file, line, column, what)
/// and returns a discarded value; never throws.
nlohmann::json parseJson(const std::string& text, const std::string& file, int maxDepth,
                         DataError& err);
/// An int32: an integer, or a float with an integral value, in range. "" or the fault.
std::string readInt(const nlohmann::json& v, int& out);
/// A float: any number in float range. "" or the fault.
std::string readFloat(const nlohmann::json& v, float& out);
/// n numbers from a JSON list of exactly n numbers.
bool readVec(const nlohmann::json& v, float* out, size_t n);
/// A quaternion [x, y, z, w] or Euler degrees [x, y, z].
bool readRotation(const nlohmann::json& v, Quat& q);
/// v[key] when v is an object that has it, else null.
const nlohmann::json* member(const nlohmann::json& v, const char* key);

// ---- references (ref_resolver.cpp) ----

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
  const SceneNode* findNode(const std::string& path) const;
  /// Building: the object at path (or null).
  Object* findObject(const std::string& path) const;
  /// Kept objects (a persistent master, say) can be referenced from any scene.
  Object* findKept(const std::string& path) const;
  /// Checking: whether a kept object is at path; off the main thread, from keptPaths.
  bool hasKept(const std::string& path) const {
    return keptPaths ? keptPaths->count(path) > 0 : findKept(path) != nullptr;
  }
  /// Paths of the kept objects when the check runs on a worker thread, which must not read the
  /// world; null on the main thread.
  const std::set<std::string>* keptPaths = nullptr;
  /// Filling a detached copy of a component (what a load's warmer reads) from a file already
  /// checked: references stay empty and nothing is looked up.
  bool detached = false;

 private:
  const SceneNode* baseNode() const;
  App& app_;
  const Registry& reg_;
};

// ---- field codecs (field_codec.cpp) ----

/// A fault in a value: where inside it ("[2].Count", "" for the value itself) and what.
struct ValueError {
  std::string at;
  std::string what;
};

/// Reads a value of type t from v into dest, or with dest null only checks it (references
/// against the parsed tree, assets on disk). Lists and events are replaced, not appended to.
bool readValue(const FieldType& t, const nlohmann::json& v, void* dest, RefResolver& r,
               ValueError& err);
/// The value at src as the dump shows it.
nlohmann::json writeValue(const FieldType& t, void* src);
/// What a scene file must give for t ("an integer", "a list, each item [x, y, z]").
std::string describeType(const FieldType& t);
/// v rounded to 5 decimals, without "-0", so dumps of one run compare equal as text.
double tidy(float v);

}  // namespace gz
