// CharacterController: an upright capsule moved by Move, which slides along what it meets,
// climbs steps up to stepOffset and slopes up to slopeLimit. It is not pushed by physics, but
// it counts as a body for triggers (so trigger volumes notice the player) and dynamic bodies
// bounce off it. Switch it off to place the object elsewhere without sliding there. The
// capsule is always upright; isTrigger does not apply to it.
#pragma once

#include "engine/physics/collider.h"

namespace gz {

class CharacterController : public Collider {
 public:
  /// Which sides touched something during the last Move (bit flags).
  enum CollisionFlags : int { None = 0, Sides = 1, Above = 2, Below = 4 };

  float radius = 0.5f;
  float height = 2;           ///< full capsule length including the caps; at least 2 × radius
  float stepOffset = 0.3f;    ///< highest ledge climbed without jumping, m
  float slopeLimit = 45;      ///< steepest walkable slope, degrees from horizontal
  float skinWidth = 0.05f;    ///< gap kept to surfaces, m
  float minMoveDistance = 0;  ///< moves shorter than this are ignored, m

  /// Moves by motion (world units, usually velocity × frame time), sliding along colliders.
  /// Does nothing and returns None while the controller is disabled or its object inactive.
  int move(const Vec3& motion);
  /// Standing on a walkable surface after the last Move.
  bool isGrounded() const { return grounded_; }
  int collisionFlags() const { return flags_; }
  /// Displacement of the last Move divided by that frame's time, m/s.
  Vec3 velocity() const { return velocity_; }
  /// World-space centre of the capsule, its radius and full height (scale applied).
  Vec3 worldCenter() const;
  float worldRadius() const;
  float worldHeight() const;

  void appendTriangles(std::vector<Vec3>& verts, std::vector<int>& indices) const override;
  static void reflect(ClassBuilder<CharacterController>& c);

 private:
  bool grounded_ = false;
  int flags_ = None;
  Vec3 velocity_{0};
};

}  // namespace gz
