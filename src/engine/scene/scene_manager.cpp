#include "engine/scene/scene_manager.h"

#include <dirent.h>

#include <algorithm>
#include <fstream>
#include <sstream>
#include <unordered_map>

#include "engine/app.h"
#include "engine/scene/scene_node.h"

namespace gz {

using nlohmann::json;

std::shared_ptr<SceneNode> SceneNode::clone() const {
  auto n = std::make_shared<SceneNode>(*this);
  for (auto& c : n->children) c = c->clone();
  return n;
}

namespace {

/// Turns JSON into scene nodes, expanding templates; reports the first error.
class Parser {
 public:
  Parser(const Registry& reg,
         std::function<std::shared_ptr<SceneNode>(const std::string&, std::string&)> tmpl)
      : reg_(reg), templates_(std::move(tmpl)) {}

  /// Parses one object description; basePath is the node path for messages.
  std::shared_ptr<SceneNode> node(const json& j, const std::string& file,
                                  const std::string& parentPath, int depthInTemplate,
                                  std::string& err) {
    if (!j.is_object()) {
      err = describe(file, parentPath, "", "an object must be a JSON object");
      return nullptr;
    }
    std::shared_ptr<SceneNode> n;
    std::string name =
        j.contains("name") && j["name"].is_string() ? j["name"].get<std::string>() : "";
    if (j.contains("template")) {
      if (!j["template"].is_string()) {
        err = describe(file, parentPath, "template", "expected a template name");
        return nullptr;
      }
      const std::string t = j["template"].get<std::string>();
      std::string terr;
      auto base = templates_(t, terr);
      if (!base) {
        err = describe(file, joinPath(parentPath, name.empty() ? t : name), "template", terr);
        return nullptr;
      }
      n = base->clone();
      if (name.empty()) name = n->name;
    } else {
      n = std::make_shared<SceneNode>();
      if (name.empty()) {
        err = describe(file, parentPath, "name", "every object needs a \"name\"");
        return nullptr;
      }
    }
    n->name = name;
    const std::string path = joinPath(parentPath, name);
    if (name.find('/') != std::string::npos) {
      err = describe(file, path, "name", "an object name cannot contain \"/\"");
      return nullptr;
    }
    static const char* kKeys[] = {"name",   "template",   "tag",      "layer",
                                  "active", "keepOnLoad", "position", "rotation",
                                  "scale",  "components", "children"};
    for (auto it = j.begin(); it != j.end(); ++it) {
      if (std::find_if(std::begin(kKeys), std::end(kKeys),
                       [&](const char* k) { return it.key() == k; }) == std::end(kKeys)) {
        err = describe(file, path, it.key(), "unknown object key");
        return nullptr;
      }
    }
    auto fail = [&](const char* field, const std::string& what) {
      err = describe(file, path, field, what);
      return nullptr;
    };
    if (j.contains("tag")) {
      if (!j["tag"].is_string()) return fail("tag", "expected a string");
      n->tag = j["tag"].get<std::string>();
    }
    if (j.contains("layer")) {
      if (!readInt(j["layer"], n->layer) || n->layer < 0 || n->layer > 31)
        return fail("layer", "expected 0..31");
    }
    if (j.contains("active")) {
      if (!j["active"].is_boolean()) return fail("active", "expected true or false");
      n->active = j["active"].get<bool>();
    }
    if (j.contains("keepOnLoad")) {
      if (!j["keepOnLoad"].is_boolean()) return fail("keepOnLoad", "expected true or false");
      n->keepOnLoad = j["keepOnLoad"].get<bool>();
    }
    float a[3];
    if (j.contains("position")) {
      if (!readVec(j["position"], a, 3)) return fail("position", "expected [x, y, z]");
      n->position = Vec3(a[0], a[1], a[2]);
    }
    if (j.contains("rotation") && !readRotation(j["rotation"], n->rotation))
      return fail("rotation", "expected Euler degrees [x, y, z] or a quaternion [x, y, z, w]");
    if (j.contains("scale")) {
      if (!readVec(j["scale"], a, 3)) return fail("scale", "expected [x, y, z]");
      n->scale = Vec3(a[0], a[1], a[2]);
    }
    if (j.contains("components")) {
      const json& comps = j["components"];
      if (!comps.is_array()) return fail("components", "expected a list of components");
      for (const json& c : comps) {
        if (!c.is_object() || !c.contains("type") || !c["type"].is_string())
          return fail("components", "each component needs a \"type\"");
        const std::string type = c["type"].get<std::string>();
        const ClassInfo* info = reg_.find(type);
        if (!info) return fail("components", "unknown component \"" + type + "\"");
        if (!info->create) return fail("components", "component \"" + type + "\" is abstract");
        // An instance's entry overrides the template's first component of that type.
        ComponentSpec* entry = nullptr;
        for (auto& existing : n->components)
          if (existing.info == info) {
            entry = &existing;
            break;
          }
        if (!entry) {
          n->components.push_back(ComponentSpec{info});
          entry = &n->components.back();
        }
        auto setField = [&](const std::string& key, const json& value) {
          if (!info->field(key)) return false;
          entry->fields[key] = value;
          entry->origin[key] = {depthInTemplate, file};
          return true;
        };
        for (auto it = c.begin(); it != c.end(); ++it) {
          if (it.key() == "type") continue;
          if (it.key() == "enabled") {
            if (!it.value().is_boolean()) return fail("enabled", "expected true or false");
            entry->enabled = it.value().get<bool>();
            continue;
          }
          // "fields" holds values whose names clash with the keys above (an Image's "type").
          if (it.key() == "fields" && it.value().is_object() && !info->field("fields")) {
            for (auto f = it.value().begin(); f != it.value().end(); ++f)
              if (!setField(f.key(), f.value()))
                return fail(f.key().c_str(), type + " has no field \"" + f.key() + "\"");
            continue;
          }
          if (!setField(it.key(), it.value()))
            return fail(it.key().c_str(), type + " has no field \"" + it.key() + "\"");
        }
      }
    }
    if (j.contains("children")) {
      if (!j["children"].is_array()) return fail("children", "expected a list of objects");
      for (const json& c : j["children"]) {
        auto child = node(c, file, path, depthInTemplate < 0 ? -1 : depthInTemplate + 1, err);
        if (!child) return nullptr;
        n->children.push_back(child);
      }
    }
    return n;
  }

  static std::string joinPath(const std::string& a, const std::string& b) {
    return a.empty() ? b : a + "/" + b;
  }

 private:
  const Registry& reg_;
  std::function<std::shared_ptr<SceneNode>(const std::string&, std::string&)> templates_;
};

/// Checks every field of every component in the tree against the tree itself.
std::string checkTree(const SceneNode& n, const std::string& path, RefResolver& r) {
  r.chain.push_back(&n);
  for (const ComponentSpec& c : n.components) {
    for (auto it = c.fields.begin(); it != c.fields.end(); ++it) {
      const FieldInfo* f = c.info->field(it.key());
      const auto& origin = c.origin.at(it.key());
      r.baseUp = origin.first;
      if (std::string e = applyField(*f, it.value(), nullptr, r); !e.empty()) {
        r.chain.pop_back();
        return describe(origin.second, path, c.info->name + "." + it.key(), e);
      }
    }
  }
  for (auto& ch : n.children) {
    const std::string e = checkTree(*ch, path.empty() ? ch->name : path + "/" + ch->name, r);
    if (!e.empty()) {
      r.chain.pop_back();
      return e;
    }
  }
  r.chain.pop_back();
  return "";
}

/// Creates objects for the tree (inside a construction batch).
Object* createTree(World& w, const SceneNode& n, Object* parent,
                   std::vector<std::pair<const SceneNode*, Object*>>& made) {
  Object* o = w.create(n.name, parent);
  o->setTag(n.tag);
  o->setLayer(n.layer);
  o->setLocalPosition(n.position);
  o->setLocalRotation(n.rotation);
  o->setLocalScale(n.scale);
  o->setActive(n.active);
  if (n.keepOnLoad && !parent) w.keepOnLoad(o);
  made.emplace_back(&n, o);
  for (const ComponentSpec& c : n.components) {
    Component* comp = o->addComponent(*c.info);
    if (comp && !c.enabled) comp->setEnabled(false);
  }
  for (auto& ch : n.children) createTree(w, *ch, o, made);
  return o;
}

void chainOf(Object* o, std::vector<Object*>& chain) {
  chain.clear();
  for (Object* p = o; p; p = p->parent()) chain.push_back(p);
  std::reverse(chain.begin(), chain.end());
}

/// Sets the fields of the objects made from the tree; errors here were ruled out by checkTree.
void fillFields(App& app, std::vector<std::pair<const SceneNode*, Object*>>& made) {
  RefResolver r(app, app.registry());
  r.building = true;
  for (auto& [node, obj] : made) {
    chainOf(obj, r.objChain);
    for (size_t i = 0; i < node->components.size(); ++i) {
      const ComponentSpec& c = node->components[i];
      // Components of the object in order; the entry order matches the creation order.
      Component* comp = i < obj->components().size() ? obj->components()[i].get() : nullptr;
      if (!comp) continue;
      for (auto it = c.fields.begin(); it != c.fields.end(); ++it) {
        const FieldInfo* f = c.info->field(it.key());
        const auto& origin = c.origin.at(it.key());
        r.baseUp = origin.first;
        // Lists are replaced, not appended to the constructor's defaults.
        switch (f->kind) {
          case FieldKind::IntList:
            static_cast<std::vector<int>*>(f->addr(*comp))->clear();
            break;
          case FieldKind::FloatList:
            static_cast<std::vector<float>*>(f->addr(*comp))->clear();
            break;
          case FieldKind::BoolList:
            static_cast<std::vector<bool>*>(f->addr(*comp))->clear();
            break;
          case FieldKind::StringList:
            static_cast<std::vector<std::string>*>(f->addr(*comp))->clear();
            break;
          case FieldKind::Vec3List:
            static_cast<std::vector<Vec3>*>(f->addr(*comp))->clear();
            break;
          case FieldKind::ObjectRefList:
          case FieldKind::ComponentRefList:
            static_cast<std::vector<Ref<Object>>*>(f->addr(*comp))->clear();
            break;
          case FieldKind::Event:
            static_cast<Event*>(f->addr(*comp))->bindings.clear();
            break;
          default:
            break;
        }
        if (std::string e = applyField(*f, it.value(), comp, r); !e.empty())
          app.log().error(describe(origin.second, obj->path(), c.info->name + "." + it.key(), e));
      }
    }
  }
}

}  // namespace

SceneManager::SceneManager(App& app) : app_(app) {}
SceneManager::~SceneManager() = default;

std::string SceneManager::scenePath(const std::string& name) const {
  return app_.assetDir() + "/scenes/" + name + ".json";
}

static bool validName(const std::string& name) {
  // Names are file stems: no path separators or parent steps.
  return !name.empty() && name.find('/') == std::string::npos &&
         name.find('\\') == std::string::npos && name != "." && name != ".." &&
         name.find('\0') == std::string::npos;
}

bool SceneManager::exists(const std::string& name) const {
  if (!validName(name)) return false;
  std::ifstream f(scenePath(name));
  return bool(f);
}

std::vector<std::string> SceneManager::sceneNames() const {
  std::vector<std::string> out;
  if (DIR* d = opendir((app_.assetDir() + "/scenes").c_str())) {
    while (dirent* e = readdir(d)) {
      std::string n = e->d_name;
      if (n.size() > 5 && n.substr(n.size() - 5) == ".json")
        out.push_back(n.substr(0, n.size() - 5));
    }
    closedir(d);
  }
  std::sort(out.begin(), out.end());
  return out;
}

std::shared_ptr<SceneNode> SceneManager::templateNode(const std::string& name, std::string& error) {
  if (auto it = templates_.find(name); it != templates_.end()) return it->second;
  if (!validName(name)) {
    error = "bad template name \"" + name + "\"";
    return nullptr;
  }
  const std::string file = app_.assetDir() + "/templates/" + name + ".json";
  std::string text;
  if (!readFile(file, text)) {
    error = "template \"" + name + "\" does not exist (" + file + ")";
    return nullptr;
  }
  json j = json::parse(text, nullptr, false);
  if (j.is_discarded()) {
    error = file + ": not valid JSON";
    return nullptr;
  }
  // A template is one object tree; guard against templates that include themselves.
  templates_[name] = nullptr;
  Parser p(app_.registry(), [this](const std::string& t, std::string& e) {
    if (auto it = templates_.find(t); it != templates_.end() && !it->second) {
      e = "template \"" + t + "\" includes itself";
      return std::shared_ptr<SceneNode>();
    }
    return templateNode(t, e);
  });
  auto n = p.node(j, file, "", 0, error);
  templates_.erase(name);
  if (!n) return nullptr;
  // Check references inside the template against the template alone.
  RefResolver r(app_, app_.registry());
  if (std::string e = checkTree(*n, n->name, r); !e.empty()) {
    error = e;
    return nullptr;
  }
  templates_[name] = n;
  return n;
}

std::shared_ptr<SceneNode> SceneManager::prepare(const std::string& name, std::string& error) {
  if (!validName(name)) {
    error = "unknown scene \"" + name + "\"";
    return nullptr;
  }
  const std::string file = scenePath(name);
  std::string text;
  if (!readFile(file, text)) {
    error = "unknown scene \"" + name + "\" (no " + file + ")";
    return nullptr;
  }
  json j;
  try {
    j = json::parse(text);
  } catch (const json::parse_error& e) {
    error = file + ": not valid JSON: " + e.what();
    return nullptr;
  }
  if (!j.is_object() || !j.contains("objects") || !j["objects"].is_array()) {
    error = file + ": a scene is {\"objects\": [...]}";
    return nullptr;
  }
  auto root = std::make_shared<SceneNode>();
  Parser p(app_.registry(),
           [this](const std::string& t, std::string& e) { return templateNode(t, e); });
  for (const json& o : j["objects"]) {
    auto n = p.node(o, file, "", -1, error);
    if (!n) return nullptr;
    root->children.push_back(n);
  }
  RefResolver r(app_, app_.registry());
  r.sceneRoot = root.get();
  for (auto& c : root->children) {
    if (std::string e = checkTree(*c, c->name, r); !e.empty()) {
      error = e;
      return nullptr;
    }
  }
  return root;
}

std::string SceneManager::validate(const std::string& name) {
  std::string err;
  prepare(name, err);
  return err;
}

std::string SceneManager::switchTo(const std::string& name, std::shared_ptr<SceneNode> prepared) {
  World& w = app_.world();
  if (switching_ || w.busy()) {
    // Asked for from inside a switch or a walk: it waits for the next end-of-frame point.
    pending_ = name;
    pendingPrepared_ = std::move(prepared);
    return "";
  }
  switching_ = true;
  w.unloadScene();
  active_ = name;
  std::vector<std::pair<const SceneNode*, Object*>> made;
  w.beginConstruct();
  for (auto& c : prepared->children) {
    // A kept object of the same name (a persistent master) is not made twice.
    Object* existing = w.find(c->name);
    if (c->keepOnLoad && existing && w.keptOnLoad(existing)) continue;
    createTree(w, *c, nullptr, made);
  }
  fillFields(app_, made);
  w.endConstruct();
  switching_ = false;
  app_.log().info("scene loaded: " + name);
  return "";
}

std::string SceneManager::loadNow(const std::string& name) {
  std::string err;
  auto prepared = prepare(name, err);
  if (!prepared) {
    app_.log().error(err);
    return err;
  }
  if (switching_ || app_.world().busy()) {
    pending_ = name;
    pendingPrepared_ = prepared;
    return "";
  }
  return switchTo(name, prepared);
}

bool SceneManager::load(const std::string& name) {
  std::string err;
  auto prepared = prepare(name, err);
  if (!prepared) {
    app_.log().error(err);
    return false;
  }
  pending_ = name;
  pendingPrepared_ = prepared;
  return true;
}

std::shared_ptr<AsyncLoad> SceneManager::loadAsync(const std::string& name) {
  if (!exists(name)) {
    app_.log().error("unknown scene \"" + name + "\"");
    return nullptr;
  }
  auto op = std::make_shared<AsyncLoad>();
  op->sceneName = name;
  loading_.push_back(Loading{op, nullptr, 0});
  return op;
}

void SceneManager::endOfFrame() {
  // Background loads: read and check the file on the second frame, then wait at 0.9.
  for (size_t i = 0; i < loading_.size();) {
    Loading& l = loading_[i];
    if (l.op->cancelled || (l.op.use_count() == 1 && !l.op->allowSceneActivation)) {
      // Cancelled, or withheld with nobody left holding it who could ever allow it.
      loading_.erase(loading_.begin() + long(i));
      continue;
    }
    ++l.frames;
    if (!l.prepared && l.frames >= 2) {
      std::string err;
      l.prepared = prepare(l.op->sceneName, err);
      if (!l.prepared) {
        l.op->error = err;
        app_.log().error(err);
        loading_.erase(loading_.begin() + long(i));
        continue;
      }
      l.op->progress = 0.9f;
    } else if (!l.prepared) {
      l.op->progress = 0.45f;
    }
    if (l.prepared && l.op->allowSceneActivation && pending_.empty()) {
      auto op = l.op;
      auto prepared = l.prepared;
      loading_.erase(loading_.begin() + long(i));
      switchTo(op->sceneName, prepared);
      op->progress = 1.0f;
      op->isDone = true;
      return;  // other loads wait for the next frame
    }
    ++i;
  }
  if (!pending_.empty()) {
    const std::string name = pending_;
    auto prepared = pendingPrepared_;
    pending_.clear();
    pendingPrepared_.reset();
    switchTo(name, prepared);
  }
}

Object* SceneManager::instantiate(const std::string& templateName, Object* parent) {
  std::string err;
  auto n = templateNode(templateName, err);
  if (!n) {
    app_.log().error(err);
    return nullptr;
  }
  World& w = app_.world();
  std::vector<std::pair<const SceneNode*, Object*>> made;
  w.beginConstruct();
  Object* root = createTree(w, *n, parent, made);
  fillFields(app_, made);
  w.endConstruct();
  return root;
}

}  // namespace gz
