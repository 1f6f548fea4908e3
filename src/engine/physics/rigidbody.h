// Rigidbody: puts its object under physics. A dynamic body moves by gravity, forces and
// contacts and writes its pose back to the object after every fixed step; a kinematic body
// follows its object's transform (or MovePosition) and pushes dynamic bodies out of its way.
// Setting the object's position or rotation moves (teleports) a dynamic body too.
#pragma once

#include "engine/core/component.h"
#include "engine/core/object.h"
#include "engine/math/math.h"

namespace gz {

/// How AddForce / AddTorque read their vector.
enum class ForceMode {
  Force,           ///< newtons, applied over the next fixed step (continuous)
  Acceleration,    ///< m/s², applied over the next fixed step, mass ignored
  Impulse,         ///< N·s, changes velocity at once by f / mass
  VelocityChange,  ///< m/s, changes velocity at once, mass ignored
};

class Rigidbody : public Component {
 public:
  float mass = 1;             ///< kg; a value <= 0 is logged and treated as 0.001
  float drag = 0;             ///< 1/s: velocity decays as e^(-drag t) besides contacts
  float angularDrag = 0.05f;  ///< 1/s, for spin
  bool useGravity = true;
  bool isKinematic = false;  ///< moved by its transform only; forces and velocity are ignored
  bool freezeRotation = false;
  /// Sweeps motion longer than the body's size each step so small fast bodies (bullets) do
  /// not pass through thin solid colliders. Costs a shape cast per fast body per step.
  bool continuous = false;

  /// Linear velocity, m/s, world space (as of the last fixed step, plus changes made since).
  Vec3 velocity() const;
  void setVelocity(const Vec3& v);
  /// Angular velocity, radians per second, world space.
  Vec3 angularVelocity() const;
  void setAngularVelocity(const Vec3& w);
  /// Adds a force, acceleration, impulse or velocity change through the centre of mass.
  void addForce(const Vec3& f, ForceMode mode = ForceMode::Force);
  /// Adds a torque (N·m), angular acceleration (rad/s²), angular impulse or spin change (rad/s).
  void addTorque(const Vec3& t, ForceMode mode = ForceMode::Force);
  /// Moves the body to p at the next fixed step (a kinematic body sweeps there, pushing others).
  void movePosition(const Vec3& p);
  void moveRotation(const Quat& q);
  /// Pose blended between the last two fixed steps by the frame timer's alpha, for drawing.
  Vec3 interpolatedPosition() const;
  Quat interpolatedRotation() const;
  /// A resting body is put to sleep and costs nothing until something touches or pushes it.
  bool isSleeping() const;
  void wakeUp();
  void sleep();

  void OnEnable() override;
  void OnDisable() override;
  void OnDestroy() override;
  static void reflect(ClassBuilder<Rigidbody>& c);

 private:
  friend class PhysicsWorld;
  int handle_ = -1;  // slot in the physics world, -1 until first enabled
  Vec3 velocity_{
      0};  // reflected as "velocity": set before the body exists, mirrored after each step
  Vec3 angularVelocity_{0};  // reflected as "angularVelocity"
  Vec3 pendingForce_{0};     // forces asked for before the body existed
  Vec3 pendingTorque_{0};
  bool hasMovePosition_ = false;
  bool hasMoveRotation_ = false;
  Vec3 movePosition_{0};
  Quat moveRotation_ = identityQuat();
  Vec3 previousPosition_{0}, currentPosition_{0};
  Quat previousRotation_ = identityQuat(), currentRotation_ = identityQuat();
};

}  // namespace gz
