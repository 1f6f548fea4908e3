// Object: a named node of the scene tree with a transform, flags and components.
// The World owns every Object; code holds Object* for the current frame or Ref<Object> longer.
#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#include "engine/core/component.h"
#include "engine/core/ref.h"
#include "engine/math/math.h"

namespace gz {

class World;

class Object {
 public:
  Object(const Object&) = delete;
  Object& operator=(const Object&) = delete;
  ~Object();

  // Identity and flags.
  const std::string& name() const { return name_; }
  void setName(std::string n) { name_ = std::move(n); }
  const std::string& tag() const { return tag_; }
  void setTag(std::string t) { tag_ = std::move(t); }
  /// Exact comparison of the tag text.
  bool compareTag(std::string_view t) const { return tag_ == t; }
  int layer() const { return layer_; }
  void setLayer(int l) { layer_ = l; }
  bool activeSelf() const { return activeSelf_; }
  bool activeInHierarchy() const { return activeInHierarchy_; }
  /// Activates or deactivates; the subtree's components get OnEnable/OnDisable at once.
  void setActive(bool on);
  /// True once Destroy was asked for (the object still exists until the end of the frame).
  bool destroying() const { return destroying_; }
  World& world() const { return *world_; }
  const LiveSlot* liveSlot() const { return slot_; }

  // Hierarchy.
  Object* parent() const { return parent_; }
  /// Reparents (null: to the root). worldStays keeps the world pose; otherwise the local pose.
  void setParent(Object* p, bool worldStays = true);
  const std::vector<Object*>& children() const { return children_; }
  size_t childCount() const { return children_.size(); }
  Object* child(size_t i) const { return i < children_.size() ? children_[i] : nullptr; }
  int siblingIndex() const;
  /// Moves this object to position i among its siblings (clamped).
  void setSiblingIndex(int i);
  /// Finds a descendant by a path of names joined by "/"; null when none.
  Object* find(std::string_view path) const;
  /// Names from the root down, joined by "/".
  std::string path() const;
  bool isChildOf(const Object* ancestor) const;

  // Transform. Rotations are unit quaternions; "world" is relative to the scene root.
  const Vec3& localPosition() const { return localPos_; }
  const Quat& localRotation() const { return localRot_; }
  const Vec3& localScale() const { return localScale_; }
  void setLocalPosition(const Vec3& p) { localPos_ = p; }
  void setLocalRotation(const Quat& q) { localRot_ = normalize(q); }
  void setLocalScale(const Vec3& s) { localScale_ = s; }
  Vec3 position() const;
  Quat rotation() const;
  Vec3 lossyScale() const;
  void setPosition(const Vec3& p);
  void setRotation(const Quat& q);
  Vec3 localEulerAngles() const { return eulerAngles(localRot_); }
  Vec3 eulerAnglesWorld() const { return eulerAngles(rotation()); }
  void setLocalEulerAngles(const Vec3& e) { localRot_ = euler(e); }
  void setEulerAngles(const Vec3& e) { setRotation(euler(e)); }
  Vec3 forward() const { return rotation() * kForward; }
  Vec3 right() const { return rotation() * kRight; }
  Vec3 up() const { return rotation() * kUp; }
  /// Turns so that forward points at target, with up as the up hint.
  void lookAt(const Vec3& target, const Vec3& upHint = kUp);
  void translate(const Vec3& d, bool world = false);
  /// Rotates by Euler angles in degrees, about local axes (or world axes when world).
  void rotate(const Vec3& eulerDeg, bool world = false);
  void rotateAround(const Vec3& point, const Vec3& axis, float deg);
  Vec3 transformPoint(const Vec3& p) const;
  Vec3 inverseTransformPoint(const Vec3& p) const;
  Vec3 transformDirection(const Vec3& d) const { return rotation() * d; }
  Vec3 inverseTransformDirection(const Vec3& d) const { return inverse(rotation()) * d; }

  // Components.
  const std::vector<std::unique_ptr<Component>>& components() const { return components_; }
  template <class T>
  T* get() const {
    for (auto& c : components_)
      if (auto* t = dynamic_cast<T*>(c.get()); t && !c->state_.destroyed) return t;
    return nullptr;
  }
  template <class T>
  T* getInChildren(bool includeInactive = false) const;
  template <class T>
  T* getInParent() const {
    for (const Object* o = this; o; o = o->parent_)
      if (T* t = o->get<T>()) return t;
    return nullptr;
  }
  template <class T>
  void getAllInChildren(std::vector<T*>& out, bool includeInactive = false) const;
  /// Adds a component of type T (registered with the app's registry).
  template <class T>
  T* add();
  /// Adds a component made from its class info.
  Component* addComponent(const ClassInfo& info);

 private:
  friend class World;
  Object(World& w, std::string name);
  void refreshActive(bool parentActive);

  World* world_;
  std::string name_;
  std::string tag_ = "Untagged";
  int layer_ = 0;
  bool activeSelf_ = true;
  bool activeInHierarchy_ = true;
  bool destroying_ = false;
  bool keepOnLoad_ = false;
  bool dead_ = false;           // destroyed; the memory lives on until the flush ends
  bool childrenDirty_ = false;  // children_ holds dead entries to compact
  Object* parent_ = nullptr;
  std::vector<Object*> children_;
  Vec3 localPos_{0};
  Quat localRot_ = identityQuat();
  Vec3 localScale_{1};
  std::vector<std::unique_ptr<Component>> components_;
  LiveSlot* slot_ = nullptr;
  uint32_t id_ = 0;
};

template <class T>
Ref<T>::Ref(T* p) : AnyRef(p, p ? [](T* q) -> const LiveSlot* {
                                 if constexpr (std::is_same_v<T, Object>) return q->liveSlot();
                                 else
                                   return static_cast<const Component*>(q)->liveSlot();
                               }(p)
                               : nullptr) {}

template <class T>
T* Object::getInChildren(bool includeInactive) const {
  if (!includeInactive && !activeInHierarchy_) return nullptr;
  if (T* t = get<T>()) return t;
  for (Object* c : children_)
    if (T* t = c->getInChildren<T>(includeInactive)) return t;
  return nullptr;
}

template <class T>
void Object::getAllInChildren(std::vector<T*>& out, bool includeInactive) const {
  if (!includeInactive && !activeInHierarchy_) return;
  for (auto& c : components_)
    if (auto* t = dynamic_cast<T*>(c.get()); t && !c->state_.destroyed) out.push_back(t);
  for (Object* c : children_) c->getAllInChildren<T>(out, includeInactive);
}

/// Shows or hides o; none (null) is skipped. For optional scene references.
inline void setShown(Object* o, bool on) {
  if (o) o->setActive(on);
}
/// Shows or hides the referenced object, or the object carrying the referenced component; an
/// empty or dead reference is skipped.
template <class T>
void setShown(const Ref<T>& r, bool on) {
  if constexpr (std::is_same_v<T, Object>)
    setShown(r.get(), on);
  else if (T* c = r.get())
    c->object().setActive(on);
}
/// True when o is set and shown on screen (active in the hierarchy).
inline bool shown(const Object* o) {
  return o && o->activeInHierarchy();
}
template <class T>
bool shown(const Ref<T>& r) {
  if constexpr (std::is_same_v<T, Object>)
    return shown(r.get());
  else
    return r && r->object().activeInHierarchy();
}

}  // namespace gz
