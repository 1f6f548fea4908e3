#include "engine/scene/scene_manager.h"

#include <dirent.h>

#include <algorithm>
#include <atomic>
#include <fstream>
#include <mutex>
#include <unordered_set>
#ifndef __EMSCRIPTEN__
#include <thread>
#endif

#include "engine/app.h"
#include "engine/audio/audio.h"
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

// Makes (or decodes) every sound clip a field of value names, in lists and structs too.
void loadClips(App& app, const FieldType& t, void* value) {
  switch (t.kind) {
    case FieldKind::Asset:
      if (t.asset == AssetKind::Clip)
        if (const auto& clip = *static_cast<const ClipRef*>(value); !clip.empty())
          AudioClips::of(app).get(app, clip.name);
      break;
    case FieldKind::List:
      for (size_t i = 0, n = t.list.size(value); i < n; ++i)
        t.list.visit(value, i, [&](void* item) { loadClips(app, *t.item, item); });
      break;
    case FieldKind::Struct:
      for (const FieldInfo& f : t.structInfo->fields) loadClips(app, f.type, f.addr(value));
      break;
    default:
      break;
  }
}

/// The clips that the components made, shown or hidden, name in their fields are made now, so
/// a sound first played in play (a hidden panel's, a pooled copy's) reads and decodes nothing.
void preloadClipFields(App& app, const std::vector<std::pair<const SceneNode*, Object*>>& made) {
  for (const auto& entry : made)
    for (const auto& comp : entry.second->components())
      for (const FieldInfo* f : comp->classInfo().allFields())
        loadClips(app, f->type, f->in(*comp));
}

std::mutex& warmersMutex() {
  static std::mutex m;
  return m;
}

std::map<std::string, SceneManager::LoadWarmer>& warmers() {
  static std::map<std::string, SceneManager::LoadWarmer> w;
  return w;
}

#ifndef __EMSCRIPTEN__  // the loading worker's; the browser build has no worker
/// Does ahead, off the frame, what the components of the tree will do as they wake: the
/// sounds they play are made or decoded and the warmers of other modules (meshes) run, each
/// into a cache of the process that the component then finds filled.
void warmClips(const std::string& assetDir, const FieldType& t, const json& v) {
  if (t.kind == FieldKind::Asset && t.asset == AssetKind::Clip && v.is_string())
    AudioClips::warm(assetDir, v.get<std::string>());
  else if (t.kind == FieldKind::List && t.item && v.is_array())
    for (const json& item : v) warmClips(assetDir, *t.item, item);
}

void warmTree(App& app, const SceneNode& n, RefResolver& r) {
  for (const ComponentSpec& c : n.components) {
    // Sounds: a source's clip and the clips that gameplay names in its fields.
    for (auto it = c.fields.begin(); it != c.fields.end(); ++it) {
      const FieldInfo* f = c.info->field(it.key());
      if (!f) continue;
      if (c.info->name == "AudioSource" && it.key() == "clip" && it.value().is_string())
        AudioClips::warm(app.assetDir(), it.value().get<std::string>());
      else
        warmClips(app.assetDir(), f->type, it.value());
    }
    SceneManager::LoadWarmer warm = nullptr;
    {
      std::lock_guard<std::mutex> lock(warmersMutex());
      if (auto it = warmers().find(c.info->name); it != warmers().end()) warm = it->second;
    }
    if (!warm || !c.info->create) continue;
    // A detached copy of the component with the file's values: what the warmer reads.
    std::unique_ptr<Component> copy = c.info->create();
    bool ok = true;
    for (auto it = c.fields.begin(); ok && it != c.fields.end(); ++it) {
      const FieldInfo* f = c.info->field(it.key());
      ValueError ve;
      ok = f && readValue(f->type, it.value(), f->in(*copy), r, ve);
    }
    if (ok) warm(*copy, app.assetDir());
  }
  for (auto& ch : n.children) warmTree(app, *ch, r);
}
#endif

}  // namespace

struct SceneManager::Job {
  std::string name;
  ParseState state;
  std::set<std::string> kept;
  std::shared_ptr<SceneNode> prepared;
  std::string error;
  std::atomic<bool> done{false};
#ifndef __EMSCRIPTEN__
  std::thread thread;
#endif
  ~Job() {
#ifndef __EMSCRIPTEN__
    if (thread.joinable()) thread.join();
#endif
  }
};

void SceneManager::addLoadWarmer(const std::string& className, LoadWarmer warm) {
  std::lock_guard<std::mutex> lock(warmersMutex());
  warmers()[className] = warm;
}

SceneManager::SceneManager(App& app) : app_(app) {
#ifndef __EMSCRIPTEN__
  background_ = app.options().backgroundLoads;
#endif
}

SceneManager::~SceneManager() {
  // Workers finish before the state they read goes.
  loading_.clear();
  retired_.clear();
}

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

std::shared_ptr<SceneNode> SceneManager::templateNode(ParseState& ps, const std::string& name,
                                                      DataError& error, int levelsAbove) {
  if (auto it = ps.templates.find(name); it != ps.templates.end()) return it->second;
  error = DataError{};
  if (!validName(name)) {
    error.what = "bad template name \"" + name + "\"";
    return nullptr;
  }
  if (std::find(ps.stack.begin(), ps.stack.end(), name) != ps.stack.end()) {
    error.what = "template \"" + name + "\" includes itself";
    return nullptr;
  }
  // The objects above each include in the chain all stand above this template's root.
  if (ps.includeLevels + levelsAbove >= SceneLimits::kMaxObjectDepth) {
    error.what = "objects nested more than " + std::to_string(SceneLimits::kMaxObjectDepth) +
                 " levels deep (with the templates that include \"" + name + "\")";
    return nullptr;
  }
  if (ps.stack.size() >= size_t(SceneLimits::kMaxTemplateNesting)) {
    error.what = "templates nested more than " + std::to_string(SceneLimits::kMaxTemplateNesting) +
                 " deep (from \"" + ps.stack.front() + "\" down to \"" + name + "\")";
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
  ps.stack.push_back(name);
  ps.includeLevels += levelsAbove;
  struct Pop {
    ParseState& ps;
    int levels;
    ~Pop() {
      ps.stack.pop_back();
      ps.includeLevels -= levels;
    }
  } pop{ps, levelsAbove};
  auto n = parseTemplate(
      j, file, app_.registry(),
      [this, &ps](const std::string& t, int above, DataError& e) {
        return templateNode(ps, t, e, above);
      },
      error);
  if (!n) return nullptr;
  // References inside a template resolve within the template alone.
  RefResolver r(app_, app_.registry());
  r.keptPaths = ps.keptPaths;
  if (!checkTree(*n, n->name, r, error)) return nullptr;
  ps.templates[name] = n;
  return n;
}

std::shared_ptr<SceneNode> SceneManager::prepare(ParseState& ps, const std::string& name,
                                                 std::string& error) {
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
      [this, &ps](const std::string& t, int above, DataError& e) {
        return templateNode(ps, t, e, above);
      },
      err);
  if (!root) {
    error = err.message();
    return nullptr;
  }
  RefResolver r(app_, app_.registry());
  r.sceneRoot = root.get();
  r.keptPaths = ps.keptPaths;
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
  made.reserve(prepared->count);
  // A kept object of the same name (a persistent master) is not made twice. The kept names are
  // gathered once, so a scene of many roots loads in linear time.
  std::unordered_set<std::string> kept;
  for (Object* r : w.roots())
    if (w.keptOnLoad(r) && !r->destroying()) kept.insert(r->name());
  w.beginConstruct();
  for (auto& c : prepared->children) {
    if (c->keepOnLoad && kept.count(c->name)) continue;
    createTree(w, *c, nullptr, made);
  }
  fillFields(app_, made);
  preloadClipFields(app_, made);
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
  loading_.push_back(Loading{op, nullptr, 0, background_ ? startJob(name) : nullptr});
  return op;
}

namespace {

#ifndef __EMSCRIPTEN__  // the loading worker's; the browser build has no worker
void keptPathsUnder(Object* o, const std::string& path, std::set<std::string>& out) {
  if (o->destroying()) return;
  out.insert(path);
  for (Object* c : o->children()) keptPathsUnder(c, path + "/" + c->name(), out);
}
#endif

}  // namespace

std::shared_ptr<SceneManager::Job> SceneManager::startJob(const std::string& name) {
#ifdef __EMSCRIPTEN__
  (void)name;
  return nullptr;  // no threads: the load's work runs on the main thread at its second frame
#else
  auto job = std::make_shared<Job>();
  job->name = name;
  // Parsed templates are never changed once made, so the worker starts from the main thread's.
  job->state.templates = parse_.templates;
  World& w = app_.world();
  for (Object* r : w.roots())
    if (w.keptOnLoad(r)) keptPathsUnder(r, r->name(), job->kept);
  job->state.keptPaths = &job->kept;
  Job* j = job.get();
  try {
    j->thread = std::thread([this, j] {
      j->prepared = prepare(j->state, j->name, j->error);
      if (j->prepared) {
        RefResolver r(app_, app_.registry());
        r.keptPaths = &j->kept;
        r.sceneRoot = j->prepared.get();
        warmTree(app_, *j->prepared, r);
      }
      j->done.store(true, std::memory_order_release);
    });
  } catch (const std::system_error& e) {
    app_.log().info(std::string("scene \"") + name + "\" loads on the main thread: " + e.what());
    return nullptr;
  }
  return job;
#endif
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
  retired_.erase(std::remove_if(retired_.begin(), retired_.end(),
                                [](const std::shared_ptr<Job>& j) {
                                  return j->done.load(std::memory_order_acquire);
                                }),
                 retired_.end());
  for (size_t i = 0; i < loading_.size();) {
    Loading& l = loading_[i];
    if (l.op->cancelled || (l.op.use_count() == 1 && !l.op->allowSceneActivation)) {
      // Cancelled, or withheld with nobody left holding it who could ever allow it. A worker
      // still at it is let finish (and joined) later, not waited for now.
      if (l.job) retired_.push_back(std::move(l.job));
      loading_.erase(loading_.begin() + long(i));
      continue;
    }
    ++l.frames;
    if (!l.prepared) {
      std::string err;
      bool ready = false;
      if (l.job) {
        ready = l.job->done.load(std::memory_order_acquire);
        if (ready) {
          l.prepared = std::move(l.job->prepared);
          err = std::move(l.job->error);
          for (auto& t : l.job->state.templates) parse_.templates.emplace(t.first, t.second);
          l.job.reset();  // joins the finished thread
        }
      } else if (l.frames >= 2) {
        ready = true;
        l.prepared = prepare(l.op->sceneName, err);
      }
      if (ready && !l.prepared) {
        l.op->error = err;
        app_.log().error(err);
        loading_.erase(loading_.begin() + long(i));
        continue;
      }
      l.op->progress = ready ? 0.9f : 0.45f;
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
  auto n = templateNode(parse_, templateName, err);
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
  preloadClipFields(app_, made);
  ++nestedInstantiate_;
  struct Leave {
    int& depth;
    ~Leave() { --depth; }
  } leave{nestedInstantiate_};
  w.endConstruct();  // Awake and OnEnable of the copy run here
  return root;
}

}  // namespace gz
