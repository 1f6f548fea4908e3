// Rigid bodies in the Bullet world: registration, settings, the bodies kept out of Bullet's world,
// and the poses written before and read back after each step.
#include <algorithm>
#include <cmath>

#include "engine/physics/bullet_internal.h"
#include "engine/physics/physics.h"

namespace gz {

// Makes collider slot i the shape of body bi. An object the slot had of its own must leave the
// world before reset frees it; from then on s.co borrows the object that b.body owns, and
// setBodyShape puts the body into the world.
void PhysicsWorld::Impl::attachPrimary(int i, int bi) {
  ColliderSlot& s = slots[size_t(i)];
  BodySlot& b = bodies[size_t(bi)];
  if (s.own) {
    world.removeCollisionObject(s.own.get());
    s.own.reset();
  }
  s.kind = Kind::Primary;
  s.body = bi;
  s.co = b.body.get();
  b.primary = i;
  setBodyShape(bi);
}

// A body with a primary collider takes its shape and goes into Bullet's world; one without gets
// the empty shape and stays out, to be moved by stepShapeless. It is taken out before the shape
// changes because its broadphase entry was made for the old one.
void PhysicsWorld::Impl::setBodyShape(int bi) {
  BodySlot& b = bodies[size_t(bi)];
  btRigidBody& body = *b.body;
  if (b.inBullet) world.removeRigidBody(&body);
  b.inBullet = false;
  if (b.primary >= 0) {
    ColliderSlot& s = slots[size_t(b.primary)];
    body.setCollisionShape(s.shape.get());
    body.setUserIndex(b.primary);
    const Object& o = b.rb->object();
    // Bullet's origin sits at the collider's centre, not the object's: a centre of (0, 1, 0) at
    // scale 2 gives an offset of (0, 2, 0). bodyPose adds it and readBack subtracts it.
    b.comOffset = s.collider->center * o.lossyScale();
  } else {
    body.setCollisionShape(&emptyShape);
    body.setUserIndex(-1);
    b.comOffset = Vec3(0);
  }
  body.setWorldTransform(bodyPose(b, b.rb->object().position(), b.rb->object().rotation()));
  body.setInterpolationWorldTransform(body.getWorldTransform());
  if (b.primary >= 0) {
    world.addRigidBody(&body);
    b.inBullet = true;
  }
  // Forced, since inertia and the sweep radius come from the shape, and the cached settings alone
  // would show no change.
  applyBody(bi, true);
}

// Does for bodies outside Bullet's world what its step does for the rest. Velocity is updated
// before position: from rest without drag, gravity of -10 and dt 0.02 give a speed of -0.2 and a
// drop of 0.004. Forces are cleared last so they act for one step.
void PhysicsWorld::Impl::stepShapeless(float dt) {
  for (BodySlot& b : bodies) {
    if (!b.rb || b.inBullet || b.kinematic) continue;
    btRigidBody& body = *b.body;
    if (!body.isActive()) continue;
    body.applyDamping(dt);
    body.applyGravity();
    body.integrateVelocities(dt);
    btTransform t;
    body.predictIntegratedTransform(dt, t);
    body.proceedToTransform(t);
    body.clearForces();
  }
}

// The offset turns with the object: (0, 1, 0) under a 90 degree turn about z puts Bullet's origin
// at (-1, 0, 0) from the object's position.
btTransform PhysicsWorld::Impl::bodyPose(const BodySlot& b, const Vec3& p, const Quat& r) const {
  btTransform t;
  t.setRotation(toBt(r));
  t.setOrigin(toBt(p + r * b.comOffset));
  return t;
}

// Slots are reused, so the handle alone proves nothing: the slot must also point back at this very
// Rigidbody. Null when it is not registered.
BodySlot* PhysicsWorld::Impl::bodyOf(const Rigidbody& rb) {
  if (rb.handle_ < 0 || size_t(rb.handle_) >= bodies.size() || bodies[size_t(rb.handle_)].rb != &rb)
    return nullptr;
  return &bodies[size_t(rb.handle_)];
}

const BodySlot* PhysicsWorld::Impl::bodyOf(const Rigidbody& rb) const {
  return const_cast<Impl*>(this)->bodyOf(rb);
}

// Fills a free or new slot, creates the body with the empty shape, sorts the object's colliders
// into one primary and followers, then hands over the velocity and forces set before registration.
int PhysicsWorld::Impl::registerBody(Rigidbody& rb) {
  int bi;
  if (!freeBodies.empty()) {
    bi = freeBodies.back();
    freeBodies.pop_back();
  } else {
    bi = int(bodies.size());
    bodies.emplace_back();
  }
  BodySlot& b = bodies[size_t(bi)];
  b.rb = &rb;
  b.primary = -1;
  b.inBullet = false;
  b.continuous = false;
  b.massWarned = false;
  btRigidBody::btRigidBodyConstructionInfo info(1, nullptr, &emptyShape, btVector3(0, 0, 0));
  b.body = std::make_unique<btRigidBody>(info);
  // Gravity is ours per body; the gyroscopic term costs more than it shows at game speeds.
  b.body->setFlags((b.body->getFlags() | BT_DISABLE_WORLD_GRAVITY) &
                   ~BT_ENABLE_GYROSCOPIC_FORCE_IMPLICIT_BODY);
  b.body->setUserIndex(-1);
  rb.handle_ = bi;
  Object& o = rb.object();
  // The pose syncBodies compares against; without it the first step would take the object for
  // teleported.
  b.lastPos = o.position();
  b.lastRot = o.rotation();
  rb.previousPosition_ = rb.currentPosition_ = b.lastPos;
  rb.previousRotation_ = rb.currentRotation_ = b.lastRot;
  // The object's colliders registered before the body: the first solid one becomes its shape.
  int primary = -1;
  for (auto& comp : o.components()) {
    auto* c = dynamic_cast<Collider*>(comp.get());
    ColliderSlot* s = c ? slotOf(*c) : nullptr;
    if (!s || s->type == ShapeType::Character) continue;
    // A trigger, a box and a sphere in that order make the box primary and the other two
    // followers. Triggers and meshes are never primary.
    if (primary < 0 && !s->trigger && s->type != ShapeType::Mesh) {
      primary = c->handle_;
      continue;
    }
    s->body = bi;
    makeStandalone(c->handle_, Kind::Follower);
    if (s->enabled) refilter(s->co);
  }
  if (primary >= 0) {
    attachPrimary(primary, bi);  // adds the body
    refilter(b.body.get());
  } else {
    setBodyShape(bi);
  }
  BodySlot& done = bodies[size_t(bi)];
  done.body->setLinearVelocity(toBt(rb.velocity_));
  done.body->setAngularVelocity(toBt(rb.angularVelocity_));
  done.body->applyCentralForce(toBt(rb.pendingForce_));
  done.body->applyTorque(toBt(rb.pendingTorque_));
  // Cleared once handed over, so that a later registration does not apply them again.
  rb.pendingForce_ = rb.pendingTorque_ = Vec3(0);
  return bi;
}

// Colliders are detached before the body is freed, because the primary one uses the body's own
// collision object. The slot goes on the free list last, with a new generation to tell its next
// use apart.
void PhysicsWorld::Impl::unregisterBody(int bi) {
  // Its colliders stay, as static ones. Exit callbacks may change the slot lists: index anew.
  const bool dying = bodies[size_t(bi)].rb->object().destroying();
  for (size_t i = 0; i < slots.size(); ++i) {
    if (!slots[i].collider || slots[i].body != bi) continue;
    const bool wasEnabled = slots[i].enabled;
    disableSlot(int(i));
    ColliderSlot& s = slots[i];
    // disableSlot may have run callbacks that removed this collider or moved it elsewhere, so the
    // slot is fetched and checked again.
    if (!s.collider || s.body != bi) continue;
    if (s.kind == Kind::Primary) {
      world.removeRigidBody(bodies[size_t(bi)].body.get());
      // Cleared here so that the removal after the loop does not take the body out a second time.
      bodies[size_t(bi)].inBullet = false;
      bodies[size_t(bi)].primary = -1;
    }
    s.body = -1;
    makeStandalone(int(i), Kind::Static);
    if (wasEnabled && !dying) enableSlot(int(i));
  }
  BodySlot& b = bodies[size_t(bi)];
  if (b.inBullet) world.removeRigidBody(b.body.get());
  if (b.continuous) --world.continuousBodies;
  b.inBullet = false;
  b.continuous = false;
  b.body.reset();
  b.rb->handle_ = -1;
  b.rb = nullptr;
  ++b.generation;
  freeBodies.push_back(bi);
}

// Compares the component's fields with the copies in the slot and passes on what differs, or
// everything when force is set. syncBodies calls it before each step, so gameplay may simply write
// the fields. A disabled body counts as kinematic, which freezes it.
void PhysicsWorld::Impl::applyBody(int bi, bool force) {
  BodySlot& b = bodies[size_t(bi)];
  Rigidbody& rb = *b.rb;
  btRigidBody& body = *b.body;
  const bool kinematic = rb.isKinematic || !rb.isActiveAndEnabled();
  float mass = rb.mass;
  // Written as a negation so that NaN is caught too. massWarned limits the message to one per
  // registration.
  if (!(mass > 0)) {
    if (!b.massWarned) logError(rb, "field \"mass\": must be above 0; using 0.001");
    b.massWarned = true;
    mass = 0.001f;
  }
  const bool kinematicChanged = kinematic != b.kinematic;
  if (force || kinematicChanged || mass != b.mass) {
    b.kinematic = kinematic;
    b.mass = mass;
    if (kinematic) {
      body.setMassProps(0, btVector3(0, 0, 0));
      // Zero mass marks a body static; it must stay kinematic so it is still stepped.
      body.setCollisionFlags((body.getCollisionFlags() & ~btCollisionObject::CF_STATIC_OBJECT) |
                             btCollisionObject::CF_KINEMATIC_OBJECT);
      body.setLinearVelocity(btVector3(0, 0, 0));
      body.setAngularVelocity(btVector3(0, 0, 0));
      body.forceActivationState(DISABLE_DEACTIVATION);
    } else {
      body.setCollisionFlags(body.getCollisionFlags() & ~btCollisionObject::CF_KINEMATIC_OBJECT);
      btVector3 inertia(0, 0, 0);
      // Without a shape the body turns like a solid sphere of radius 0.5, 0.4 * m * r * r: a mass
      // of 10 gives 0.4 * 10 * 0.25 = 1 on each axis.
      if (b.primary >= 0)
        body.getCollisionShape()->calculateLocalInertia(mass, inertia);
      else
        inertia.setValue(0.4f * mass * 0.25f, 0.4f * mass * 0.25f, 0.4f * mass * 0.25f);
      body.setMassProps(mass, inertia);
      // Only the forced call leaves DISABLE_DEACTIVATION, set while kinematic; activate would keep
      // it and the body could never sleep.
      if (kinematicChanged || force) body.forceActivationState(ACTIVE_TAG);
      body.activate(true);
    }
    body.updateInertiaTensor();
    force = true;  // gravity depends on the kind
    if (kinematicChanged && b.primary >= 0 && slots[size_t(b.primary)].enabled) refilter(&body);
  }
  const bool gravityOn = rb.useGravity && !kinematic;
  // Comparing the vector as well lets a change of the world's gravity reach bodies already in use.
  // Bullet stores gravity as a force, mass included, so a new mass must come through here too.
  if (force || gravityOn != b.gravity || (gravityOn && b.gravityVec != gravity)) {
    b.gravity = gravityOn;
    b.gravityVec = gravity;
    body.setGravity(gravityOn ? toBt(gravity) : btVector3(0, 0, 0));
    if (!kinematic) body.activate(true);
  }
  if (force || rb.drag != b.drag || rb.angularDrag != b.angularDrag) {
    b.drag = rb.drag;
    b.angularDrag = rb.angularDrag;
    // Bullet scales velocity by (1 - damping) to the power dt, so this yields exp(-drag * dt) at
    // any step length. A drag of 1 becomes a damping of about 0.632, leaving 0.368 of the speed
    // after one second. Negative drag counts as 0.
    body.setDamping(1 - std::exp(-std::max(rb.drag, 0.0f)),
                    1 - std::exp(-std::max(rb.angularDrag, 0.0f)));
  }
  if (force || rb.freezeRotation != b.freeze) {
    b.freeze = rb.freezeRotation;
    body.setAngularFactor(b.freeze ? 0.0f : 1.0f);
    // A zero angular factor stops new torques but not spin the body already has.
    if (b.freeze) body.setAngularVelocity(btVector3(0, 0, 0));
  }
  if (force || rb.continuous != b.continuous) {
    // Counted on a real change only, not on a forced call, so the total keeps matching the flags
    // in the slots.
    if (rb.continuous != b.continuous) world.continuousBodies += rb.continuous ? 1 : -1;
    b.continuous = rb.continuous;
    btVector3 c;
    btScalar r = 0;
    body.getCollisionShape()->getBoundingSphere(c, r);
    // A bounding radius of 1 gives a threshold of 0.5 and a swept sphere of 0.8; a threshold of 0
    // turns the sweep off.
    body.setCcdMotionThreshold(b.continuous ? 0.5f * r : 0.0f);
    body.setCcdSweptSphereRadius(b.continuous ? 0.8f * r : 0.0f);
  }
}

void PhysicsWorld::Impl::syncBodies() {
  for (size_t bi = 0; bi < bodies.size(); ++bi) {
    BodySlot& b = bodies[bi];
    if (!b.rb) continue;
    Rigidbody& rb = *b.rb;
    applyBody(int(bi), false);
    Object& o = rb.object();
    // Requested moves go through the object first, so the pose read below includes them and the
    // comparison with lastPos picks them up.
    if (rb.hasMovePosition_) o.setPosition(rb.movePosition_);
    if (rb.hasMoveRotation_) o.setRotation(rb.moveRotation_);
    rb.hasMovePosition_ = rb.hasMoveRotation_ = false;
    const Vec3 p = o.position();
    const Quat r = o.rotation();
    btRigidBody& body = *b.body;
    if (!b.inBullet && b.kinematic) {  // nothing to move: its colliders follow the object
      b.lastPos = p;
      b.lastRot = r;
      b.preVelocity = Vec3(0);
      continue;
    }
    if (p != b.lastPos || r != b.lastRot) {
      const btTransform t = bodyPose(b, p, r);
      body.setWorldTransform(t);
      // A kinematic body keeps its old interpolation transform, since Bullet derives its velocity
      // from the gap between the two: 0.1 m in a 0.02 s step is 5 m/s.
      if (!b.kinematic) {
        // Moved by gameplay: a teleport that keeps the velocity.
        body.setInterpolationWorldTransform(t);
        body.activate(true);
        rb.previousPosition_ = rb.currentPosition_ = p;
        rb.previousRotation_ = rb.currentRotation_ = r;
      }
      b.lastPos = p;
      b.lastRot = r;
    }
    // Kept for contact reports, because after the step the solver has already changed the speed of
    // impact.
    b.preVelocity = toVec(body.getLinearVelocity());
  }
}

void PhysicsWorld::Impl::readBack() {
  for (BodySlot& b : bodies) {
    if (!b.rb) continue;
    Rigidbody& rb = *b.rb;
    btRigidBody& body = *b.body;
    // Shifted for resting bodies as well, so that previous and current become equal once a body
    // stops.
    rb.previousPosition_ = rb.currentPosition_;
    rb.previousRotation_ = rb.currentRotation_;
    if (!b.kinematic && body.isActive()) {
      const btTransform& t = body.getWorldTransform();
      Object& o = rb.object();
      // A body that does not spin kept its rotation through the step.
      const bool turned = !body.getAngularVelocity().isZero();
      const Quat r = turned ? toQuat(t.getRotation()) : b.lastRot;
      // Undoes bodyPose, so it needs the same rotation that is given to the object.
      o.setPosition(toVec(t.getOrigin()) - r * b.comOffset);
      if (turned) o.setRotation(r);
      // What the object reports now, so an untouched object compares equal next step.
      b.lastPos = o.position();
      b.lastRot = o.rotation();
    }
    rb.currentPosition_ = b.lastPos;
    rb.currentRotation_ = b.lastRot;
    rb.velocity_ = toVec(body.getLinearVelocity());
    rb.angularVelocity_ = toVec(body.getAngularVelocity());
  }
}

// --- PhysicsWorld ---

void PhysicsWorld::bodyEnabled(Rigidbody& rb) {
  // A disabled body keeps its slot, so enabling it again only refreshes its settings.
  if (!impl_->bodyOf(rb))
    impl_->registerBody(rb);
  else
    impl_->applyBody(rb.handle_, false);
}

void PhysicsWorld::bodyDisabled(Rigidbody& rb) {
  if (impl_->bodyOf(rb)) impl_->applyBody(rb.handle_, false);  // frozen: kinematic while disabled
}

void PhysicsWorld::bodyDestroyed(Rigidbody& rb) {
  if (impl_->bodyOf(rb)) impl_->unregisterBody(rb.handle_);
}

// Asks Bullet rather than rb.velocity_, so impulses given since the last readBack already show.
// Zero when not registered.
Vec3 PhysicsWorld::bodyVelocity(const Rigidbody& rb) const {
  const BodySlot* b = impl_->bodyOf(rb);
  return b ? toVec(b->body->getLinearVelocity()) : Vec3(0);
}

Vec3 PhysicsWorld::bodyAngularVelocity(const Rigidbody& rb) const {
  const BodySlot* b = impl_->bodyOf(rb);
  return b ? toVec(b->body->getAngularVelocity()) : Vec3(0);
}

// A null angular leaves the spin alone. The component's copies are written at once, as readBack
// would refresh them only after the next step. Ignored for kinematic bodies.
void PhysicsWorld::setBodyVelocity(Rigidbody& rb, const Vec3& v, const Vec3* angular) {
  BodySlot* b = impl_->bodyOf(rb);
  if (!b || b->kinematic) return;
  btRigidBody& body = *b->body;
  body.setLinearVelocity(toBt(v));
  if (angular) body.setAngularVelocity(toBt(*angular));
  rb.velocity_ = v;
  if (angular) rb.angularVelocity_ = *angular;
  if (!body.getLinearVelocity().isZero() || !body.getAngularVelocity().isZero() || b->gravity) {
    body.activate(true);
  } else if (body.getTotalForce().isZero() && body.getTotalTorque().isZero()) {
    // Stopped dead with nothing to move it (a pooled bullet put away): it rests from now on,
    // costing nothing until a push, a teleport or a contact wakes it.
    body.setActivationState(ISLAND_SLEEPING);
  }
}

void PhysicsWorld::addBodyForce(Rigidbody& rb, const Vec3& f, ForceMode mode, bool torque) {
  BodySlot* b = impl_->bodyOf(rb);
  if (!b || b->kinematic) return;
  btRigidBody& body = *b->body;
  const btVector3 v = toBt(f);
  // Without inertia (no shape yet) torques have nothing to act on.
  const btMatrix3x3 inertia = body.getInvInertiaTensorWorld().inverse();
  // Force and Acceleration add up until the step uses them; Impulse and VelocityChange alter the
  // velocity at once. With mass 2, a Force of 10 accelerates by 5 and an Acceleration of 10 by 10;
  // an Impulse of 10 adds 5 to the velocity, a VelocityChange of 10 adds 10.
  switch (mode) {
    case ForceMode::Force:
      torque ? body.applyTorque(v) : body.applyCentralForce(v);
      break;
    case ForceMode::Acceleration:
      torque ? body.applyTorque(inertia * v) : body.applyCentralForce(v * b->mass);
      break;
    case ForceMode::Impulse:
      torque ? body.applyTorqueImpulse(v) : body.applyCentralImpulse(v);
      break;
    case ForceMode::VelocityChange:
      torque ? body.setAngularVelocity(body.getAngularVelocity() + v)
             : body.setLinearVelocity(body.getLinearVelocity() + v);
      break;
  }
  body.activate(true);
}

bool PhysicsWorld::bodySleeping(const Rigidbody& rb) const {
  const BodySlot* b = impl_->bodyOf(rb);
  return b && !b->kinematic && b->body->getActivationState() == ISLAND_SLEEPING;
}

void PhysicsWorld::setBodySleeping(Rigidbody& rb, bool sleep) {
  BodySlot* b = impl_->bodyOf(rb);
  if (!b || b->kinematic) return;
  if (sleep) {
    // Zeroed first, or the body would carry on at its old speed when woken.
    b->body->setLinearVelocity(btVector3(0, 0, 0));
    b->body->setAngularVelocity(btVector3(0, 0, 0));
    b->body->setActivationState(ISLAND_SLEEPING);
  } else {
    b->body->activate(true);
  }
}

}  // namespace gz
