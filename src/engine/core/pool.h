// ObjectPool: the one pool type of every spawner and gun. Objects are made from a template
// only while the pool is filling; once it holds capacity objects, each take() reuses the
// oldest (first in, first out), whether or not it is still in use. Nothing is freed by hand:
// the scene owns the objects and the pool only holds checked references to them.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "engine/core/ref.h"
#include "engine/math/math.h"

namespace gz {

class Object;
class World;

class ObjectPool {
 public:
  ObjectPool() = default;
  /// A pool of up to capacity copies of templateName, made under parent (null: scene roots).
  ObjectPool(std::string templateName, size_t capacity, Object* parent = nullptr);

  /// Reserves the slots, so that no take() allocates. Call once, at Awake or Start.
  void reset(std::string templateName, size_t capacity, Object* parent = nullptr);

  /// The next object, placed at position and rotation and switched on: a new copy while the
  /// pool is filling, else the oldest one. An object destroyed meanwhile is made again.
  /// Null (and a logged error) when the template cannot be made.
  Object* take(World& world, const Vec3& position, const Quat& rotation);

  /// Fills the pool at once (inactive copies), so that play never instantiates.
  void prewarm(World& world);

  size_t size() const { return items_.size(); }
  size_t capacity() const { return capacity_; }
  const std::string& templateName() const { return template_; }
  /// The pooled object i, in the order they were made (null if destroyed).
  Object* at(size_t i) const;
  /// Switches every pooled object off.
  void deactivateAll();

 private:
  Object* make(World& world);

  std::string template_;
  size_t capacity_ = 0;
  Ref<Object> parent_;
  std::vector<Ref<Object>> items_;
  size_t next_ = 0;  ///< the oldest slot once full
};

}  // namespace gz
