// Queries on the Bullet world: ray casts and the character's shape sweeps.
#include <algorithm>
#include <cmath>

#include "engine/physics/bullet_internal.h"
#include "engine/physics/geometry.h"
#include "engine/physics/physics.h"

namespace gz {

// --- Queries ---
struct PhysicsWorld::Impl::RayCallback : btCollisionWorld::RayResultCallback {
  // Has to be set before the ray runs, because needsCollision reads the slots through it. castRay
  // fills it in together with dir.
  const Impl* impl = nullptr;
  uint32_t mask = kAllLayers;
  bool triggers = false;
  int self = -1;       // a collider the ray does not see
  int selfLayer = -1;  // when set: only layers this one collides with
  btVector3 dir;
  // World-space normal of the nearest accepted hit. It means nothing until hasHit() is true.
  btVector3 normal;
  bool needsCollision(btBroadphaseProxy* proxy) const override {
    // The user index is the collider's slot number, which makeStandalone stores on the object. A
    // negative index belongs to no slot and must be rejected before it is used as one.
    const int i = static_cast<const btCollisionObject*>(proxy->m_clientObject)->getUserIndex();
    if (i < 0 || i == self) return false;
    const ColliderSlot& s = impl->slots[size_t(i)];
    if (!s.enabled || (s.trigger && !triggers)) return false;
    // The layer is read from the object itself and not from the slot's copy, so a layer changed
    // since the last sync already counts for this ray.
    const int layer = s.collider->object().layer();
    if (selfLayer >= 0) return impl->layerPair(selfLayer, layer);
    // The range test comes before the shift because shifting a 32-bit mask by 32 or more is
    // undefined. With mask 0b101, layer 2 is hit (5 >> 2 = 1) and layer 1 is not (5 >> 1 = 2, low
    // bit 0).
    return layer >= 0 && layer < 32 && ((mask >> layer) & 1u);
  }
  btScalar addSingleResult(btCollisionWorld::LocalRayResult& r, bool normalInWorldSpace) override {
    const btVector3 n = normalInWorldSpace ? r.m_hitNormalLocal
                                           : r.m_collisionObject->getWorldTransform().getBasis() *
                                                 r.m_hitNormalLocal;
    // A ray leaving a shape it started in does not hit it.
    if (n.dot(dir) > 0) return m_closestHitFraction;
    // The base class does not record the hit for us: hasHit() looks at m_collisionObject, and
    // Bullet uses the returned fraction to cut the ray short, so farther surfaces drop out.
    m_closestHitFraction = r.m_hitFraction;
    m_collisionObject = r.m_collisionObject;
    normal = n;
    return r.m_hitFraction;
  }
};

// Shared by the public ray casts. The caller sets only the filter fields of cb. The ray is a
// segment of length len, and Bullet answers with a fraction of it. hit is written only when
// something was hit, so on false the caller's value is unchanged.
bool PhysicsWorld::Impl::castRay(RayCallback& cb, const Vec3& origin, const Vec3& direction,
                                 float maxDistance, RaycastHit& hit) const {
  const Vec3 dir = normalizeSafe(direction);
  // A zero direction gives no ray. The negated comparison also turns away a NaN distance, which a
  // plain "<= 0" would let through.
  if (sqrLength(dir) == 0 || !(maxDistance > 0)) return false;
  // Keeps the end point finite when the caller passes infinity as the distance.
  const float len = std::min(maxDistance, kLongestRay);
  cb.impl = this;
  cb.dir = toBt(dir);
  world.rayTest(toBt(origin), toBt(origin + dir * len), cb);
  if (!cb.hasHit()) return false;
  hit.collider = slots[size_t(cb.m_collisionObject->getUserIndex())].collider;
  // The direction is unit length, so fraction times length is a distance: a hit at 0.25 of a 20 m
  // ray is 5 m away.
  hit.distance = cb.m_closestHitFraction * len;
  hit.point = origin + dir * hit.distance;
  hit.normal = normalizeSafe(toVec(cb.normal));
  return true;
}

// Collects the nearest blocking hit of a sweep. Bullet reports through addSingleResult, while
// SphereSweep writes the same fields itself for boxes, so both must keep the same rules for
// direction and nearness.
struct PhysicsWorld::Impl::SweepCallback : btCollisionWorld::ConvexResultCallback {
  const Impl* impl = nullptr;
  int self = -1;
  int layer = 0;
  btVector3 dir;
  btVector3 normal, point;
  // Null means nothing blocked the sweep; sweepCharacter decides by this field.
  const btCollisionObject* hitObject = nullptr;
  bool needsCollision(btBroadphaseProxy* proxy) const override {
    const int i = static_cast<const btCollisionObject*>(proxy->m_clientObject)->getUserIndex();
    if (i < 0 || i == self) return false;
    const ColliderSlot& s = impl->slots[size_t(i)];
    // Triggers never block a sweep. The other collider's layer is the slot's copy, as of its last
    // enable or sync.
    return s.enabled && !s.trigger && impl->layerPair(layer, s.layer);
  }
  btScalar addSingleResult(btCollisionWorld::LocalConvexResult& r,
                           bool normalInWorldSpace) override {
    const btVector3 n =
        normalInWorldSpace
            ? r.m_hitNormalLocal
            : r.m_hitCollisionObject->getWorldTransform().getBasis() * r.m_hitNormalLocal;
    // Surfaces the shape moves away from (or along) do not stop it: that is how a capsule
    // resting against or slightly inside something gets free.
    if (n.dot(dir) > -1e-4f) return m_closestHitFraction;
    // Results may arrive in any order, so a farther one must not replace a nearer one.
    if (r.m_hitFraction < m_closestHitFraction) {
      m_closestHitFraction = r.m_hitFraction;
      hitObject = r.m_hitCollisionObject;
      normal = n;
      // Despite the field's name, Bullet gives a convex sweep's hit point in world space.
      point = r.m_hitPointLocal;
    }
    return m_closestHitFraction;
  }
};

/// A sphere swept through the broadphase: exactly against boxes, by Bullet against the rest.
struct PhysicsWorld::Impl::SphereSweep : btBroadphaseRayCallback {
  SweepCallback* result = nullptr;
  const btSphereShape* sphere = nullptr;
  btTransform from, to;
  bool process(const btBroadphaseProxy* proxy) override {
    if (m_lambda_max == 0) return true;
    auto* co = static_cast<btCollisionObject*>(proxy->m_clientObject);
    // needsCollision wants a non-const proxy, so the object's own handle is passed in place of the
    // const one received here.
    if (!result->needsCollision(co->getBroadphaseHandle())) return true;
    const btCollisionShape* shape = co->getCollisionShape();
    const btTransform& at = co->getWorldTransform();
    // Other shapes go through Bullet's convex cast, which ends in SweepCallback::addSingleResult.
    // Returning true lets the broadphase carry on, since a later proxy may hold a nearer hit.
    if (shape->getShapeType() != BOX_SHAPE_PROXYTYPE) {
      btCollisionWorld::objectQuerySingle(sphere, from, to, co, shape, at, *result, 0);
      return true;
    }
    // The sweep is moved into the box's frame, where the box is axis-aligned around the origin.
    // The start is a point and takes the full inverse transform; the path is a direction and takes
    // only the inverse rotation, which is the transpose.
    const btVector3 p = at.invXform(from.getOrigin());
    const btVector3 d = at.getBasis().transpose() * (to.getOrigin() - from.getOrigin());
    // Bullet stores a box's extents less its margin, so the margin has to be added back to get the
    // real size.
    const btVector3 h = static_cast<const btBoxShape*>(shape)->getHalfExtentsWithMargin();
    float t;
    Vec3 n;
    if (!sweepSphereBox(toVec(p), toVec(d), sphere->getRadius(), toVec(h), t, n)) return true;
    const btVector3 nw = at.getBasis() * toBt(n);
    if (nw.dot(result->dir) > -1e-4f || t >= result->m_closestHitFraction) return true;
    result->m_closestHitFraction = t;
    result->hitObject = co;
    result->normal = nw;
    // The contact lies one radius from the sphere's centre, against the normal. A sphere of radius
    // 0.5 falling from y = 2 to y = 0 onto a top at y = 1 stops at t = 0.25 with its centre at
    // 1.5, and the point comes out at y = 1.
    result->point = from.getOrigin().lerp(to.getOrigin(), t) - nw * sphere->getRadius();
    return true;
  }
};

// Prepares the broadphase's ray-against-bounds test by hand and lets SphereSweep handle each
// candidate. from and to must differ, because the path is normalized.
void PhysicsWorld::Impl::sweepSphere(const btSphereShape& sphere, const btTransform& from,
                                     const btTransform& to, SweepCallback& result) const {
  SphereSweep sweep;
  sweep.result = &result;
  sweep.sphere = &sphere;
  sweep.from = from;
  sweep.to = to;
  const btVector3 path = to.getOrigin() - from.getOrigin();
  const btVector3 dir = path.normalized();
  for (int i = 0; i < 3; ++i) {
    // The large value stands in for 1/0 on an axis without motion. Straight down, (0, -1, 0),
    // gives a y inverse of -1 with sign 1, and the large value with sign 0 on x and z.
    sweep.m_rayDirectionInverse[i] = dir[i] == 0 ? btScalar(BT_LARGE_FLOAT) : 1 / dir[i];
    sweep.m_signs[i] = sweep.m_rayDirectionInverse[i] < 0;
  }
  sweep.m_lambda_max = dir.dot(path);
  const btScalar r = sphere.getRadius();
  // The ray follows the sphere's centre, so the bounds are widened by the radius; otherwise
  // objects the sphere only grazes would be missed.
  broadphase.rayTest(from.getOrigin(), to.getOrigin(), sweep, btVector3(-r, -r, -r),
                     btVector3(r, r, r));
}

// --- PhysicsWorld ---

Object* RaycastHit::object() const {
  return collider ? &collider->object() : nullptr;
}

Rigidbody* RaycastHit::rigidbody() const {
  return collider ? collider->attachedRigidbody() : nullptr;
}

bool PhysicsWorld::raycast(const Vec3& origin, const Vec3& direction, RaycastHit& hit,
                           float maxDistance, uint32_t layerMask, QueryTriggers triggers) const {
  Impl::RayCallback cb;
  cb.mask = layerMask;
  cb.triggers = triggers == QueryTriggers::Collide;
  return impl_->castRay(cb, origin, direction, maxDistance, hit);
}

// Sees what the collider itself would collide with: its own slot is skipped, triggers are ignored,
// and the layer matrix replaces the mask.
bool PhysicsWorld::raycastFor(const Collider& self, const Vec3& origin, const Vec3& direction,
                              float maxDistance, RaycastHit& hit) const {
  Impl::RayCallback cb;
  cb.self = self.handle_;
  // Keeps the layer within 0 to 31 (33 becomes 1). The result is never negative, so needsCollision
  // always takes the layer-pair branch.
  cb.selfLayer = self.object().layer() & 31;
  return impl_->castRay(cb, origin, direction, maxDistance, hit);
}

bool PhysicsWorld::raycast(const Vec3& origin, const Vec3& direction, float maxDistance,
                           uint32_t layerMask, QueryTriggers triggers) const {
  RaycastHit hit;
  return raycast(origin, direction, hit, maxDistance, layerMask, triggers);
}

// from and to are positions of the capsule's centre. hit.distance is how far the centre can travel
// before contact, not the distance to hit.point. Returns false for an unregistered controller, a
// move too short to have a direction, or a free path.
bool PhysicsWorld::sweepCharacter(const CharacterController& cc, const Vec3& from, const Vec3& to,
                                  SweepHit& hit) const {
  const Impl& I = *impl_;
  if (cc.handle_ < 0) return false;
  const ColliderSlot& s = I.slots[size_t(cc.handle_)];
  const Vec3 delta = to - from;
  const float len = length(delta);
  if (len < 1e-7f) return false;
  Impl::SweepCallback cb;
  cb.impl = &I;
  cb.self = cc.handle_;
  cb.layer = cc.object().layer();
  cb.dir = toBt(delta / len);
  btTransform a, b;
  a.setIdentity();
  b.setIdentity();
  // The cast relies on makeShape building a btCapsuleShape, upright along y, for a
  // CharacterController.
  const auto& capsule = static_cast<const btCapsuleShape&>(*s.shape);
  // The limit allows a lean of about 0.8 degrees: (0.01, -1, 0) still counts as vertical, while
  // (0.02, -1, 0) sweeps the whole capsule.
  if (std::fabs(delta.y) > 0.9999f * len && s.foot) {
    // Straight up or down only the leading end of the capsule can meet anything first (its
    // sides are parallel to the motion), and a sphere is far cheaper to sweep than a capsule.
    const Vec3 end(0, delta.y > 0 ? capsule.getHalfHeight() : -capsule.getHalfHeight(), 0);
    // getHalfHeight covers the cylinder without its caps, so this is the centre of the leading
    // cap. With radius 0.5 and full height 2 it lies 0.5 from the capsule's centre. Both ends
    // shift equally, so the fraction found also holds for the capsule.
    a.setOrigin(toBt(from + end));
    b.setOrigin(toBt(to + end));
    I.sweepSphere(*s.foot, a, b, cb);
  } else {
    a.setOrigin(toBt(from));
    b.setOrigin(toBt(to));
    I.world.convexSweepTest(&capsule, a, b, cb, 0);
  }
  if (!cb.hitObject) return false;
  hit.distance = cb.m_closestHitFraction * len;
  hit.normal = normalizeSafe(toVec(cb.normal));
  hit.point = toVec(cb.point);
  hit.collider = I.slots[size_t(cb.hitObject->getUserIndex())].collider;
  return true;
}

namespace physics {
bool raycast(App& app, const Vec3& origin, const Vec3& direction, RaycastHit& hit,
             float maxDistance, uint32_t layerMask, QueryTriggers triggers) {
  return PhysicsWorld::of(app).raycast(origin, direction, hit, maxDistance, layerMask, triggers);
}
}  // namespace physics

}  // namespace gz
