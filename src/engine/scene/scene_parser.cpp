/*
 * Builds a tree of scene nodes from JSON in one recursive pass: an entry becomes a node, its keys
 * are set on it, and its child list is walked the same way one level down. An entry that names a
 * template starts as a deep copy of that template's tree, with the entry's other keys laid over
 * it. One Parser serves one file and holds the object tally and the error slot for the whole pass.
 * The first fault fills the error and unwinds everything, so the caller gets a complete tree or
 * null. Field values stay JSON here; only their names are checked.
 */
#include "engine/scene/scene_parser.h"

#include <algorithm>
#include <unordered_map>

#include "engine/scene/scene_manager.h"

namespace gz {

using nlohmann::json;

// The copy constructor copies only the child pointers, so at first both nodes share their
// children; the loop then gives the new node copies of its own. Without it, an override on one
// instance would also change the template it came from.
std::shared_ptr<SceneNode> SceneNode::clone() const {
  auto n = std::make_shared<SceneNode>(*this);
  for (auto& c : n->children) c = c->clone();
  return n;
}

// Reads only the direct children, so they must be measured first; after a change deep in the tree,
// the nodes above it are measured from the bottom up. Children of count 3, height 2 and count 1,
// height 1 give this node count 5 and height 3.
void SceneNode::measure() {
  count = 1;
  height = 1;
  for (auto& c : children) {
    count += c->count;
    height = std::max(height, c->height + 1);
  }
}

namespace {

std::string joinPath(const std::string& a, const std::string& b) {
  return a.empty() ? b : a + "/" + b;
}

/// One file's parse. Levels count objects from the file's root (roots are level 1); the depth in
/// a template (dit) says where its references resolve from (-1: the scene root).
class Parser {
 public:
  // The registry, template source, file name and error are held by reference, so they must outlive
  // the parser.
  Parser(const Registry& reg, const TemplateSource& templates, const std::string& file,
         DataError& err)
      : reg_(reg), templates_(templates), file_(file), err_(err) {}

  /// A new child made from entry j (an object or a template instance) at level.
  std::shared_ptr<SceneNode> make(const json& j, const std::string& parentPath, int level,
                                  int dit) {
    // The comma expression runs fail() for its effect on err_ and then yields the null pointer.
    if (!j.is_object()) return fail(parentPath, "", "an object must be a JSON object"), nullptr;
    std::string name;
    if (const json* nm = member(j, "name")) {
      if (!nm->is_string()) return fail(parentPath, "name", "expected a string"), nullptr;
      name = nm->get<std::string>();
    }
    std::shared_ptr<SceneNode> n;
    if (const json* t = member(j, "template")) {
      if (!t->is_string())
        return fail(joinPath(parentPath, name), "template", "expected a template name"), nullptr;
      const std::string tname = t->get<std::string>();
      // An instance may leave out its name and take that of the template's root. Until the
      // template is found, messages use the name it was asked for by.
      const std::string here = joinPath(parentPath, name.empty() ? tname : name);
      DataError terr;
      // The instance itself is not among the objects above it: at level 3, two stand above.
      auto base = templates_(tname, level - 1, terr);
      if (!base) {
        if (!terr.file.empty()) return err_ = terr, nullptr;  // the fault is inside the template
        return fail(here, "template", terr.what), nullptr;
      }
      // The copy's root stands at this level, so its deepest object is at level - 1 + height: at
      // level 3, a template 2 levels high reaches level 4. Checking before clone() refuses an
      // oversized tree before it is copied.
      if (!fits(here, "template", level - 1 + base->height, base->count)) return nullptr;
      n = base->clone();
      if (name.empty()) name = n->name;
    } else {
      if (name.empty()) return fail(parentPath, "name", "every object needs a \"name\""), nullptr;
      // A plain object is counted alone; its children are counted by their own make() calls.
      if (!fits(joinPath(parentPath, name), "children", level, 1)) return nullptr;
      n = std::make_shared<SceneNode>();
    }
    n->name = name;
    const std::string path = joinPath(parentPath, name);
    // The slash separates the steps of a path, so a name holding one could not be addressed. The
    // test comes after the name is settled and so covers one taken from a template too.
    if (name.find('/') != std::string::npos)
      return fail(path, "name", "an object name cannot contain \"/\""), nullptr;
    if (!apply(*n, j, path, level, dit)) return nullptr;
    return n;
  }

  /// The children of parent from list: new objects, or overrides of the children parent got
  /// from a template (an entry naming one, or a path "a/b" to a nested one).
  bool applyChildren(SceneNode& parent, const json& list, const std::string& path, int level,
                     int dit) {
    if (!list.is_array()) return fail(path, "children", "expected a list of objects");
    // Children below this index came from a template and may be overridden; those from it onward
    // were added by this list. Indexes are kept instead of pointers because the vector grows
    // during the loop.
    const size_t inherited = parent.children.size();
    std::vector<char> overridden(inherited, 0);
    std::unordered_map<std::string, size_t> byName;
    for (size_t i = 0; i < inherited; ++i) byName.emplace(parent.children[i]->name, i);
    // In a scene the -1 passes down unchanged. In a template the distance to its root grows with
    // each level: 0 for the root's components, 1 for its children's.
    const int childDit = dit < 0 ? -1 : dit + 1;
    for (const json& c : list) {
      const json* nm = member(c, "name");
      const std::string name = nm && nm->is_string() ? nm->get<std::string>() : "";
      const bool isInstance = member(c, "template") != nullptr;
      // Without inherited children a path has nothing to reach, so the entry goes on to make(),
      // which refuses the slash.
      if (name.find('/') != std::string::npos && inherited > 0) {
        if (!overridePath(parent, c, name, path, level, dit, isInstance)) return false;
        continue;
      }
      if (!name.empty() && !isInstance) {
        auto it = byName.find(name);
        // An inherited child takes one override by plain name. A second entry of that name falls
        // through to make() and ends in the duplicate-name error below.
        if (it != byName.end() && it->second < inherited && !overridden[it->second]) {
          overridden[it->second] = 1;
          if (!apply(*parent.children[it->second], c, joinPath(path, name), level + 1, childDit))
            return false;
          continue;
        }
      }
      auto child = make(c, path, level + 1, childDit);
      if (!child) return false;
      // The lookup uses the finished child's name, because an unnamed instance learns its name
      // only in make().
      auto it = byName.find(child->name);
      if (it == byName.end()) {
        byName.emplace(child->name, parent.children.size());
        parent.children.push_back(std::move(child));
      } else if (isInstance && it->second < inherited && !overridden[it->second]) {
        overridden[it->second] = 1;  // a template instance in place of the template's child
        parent.children[it->second] = std::move(child);
      } else {
        return fail(joinPath(path, child->name), "name",
                    "two objects named \"" + child->name + "\" in " +
                        (path.empty() ? std::string("the scene root") : "\"" + path + "\"") +
                        ": sibling names must differ, so that paths name one object");
      }
    }
    parent.measure();
    return true;
  }

  // Admits objects to the file's tally, or fails and leaves the tally alone; depth is the deepest
  // level they reach. A template's whole count is added at once, so two instances of a 40-object
  // template and one plain object make 81.
  bool fits(const std::string& path, const char* field, int depth, size_t objects) {
    if (depth > SceneLimits::kMaxObjectDepth)
      return fail(path, field,
                  "objects nested more than " + std::to_string(SceneLimits::kMaxObjectDepth) +
                      " levels deep");
    if (objects_ + objects > SceneLimits::kMaxObjects)
      return fail(path, field,
                  "more than " + std::to_string(SceneLimits::kMaxObjects) +
                      " objects in one file (with its templates expanded)");
    objects_ += objects;
    return true;
  }

 private:
  // Clears whatever err_ held before filling it, and returns false so that bool callers can fail
  // in one statement.
  bool fail(const std::string& path, const std::string& field, const std::string& what) {
    err_ = DataError{};
    err_.file = file_;
    err_.object = path;
    err_.field = field;
    err_.what = what;
    return false;
  }

  /// An entry whose name is a path below parent: it overrides that nested child in place.
  bool overridePath(SceneNode& parent, const json& c, const std::string& rel,
                    const std::string& path, int level, int dit, bool isInstance) {
    const std::string here = joinPath(path, rel);
    if (isInstance)
      return fail(here, "template", "a child path overrides; it cannot be a template");
    // Takes one name per step: for "a/b", cur is child "a" after step 1 and its child "b" after
    // step 2, so "b" stands at level + 2. A name that is not found leaves cur null and ends the
    // walk.
    SceneNode* cur = &parent;
    int steps = 0;
    size_t start = 0;
    while (cur) {
      const size_t slash = rel.find('/', start);
      const std::string part = rel.substr(start, slash == rel.npos ? rel.npos : slash - start);
      SceneNode* next = nullptr;
      for (auto& ch : cur->children)
        if (ch->name == part) next = ch.get();
      cur = next;
      ++steps;
      if (slash == rel.npos) break;
      start = slash + 1;
    }
    if (!cur) return fail(here, "name", "no child \"" + rel + "\" to override");
    if (!apply(*cur, c, here, level + steps, dit < 0 ? -1 : dit + steps)) return false;
    // The nested child may have grown; every node on the way down is re-measured.
    remeasure(parent, rel);
    return true;
  }

  // Goes down first and measures on the way back, so each node adds up children whose numbers are
  // already right.
  static void remeasure(SceneNode& n, const std::string& rel) {
    const size_t slash = rel.find('/');
    const std::string part = rel.substr(0, slash);
    for (auto& ch : n.children)
      if (ch->name == part && slash != rel.npos) remeasure(*ch, rel.substr(slash + 1));
    n.measure();
  }

  /// Sets the keys of entry j on n, a new node or one copied from a template.
  bool apply(SceneNode& n, const json& j, const std::string& path, int level, int dit) {
    // "name" and "template" are listed only to pass as known keys; make() and applyChildren() read
    // them, so an override's name picks a child and cannot rename it. A key that is absent leaves
    // n's value alone, which in an instance is the template's.
    static const char* kKeys[] = {"name",   "template",   "tag",      "layer",
                                  "active", "keepOnLoad", "position", "rotation",
                                  "scale",  "components", "children"};
    for (auto it = j.begin(); it != j.end(); ++it)
      if (std::none_of(std::begin(kKeys), std::end(kKeys),
                       [&](const char* k) { return it.key() == k; }))
        return fail(path, it.key(), "unknown object key");
    if (const json* v = member(j, "tag")) {
      if (!v->is_string()) return fail(path, "tag", "expected a string");
      n.tag = v->get<std::string>();
    }
    if (const json* v = member(j, "layer")) {
      if (!readInt(*v, n.layer).empty() || n.layer < 0 || n.layer > 31)
        return fail(path, "layer", "expected 0..31");
    }
    if (const json* v = member(j, "active")) {
      if (!v->is_boolean()) return fail(path, "active", "expected true or false");
      n.active = v->get<bool>();
    }
    if (const json* v = member(j, "keepOnLoad")) {
      if (!v->is_boolean()) return fail(path, "keepOnLoad", "expected true or false");
      n.keepOnLoad = v->get<bool>();
    }
    float a[3];
    if (const json* v = member(j, "position")) {
      if (!readVec(*v, a, 3)) return fail(path, "position", "expected [x, y, z]");
      n.position = Vec3(a[0], a[1], a[2]);
    }
    if (const json* v = member(j, "rotation"); v && !readRotation(*v, n.rotation))
      return fail(path, "rotation",
                  "expected Euler degrees [x, y, z] or a quaternion [x, y, z, w]");
    if (const json* v = member(j, "scale")) {
      if (!readVec(*v, a, 3)) return fail(path, "scale", "expected [x, y, z]");
      n.scale = Vec3(a[0], a[1], a[2]);
    }
    if (const json* v = member(j, "components"); v && !applyComponents(n, *v, path, dit))
      return false;
    if (const json* v = member(j, "children"); v && !applyChildren(n, *v, path, level, dit))
      return false;
    n.measure();
    return true;
  }

  bool applyComponents(SceneNode& n, const json& comps, const std::string& path, int dit) {
    if (!comps.is_array()) return fail(path, "components", "expected a list of components");
    // An entry overrides the first component of its class copied from a template and not yet
    // overridden; other entries add components.
    const size_t inherited = n.components.size();
    std::vector<char> overridden(inherited, 0);
    for (const json& c : comps) {
      const json* typeKey = member(c, "type");
      if (!typeKey || !typeKey->is_string())
        return fail(path, "components", "each component needs a \"type\"");
      const std::string type = typeKey->get<std::string>();
      const ClassInfo* info = reg_.find(type);
      if (!info) return fail(path, "components", "unknown component \"" + type + "\"");
      if (!info->create) return fail(path, "components", "component \"" + type + "\" is abstract");
      ComponentSpec* entry = nullptr;
      // Matching is by exact class and in order: with two inherited components of one class, the
      // first entry overrides the first, the second entry the second, and a third adds a
      // component.
      for (size_t i = 0; i < inherited && !entry; ++i)
        if (n.components[i].info == info && !overridden[i]) {
          overridden[i] = 1;
          entry = &n.components[i];
        }
      if (!entry) {
        n.components.push_back(ComponentSpec{info});
        // The pointer is taken after push_back, which may move the vector, and nothing more is
        // added while it is in use.
        entry = &n.components.back();
      }
      // Replaces a value and its origin together. Fields the entry leaves out keep the template's
      // value and still resolve their references from the template's root.
      auto setField = [&](const std::string& key, const json& value) {
        if (!info->field(key))
          return fail(path, type + "." + key, type + " has no field \"" + key + "\"");
        entry->fields[key] = value;
        entry->origin[key] = {dit, file_};
        return true;
      };
      for (auto it = c.begin(); it != c.end(); ++it) {
        if (it.key() == "type") continue;
        if (it.key() == "enabled") {
          if (!it.value().is_boolean())
            return fail(path, type + ".enabled", "expected true or false");
          entry->enabled = it.value().get<bool>();
          continue;
        }
        // "fields" holds values whose names clash with the keys above (an Image's "type").
        if (it.key() == "fields" && it.value().is_object() && !info->field("fields")) {
          // Keys in here bypass the tests for "type" and "enabled" above, so they reach class
          // fields with those names.
          for (auto f = it.value().begin(); f != it.value().end(); ++f)
            if (!setField(f.key(), f.value())) return false;
          continue;
        }
        if (!setField(it.key(), it.value())) return false;
      }
    }
    return true;
  }

  const Registry& reg_;
  const TemplateSource& templates_;
  const std::string& file_;
  DataError& err_;
  size_t objects_ = 0;
};

}  // namespace

std::shared_ptr<SceneNode> parseScene(const json& j, const std::string& file, const Registry& reg,
                                      const TemplateSource& templates, DataError& err) {
  const json* objects = member(j, "objects");
  if (!objects || !objects->is_array()) {
    err = DataError{file, 0, 0, "", "", "a scene is {\"objects\": [...]}"};
    return nullptr;
  }
  auto root = std::make_shared<SceneNode>();
  Parser p(reg, templates, file, err);
  // Level 0 for the unnamed root puts the listed objects at level 1. The root never passes through
  // fits(), yet measure() includes it: a scene of 81 objects gives a root count of 82.
  if (!p.applyChildren(*root, *objects, "", 0, -1)) return nullptr;
  return root;
}

std::shared_ptr<SceneNode> parseTemplate(const json& j, const std::string& file,
                                         const Registry& reg, const TemplateSource& templates,
                                         DataError& err) {
  Parser p(reg, templates, file, err);
  // Levels start at 1 from the template's own root; the including file checks the full depth again
  // in make(). Depth 0 makes that root the base for the template's references.
  return p.make(j, "", 1, 0);
}

}  // namespace gz
