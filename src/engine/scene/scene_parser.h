// Turns the JSON of a scene or template file into a tree of scene nodes, expanding templates
// and applying an instance's overrides (private to the scene module).
#pragma once

#include <functional>
#include <memory>
#include <string>

#include "engine/scene/scene_node.h"

namespace gz {

/// Finds a parsed template by name; levelsAbove is how many objects stand above the instance in
/// the including file (its nested parse must stay within the depth limit with them). On failure
/// returns null and fills err: with err.file empty when the name itself is at fault (the
/// includer adds its own place), else with the place inside the template's file.
using TemplateSource =
    std::function<std::shared_ptr<SceneNode>(const std::string&, int levelsAbove, DataError&)>;

/// A scene file's {"objects": [...]}, as the children of an unnamed root. Null and err on failure.
std::shared_ptr<SceneNode> parseScene(const nlohmann::json& j, const std::string& file,
                                      const Registry& reg, const TemplateSource& templates,
                                      DataError& err);
/// A template file: one object tree. Null and err on failure.
std::shared_ptr<SceneNode> parseTemplate(const nlohmann::json& j, const std::string& file,
                                         const Registry& reg, const TemplateSource& templates,
                                         DataError& err);

}  // namespace gz
