// Exact tests on simple shapes (engine internal). They stand in for the physics backend's
// general iterative ones where those are the bulk of a frame's work: the character
// controller's straight up and down sweeps against boxes, and trigger overlaps, which need
// only a yes or no, not a penetration depth.
#pragma once

#include "engine/math/math.h"

namespace gz {

/// A box: centre, unit axes and half extents along them.
struct Obb {
  Vec3 center{0};
  Vec3 axis[3] = {kRight, kUp, kForward};
  Vec3 half{0.5f};
};

/// A capsule: the segment a-b grown by radius.
struct CapsuleSeg {
  Vec3 a{0}, b{0};
  float radius = 0.5f;
};

/// A sphere of radius r moving from p by d (one unit of time) against the box of half extents
/// h centred at the origin, both in the box's own axes. On a hit, t is the first time in
/// [0, 1] at which the sphere touches the box and normal the unit normal of the box there
/// (pointing at the sphere). A sphere already touching or inside at t = 0 hits at 0.
bool sweepSphereBox(const Vec3& p, const Vec3& d, float r, const Vec3& h, float& t, Vec3& normal);

/// Whether two shapes come within slack of each other (touching or overlapping).
bool overlapSphereSphere(const Vec3& a, float ra, const Vec3& b, float rb, float slack);
bool overlapSphereBox(const Vec3& c, float r, const Obb& box, float slack);
bool overlapBoxBox(const Obb& a, const Obb& b, float slack);
bool overlapCapsuleSphere(const CapsuleSeg& cap, const Vec3& c, float r, float slack);
bool overlapCapsuleCapsule(const CapsuleSeg& a, const CapsuleSeg& b, float slack);

}  // namespace gz
