/*
 * Forwards velocity, force and sleep requests to the physics world once the body has a slot there
 * (handle_ >= 0), and until then keeps them in the component's own fields as the state to start
 * from. Move requests are only recorded here when a slot exists; without one they change the
 * object directly. The interpolated getters blend the two stored step poses for drawing and leave
 * the object's transform alone.
 */
#include "engine/physics/rigidbody.h"

#include "engine/app.h"
#include "engine/physics/physics_world.h"

namespace gz {

namespace {

// May return null, unlike PhysicsWorld::of, which installs a missing world; callers test the
// result. hasApp() has to come first because app() is used only when there is one.
PhysicsWorld* installedWorld(const Component& c) {
  return c.world().hasApp() ? c.app().module<PhysicsWorld>() : nullptr;
}

}  // namespace

Vec3 Rigidbody::velocity() const {
  PhysicsWorld* pw = handle_ >= 0 ? installedWorld(*this) : nullptr;
  return pw ? pw->bodyVelocity(*this) : velocity_;
}

void Rigidbody::setVelocity(const Vec3& v) {
  PhysicsWorld* pw = handle_ >= 0 ? installedWorld(*this) : nullptr;
  if (pw)
    pw->setBodyVelocity(*this, v, nullptr);
  else
    velocity_ = v;
}

Vec3 Rigidbody::angularVelocity() const {
  PhysicsWorld* pw = handle_ >= 0 ? installedWorld(*this) : nullptr;
  return pw ? pw->bodyAngularVelocity(*this) : angularVelocity_;
}

void Rigidbody::setAngularVelocity(const Vec3& w) {
  PhysicsWorld* pw = handle_ >= 0 ? installedWorld(*this) : nullptr;
  // setBodyVelocity takes the linear velocity as well, so the current one is read back and passed
  // along with the new spin.
  if (pw)
    pw->setBodyVelocity(*this, velocity(), &w);
  else
    angularVelocity_ = w;
}

void Rigidbody::addForce(const Vec3& f, ForceMode mode) {
  if (PhysicsWorld* pw = handle_ >= 0 ? installedWorld(*this) : nullptr) {
    pw->addBodyForce(*this, f, mode, false);
    return;
  }
  // No body yet (the component has not been enabled): keep it for when the body is made.
  if (isKinematic) return;
  // Keeps the impulse division finite: with mass 0, an impulse of 1 N·s adds 1000 m/s.
  const float m = mass > 0 ? mass : 0.001f;
  switch (mode) {
    case ForceMode::Force:
      pendingForce_ += f;
      break;
    case ForceMode::Acceleration:
      // Stored as a force so both continuous modes share one sum: 3 m/s² on 2 kg adds 6 N.
      pendingForce_ += f * m;
      break;
    case ForceMode::Impulse:
      velocity_ += f / m;
      break;
    case ForceMode::VelocityChange:
      velocity_ += f;
      break;
  }
}

void Rigidbody::addTorque(const Vec3& t, ForceMode mode) {
  if (PhysicsWorld* pw = handle_ >= 0 ? installedWorld(*this) : nullptr) {
    pw->addBodyForce(*this, t, mode, true);
    return;
  }
  if (isKinematic) return;
  // Without a shape there is no inertia yet: a unit inertia per kg stands in.
  const float m = mass > 0 ? mass : 0.001f;
  switch (mode) {
    case ForceMode::Force:
      pendingTorque_ += t;
      break;
    case ForceMode::Acceleration:
      pendingTorque_ += t * m;
      break;
    case ForceMode::Impulse:
      angularVelocity_ += t / m;
      break;
    case ForceMode::VelocityChange:
      angularVelocity_ += t;
      break;
  }
}

// With a slot, only the target is stored, so a second call before it is consumed replaces the
// first.
void Rigidbody::movePosition(const Vec3& p) {
  if (handle_ < 0) {
    object().setPosition(p);
    return;
  }
  movePosition_ = p;
  hasMovePosition_ = true;
}

void Rigidbody::moveRotation(const Quat& q) {
  if (handle_ < 0) {
    object().setRotation(q);
    return;
  }
  moveRotation_ = normalize(q);
  hasMoveRotation_ = true;
}

Vec3 Rigidbody::interpolatedPosition() const {
  const Vec3 now = object().position();
  // Moved outside physics since the last step (a teleport, or no step yet): show it as it is.
  if (handle_ < 0 || !approxEqual(now, currentPosition_)) return now;
  // With alpha 0.25, a body that went from x = 0 to x = 1 is drawn at 0.25.
  return lerp(previousPosition_, currentPosition_, world().frameTimer().alpha());
}

Quat Rigidbody::interpolatedRotation() const {
  const Quat now = object().rotation();
  // Tested apart from position, so an object that was only shifted still has its rotation blended.
  if (handle_ < 0 || angleBetween(now, currentRotation_) > 1e-3f) return now;
  return slerp(previousRotation_, currentRotation_, world().frameTimer().alpha());
}

bool Rigidbody::isSleeping() const {
  PhysicsWorld* pw = handle_ >= 0 ? installedWorld(*this) : nullptr;
  return pw && pw->bodySleeping(*this);
}

void Rigidbody::wakeUp() {
  if (PhysicsWorld* pw = handle_ >= 0 ? installedWorld(*this) : nullptr)
    pw->setBodySleeping(*this, false);
}

void Rigidbody::sleep() {
  if (PhysicsWorld* pw = handle_ >= 0 ? installedWorld(*this) : nullptr)
    pw->setBodySleeping(*this, true);
}

void Rigidbody::OnEnable() {
  if (!world().hasApp()) {
    world().logError("Rigidbody on " + object().path() + ": physics needs an App");
    return;
  }
  PhysicsWorld::of(app()).bodyEnabled(*this);
}

void Rigidbody::OnDisable() {
  // Looks up the world without installing one, so disabling never creates physics.
  if (PhysicsWorld* pw = installedWorld(*this)) pw->bodyDisabled(*this);
}

void Rigidbody::OnDestroy() {
  if (PhysicsWorld* pw = installedWorld(*this)) pw->bodyDestroyed(*this);
}

// The two velocities bind to the stored fields, so reflected writes bypass setVelocity and
// setAngularVelocity.
void Rigidbody::reflect(ClassBuilder<Rigidbody>& c) {
  c.field("mass", &Rigidbody::mass)
      .field("drag", &Rigidbody::drag)
      .field("angularDrag", &Rigidbody::angularDrag)
      .field("useGravity", &Rigidbody::useGravity)
      .field("isKinematic", &Rigidbody::isKinematic)
      .field("freezeRotation", &Rigidbody::freezeRotation)
      .field("continuous", &Rigidbody::continuous)
      .field("velocity", &Rigidbody::velocity_)
      .field("angularVelocity", &Rigidbody::angularVelocity_)
      .op("WakeUp", &Rigidbody::wakeUp)
      .op("Sleep", &Rigidbody::sleep);
}

}  // namespace gz
