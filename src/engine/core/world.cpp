#include "engine/core/world.h"

#include <algorithm>
#include <cstdio>

#include "engine/core/assert.h"

namespace gz {

World::World(App* app) : app_(app), registry_(std::make_unique<Registry>()) {
  time_.fixedDeltaTime = timer_.step();
  // Room for what a busy game frame queues (a volley of pooled bullets each switching on and
  // scheduling its own end), so the lists do not grow in the middle of play.
  invokes_.reserve(512);
  starts_.reserve(512);
}

World::~World() {
  clear();
}

void World::reserveForPlay(size_t objects) {
  const size_t room = std::max<size_t>(512, 2 * objects);
  invokes_.reserve(room);
  coroutines_.reserve(room);
  starts_.reserve(room);
  // Frames for as many coroutines as a busy scene runs at once, of every size.
  frames_.reserve(std::min<size_t>(64, std::max<size_t>(8, objects / 8)));
  for (Subsystem* s : subsystems_) s->reserveForPlay(objects);
}

void World::clear() {
  if (walking_ > 0) {
    logError("World::clear refused while the frame's hooks run");
    return;
  }
  // Coroutines first: their frames may hold pointers into the objects.
  for (auto& r : coroutines_)
    if (r.h) r.h.destroy();
  coroutines_.clear();
  invokes_.clear();
  for (auto it = roots_.rbegin(); it != roots_.rend(); ++it) (*it)->destroying_ = true;
  std::vector<Object*> roots = roots_;
  ++walking_;
  for (auto it = roots.rbegin(); it != roots.rend(); ++it)
    if (!(*it)->dead_) destroyNow(*it);
  --walking_;
  pendingDestroy_.clear();
  pendingComponentDestroy_.clear();
  finishDestroys();
}

void World::logError(const std::string& msg) const {
  if (logSink_)
    logSink_(msg);
  else
    std::fprintf(stderr, "%s\n", msg.c_str());
}

Object* World::create(std::string name, Object* parent) {
  GZ_ASSERT(!parent || !parent->dead_, "create under an object already destroyed");
  uint32_t id;
  if (!freeIds_.empty()) {
    id = freeIds_.back();
    freeIds_.pop_back();
    --freeCount_;
  } else {
    id = uint32_t(objects_.size());
    objects_.emplace_back();
    slots_.emplace_back();
  }
  objects_[id].reset(new Object(*this, std::move(name)));
  Object* o = objects_[id].get();
  o->slot_ = &slots_[id];
  o->id_ = id;
  o->parent_ = parent;
  (parent ? parent->children_ : roots_).push_back(o);
  o->activeInHierarchy_ = parent ? parent->activeInHierarchy_ : true;
  return o;
}

void World::allocSlot(Component& c) {
  uint32_t index;
  if (!freeComponentSlots_.empty()) {
    index = freeComponentSlots_.back();
    freeComponentSlots_.pop_back();
  } else {
    index = uint32_t(componentSlots_.size());
    componentSlots_.emplace_back();
  }
  c.slot_ = &componentSlots_[index];
  c.slotIndex_ = index;
}

Component* World::attach(Object& o, std::unique_ptr<Component> c, const ClassInfo& info) {
  GZ_ASSERT(!o.dead_, "attach to an object already destroyed");
  Component* raw = c.get();
  raw->object_ = &o;
  raw->info_ = &info;
  allocSlot(*raw);
  o.components_.push_back(std::move(c));
  update_.push_back(raw);
  fixed_.push_back(raw);
  late_.push_back(raw);
  gui_.push_back(raw);
  // Added to an object on its way out (by an OnDestroy): it goes with the object, unwoken.
  if (o.destroying_) return raw;
  if (constructDepth_ > 0)
    constructed_.push_back(raw);
  else if (o.activeInHierarchy_)
    wake(*raw);
  return raw;
}

void World::beginConstruct() {
  ++constructDepth_;
}

void World::endConstruct() {
  GZ_ASSERT(constructDepth_ > 0, "endConstruct without beginConstruct");
  if (--constructDepth_ > 0) return;
  std::vector<Component*> made;
  made.swap(constructed_);
  // Awake and OnEnable in attach order: an object's components, then its children's. Nothing
  // is freed meanwhile (destroys wait), so the pointers stay good.
  ++walking_;
  for (Component* c : made) {
    if (!c || c->state_.destroyed || c->object_->destroying_ || !c->object_->activeInHierarchy_)
      continue;
    wake(*c);
  }
  for (Component* c : made)
    if (c && !c->state_.destroyed && !c->state_.awoken && !c->object_->destroying_) {
      c->state_.preloaded = true;
      c->Preload();
    }
  --walking_;
}

void World::wake(Component& c) {
  if (c.state_.destroyed) return;
  if (!c.state_.awoken) {
    c.state_.awoken = true;
    c.Awake();
  }
  // Awake may have deactivated the object or disabled the component.
  if (c.enabled_ && c.object_->activeInHierarchy_ && !c.state_.enabledCalled) enableComponent(c);
}

void World::enableComponent(Component& c) {
  if (c.state_.enabledCalled || c.state_.destroyed) return;
  c.state_.enabledCalled = true;
  c.OnEnable();
  queueStart(c);
}

void World::disableComponent(Component& c) {
  if (!c.state_.enabledCalled) return;
  c.state_.enabledCalled = false;
  c.OnDisable();
}

void World::queueStart(Component& c) {
  if (c.state_.started || c.state_.startQueued) return;
  c.state_.startQueued = true;
  starts_.push_back(&c);
}

void World::onActivated(Object& o) {
  if (constructDepth_ > 0) return;  // endConstruct wakes it
  for (size_t i = 0; i < o.components_.size(); ++i) {
    Component& c = *o.components_[i];
    if (!c.state_.awoken)
      wake(c);
    else if (c.enabled_)
      enableComponent(c);
  }
}

void World::onDeactivated(Object& o) {
  for (size_t i = 0; i < o.components_.size(); ++i) {
    Component& c = *o.components_[i];
    disableComponent(c);
    stopCoroutines(c);
  }
}

void World::runStarts() {
  // Start may enable further components; those start too, in the same pass.
  for (size_t i = 0; i < starts_.size(); ++i) {
    Component* c = starts_[i];
    if (!c) continue;
    c->state_.startQueued = false;
    if (c->state_.started || c->state_.destroyed) continue;
    if (!c->isActiveAndEnabled()) continue;  // queued again when enabled
    c->state_.started = true;
    c->Start();
  }
  starts_.clear();
}

template <class F>
void World::tickList(std::vector<Component*>& list, uint8_t bit, F&& call) {
  const size_t n = list.size();  // components added during the pass wait for the next one
  for (size_t i = 0; i < n; ++i) {
    Component* c = list[i];
    GZ_DEBUG_ASSERT(!c || !c->state_.destroyed, "a destroyed component left in a tick list");
    // enabledCalled is "enabled, awake and active in the hierarchy", kept on the component so
    // the check touches no other memory.
    if (!c || !c->state_.started || !c->state_.enabledCalled) continue;
    call(*c);
    if (c->notTicked_ & bit) {
      list[i] = nullptr;  // does not override this hook: never tick it again
      listsDirty_ = true;
    }
  }
}

void World::tick(float dt) {
  if (dt < 0) dt = 0;
  time_.unscaledDeltaTime = dt;
  const float scaled = dt * time_.timeScale;
  time_.deltaTime = scaled;
  time_.time += scaled;
  time_.realtime += dt;
  time_.timeSinceLevelLoad += scaled;
  ++time_.frameCount;
  time_.fixedDeltaTime = timer_.step();

  ++walking_;
  runStarts();

  const int steps = timer_.advance(scaled);
  for (int s = 0; s < steps; ++s) {
    time_.inFixedStep = true;
    time_.deltaTime = time_.fixedDeltaTime;
    time_.fixedTime += time_.fixedDeltaTime;
    tickList(fixed_, Component::kFixed, [](Component& c) { c.FixedUpdate(); });
    for (Subsystem* sub : subsystems_) sub->fixedStep(time_.fixedDeltaTime);
  }
  time_.inFixedStep = false;
  time_.deltaTime = scaled;

  tickList(update_, Component::kUpdate, [](Component& c) { c.Update(); });
  runInvokes();
  runCoroutines();
  tickList(late_, Component::kLate, [](Component& c) { c.LateUpdate(); });
  tickList(gui_, Component::kGui, [](Component& c) { c.OnGUI(); });
  for (Subsystem* sub : subsystems_) sub->frameEnd();
  --walking_;

  flushDestroys();
  if (endOfFrame_) endOfFrame_();
}

void World::destroy(Object* o) {
  if (!o || o->destroying_) return;
  o->destroying_ = true;
  pendingDestroy_.push_back(Ref<Object>(o));
}

void World::destroy(Component* c) {
  if (!c || c->state_.destroyed) return;
  pendingComponentDestroy_.push_back(Ref<Component>(c));
}

void World::keepOnLoad(Object* o) {
  if (!o) return;
  while (o->parent_) o = o->parent_;  // only whole root trees survive a load
  o->keepOnLoad_ = true;
}

Object* World::find(std::string_view path) const {
  ++findCalls_;
  const size_t slash = path.find('/');
  const std::string_view first = path.substr(0, slash);
  for (Object* r : roots_) {
    if (r->name_ != first || r->destroying_) continue;
    if (slash == std::string_view::npos) return r;
    if (Object* hit = r->find(path.substr(slash + 1))) return hit;
  }
  return nullptr;
}

static Object* findTagIn(Object* o, std::string_view tag) {
  if (o->destroying() || !o->activeInHierarchy()) return nullptr;
  if (o->compareTag(tag)) return o;
  for (Object* c : o->children())
    if (Object* hit = findTagIn(c, tag)) return hit;
  return nullptr;
}

Object* World::findWithTag(std::string_view tag) const {
  for (Object* r : roots_)
    if (Object* hit = findTagIn(r, tag)) return hit;
  return nullptr;
}

void World::flushDestroys() {
  if (walking_ > 0) return;  // the end-of-frame point (or the running flush) applies them
  // Destroys requested by OnDestroy handlers run in the same flush. The queues hold checked
  // references: an entry whose target went with an ancestor earlier in the flush reads null.
  // OnDestroy handlers run meanwhile, so the flush counts as a walk.
  ++walking_;
  std::vector<Ref<Component>>& comps = flushComponents_;
  std::vector<Ref<Object>>& objs = flushObjects_;
  while (!pendingDestroy_.empty() || !pendingComponentDestroy_.empty()) {
    comps.clear();
    comps.swap(pendingComponentDestroy_);
    for (const Ref<Component>& c : comps)
      if (Component* live = c.get()) destroyComponentNow(live);
    objs.clear();
    objs.swap(pendingDestroy_);
    for (const Ref<Object>& o : objs)
      if (Object* live = o.get()) destroyNow(live);
  }
  --walking_;
  if (!deadObjects_.empty() || !deadComponents_.empty() || listsDirty_) finishDestroys();
}

bool World::unloadScene() {
  if (walking_ > 0) {
    logError("scene unload refused while the frame's hooks run; it waits for the end of the frame");
    return false;
  }
  for (Object* r : roots_)
    if (!r->keepOnLoad_) destroy(r);
  flushDestroys();
  time_.timeSinceLevelLoad = 0;
  return true;
}

void World::retire(Component& c) {
  // The slot changes generation, so every Ref to c reads null from now on; the tick lists,
  // delayed calls and coroutines drop c when compacted at the end of the flush.
  c.state_.destroyed = true;
  if (c.slot_) {
    GZ_DEBUG_ASSERT(c.slot_ == &componentSlots_[c.slotIndex_], "a component's slot moved");
    c.slot_->generation++;
    freeComponentSlots_.push_back(c.slotIndex_);
    c.slot_ = nullptr;
  }
}

void World::destroyComponentNow(Component* c) {
  if (c->state_.destroyed) return;
  disableComponent(*c);
  if (c->state_.awoken || c->state_.preloaded) c->OnDestroy();
  if (c->state_.destroyed) return;  // its object went meanwhile
  retire(*c);
  auto& comps = c->object_->components_;
  for (auto it = comps.begin(); it != comps.end(); ++it)
    if (it->get() == c) {
      deadComponents_.push_back(std::move(*it));
      comps.erase(it);
      break;
    }
}

void World::destroyNow(Object* o) {
  GZ_ASSERT(!o->dead_, "an object destroyed twice");
  o->destroying_ = true;
  Object* parent = o->parent_;
  destroyTree(o);
  // o stays in its parent's list (marked dead) until the flush compacts the list once.
  if (parent) {
    if (!parent->childrenDirty_) {
      parent->childrenDirty_ = true;
      dirtyParents_.push_back(parent);
    }
  } else {
    rootsDirty_ = true;
  }
}

void World::destroyTree(Object* o) {
  // Children first, then the object itself. An OnDestroy may add components or children to
  // an object on its way out: index loops and a second pass over the children take them too.
  for (int pass = 0; pass < 2; ++pass) {
    while (!o->children_.empty()) {
      Object* c = o->children_.back();
      o->children_.pop_back();
      if (c->dead_) continue;  // destroyed on its own earlier in this flush
      c->destroying_ = true;
      c->parent_ = nullptr;
      destroyTree(c);
    }
    if (pass == 1) break;
    for (size_t i = 0; i < o->components_.size(); ++i) {
      Component* c = o->components_[i].get();
      if (c->state_.destroyed) continue;
      if (o->activeInHierarchy_) disableComponent(*c);
      if (c->state_.awoken || c->state_.preloaded) c->OnDestroy();
      retire(*o->components_[i]);
    }
  }
  o->dead_ = true;
  const uint32_t index = o->id_;
  slots_[index].generation++;
  deadObjects_.push_back(std::move(objects_[index]));
  freeIds_.push_back(index);
  ++freeCount_;
}

void World::finishDestroys() {
  // One pass over each list, whatever the number of objects destroyed.
  auto gone = [](Component* c) { return !c || c->state_.destroyed; };
  for (auto* list : {&update_, &fixed_, &late_, &gui_, &starts_, &constructed_})
    list->erase(std::remove_if(list->begin(), list->end(), gone), list->end());
  listsDirty_ = false;
  auto deadObject = [](Object* o) { return o->dead_; };
  for (Object* p : dirtyParents_) {
    p->childrenDirty_ = false;
    if (p->dead_) continue;
    p->children_.erase(std::remove_if(p->children_.begin(), p->children_.end(), deadObject),
                       p->children_.end());
  }
  dirtyParents_.clear();
  if (rootsDirty_) {
    roots_.erase(std::remove_if(roots_.begin(), roots_.end(), deadObject), roots_.end());
    rootsDirty_ = false;
  }
  // Coroutines of destroyed owners are freed now (their frames may point into them); delayed
  // calls of destroyed targets are dropped when next run.
  for (auto& r : coroutines_)
    if (r.h && !r.owner) {
      r.h.destroy();
      r.h = {};
    }
  deadComponents_.clear();
  deadObjects_.clear();
}

Object* World::instantiate(const std::string& templateName, Object* parent) {
  if (!instantiator_) {
    logError("cannot make \"" + templateName + "\": no template loader is installed");
    return nullptr;
  }
  return instantiator_(templateName, parent);
}

void World::removeSubsystem(Subsystem* s) {
  subsystems_.erase(std::remove(subsystems_.begin(), subsystems_.end(), s), subsystems_.end());
}

void World::invoke(Component& c, const OpInfo& op, float delay, float repeat) {
  invokes_.push_back(Invocation{Ref<Component>(&c), &op, time_.time + std::max(0.0f, delay), repeat,
                                invokeOrder_++});
}

void World::cancelInvoke(Component& c, const OpInfo* op) {
  for (auto& inv : invokes_)
    if (inv.target.get() == &c && (!op || inv.op == op)) inv.op = nullptr;
}

bool World::isInvoking(const Component& c, const OpInfo* op) const {
  for (auto& inv : invokes_)
    if (inv.op && inv.target.get() == &c && inv.op == op) return true;
  return false;
}

void World::runInvokes() {
  // Due calls run in due-time order, ties in the order they were asked for. New calls made by
  // a running one wait at least until the next frame.
  const size_t n = invokes_.size();
  for (;;) {
    size_t best = n;
    for (size_t i = 0; i < n; ++i) {
      const Invocation& inv = invokes_[i];
      if (!inv.op || inv.due > time_.time + 1e-9) continue;
      if (best == n || inv.due < invokes_[best].due ||
          (inv.due == invokes_[best].due && inv.order < invokes_[best].order))
        best = i;
    }
    if (best == n) break;
    Invocation& inv = invokes_[best];
    const OpInfo* op = inv.op;
    Component* target = inv.target.get();
    if (inv.repeat > 0) {
      inv.due += inv.repeat;
      inv.order = invokeOrder_++;
    } else {
      inv.op = nullptr;
    }
    if (target) op->call(*target, Arg::none());
  }
  invokes_.erase(std::remove_if(invokes_.begin(), invokes_.end(),
                                [](const Invocation& i) { return !i.op || !i.target; }),
                 invokes_.end());
}

static bool resumeAndCheck(Task::Handle h) {
  auto& p = h.promise();
  p.waitSeconds = -1;
  p.waitFrame = false;
  h.resume();
  return !h.done();
}

void World::startCoroutine(Component& c, Task t) {
  Task::Handle h = t.release();
  if (!h) return;
  if (!c.isActiveAndEnabled()) {
    logError("StartCoroutine on inactive " + c.object().path());
    h.destroy();
    return;
  }
  // Runs at once up to its first suspension, like a direct call.
  if (!resumeAndCheck(h)) {
    h.destroy();
    return;
  }
  const auto& p = h.promise();
  coroutines_.push_back(Running{h, Ref<Component>(&c),
                                p.waitSeconds >= 0 ? time_.time + p.waitSeconds : 0.0,
                                time_.frameCount + 1});
}

void World::stopCoroutines(Component& c) {
  for (auto& r : coroutines_)
    if (r.h && r.owner.get() == &c) {
      // A coroutine that stops itself (its owner deactivated mid-step) is freed after it yields.
      if (r.h == resuming_)
        resumingCancelled_ = true;
      else
        r.h.destroy();
      r.h = {};
    }
}

void World::runCoroutines() {
  const size_t n = coroutines_.size();
  for (size_t i = 0; i < n; ++i) {
    Running& r = coroutines_[i];
    if (!r.h) continue;
    Component* owner = r.owner.get();
    if (!owner) {
      r.h.destroy();
      r.h = {};
      continue;
    }
    const auto& p = r.h.promise();
    const bool due = p.waitSeconds >= 0 ? time_.time + 1e-9 >= r.due : time_.frameCount >= r.frame;
    if (!due) continue;
    Task::Handle h = r.h;
    resuming_ = h;
    resumingCancelled_ = false;
    const bool alive = resumeAndCheck(h);
    resuming_ = {};
    if (!alive || resumingCancelled_) {
      h.destroy();
      coroutines_[i].h = {};
      continue;
    }
    // coroutines_ may have grown during the resume; re-index.
    Running& again = coroutines_[i];
    again.due = h.promise().waitSeconds >= 0 ? time_.time + h.promise().waitSeconds : 0.0;
    again.frame = time_.frameCount + 1;
  }
  coroutines_.erase(
      std::remove_if(coroutines_.begin(), coroutines_.end(), [](const Running& r) { return !r.h; }),
      coroutines_.end());
}

}  // namespace gz
