// Component: the unit of behaviour attached to an Object.
//
// Lifecycle, called by the World on the main loop:
//   Awake      once, when the object is first active in the hierarchy (after scene fields are set)
//   OnEnable   each time the component becomes enabled and its object active in the hierarchy
//   Start      once, before the first Update of the component (at the start of the next frame)
//   FixedUpdate every fixed step, before the physics step
//   Update / LateUpdate  every frame; LateUpdate after delayed calls and coroutines
//   OnDisable  each time it stops being enabled-and-active, and before OnDestroy
//   OnDestroy  once, at the end of the frame in which it (or its object) was destroyed, for a
//              component that woke or preloaded (what Preload took is given back here)
// Only components that override a per-frame hook are ticked by it.
// A hook may add components and objects at any time (they start next frame); destroys and
// scene loads it asks for take effect at the end of the frame, never under the running hook.
// A Ref to a component reads null once that component is destroyed, alone or with its object.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "engine/core/ref.h"
#include "engine/core/reflect.h"

namespace gz {

class Object;
class World;
class App;
class Task;
struct Collision;
class Collider;

class Component {
 public:
  Component() = default;
  virtual ~Component() = default;
  Component(const Component&) = delete;
  Component& operator=(const Component&) = delete;

  virtual void Awake() {}
  virtual void OnEnable() {}
  virtual void Start() {}
  virtual void FixedUpdate() { notTicked_ |= kFixed; }
  virtual void Update() { notTicked_ |= kUpdate; }
  virtual void LateUpdate() { notTicked_ |= kLate; }
  virtual void OnGUI() { notTicked_ |= kGui; }
  virtual void OnDisable() {}
  virtual void OnDestroy() {}
  /// Once, for a component made on a switched-off object, as its scene (or template copy) is
  /// made, after the active objects woke: read assets, size buffers or take a physics slot here
  /// (OnDestroy gives them back, woken or not), so switching the object on mid-game costs
  /// nothing. Awake and OnEnable still run when it is switched on.
  virtual void Preload() {}
  /// Physics callbacks; other is the collider of the other object.
  virtual void OnTriggerEnter(Collider& other) { (void)other; }
  virtual void OnTriggerExit(Collider& other) { (void)other; }
  virtual void OnCollisionEnter(const Collision& c) { (void)c; }
  virtual void OnCollisionExit(const Collision& c) { (void)c; }

  bool enabled() const { return enabled_; }
  /// Enables or disables; OnEnable/OnDisable run at once when the object is active.
  void setEnabled(bool on);
  /// Enabled and on an object active in the hierarchy.
  bool isActiveAndEnabled() const;

  Object& object() const { return *object_; }
  World& world() const;
  App& app() const;
  const ClassInfo& classInfo() const { return *info_; }
  /// This component's own liveness (null before it is attached); what Ref<T> checks.
  const LiveSlot* liveSlot() const { return slot_; }
  /// Shorthands for this object's name and tag.
  const std::string& name() const;
  const std::string& tag() const;
  bool compareTag(std::string_view t) const;

  /// Calls the operation named op of this component after delay seconds of game time
  /// (repeating every repeat seconds when repeat > 0). Dropped when the object is destroyed.
  /// An unknown name is logged and ignored.
  void invoke(std::string_view op, float delay, float repeat = 0);
  void cancelInvoke();
  void cancelInvoke(std::string_view op);
  bool isInvoking(std::string_view op) const;
  /// Runs a coroutine on the main loop; it stops when this object is deactivated or destroyed.
  void startCoroutine(Task task);
  void stopAllCoroutines();

  /// Lifecycle bookkeeping, owned by World.
  enum : uint8_t { kUpdate = 1, kFixed = 2, kLate = 4, kGui = 8 };
  struct State {
    bool awoken = false;
    bool preloaded = false;
    bool started = false;
    bool startQueued = false;
    bool enabledCalled = false;  // OnEnable ran and OnDisable has not yet
    bool destroyed = false;
  };

 private:
  friend class World;
  friend class Object;
  Object* object_ = nullptr;
  const ClassInfo* info_ = nullptr;
  bool enabled_ = true;
  uint8_t notTicked_ = 0;
  State state_;
  LiveSlot* slot_ = nullptr;
  uint32_t slotIndex_ = 0;
};

}  // namespace gz
