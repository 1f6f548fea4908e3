// World: owns the objects of a process, runs the frame loop, delayed calls and coroutines.
//
// Frame order (tick): clocks advance; Start for components that are due; fixed steps
// (FixedUpdate, then each subsystem's step and its callbacks); Update; due delayed calls;
// due coroutines; LateUpdate; subsystems' frame end (rendering); then the end-of-frame point
// where destroys and scene switches take effect.
//
// Structure is never changed under a walk: while the frame's hooks run (and while a
// construction batch wakes its components) destroys wait for the end-of-frame point, and
// unloading or clearing the world is refused; the scene manager defers a load asked for then.
#pragma once

#include <deque>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/object.h"
#include "engine/core/reflect.h"
#include "engine/core/task.h"
#include "engine/core/time.h"

namespace gz {

class App;

/// A module that takes part in the frame loop (physics, rendering, audio).
class Subsystem {
 public:
  virtual ~Subsystem() = default;
  /// Advances the module by one fixed step of dt seconds (after FixedUpdate).
  virtual void fixedStep(float dt) { (void)dt; }
  /// Once per frame after LateUpdate: draw, play, present.
  virtual void frameEnd() {}
  /// Once a scene is built (objects: its live objects, hidden ones too): take now what its
  /// steady frames and its hidden objects' first showing will need.
  virtual void reserveForPlay(size_t objects) { (void)objects; }
};

/// The frames of a world's member coroutines (see coro_frames): free lists per block size,
/// filled by reserve; a frame returned goes back on its list, never to the system.
class CoroutineFrames {
 public:
  static constexpr size_t kSmallest = 128;  ///< bytes; classes double up to 2 KB
  static constexpr int kClasses = 5;
  CoroutineFrames() = default;
  ~CoroutineFrames();
  CoroutineFrames(const CoroutineFrames&) = delete;
  CoroutineFrames& operator=(const CoroutineFrames&) = delete;
  /// Tops every block size up to perClass free blocks.
  void reserve(size_t perClass);
  void* take(size_t size);
  void give(void* frame, int sizeClass);
  /// Free blocks that would hold a frame of size bytes (0 when too large for the pool).
  size_t freeBlocks(size_t size) const;

 private:
  struct Block {
    Block* next;
  };
  static int classOf(size_t size);
  Block* free_[kClasses] = {};
  size_t freeCount_[kClasses] = {};
};

class World {
 public:
  explicit World(App* app = nullptr);
  ~World();
  World(const World&) = delete;
  World& operator=(const World&) = delete;

  App& app() const { return *app_; }
  bool hasApp() const { return app_ != nullptr; }
  const Registry& registry() const { return *registry_; }
  Registry& registry() { return *registry_; }
  Time& time() { return time_; }
  const Time& time() const { return time_; }
  FrameTimer& frameTimer() { return timer_; }

  // Objects.
  /// Creates an active object under parent (null: a root). Components added to it wake at once
  /// unless a construction batch is open.
  Object* create(std::string name, Object* parent = nullptr);
  /// Destroys the object and its subtree at the end of the frame.
  void destroy(Object* o);
  /// Destroys one component at the end of the frame.
  void destroy(Component* c);
  /// Keeps a root object across scene loads.
  void keepOnLoad(Object* o);
  bool keptOnLoad(const Object* o) const { return o && o->keepOnLoad_; }
  const std::vector<Object*>& roots() const { return roots_; }
  /// Finds an object by path from the scene root ("Canvas/HomePage"); null when none.
  Object* find(std::string_view path) const;
  /// find() calls so far: each walks the roots, so a loader that calls it per object is
  /// quadratic (tests hold the scene loader to none).
  uint64_t findCalls() const { return findCalls_; }
  Object* findWithTag(std::string_view tag) const;
  /// Number of live objects.
  size_t objectCount() const { return objects_.size() - freeCount_; }

  /// Opens a batch: components added meanwhile wait for endConstruct to get Awake/OnEnable,
  /// so their fields can be set first (scene loading, instantiating templates).
  void beginConstruct();
  void endConstruct();

  /// Runs one frame of dt seconds (unscaled).
  void tick(float dt);
  /// Applies pending destroys now (end of frame). While a walk is running (busy()) the
  /// destroys stay queued for the end-of-frame point instead.
  void flushDestroys();
  /// Destroys every object at once, kept ones too (shutdown). Refused (logged) while busy().
  void clear();
  /// Destroys every root not kept on load, at once (scene switch); resets the level clock.
  /// Refused (logged, false) while busy().
  bool unloadScene();
  /// Room, made once a scene is built, for what its steady frames may queue: delayed calls,
  /// running coroutines (their lists and frames) and first Starts, at least two each per object
  /// of the scene, so that play never grows these lists (nothing is queued by making the room);
  /// then each subsystem's reserveForPlay.
  void reserveForPlay(size_t objects);
  /// True while the frame's hooks or a batch's Awake/OnEnable calls run: the tree is being
  /// walked and must not lose objects under the walker.
  bool busy() const { return walking_ > 0; }
  /// Makes a copy of a template under parent (null: a root), through the instantiator the
  /// scene module installs; null (and a logged error) when none is installed or it fails.
  Object* instantiate(const std::string& templateName, Object* parent = nullptr);
  void setInstantiator(std::function<Object*(const std::string&, Object*)> fn) {
    instantiator_ = std::move(fn);
  }
  /// Called at the end of each frame after destroys (the scene manager's switch point).
  void setEndOfFrameHook(std::function<void()> hook) { endOfFrame_ = std::move(hook); }

  // Delayed calls and coroutines.
  void invoke(Component& c, const OpInfo& op, float delay, float repeat);
  void cancelInvoke(Component& c, const OpInfo* op);
  bool isInvoking(const Component& c, const OpInfo* op) const;
  void startCoroutine(Component& c, Task t);
  void stopCoroutines(Component& c);
  CoroutineFrames& coroutineFrames() { return frames_; }

  void addSubsystem(Subsystem* s) { subsystems_.push_back(s); }
  void removeSubsystem(Subsystem* s);

  /// Attaches and wakes (or defers) a new component; used by Object::add.
  Component* attach(Object& o, std::unique_ptr<Component> c, const ClassInfo& info);
  /// Reports an error through the log sink (stderr when none is set).
  void logError(const std::string& msg) const;
  void setLogSink(std::function<void(const std::string&)> sink) { logSink_ = std::move(sink); }

 private:
  friend class Object;
  friend class Component;
  void onActivated(Object& o);    // o became active in the hierarchy
  void onDeactivated(Object& o);  // o stopped being active in the hierarchy
  void wake(Component& c);
  void enableComponent(Component& c);
  void disableComponent(Component& c);
  void queueStart(Component& c);
  void runStarts();
  void runInvokes();
  void runCoroutines();
  void destroyNow(Object* o);
  void destroyTree(Object* o);
  void destroyComponentNow(Component* c);
  void retire(Component& c);
  void finishDestroys();
  void allocSlot(Component& c);
  template <class F>
  void tickList(std::vector<Component*>& list, uint8_t bit, F&& call);

  App* app_;
  // Before everything that may hold a frame, so it is destroyed after them.
  CoroutineFrames frames_;
  std::unique_ptr<Registry> registry_;
  Time time_;
  FrameTimer timer_;
  std::vector<std::unique_ptr<Object>> objects_;  // slots; null entries are free
  std::vector<uint32_t> freeIds_;
  size_t freeCount_ = 0;
  std::deque<LiveSlot> slots_;  // stable addresses for Ref checks
  std::deque<LiveSlot> componentSlots_;
  std::vector<uint32_t> freeComponentSlots_;
  std::vector<Object*> roots_;
  mutable uint64_t findCalls_ = 0;
  std::vector<Component*> update_, fixed_, late_, gui_, starts_;
  bool listsDirty_ = false;
  std::vector<Ref<Object>> pendingDestroy_;
  std::vector<Ref<Component>> pendingComponentDestroy_;
  // Destroyed this flush: kept allocated until every list is compacted, so compaction reads
  // flags instead of scanning every list for each removal.
  std::vector<std::unique_ptr<Object>> deadObjects_;
  std::vector<std::unique_ptr<Component>> deadComponents_;
  std::vector<Object*> dirtyParents_;
  std::vector<Ref<Component>> flushComponents_;  // the queues swapped out, kept for capacity
  std::vector<Ref<Object>> flushObjects_;
  bool rootsDirty_ = false;
  int walking_ = 0;
  int constructDepth_ = 0;
  std::vector<Component*> constructed_;  // attached during the open batch, in order
  struct Invocation {
    Ref<Component> target;
    const OpInfo* op;
    double due;
    float repeat;
    uint64_t order;
  };
  std::vector<Invocation> invokes_;
  uint64_t invokeOrder_ = 0;
  struct Running {
    Task::Handle h;
    Ref<Component> owner;
    double due;
    uint64_t frame;
  };
  std::vector<Running> coroutines_;
  Task::Handle resuming_{};
  bool resumingCancelled_ = false;
  std::vector<Subsystem*> subsystems_;
  std::function<void()> endOfFrame_;
  std::function<Object*(const std::string&, Object*)> instantiator_;
  std::function<void(const std::string&)> logSink_;
};

template <class T>
T* Object::add() {
  const ClassInfo* info = world_->registry().find<T>();
  if (!info) {
    world_->logError(std::string("component class not registered: ") + typeid(T).name());
    return nullptr;
  }
  return static_cast<T*>(world_->attach(*this, std::unique_ptr<Component>(new T()), *info));
}

}  // namespace gz
