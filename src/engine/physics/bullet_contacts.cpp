// Trigger overlaps and solid contacts: the exact overlap test of simple trigger shapes, and the
// pairs each step found, handed to the contact tracker.
#include <utility>

#include "engine/physics/bullet_internal.h"
#include "engine/physics/geometry.h"
#include "engine/physics/physics.h"

namespace gz {

namespace {

/// The shapes the exact trigger test knows, read from a collision object.
struct Simple {
  // Decides which of the fields below are filled; None leaves the pair to Bullet's own test.
  enum class Kind { None, Sphere, Box, Capsule } kind = Kind::None;
  Vec3 center{0};
  float radius = 0;
  Obb box;
  CapsuleSeg capsule;
};

// Reads the shape in world space from the object's current transform. Types outside the three
// cases keep Kind::None.
Simple simpleShape(const btCollisionObject& co) {
  Simple s;
  const btTransform& t = co.getWorldTransform();
  const btCollisionShape* shape = co.getCollisionShape();
  s.center = toVec(t.getOrigin());
  switch (shape->getShapeType()) {
    case SPHERE_SHAPE_PROXYTYPE:
      s.kind = Simple::Kind::Sphere;
      s.radius = static_cast<const btSphereShape*>(shape)->getRadius();
      break;
    case BOX_SHAPE_PROXYTYPE:
      s.kind = Simple::Kind::Box;
      s.box.center = s.center;
      for (int i = 0; i < 3; ++i) s.box.axis[i] = toVec(t.getBasis().getColumn(i));
      // Bullet keeps a box's half extents less the collision margin; the margin is added back to
      // get the full size.
      s.box.half = toVec(static_cast<const btBoxShape*>(shape)->getHalfExtentsWithMargin());
      break;
    case CAPSULE_SHAPE_PROXYTYPE: {
      const auto* cap = static_cast<const btCapsuleShape*>(shape);
      // Half the length of the straight part, without the caps: a half height of 1 and radius 0.5
      // give a segment from -1 to 1 and a capsule reaching 1.5 from its centre.
      const Vec3 axis = toVec(t.getBasis().getColumn(cap->getUpAxis())) * cap->getHalfHeight();
      s.kind = Simple::Kind::Capsule;
      s.capsule = CapsuleSeg{s.center - axis, s.center + axis, cap->getRadius()};
      break;
    }
    default:
      break;
  }
  return s;
}

/// Exact overlap of two simple shapes; false in known when the pair is not one of them.
bool simpleOverlap(const Simple& a, const Simple& b, bool& known) {
  using K = Simple::Kind;
  known = true;
  if (a.kind == K::Sphere && b.kind == K::Sphere)
    return overlapSphereSphere(a.center, a.radius, b.center, b.radius, kTouchDistance);
  if (a.kind == K::Sphere && b.kind == K::Box)
    return overlapSphereBox(a.center, a.radius, b.box, kTouchDistance);
  if (a.kind == K::Box && b.kind == K::Sphere)
    return overlapSphereBox(b.center, b.radius, a.box, kTouchDistance);
  if (a.kind == K::Box && b.kind == K::Box) return overlapBoxBox(a.box, b.box, kTouchDistance);
  if (a.kind == K::Capsule && b.kind == K::Sphere)
    return overlapCapsuleSphere(a.capsule, b.center, b.radius, kTouchDistance);
  if (a.kind == K::Sphere && b.kind == K::Capsule)
    return overlapCapsuleSphere(b.capsule, a.center, a.radius, kTouchDistance);
  if (a.kind == K::Capsule && b.kind == K::Capsule)
    return overlapCapsuleCapsule(a.capsule, b.capsule, kTouchDistance);
  // Reached by a box with a capsule, in either order, and by pairs with a Kind::None shape. The
  // false result means nothing then; the caller must look at known first.
  known = false;
  return false;
}

}  // namespace

// Runs for pairs whose bounds overlap. If either object has no contact response and both shapes
// are simple, the exact test settles it and no manifold is made; the other pairs go on to Bullet,
// and collect finds them among the manifolds.
void Dispatcher::nearCallback(btBroadphasePair& pair, btCollisionDispatcher& d,
                              const btDispatcherInfo& info) {
  const auto* a = static_cast<const btCollisionObject*>(pair.m_pProxy0->m_clientObject);
  const auto* b = static_cast<const btCollisionObject*>(pair.m_pProxy1->m_clientObject);
  if ((a->getCollisionFlags() | b->getCollisionFlags()) &
      btCollisionObject::CF_NO_CONTACT_RESPONSE) {
    bool known;
    const bool hit = simpleOverlap(simpleShape(*a), simpleShape(*b), known);
    if (known) {
      if (hit)
        static_cast<Dispatcher&>(d).triggerHits.emplace_back(a->getUserIndex(), b->getUserIndex());
      return;
    }
  }
  btCollisionDispatcher::defaultNearCallback(pair, d, info);
}

// A primary collider reports its body's velocity from before the step, so an impact shows its full
// speed. Followers and static colliders count as still.
Vec3 PhysicsWorld::Impl::slotVelocity(const ColliderSlot& s) const {
  if (s.kind == Kind::Primary) return bodies[size_t(s.body)].preVelocity;
  if (s.type == ShapeType::Character)
    return static_cast<const CharacterController*>(s.collider)->velocity();
  return Vec3(0);
}

// Orders the pair by serial so that it gets the same key whichever way round Bullet lists it.
// Serials 7 and 3 are swapped to give 3 in the high half of the key and 7 in the low half, and the
// normal is flipped to keep pointing from b to a.
void PhysicsWorld::Impl::found(int ia, int ib, bool trigger, const Vec3& point, Vec3 normal) {
  if (slots[size_t(ia)].serial > slots[size_t(ib)].serial) {
    std::swap(ia, ib);
    normal = -normal;
  }
  const ColliderSlot& a = slots[size_t(ia)];
  const ColliderSlot& b = slots[size_t(ib)];
  ContactPair p;
  p.key = (uint64_t(a.serial) << 32) | b.serial;
  p.a = ia;
  p.b = ib;
  p.genA = a.generation;
  p.genB = b.generation;
  p.trigger = trigger;
  p.point = point;
  p.normal = normal;
  // Taken after the swap, so its sign agrees with the order of a and b.
  p.relVelocity = slotVelocity(a) - slotVelocity(b);
  contacts.found(p);
}

// Feeds the tracker from two sources: the hits nearCallback settled itself, then Bullet's
// manifolds. beginStep has to come before the first pair is reported.
void PhysicsWorld::Impl::collect() {
  contacts.beginStep();
  for (const auto& [ia, ib] : dispatcher.triggerHits) {
    if (!wantsPair(ia, ib)) continue;
    const Vec3 at = toVec(slots[size_t(ib)].co->getWorldTransform().getOrigin());
    found(ia, ib, true, at, Vec3(0));  // triggers report no point or normal
  }
  const int n = dispatcher.getNumManifolds();
  for (int m = 0; m < n; ++m) {
    const btPersistentManifold* man = dispatcher.getManifoldByIndexInternal(m);
    const int np = man->getNumContacts();
    // A manifold can outlive its contacts while the bounds still overlap, so an empty one is no
    // touch.
    if (np == 0) continue;
    int ia = man->getBody0()->getUserIndex(), ib = man->getBody1()->getUserIndex();
    if (!wantsPair(ia, ib)) continue;
    // One point stands for the whole manifold, the one with the smallest distance; negative means
    // penetration, so -0.02 wins over 0.01.
    int deepest = 0;
    for (int k = 1; k < np; ++k)
      if (man->getContactPoint(k).getDistance() < man->getContactPoint(deepest).getDistance())
        deepest = k;
    const btManifoldPoint& pt = man->getContactPoint(deepest);
    // Bullet also keeps points across a small gap. If even the deepest is too far apart, none of
    // them touches.
    if (pt.getDistance() > kTouchDistance) continue;
    // The normal points from body1 towards body0.
    found(ia, ib, slots[size_t(ia)].trigger || slots[size_t(ib)].trigger,
          toVec(pt.getPositionWorldOnB()), toVec(pt.m_normalWorldOnB));
  }
}

}  // namespace gz
