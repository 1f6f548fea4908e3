#include "engine/scene/scene_manager.h"

#include <dirent.h>

#include <algorithm>
#include <fstream>

#include "engine/app.h"
#include "engine/scene/scene_node.h"
#include "engine/scene/scene_parser.h"

namespace gz {

using nlohmann::json;

namespace {

/// Checks every field of every component in the tree against the tree itself.
bool checkTree(const SceneNode& n, const std::string& path, RefResolver& r, DataError& err) {
  r.chain.push_back(&n);
  for (const ComponentSpec& c : n.components) {
    for (auto it = c.fields.begin(); it != c.fields.end(); ++it) {
      const FieldInfo* f = c.info->field(it.key());
      const auto& origin = c.origin.at(it.key());
      r.baseUp = origin.first;
      ValueError ve;
      if (!readValue(f->type, it.value(), nullptr, r, ve)) {
        err = DataError{origin.second, 0, 0, path, c.info->name + "." + it.key() + ve.at, ve.what};
        return false;
      }
    }
  }
  for (auto& ch : n.children)
    if (!checkTree(*ch, path.empty() ? ch->name : path + "/" + ch->name, r, err)) return false;
  r.chain.pop_back();
  return true;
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
        ValueError ve;
        if (!readValue(f->type, it.value(), f->in(*comp), r, ve))
          app.log().error(DataError{origin.second, 0, 0, obj->path(),
                                    c.info->name + "." + it.key() + ve.at, ve.what}
                              .message());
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

std::shared_ptr<SceneNode> SceneManager::templateNode(const std::string& name, DataError& error,
                                                      int levelsAbove) {
  if (auto it = templates_.find(name); it != templates_.end()) return it->second;
  error = DataError{};
  if (!validName(name)) {
    error.what = "bad template name \"" + name + "\"";
    return nullptr;
  }
  if (std::find(templateStack_.begin(), templateStack_.end(), name) != templateStack_.end()) {
    error.what = "template \"" + name + "\" includes itself";
    return nullptr;
  }
  // The objects above each include in the chain all stand above this template's root.
  if (includeLevels_ + levelsAbove >= SceneLimits::kMaxObjectDepth) {
    error.what = "objects nested more than " + std::to_string(SceneLimits::kMaxObjectDepth) +
                 " levels deep (with the templates that include \"" + name + "\")";
    return nullptr;
  }
  if (templateStack_.size() >= size_t(SceneLimits::kMaxTemplateNesting)) {
    error.what = "templates nested more than " + std::to_string(SceneLimits::kMaxTemplateNesting) +
                 " deep (from \"" + templateStack_.front() + "\" down to \"" + name + "\")";
    return nullptr;
  }
  const std::string file = app_.assetDir() + "/templates/" + name + ".json";
  std::string text;
  if (!readFile(file, text)) {
    error.what = "template \"" + name + "\" does not exist (" + file + ")";
    return nullptr;
  }
  json j = parseJson(text, file, SceneLimits::kMaxJsonDepth, error);
  if (j.is_discarded()) return nullptr;
  templateStack_.push_back(name);
  includeLevels_ += levelsAbove;
  struct Pop {
    SceneManager& m;
    int levels;
    ~Pop() {
      m.templateStack_.pop_back();
      m.includeLevels_ -= levels;
    }
  } pop{*this, levelsAbove};
  auto n = parseTemplate(
      j, file, app_.registry(),
      [this](const std::string& t, int above, DataError& e) { return templateNode(t, e, above); },
      error);
  if (!n) return nullptr;
  // References inside a template resolve within the template alone.
  RefResolver r(app_, app_.registry());
  if (!checkTree(*n, n->name, r, error)) return nullptr;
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
  DataError err;
  json j = parseJson(text, file, SceneLimits::kMaxJsonDepth, err);
  if (j.is_discarded()) {
    error = err.message();
    return nullptr;
  }
  auto root = parseScene(
      j, file, app_.registry(),
      [this](const std::string& t, int above, DataError& e) { return templateNode(t, e, above); },
      err);
  if (!root) {
    error = err.message();
    return nullptr;
  }
  RefResolver r(app_, app_.registry());
  r.sceneRoot = root.get();
  for (auto& c : root->children) {
    if (!checkTree(*c, c->name, r, err)) {
      error = err.message();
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
  ++loads_;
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
  w.reserveForPlay(w.objectCount());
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

bool SceneManager::backgroundLoadReady() const {
  for (const Loading& l : loading_)
    if (l.prepared) return true;
  return false;
}

void SceneManager::endOfFrame() {
  instancesThisFrame_ = 0;
  instancedObjectsThisFrame_ = 0;
  nestingLogged_ = capLogged_ = false;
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

void SceneManager::refuseInstance(bool& logged, const std::string& why) {
  if (logged) return;
  logged = true;
  app_.log().error(why + " (further refusals this frame are not logged)");
}

Object* SceneManager::instantiate(const std::string& templateName, Object* parent) {
  if (nestedInstantiate_ >= SceneLimits::kMaxNestedInstantiate) {
    refuseInstance(nestingLogged_,
                   "instantiate \"" + templateName + "\": refused, instances nested " +
                       std::to_string(nestedInstantiate_) +
                       " deep (does a template make a copy of itself as it wakes?)");
    return nullptr;
  }
  DataError err;
  auto n = templateNode(templateName, err);
  if (!n) {
    app_.log().error(err.message());
    return nullptr;
  }
  if (instancesThisFrame_ >= SceneLimits::kMaxInstancesPerFrame ||
      instancedObjectsThisFrame_ + n->count > SceneLimits::kMaxObjects) {
    refuseInstance(capLogged_, "instantiate \"" + templateName + "\": refused, more than " +
                                   std::to_string(SceneLimits::kMaxInstancesPerFrame) +
                                   " instances or " + std::to_string(SceneLimits::kMaxObjects) +
                                   " objects in one frame");
    return nullptr;
  }
  ++instancesThisFrame_;
  instancedObjectsThisFrame_ += n->count;
  World& w = app_.world();
  std::vector<std::pair<const SceneNode*, Object*>> made;
  made.reserve(n->count);
  w.beginConstruct();
  Object* root = createTree(w, *n, parent, made);
  fillFields(app_, made);
  ++nestedInstantiate_;
  struct Leave {
    int& depth;
    ~Leave() { --depth; }
  } leave{nestedInstantiate_};
  w.endConstruct();  // Awake and OnEnable of the copy run here
  return root;
}

}  // namespace gz
