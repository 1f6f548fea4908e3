// Colliders in the Bullet world: their shapes, collision objects, registration and the per-step
// sync of moved, resized or changed colliders.
#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "engine/physics/bullet_internal.h"
#include "engine/physics/physics.h"

namespace gz {

// Gives each collider a slot holding its Bullet shape and collision object, and keeps them in step
// with the component's fields and its object's pose. Registration builds the shape, then makes it
// a Rigidbody's shape or gives it a collision object of its own. Enabling and disabling afterwards
// change state and pairs but keep the shape and object. The sync compares what the slot remembers
// with the current values and redoes just the part that differs. A collider reaches its slot
// through handle_, so it must be registered before it can be enabled.
Dims PhysicsWorld::Impl::dimsOf(const ColliderSlot& s, const Vec3& scale) const {
  const Collider& c = *s.collider;
  Dims d;
  d.scale = scale;
  switch (s.type) {
    case ShapeType::Box:
      d.a = static_cast<const BoxCollider&>(c).size;
      break;
    case ShapeType::Sphere:
      d.a.x = static_cast<const SphereCollider&>(c).radius;
      break;
    case ShapeType::Capsule: {
      const auto& cap = static_cast<const CapsuleCollider&>(c);
      d.a = Vec3(cap.radius, cap.height, 0);
      d.axis = int(cap.direction);
      break;
    }
    case ShapeType::Character: {
      const auto& cc = static_cast<const CharacterController&>(c);
      d.a = Vec3(cc.radius, cc.height, 0);
      break;
    }
    case ShapeType::Mesh: {
      const auto& m = static_cast<const MeshCollider&>(c);
      // Counts stand in for the arrays, which keeps the comparison cheap on each sync: a mesh edit
      // shows up here when an array's length changes, not when its values alone do.
      d.n0 = m.vertices.size();
      d.n1 = m.triangles.size();
      d.n2 = m.heights.size();
      d.columns = m.heightColumns;
      d.cell = m.cellSize;
      d.a = m.center;  // baked into the mesh
      break;
    }
  }
  return d;
}

btCollisionShape* PhysicsWorld::Impl::makeShape(ColliderSlot& s, std::string& error) {
  const Collider& c = *s.collider;
  const Vec3 scale = glm::abs(c.object().lossyScale());
  const float maxScale = std::max(scale.x, std::max(scale.y, scale.z));
  switch (s.type) {
    case ShapeType::Box: {
      const Vec3 size = static_cast<const BoxCollider&>(c).size;
      if (size.x < 0 || size.y < 0 || size.z < 0)
        logError(c, "field \"size\": negative sizes are taken as positive");
      // Bullet takes half extents. The floor keeps a flat box from having no thickness: size (2,
      // 4, 0) at scale 1 gives (1, 2, 0.0001), and the margin below becomes 0.00005.
      const Vec3 h = glm::max(glm::abs(size) * scale * 0.5f, Vec3(1e-4f));
      auto* box = new btBoxShape(toBt(h));
      // Bullet keeps the margin inside the box; a thin box needs a thinner one.
      box->setMargin(std::min(0.04f, 0.5f * std::min(h.x, std::min(h.y, h.z))));
      return box;
    }
    case ShapeType::Sphere: {
      const float r = static_cast<const SphereCollider&>(c).radius;
      if (!(r > 0)) logError(c, "field \"radius\": must be above 0");
      // A sphere cannot stretch, so the largest axis decides: radius 0.5 at scale (1, 2, 3) gives
      // 1.5.
      return new btSphereShape(std::max(std::fabs(r) * maxScale, 1e-4f));
    }
    case ShapeType::Capsule: {
      const auto& cap = static_cast<const CapsuleCollider&>(c);
      if (!(cap.radius > 0)) logError(c, "field \"radius\": must be above 0");
      const int axis = clamp(int(cap.direction), 0, 2);
      // The radius follows the larger of the two axes across the capsule, the length its own axis.
      // Upright with radius 0.5, height 2 and scale (2, 3, 1): across is 2, r is 1, and the
      // cylinder is 2 * 3 - 2 * 1 = 4. Bullet's height leaves out the round ends; a capsule
      // shorter than its two ends gets a cylinder of 0.
      const float across = std::max(scale[(axis + 1) % 3], scale[(axis + 2) % 3]);
      const float r = std::max(std::fabs(cap.radius) * across, 1e-4f);
      const float cylinder = std::max(std::fabs(cap.height) * scale[axis] - 2 * r, 0.0f);
      if (axis == 0) return new btCapsuleShapeX(r, cylinder);
      if (axis == 2) return new btCapsuleShapeZ(r, cylinder);
      return new btCapsuleShape(r, cylinder);
    }
    case ShapeType::Character: {
      const auto& cc = static_cast<const CharacterController&>(c);
      if (!(cc.radius > 0)) logError(c, "field \"radius\": must be above 0");
      const float r = cc.worldRadius();
      s.foot = std::make_unique<btSphereShape>(r);
      return new btCapsuleShape(r, std::max(cc.worldHeight() - 2 * r, 0.0f));
    }
    case ShapeType::Mesh: {
      // Takes the signed scale, unlike the other shapes, so a mirrored object gets mirrored
      // triangles.
      auto mesh = keptMeshOf(static_cast<const MeshCollider&>(c), c.object().lossyScale(), error);
      if (!mesh) return nullptr;
      s.mesh = std::move(mesh);
      // The last argument tells Bullet not to build a tree, as the kept one is set next. The shape
      // only borrows the triangles and the tree, so s.mesh has to outlive it.
      auto* shape = new btBvhTriangleMeshShape(s.mesh->data.get(), true, false);
      shape->setOptimizedBvh(s.mesh->tree->getOptimizedBvh());
      return shape;
    }
  }
  return nullptr;
}

btTransform PhysicsWorld::Impl::standalonePose(const ColliderSlot& s, Vec3 p, const Quat& r,
                                               const Vec3& scale) const {
  btTransform t;
  if (s.type == ShapeType::Character) {
    t.setIdentity();  // the capsule stays upright
    t.setOrigin(toBt(static_cast<const CharacterController*>(s.collider)->worldCenter()));
    return t;
  }
  // The centre is scaled, then turned with the object: centre (0, 1, 0) at scale 2 without
  // rotation lies 2 above the position.
  if (s.type != ShapeType::Mesh) p += r * (s.collider->center * scale);
  t.setOrigin(toBt(p));
  t.setRotation(toBt(r));
  return t;
}

btTransform PhysicsWorld::Impl::standalonePose(const ColliderSlot& s) const {
  const Object& o = s.collider->object();
  return standalonePose(s, o.position(), o.rotation(), o.lossyScale());
}

// Old mode bits are cleared first so that a collider going from static to moving does not keep
// both. The activation state is forced because Bullet's plain setter will not leave
// DISABLE_DEACTIVATION.
void PhysicsWorld::Impl::setStandaloneFlags(ColliderSlot& s) {
  btCollisionObject& co = *s.own;
  int flags = co.getCollisionFlags() &
              ~(btCollisionObject::CF_STATIC_OBJECT | btCollisionObject::CF_KINEMATIC_OBJECT |
                btCollisionObject::CF_NO_CONTACT_RESPONSE);
  if (s.trigger) flags |= btCollisionObject::CF_NO_CONTACT_RESPONSE;
  if (s.kind == Kind::Static) {
    co.setCollisionFlags(flags | btCollisionObject::CF_STATIC_OBJECT);
    co.forceActivationState(ISLAND_SLEEPING);
  } else {
    co.setCollisionFlags(flags | btCollisionObject::CF_KINEMATIC_OBJECT);
    co.forceActivationState(DISABLE_DEACTIVATION);
  }
}

void PhysicsWorld::Impl::makeStandalone(int i, Kind kind) {
  ColliderSlot& s = slots[size_t(i)];
  s.kind = kind;
  if (!s.own) {
    s.own = std::make_unique<btCollisionObject>();
    // Shape, index, flags and pose all come before the add: Bullet computes the first bounds from
    // shape and pose, and the pair filter identifies the object by its user index.
    s.own->setCollisionShape(s.shape.get());
    s.own->setUserIndex(i);
    setStandaloneFlags(s);
    s.own->setWorldTransform(standalonePose(s));
    world.addCollisionObject(s.own.get());
  } else {
    setStandaloneFlags(s);
  }
  s.co = s.own.get();
}

// Null unless the slot at handle_ holds this very collider, so a stale handle to a reused slot
// finds nothing. The pointer is good only until slots grows.
ColliderSlot* PhysicsWorld::Impl::slotOf(const Collider& c) {
  if (c.handle_ < 0 || size_t(c.handle_) >= slots.size() || slots[size_t(c.handle_)].collider != &c)
    return nullptr;
  return &slots[size_t(c.handle_)];
}

// Returns the slot index, or -1 for an unknown class or a malformed mesh. The collider is left
// disabled; enableSlot has to follow before it counts as in the world.
int PhysicsWorld::Impl::registerCollider(Collider& c) {
  ShapeType type;
  if (dynamic_cast<CharacterController*>(&c))
    type = ShapeType::Character;
  else if (dynamic_cast<BoxCollider*>(&c))
    type = ShapeType::Box;
  else if (dynamic_cast<SphereCollider*>(&c))
    type = ShapeType::Sphere;
  else if (dynamic_cast<CapsuleCollider*>(&c))
    type = ShapeType::Capsule;
  else if (dynamic_cast<MeshCollider*>(&c))
    type = ShapeType::Mesh;
  else {
    logError(c, "unknown collider class");
    return -1;
  }
  int i;
  if (!freeSlots.empty()) {
    i = freeSlots.back();
    freeSlots.pop_back();
  } else {
    i = int(slots.size());
    slots.emplace_back();
  }
  ColliderSlot& s = slots[size_t(i)];
  s.collider = &c;
  s.serial = nextSerial++;
  s.type = type;
  s.enabled = false;
  s.trigger = c.isTrigger && type != ShapeType::Character;
  s.body = -1;
  s.layer = c.object().layer();
  s.center = c.center;
  s.dims = dimsOf(s, c.object().lossyScale());
  std::string error;
  s.shape.reset(makeShape(s, error));
  if (!s.shape) {
    logError(c, error);
    // The slot goes back before handle_ is set, so slotOf finds nothing and a later
    // colliderEnabled tries the registration again.
    s.collider = nullptr;
    s.mesh.reset();
    freeSlots.push_back(i);
    return -1;
  }
  c.handle_ = i;
  Rigidbody* rb = type == ShapeType::Character ? nullptr : c.object().get<Rigidbody>();
  BodySlot* b = rb ? bodyOf(*rb) : nullptr;
  if (type == ShapeType::Character) {
    makeStandalone(i, Kind::Character);
  } else if (b) {
    const int bi = rb->handle_;
    const bool solid = !s.trigger && type != ShapeType::Mesh;
    if (type == ShapeType::Mesh && !b->kinematic)
      logError(c, "a MeshCollider cannot move with a non-kinematic Rigidbody; it stays static");
    // The first solid collider becomes the body's shape and later ones follow with their own
    // objects: with a box and then a sphere on one Rigidbody, the box is primary and the sphere a
    // follower.
    if (solid && b->primary < 0)
      attachPrimary(i, bi);
    else {
      slots[size_t(i)].body = bi;
      makeStandalone(i, Kind::Follower);
    }
  } else {
    makeStandalone(i, Kind::Static);
  }
  ColliderSlot& done = slots[size_t(i)];
  done.walkableStatic = c.walkable && done.kind == Kind::Static && !done.trigger;
  if (done.walkableStatic) ++walkableVersion;
  // A pool filled after the load (in a Start) gets its heap room as it is made, not in play.
  if (liveColliders() > heapReservedFor) reserveHeap();
  return i;
}

// Disabled colliders count too, since they keep their slots: 10 slots with 3 free make 7.
size_t PhysicsWorld::Impl::liveColliders() const {
  return slots.size() - freeSlots.size();
}

void PhysicsWorld::Impl::reserveHeap() {
  heapReservedFor = liveColliders();
  fillPhysicsHeap(heapReservedFor);
}

void PhysicsWorld::Impl::enableSlot(int i) {
  ColliderSlot& s = slots[size_t(i)];
  if (s.enabled) return;
  s.enabled = true;
  s.collider->inWorld_ = true;
  // The sync skips disabled colliders, so layer and pose may have changed unnoticed and are read
  // afresh before the pairs are looked for.
  s.layer = s.collider->object().layer();
  if (s.kind != Kind::Primary) {
    s.co->setWorldTransform(standalonePose(s));
    s.lastPos = s.collider->object().position();
    s.lastRot = s.collider->object().rotation();
  }
  if (s.kind == Kind::Static || s.kind == Kind::Moving) setStandaloneFlags(s);  // awake again
  refilter(s.co);
}

void PhysicsWorld::Impl::disableSlot(int i) {
  ColliderSlot& s = slots[size_t(i)];
  if (!s.enabled) return;
  s.enabled = false;
  s.collider->inWorld_ = false;
  // A switched-off collider without a body stays in the world, so switching it on again
  // allocates nothing; asleep, its bounds are no longer refreshed and the broadphase moves it
  // out of the set it checks against itself every step.
  if (s.kind == Kind::Static || s.kind == Kind::Moving) s.co->forceActivationState(ISLAND_SLEEPING);
  // A body kept out of Bullet's world has no proxy, and so no pairs to remove.
  if (btBroadphaseProxy* proxy = s.co->getBroadphaseHandle())
    world.getPairCache()->removeOverlappingPairsContainingProxy(proxy, &dispatcher);
  contacts.leave(i);
}

// Order matters: disabling needs the collider still in its slot, and the body or the collision
// object must let go of the shape before the shape is destroyed. The generation goes up so that an
// index and generation noted earlier no longer match.
void PhysicsWorld::Impl::unregisterCollider(int i) {
  disableSlot(i);
  ColliderSlot& s = slots[size_t(i)];
  if (s.walkableStatic) ++walkableVersion;
  if (s.kind == Kind::Primary) {
    BodySlot& b = bodies[size_t(s.body)];
    b.primary = -1;
    s.co = nullptr;
    setBodyShape(s.body);
  } else if (s.own) {
    world.removeCollisionObject(s.own.get());
    s.own.reset();
  }
  s.collider->handle_ = -1;
  s.collider = nullptr;
  s.co = nullptr;
  s.shape.reset();
  s.foot.reset();
  s.mesh.reset();  // after the shape that reads it
  ++s.generation;
  freeSlots.push_back(i);
}

void PhysicsWorld::Impl::rebuild(int i) {
  Collider& c = *slots[size_t(i)].collider;
  const bool wasEnabled = slots[size_t(i)].enabled;
  unregisterCollider(i);
  // Free slots are reused last in, first out, so this takes the same index again, with a new
  // serial and generation.
  const int j = registerCollider(c);
  if (j >= 0 && wasEnabled) enableSlot(j);
}

void PhysicsWorld::Impl::reshape(int i) {
  ColliderSlot& s = slots[size_t(i)];
  std::string error;
  std::unique_ptr<btCollisionShape> fresh(makeShape(s, error));
  if (!fresh) {
    logError(*s.collider, error);
    return;  // keep the old shape
  }
  // The object is pointed at the new shape before the assignment below destroys the old one.
  s.co->setCollisionShape(fresh.get());
  s.shape = std::move(fresh);
  if (s.kind == Kind::Primary) {
    bodies[size_t(s.body)].comOffset = s.collider->center * s.collider->object().lossyScale();
    applyBody(s.body, true);
  }
  if (s.enabled) refilter(s.co);
}

void PhysicsWorld::Impl::syncColliders() {
  for (size_t i = 0; i < slots.size(); ++i) {
    ColliderSlot& s = slots[i];
    if (!s.collider) continue;
    Collider& c = *s.collider;
    // Checked before the enabled test, so a disabled collider changes over too; its size or scale
    // changes wait for the first sync after it is enabled.
    if ((c.isTrigger && s.type != ShapeType::Character) != s.trigger) {
      rebuild(int(i));
      continue;
    }
    if (!s.enabled) continue;
    Object& o = c.object();
    if (o.layer() != s.layer) {
      s.layer = o.layer();
      refilter(s.co);
    }
    const Vec3 scale = o.lossyScale();
    const Dims d = dimsOf(s, scale);
    if (!(d == s.dims) || c.center != s.center) {
      const bool shapeChanged = !(d == s.dims);
      // Remembered before reshaping, so fields that yield no shape are reported once rather than
      // on each sync.
      s.dims = d;
      s.center = c.center;
      if (shapeChanged) reshape(int(i));
      if (s.kind == Kind::Primary) {
        BodySlot& b = bodies[size_t(s.body)];
        b.comOffset = c.center * scale;
        b.lastPos = Vec3(std::nanf(""));  // re-place the body around the new centre
      } else {
        // NaN equals nothing, not even itself, so the pose test below fails and the object is
        // placed again. A static collider whose size or centre changes thus becomes a moving one
        // as well.
        s.lastPos = Vec3(std::nanf(""));
      }
    }
    if (s.kind == Kind::Primary) continue;
    const Vec3 p = o.position();
    const Quat r = o.rotation();
    if (p == s.lastPos && r == s.lastRot) continue;
    s.lastPos = p;
    s.lastRot = r;
    if (s.kind == Kind::Static) {
      s.kind = Kind::Moving;  // a static collider that moves is kept awake from now on
      setStandaloneFlags(s);
    }
    // Awake objects get their bounds from the step itself.
    s.co->setWorldTransform(standalonePose(s, p, r, scale));
  }
}

// --- PhysicsWorld ---

void PhysicsWorld::colliderPreloaded(Collider& c) {
  // Makes the slot, shape and object ahead of time, leaving colliderEnabled only the switching on.
  if (!impl_->slotOf(c)) impl_->registerCollider(c);
}

void PhysicsWorld::colliderEnabled(Collider& c) {
  if (!impl_->slotOf(c) && impl_->registerCollider(c) < 0) return;
  impl_->enableSlot(c.handle_);
}

void PhysicsWorld::colliderDisabled(Collider& c) {
  if (impl_->slotOf(c)) impl_->disableSlot(c.handle_);
}

void PhysicsWorld::colliderDestroyed(Collider& c) {
  if (impl_->slotOf(c)) impl_->unregisterCollider(c.handle_);
}

void PhysicsWorld::characterMoved(CharacterController& cc) {
  ColliderSlot* s = impl_->slotOf(cc);
  if (!s || !s->enabled) return;
  // Placed at once, with its bounds, instead of at the next sync. Noting the pose below keeps
  // syncColliders from placing it a second time.
  s->co->setWorldTransform(impl_->standalonePose(*s));
  s->lastPos = cc.object().position();
  s->lastRot = cc.object().rotation();
  impl_->world.updateSingleAabb(s->co);
}

}  // namespace gz
