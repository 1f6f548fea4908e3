// Parsed scene and template trees (private to the scene module).
#pragma once

#include <map>
#include <memory>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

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

/// Reads a value of a field from JSON. With dest null only checks it. Returns "" or the error.
class RefResolver;
std::string applyField(const FieldInfo& f, const nlohmann::json& v, Component* dest, RefResolver& r);

}  // namespace gz
