/*
 * Hands out scene objects through a ring of checked references. While items_ is shorter than
 * capacity_, take() appends a new copy; after that next_ walks the slots in the order they were
 * filled, reusing what each refers to.
 */
#include "engine/core/pool.h"

#include "engine/core/assert.h"
#include "engine/core/object.h"
#include "engine/core/world.h"

namespace gz {

ObjectPool::ObjectPool(std::string templateName, size_t capacity, Object* parent) {
  reset(std::move(templateName), capacity, parent);
}

void ObjectPool::reset(std::string templateName, size_t capacity, Object* parent) {
  template_ = std::move(templateName);
  capacity_ = capacity;
  parent_ = parent;
  // Drops only the references; objects made earlier stay in the scene.
  items_.clear();
  items_.reserve(capacity);
  next_ = 0;
}

Object* ObjectPool::make(World& world) {
  return world.instantiate(template_, parent_.get());
}

Object* ObjectPool::take(World& world, const Vec3& position, const Quat& rotation) {
  if (capacity_ == 0) return nullptr;
  Object* o = nullptr;
  if (items_.size() < capacity_) {
    o = make(world);
    if (!o) return nullptr;
    items_.emplace_back(o);
  } else {
    GZ_DEBUG_ASSERT(next_ < items_.size(), "the oldest slot lies outside a full pool");
    Ref<Object>& slot = items_[next_];
    // Moves on before the remake below, so a failed one leaves this slot until the next round;
    // with capacity 3, next_ runs 0, 1, 2, 0.
    next_ = (next_ + 1) % capacity_;
    o = slot.get();
    if (!o) {  // destroyed by someone else: its slot gets a fresh copy
      o = make(world);
      if (!o) return nullptr;
      slot = o;
    }
  }
  o->setPosition(position);
  o->setRotation(rotation);
  // Off and on again, so a reused object runs OnDisable/OnEnable like a new one would.
  if (o->activeSelf()) o->setActive(false);
  o->setActive(true);
  return o;
}

void ObjectPool::prewarm(World& world) {
  while (items_.size() < capacity_) {
    Object* o = make(world);
    if (!o) return;
    o->setActive(false);
    items_.emplace_back(o);
  }
  // On a full pool nothing is made, but take() still starts over from slot 0.
  next_ = 0;
}

Object* ObjectPool::at(size_t i) const {
  return i < items_.size() ? items_[i].get() : nullptr;
}

void ObjectPool::deactivateAll() {
  for (auto& r : items_)
    if (Object* o = r.get()) o->setActive(false);
}

}  // namespace gz
