// Resolving object paths of scene data: against the parsed tree while checking, against the
// objects made from it while building.
#include "engine/scene/scene_node.h"

namespace gz {

// A negative baseUp starts the path at sceneRoot. Otherwise it counts steps up from the last chain
// entry: with three entries and baseUp 1 the index is 3 - 1 - 1 = 1, the parent of the last. Null
// when the chain is too short.
const SceneNode* RefResolver::baseNode() const {
  if (baseUp < 0) return sceneRoot;
  if (int(chain.size()) <= baseUp) return nullptr;
  return chain[chain.size() - 1 - size_t(baseUp)];
}

const SceneNode* RefResolver::findNode(const std::string& path) const {
  const SceneNode* cur = baseNode();
  if (!cur || path == ".") return cur;
  size_t start = 0;
  while (true) {
    const size_t slash = path.find('/', start);
    const std::string_view part =
        std::string_view(path).substr(start, slash == path.npos ? path.npos : slash - start);
    const SceneNode* next = nullptr;
    // With duplicate names the first child in order wins, and there is no going back to try a
    // later one.
    for (auto& c : cur->children)
      if (c->name == part) {
        next = c.get();
        break;
      }
    if (!next) return nullptr;
    cur = next;
    if (slash == path.npos) return cur;
    start = slash + 1;
  }
}

Object* RefResolver::findObject(const std::string& path) const {
  if (baseUp < 0) return app_.world().find(path);
  if (int(objChain.size()) <= baseUp) return nullptr;
  // Same count as in baseNode, so a path checked on the tree starts at the matching object here.
  Object* base = objChain[objChain.size() - 1 - size_t(baseUp)];
  return path == "." ? base : base->find(path);
}

Object* RefResolver::findKept(const std::string& path) const {
  Object* o = app_.world().find(path);
  return (o && app_.world().keptOnLoad(o)) ? o : nullptr;
}

}  // namespace gz
