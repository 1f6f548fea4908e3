// The physics world on Bullet: set-up, pair rules, the fixed step and the world-wide settings.
#include <cmath>
#include <string>

#include "engine/app.h"
#include "engine/physics/bullet_internal.h"
#include "engine/physics/physics.h"

namespace gz {

// Takes what is still in the Bullet world out of it while the world and the objects both exist.
// Slots without an object of their own and bodies not currently in Bullet have nothing to remove.
PhysicsWorld::Impl::~Impl() {
  for (ColliderSlot& s : slots)
    if (s.own) world.removeCollisionObject(s.own.get());
  for (BodySlot& b : bodies)
    if (b.body && b.inBullet) world.removeRigidBody(b.body.get());
}

Collider* PhysicsWorld::Impl::colliderAt(int i, uint32_t gen) const {
  const ColliderSlot& s = slots[size_t(i)];
  // An index kept with an older generation gives null, not whatever collider the slot holds now.
  return s.generation == gen ? s.collider : nullptr;
}

bool PhysicsWorld::Impl::wanted(int a, int b) const {
  return wantsPair(a, b);
}

bool PhysicsWorld::Impl::hasBody(const ColliderSlot& s) {
  return s.kind == Kind::Primary || s.kind == Kind::Follower || s.kind == Kind::Character;
}

bool PhysicsWorld::Impl::isDynamic(const ColliderSlot& s) const {
  return s.kind == Kind::Primary && !bodies[size_t(s.body)].kinematic;
}

bool PhysicsWorld::Impl::layerPair(int a, int b) const {
  // The masks keep both the array index and the shift within 0..31, so layer 35 reads as layer 3.
  return (layerMasks[a & 31] >> (b & 31)) & 1u;
}

// The single rule for whether two slots may interact. The enabled tests come before the collider
// pointers are followed, and the body test needs its >= 0 part, or two colliders with no body
// would pass for one body.
bool PhysicsWorld::Impl::wantsPair(int ia, int ib) const {
  if (ia < 0 || ib < 0 || ia == ib) return false;
  const ColliderSlot& a = slots[size_t(ia)];
  const ColliderSlot& b = slots[size_t(ib)];
  if (!a.enabled || !b.enabled) return false;
  if (&a.collider->object() == &b.collider->object()) return false;
  if (a.body >= 0 && a.body == b.body) return false;
  if (!layerPair(a.layer, b.layer)) return false;
  // Triggers need a body on one side; solid contacts need a dynamic body on one side.
  if (a.trigger || b.trigger) return hasBody(a) || hasBody(b);
  // Only a non-kinematic primary counts as dynamic, so character against static, or kinematic
  // against kinematic, makes no solid pair.
  return isDynamic(a) || isDynamic(b);
}

void PhysicsWorld::Impl::logError(const Component& c, const std::string& what) const {
  app.log().error(c.classInfo().name + " on " + c.object().path() + ": " + what);
}

// Bullet filters a pair when it forms, not again later. Dropping the pairs and forcing the box
// update makes the broadphase find the overlaps afresh and ask again. An object without a proxy is
// not in the world.
void PhysicsWorld::Impl::refilter(btCollisionObject* co) {
  btBroadphaseProxy* proxy = co->getBroadphaseHandle();
  if (!proxy) return;
  world.getPairCache()->removeOverlappingPairsContainingProxy(proxy, &dispatcher);
  world.updateSingleAabb(co);
  broadphase.setAabbForceUpdate(proxy, proxy->m_aabbMin, proxy->m_aabbMax, &dispatcher);
}

void PhysicsWorld::Impl::step(float dt) {
  syncColliders();  // first: a primary's new centre re-places its body below
  syncBodies();
  stepShapeless(dt);
  dispatcher.triggerHits.clear();
  // Zero sub-steps makes Bullet advance once by exactly dt, with no time carried over. Trigger
  // hits are cleared just before, so collect sees this step's alone.
  world.stepSimulation(dt, 0, dt);
  readBack();
  collect();
  contacts.finishStep();
}

// --- PhysicsWorld ---

PhysicsWorld& PhysicsWorld::of(App& app) {
  // The first call installs the module and hooks it into the world's updates; later calls find it
  // here.
  if (PhysicsWorld* w = app.module<PhysicsWorld>()) return *w;
  PhysicsWorld& w = app.installModule(std::make_unique<PhysicsWorld>(app));
  app.world().addSubsystem(&w);
  return w;
}

// The comma operator makes the heap fill run before Impl is constructed.
PhysicsWorld::PhysicsWorld(App& app) : impl_((fillPhysicsHeap(), std::make_unique<Impl>(app))) {}

void PhysicsWorld::reserveForPlay(size_t) {
  impl_->reserveHeap();  // again: the load itself took blocks
}

PhysicsWorld::~PhysicsWorld() {
  impl_->app.world().removeSubsystem(this);
  // Components that outlive us (a world cleared later) must not call into a dead world.
  for (ColliderSlot& s : impl_->slots)
    if (s.collider) {
      s.collider->handle_ = -1;
      s.collider->inWorld_ = false;
    }
  for (BodySlot& b : impl_->bodies)
    if (b.rb) b.rb->handle_ = -1;
}

Vec3 PhysicsWorld::gravity() const {
  return impl_->gravity;
}

void PhysicsWorld::setGravity(const Vec3& g) {
  impl_->gravity = g;
  impl_->world.setGravity(toBt(g));  // bodies take it at the next step (applyBody)
}

void PhysicsWorld::setLayerCollision(int a, int b, bool collide) {
  if (a < 0 || a > 31 || b < 0 || b > 31) {
    impl_->app.log().error("PhysicsWorld::setLayerCollision: layers are 0..31, got " +
                           std::to_string(a) + " and " + std::to_string(b));
    return;
  }
  uint32_t* m = impl_->layerMasks;
  if (collide) {
    // Both directions are written because wantsPair looks up just one: for layers 3 and 5, bit 5
    // of m[3] and bit 3 of m[5].
    m[a] |= 1u << b;
    m[b] |= 1u << a;
  } else {
    m[a] &= ~(1u << b);
    m[b] &= ~(1u << a);
  }
  for (ColliderSlot& s : impl_->slots)
    if (s.collider && s.enabled && (s.layer == a || s.layer == b)) impl_->refilter(s.co);
}

bool PhysicsWorld::layersCollide(int a, int b) const {
  return impl_->layerPair(a, b);
}

uint32_t PhysicsWorld::walkableVersion() const {
  return impl_->walkableVersion;
}

PhysicsWorld::Stats PhysicsWorld::stats() const {
  Stats st;
  for (const ColliderSlot& s : impl_->slots) st.colliders += s.collider && s.enabled;
  for (const BodySlot& b : impl_->bodies) st.bodies += b.rb != nullptr;
  st.touching = impl_->contacts.touching();
  return st;
}

void PhysicsWorld::fixedStep(float dt) {
  impl_->step(dt);
}

}  // namespace gz
