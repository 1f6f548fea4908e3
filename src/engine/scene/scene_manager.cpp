#include "engine/scene/scene_manager.h"

#include <dirent.h>

#include <algorithm>
#include <atomic>
#include <chrono>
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
  // Paths in this node's fields are counted from the end of the chain, so the node must be on it
  // before they are read. A failure returns without popping; the callers then drop the resolver.
  r.chain.push_back(&n);
  for (const ComponentSpec& c : n.components) {
    for (auto it = c.fields.begin(); it != c.fields.end(); ++it) {
      const FieldInfo* f = c.info->field(it.key());
      const auto& origin = c.origin.at(it.key());
      // origin.first is how many objects up the field's paths start; origin.second is the file to
      // name in an error.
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
  // The flag takes effect on objects without a parent; on a child it is ignored.
  if (n.keepOnLoad && !parent) w.keepOnLoad(o);
  // Stores pointers to the nodes, so the tree must outlive this list.
  made.emplace_back(&n, o);
  for (const ComponentSpec& c : n.components) {
    Component* comp = o->addComponent(*c.info);
    if (comp && !c.enabled) comp->setEnabled(false);
  }
  for (auto& ch : n.children) createTree(w, *ch, o, made);
  return o;
}

// Root first and o last, the same order checkTree builds, so baseUp means the same in both. For a
// copy made under a parent, the chain also holds the objects above it.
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

/// Calls leaf(type, value) for every value a field's value holds that is not a list or a struct,
/// in lists and structs too.
template <class Leaf>
void forEachLeaf(const FieldType& t, void* value, const Leaf& leaf) {
  if (t.kind == FieldKind::List) {
    for (size_t i = 0, n = t.list.size(value); i < n; ++i)
      t.list.visit(value, i, [&](void* item) { forEachLeaf(*t.item, item, leaf); });
  } else if (t.kind == FieldKind::Struct) {
    for (const FieldInfo& f : t.structInfo->fields) forEachLeaf(f.type, f.addr(value), leaf);
  } else {
    leaf(t, value);
  }
}

// Makes (or decodes) every sound clip a field of value names.
void loadClips(App& app, const FieldType& t, void* value) {
  forEachLeaf(t, value, [&app](const FieldType& leaf, void* v) {
    if (leaf.kind == FieldKind::Asset && leaf.asset == AssetKind::Clip)
      if (const auto& clip = *static_cast<const ClipRef*>(v); !clip.empty())
        AudioClips::of(app).get(app, clip.name);
  });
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

void listClips(const FieldType& t, const json& v, std::vector<std::string>& out) {
  if (t.kind == FieldKind::Asset && t.asset == AssetKind::Clip && v.is_string())
    out.push_back(v.get<std::string>());
  else if (t.kind == FieldKind::List && t.item && v.is_array())
    for (const json& item : v) listClips(*t.item, item, out);
}

/// The sounds a node's components play: a source's clip and the clips gameplay names in its
/// fields.
void listClips(const SceneNode& n, std::vector<std::string>& out) {
  for (const ComponentSpec& c : n.components)
    for (auto it = c.fields.begin(); it != c.fields.end(); ++it) {
      const FieldInfo* f = c.info->field(it.key());
      if (!f) continue;
      if (c.info->name == "AudioSource" && it.key() == "clip" && it.value().is_string())
        out.push_back(it.value().get<std::string>());
      else
        listClips(f->type, it.value(), out);
    }
}

SceneManager::LoadWarmer warmerOf(const std::string& className) {
  std::lock_guard<std::mutex> lock(warmersMutex());
  auto it = warmers().find(className);
  return it == warmers().end() ? nullptr : it->second;
}

/// Makes or decodes, off the frame, the sounds a node's components play.
void warmClips(const std::string& assetDir, const SceneNode& n) {
  std::vector<std::string> clips;
  listClips(n, clips);
  for (const std::string& clip : clips) AudioClips::warm(assetDir, clip);
}

// Every string a field value holds (the names of templates among them).
void listStrings(const FieldType& t, void* value, std::vector<std::string>& out) {
  forEachLeaf(t, value, [&out](const FieldType& leaf, void* v) {
    if (leaf.kind == FieldKind::String)
      if (const auto& text = *static_cast<const std::string*>(v); !text.empty())
        out.push_back(text);
  });
}

/// What making a node ahead found out: its component classes and the strings in its fields
/// (their defaults included), among which the templates its components make copies of.
struct Found {
  std::set<const ClassInfo*> classes;
  std::vector<std::string> strings;
};

/// Does ahead, off the frame, what the components of a node will do as they wake (its sounds
/// aside, see warmClips): the warmers of other modules (meshes, collision trees) run, each into
/// a cache of the process that the component then finds filled.
void warmNode(const std::string& assetDir, const SceneNode& n, const Vec3& lossyScale,
              RefResolver& r, Found* found = nullptr) {
  // Detached copies of the node's components with the file's values, made when first asked for.
  std::vector<std::unique_ptr<Component>> copies(n.components.size());
  std::vector<bool> tried(n.components.size(), false);
  auto copyOf = [&](size_t i) -> const Component* {
    if (tried[i]) return copies[i].get();
    tried[i] = true;
    const ComponentSpec& c = n.components[i];
    if (!c.info->create) return nullptr;
    std::unique_ptr<Component> copy = c.info->create();
    for (auto it = c.fields.begin(); it != c.fields.end(); ++it) {
      const FieldInfo* f = c.info->field(it.key());
      ValueError ve;
      if (!f || !readValue(f->type, it.value(), f->in(*copy), r, ve)) return nullptr;
    }
    copies[i] = std::move(copy);
    return copies[i].get();
  };
  SceneManager::WarmContext context{assetDir, lossyScale, [&](const std::string& className) {
                                      for (size_t i = 0; i < n.components.size(); ++i)
                                        if (n.components[i].info->name == className)
                                          return copyOf(i);
                                      return static_cast<const Component*>(nullptr);
                                    }};
  for (size_t i = 0; i < n.components.size(); ++i) {
    const ComponentSpec& c = n.components[i];
    if (SceneManager::LoadWarmer warm = warmerOf(c.info->name))
      if (const Component* copy = copyOf(i)) warm(*copy, context);
  }
  if (!found) return;
  for (size_t i = 0; i < n.components.size(); ++i) {
    found->classes.insert(n.components[i].info);
    if (const Component* copy = copyOf(i))
      for (const FieldInfo* f : n.components[i].info->allFields())
        listStrings(f->type, f->in(*const_cast<Component*>(copy)), found->strings);
  }
}

/// The names of the template files under assetDir.
std::set<std::string> templateFiles(const std::string& assetDir) {
  std::set<std::string> out;
  if (DIR* d = opendir((assetDir + "/templates").c_str())) {
    while (dirent* e = readdir(d)) {
      const std::string n = e->d_name;
      if (n.size() > 5 && n.compare(n.size() - 5, 5, ".json") == 0)
        out.insert(n.substr(0, n.size() - 5));
    }
    closedir(d);
  }
  return out;
}

}  // namespace

/// A load's work as a list of steps, run in order by one thread at a time: a worker runs them
/// all, the browser (or AppOptions::slicedLoads) a few ms of them a frame, a headless run all of
/// them but the making ahead at the load's second frame. Reading and parsing the file (its
/// templates with it) is one step, checking each root of the scene one, making ahead what each
/// object needs one.
struct SceneManager::Job {
  std::string name;
  ParseState state;  ///< a worker's own; unused when parse points at the manager's
  ParseState* parse = &state;
  std::set<std::string> kept;           ///< paths of the kept objects, when parse is state
  std::shared_ptr<SceneNode> prepared;  ///< set once every step has run without an error
  std::string error;
  std::shared_ptr<SceneNode> root;  ///< parsed, being checked and made ahead
  size_t nextRoot = 0;
  struct Ahead {
    const SceneNode* node;
    Vec3 lossyScale;
  };
  std::vector<Ahead> ahead;  ///< filled when the checks passed
  size_t nextAhead = 0;
  /// Templates the fields of the objects made ahead name (a spawner's enemy, a gun's bullet):
  /// parsed and made ahead in turn, so the copies made in play find their meshes and sounds.
  std::set<std::string> templateFiles;
  std::set<std::string> named;
  std::vector<std::string> toMake;
  size_t nextTemplate = 0;
  Found found;  ///< of the objects made ahead so far
  /// Off: the objects make what they need as they wake (headless, where the work would only
  /// move from the switch to the frame before it).
  bool makeAhead = true;
  bool finished = false;
  std::atomic<bool> done{false};  ///< a worker's finished, for the main thread to read
#ifndef __EMSCRIPTEN__
  std::thread thread;
#endif
  ~Job() {
#ifndef __EMSCRIPTEN__
    if (thread.joinable()) thread.join();
#endif
  }
};

namespace {

void listAhead(const SceneNode& n, const Vec3& parentScale,
               std::vector<SceneManager::Job::Ahead>& out) {
  // Scales multiply from the root down, in the order Object::lossyScale does.
  const Vec3 scale = parentScale * n.scale;
  out.push_back({&n, scale});
  for (auto& ch : n.children) listAhead(*ch, scale, out);
}

}  // namespace

void SceneManager::addLoadWarmer(const std::string& className, LoadWarmer warm) {
  std::lock_guard<std::mutex> lock(warmersMutex());
  warmers()[className] = warm;
}

void SceneManager::addModuleMaker(const std::string& className, ModuleMaker make) {
  moduleMakers_.emplace_back(className, make);
}

void SceneManager::makeModules(const std::set<const ClassInfo*>& classes) {
  for (const auto& [className, make] : moduleMakers_) {
    const ClassInfo* base = app_.registry().find(className);
    if (base && std::any_of(classes.begin(), classes.end(),
                            [base](const ClassInfo* c) { return c->isA(base); }))
      make(app_);
  }
}

SceneManager::SceneManager(App& app) : app_(app) {
  background_ = app.options().backgroundLoads;
#ifdef __EMSCRIPTEN__
  sliced_ = background_;  // no threads
#else
  sliced_ = background_ && app.options().slicedLoads;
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

// Run on scene and template names before they are joined into a path: "level1" passes, "a/b" and
// an empty name do not.
static bool validName(const std::string& name) {
  // Names are file stems: no path separators or parent steps.
  return !name.empty() && name.find('/') == std::string::npos &&
         name.find('\\') == std::string::npos && name != "." && name != ".." &&
         name.find('\0') == std::string::npos;
}

// Tells only that the file opens; its contents can still fail in prepare.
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
      // "menu.json" gives "menu"; a file called just ".json" is skipped, as its name would be
      // empty.
      if (n.size() > 5 && n.substr(n.size() - 5) == ".json")
        out.push_back(n.substr(0, n.size() - 5));
    }
    closedir(d);
  }
  // readdir promises no order, so sorting keeps the list stable.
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

std::shared_ptr<SceneNode> SceneManager::parse(ParseState& ps, const std::string& name,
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
  if (!root) error = err.message();
  return root;
}

bool SceneManager::checkRoot(const ParseState& ps, const SceneNode& root, size_t i,
                             std::string& error) {
  RefResolver r(app_, app_.registry());
  r.sceneRoot = &root;
  r.keptPaths = ps.keptPaths;
  DataError err;
  const SceneNode& c = *root.children[i];
  if (checkTree(c, c.name, r, err)) return true;
  error = err.message();
  return false;
}

bool SceneManager::step(Job& j) {
  if (j.finished) return true;
  auto fail = [&j] {
    j.root.reset();
    j.ahead.clear();
    j.finished = true;
    return true;
  };
  if (!j.root) {
    j.root = parse(*j.parse, j.name, j.error);
    return j.root ? false : fail();
  }
  if (j.nextRoot < j.root->children.size()) {
    if (!checkRoot(*j.parse, *j.root, j.nextRoot++, j.error)) return fail();
    if (j.nextRoot == j.root->children.size() && j.makeAhead) {
      for (auto& c : j.root->children) listAhead(*c, Vec3(1), j.ahead);
      j.templateFiles = templateFiles(app_.assetDir());
    }
    return false;
  }
  if (j.nextAhead < j.ahead.size()) {
    RefResolver r(app_, app_.registry());
    r.detached = true;
    const Job::Ahead& a = j.ahead[j.nextAhead++];
    warmClips(app_.assetDir(), *a.node);
    warmNode(app_.assetDir(), *a.node, a.lossyScale, r, &j.found);
    for (std::string& text : j.found.strings)
      if (j.templateFiles.count(text) && j.named.insert(text).second)
        j.toMake.push_back(std::move(text));
    j.found.strings.clear();
    return false;
  }
  if (j.nextTemplate < j.toMake.size()) {
    // A broken template is left for instantiate to report, where the game asks for it.
    DataError err;
    if (auto t = templateNode(*j.parse, j.toMake[j.nextTemplate++], err))
      listAhead(*t, Vec3(1), j.ahead);
    return false;
  }
  j.prepared = std::move(j.root);
  std::vector<Job::Ahead>().swap(j.ahead);
  j.finished = true;
  return true;
}

std::shared_ptr<SceneNode> SceneManager::prepare(ParseState& ps, const std::string& name,
                                                 std::string& error) {
  auto root = parse(ps, name, error);
  if (!root) return nullptr;
  for (size_t i = 0; i < root->children.size(); ++i)
    if (!checkRoot(ps, *root, i, error)) return nullptr;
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
  makeAheadNow(*prepared);
  return switchTo(name, prepared);
}

void SceneManager::makeAheadNow(const SceneNode& root) {
#ifdef __EMSCRIPTEN__
  (void)root;  // one thread: the components make what they need as they wake
#else
  // What the scene's objects need made (a terrain and its collision tree, a song) is made by a
  // few threads side by side while the caller waits, instead of one after another as the objects
  // wake: the same results, into the same caches, sooner.
  std::vector<Job::Ahead> ahead;
  for (auto& c : root.children) listAhead(*c, Vec3(1), ahead);
  // The sounds first, one to a task: one object may name several songs.
  std::vector<std::string> clips;
  for (const Job::Ahead& a : ahead) listClips(*a.node, clips);
  std::sort(clips.begin(), clips.end());
  clips.erase(std::unique(clips.begin(), clips.end()), clips.end());
  std::atomic<size_t> nextClip{0}, next{0};
  auto work = [&] {
    for (size_t i; (i = nextClip.fetch_add(1)) < clips.size();)
      AudioClips::warm(app_.assetDir(), clips[i]);
    RefResolver r(app_, app_.registry());
    r.detached = true;
    for (size_t i; (i = next.fetch_add(1)) < ahead.size();)
      warmNode(app_.assetDir(), *ahead[i].node, ahead[i].lossyScale, r);
  };
  const unsigned helpers = std::min(2u, std::max(1u, std::thread::hardware_concurrency()) - 1);
  std::vector<std::thread> threads;
  try {
    for (unsigned i = 0; i < helpers; ++i) threads.emplace_back(work);
  } catch (const std::system_error&) {
    // No thread to be had: the caller's own does it all.
  }
  work();
  for (std::thread& t : threads) t.join();
#endif
}

bool SceneManager::load(const std::string& name) {
  if (background_) {
    // Off the frame as a launch is: the running scene plays on until the new one is made, then
    // switches at an end-of-frame point. A file that turns out broken is logged then, and the
    // running scene stays.
    if (!exists(name)) {
      app_.log().error("unknown scene \"" + name + "\"");
      return false;
    }
    if (auto previous = loadOp_.lock()) previous->cancelled = true;  // the last asked for wins
    pending_.clear();
    pendingPrepared_.reset();
    auto op = loadAsync(name);
    loadOp_ = op;
    return op != nullptr;
  }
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

void keptPathsUnder(Object* o, const std::string& path, std::set<std::string>& out) {
  if (o->destroying()) return;
  out.insert(path);
  for (Object* c : o->children()) keptPathsUnder(c, path + "/" + c->name(), out);
}

/// Slices of a load's work on the main thread stop once this much of the frame went to them.
constexpr double kSliceMs = 3;

}  // namespace

std::shared_ptr<SceneManager::Job> SceneManager::startJob(const std::string& name) {
  auto job = std::make_shared<Job>();
  job->name = name;
  // Parsed templates are never changed once made, so the job starts from the main thread's.
  job->state.templates = parse_.templates;
  World& w = app_.world();
  for (Object* r : w.roots())
    if (w.keptOnLoad(r)) keptPathsUnder(r, r->name(), job->kept);
  job->state.keptPaths = &job->kept;
  if (sliced_) return job;  // endOfFrame runs its steps
#ifdef __EMSCRIPTEN__
  return job;
#else
  Job* j = job.get();
  try {
    j->thread = std::thread([this, j] {
      while (!step(*j)) {
      }
      j->done.store(true, std::memory_order_release);
    });
  } catch (const std::system_error& e) {
    app_.log().info(std::string("scene \"") + name + "\" loads in slices: " + e.what());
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
  retired_.erase(std::remove_if(retired_.begin(), retired_.end(),
                                [](const std::shared_ptr<Job>& j) {
                                  return j->done.load(std::memory_order_acquire);
                                }),
                 retired_.end());
  using Clock = std::chrono::steady_clock;
  const auto sliceEnd = Clock::now() + std::chrono::duration_cast<Clock::duration>(
                                           std::chrono::duration<double, std::milli>(kSliceMs));
  for (size_t i = 0; i < loading_.size();) {
    Loading& l = loading_[i];
    if (l.op->cancelled || (l.op.use_count() == 1 && !l.op->allowSceneActivation)) {
      // Cancelled, or withheld with nobody left holding it who could ever allow it. A worker
      // still at it is let finish (and joined) later, not waited for now.
      if (l.job && running(*l.job)) retired_.push_back(std::move(l.job));
      loading_.erase(loading_.begin() + long(i));
      continue;
    }
    ++l.frames;
    if (!l.prepared) {
      bool ready = false;
      if (!l.job && l.frames >= 2) {
        // Headless: every step at the load's second frame, on the manager's own parse state.
        l.job = std::make_shared<Job>();
        l.job->name = l.op->sceneName;
        l.job->parse = &parse_;
        l.job->makeAhead = false;
        while (!step(*l.job)) {
        }
      } else if (l.job && !running(*l.job)) {
        // Slices: steps until this frame's share is spent (at least one a frame).
        while (!step(*l.job) && Clock::now() < sliceEnd) {
        }
      }
      if (l.job && l.job->finished && !running(*l.job)) {
        ready = true;
        l.prepared = std::move(l.job->prepared);
        const std::string err = std::move(l.job->error);
        if (l.job->parse == &l.job->state)
          for (auto& t : l.job->state.templates) parse_.templates.emplace(t.first, t.second);
        const std::set<const ClassInfo*> classes = std::move(l.job->found.classes);
        l.job.reset();  // joins a finished worker
        if (!l.prepared) {
          l.op->error = err;
          app_.log().error(err);
          loading_.erase(loading_.begin() + long(i));
          continue;
        }
        makeModules(classes);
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
      freeOffFrame(std::move(prepared));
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

void SceneManager::freeOffFrame(std::shared_ptr<SceneNode> tree) {
#ifndef __EMSCRIPTEN__
  // A large scene's parsed tree (its JSON values) takes most of a millisecond to free: a thread
  // of its own frees it, joined once done as a dropped load's worker is.
  if (!background_ || sliced_ || !tree) return;
  auto job = std::make_shared<Job>();
  Job* j = job.get();
  try {
    j->thread = std::thread([j, t = std::move(tree)]() mutable {
      t.reset();
      j->done.store(true, std::memory_order_release);
    });
  } catch (const std::system_error&) {
    return;  // no thread to be had: freed here
  }
  retired_.push_back(std::move(job));
#else
  (void)tree;
#endif
}

void SceneManager::cancelLoads() {
  pending_.clear();
  pendingPrepared_.reset();
  loadOp_.reset();
  for (Loading& l : loading_) {
    l.op->cancelled = true;
    if (l.job && running(*l.job)) retired_.push_back(std::move(l.job));  // joined later
  }
  loading_.clear();
}

bool SceneManager::running(const Job& j) {
#ifdef __EMSCRIPTEN__
  (void)j;
  return false;
#else
  return j.thread.joinable() && !j.done.load(std::memory_order_acquire);
#endif
}

// Each kind of refusal has its own flag, so one kind does not silence the other. endOfFrame clears
// both.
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
