// Vectors and rotations in the engine's convention: left-handed, y up, z forward, x right.
// Angles at this interface are in degrees. Quaternions are stored (x, y, z, w); a * b rotates
// by b first, then by a; q * v rotates v by q.
#pragma once

#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>

namespace gz {

using Vec2 = glm::vec2;
using Vec3 = glm::vec3;
using Vec4 = glm::vec4;
using Quat = glm::quat;

/// An RGBA colour, each channel 0..1.
struct Color {
  float r = 1, g = 1, b = 1, a = 1;
  friend bool operator==(const Color&, const Color&) = default;
};

inline constexpr float kPi = 3.14159265358979323846f;
inline constexpr float kDeg2Rad = kPi / 180.0f;
inline constexpr float kRad2Deg = 180.0f / kPi;

/// Builds a quaternion from its components in (x, y, z, w) order.
inline Quat quat(float x, float y, float z, float w) {
  return Quat(w, x, y, z);
}  // glm takes w first
inline Quat identityQuat() {
  return quat(0, 0, 0, 1);
}

inline const Vec3 kForward{0, 0, 1};
inline const Vec3 kUp{0, 1, 0};
inline const Vec3 kRight{1, 0, 0};

/// Rotation from Euler angles in degrees: z first, then x, then y (about the fixed axes).
Quat euler(float xDeg, float yDeg, float zDeg);
inline Quat euler(const Vec3& deg) {
  return euler(deg.x, deg.y, deg.z);
}
/// Euler angles in degrees, each in [0, 360), such that euler(eulerAngles(q)) == q (up to sign).
Vec3 eulerAngles(const Quat& q);
/// Rotation by angleDeg degrees about axis (normalised here).
Quat angleAxis(float angleDeg, const Vec3& axis);
/// Shortest-arc rotation turning direction from onto direction to.
Quat fromToRotation(const Vec3& from, const Vec3& to);
/// Rotation whose forward is forward and whose up is as close to up as possible.
/// A zero forward gives identity; a forward parallel to up picks the rotation from-to(z, forward).
Quat lookRotation(const Vec3& forward, const Vec3& up = kUp);
/// Conjugate of a unit quaternion.
inline Quat inverse(const Quat& q) {
  return quat(-q.x, -q.y, -q.z, q.w);
}
/// Angle in degrees between two rotations.
float angleBetween(const Quat& a, const Quat& b);
/// Spherical interpolation on the shorter arc, t clamped to [0, 1].
Quat slerp(const Quat& a, const Quat& b, float t);
/// Component blend on the shorter arc, then normalised; t clamped to [0, 1].
Quat lerp(const Quat& a, const Quat& b, float t);
/// Turns a towards b by at most maxDeg degrees.
Quat rotateTowards(const Quat& a, const Quat& b, float maxDeg);
Quat normalize(const Quat& q);

/// Interpolates direction and length separately, t clamped to [0, 1].
Vec3 slerp(const Vec3& a, const Vec3& b, float t);
inline Vec3 lerp(const Vec3& a, const Vec3& b, float t) {
  t = glm::clamp(t, 0.0f, 1.0f);
  return a + (b - a) * t;
}
/// Moves current towards target by at most maxDelta, never overshooting.
Vec3 moveTowards(const Vec3& current, const Vec3& target, float maxDelta);
float moveTowards(float current, float target, float maxDelta);
/// The engine's vector equality: squared length of the difference below 1e-10.
inline bool approxEqual(const Vec3& a, const Vec3& b) {
  const Vec3 d = a - b;
  return glm::dot(d, d) < 1e-10f;
}
inline float length(const Vec3& v) {
  return glm::length(v);
}
inline float sqrLength(const Vec3& v) {
  return glm::dot(v, v);
}
inline float distance(const Vec3& a, const Vec3& b) {
  return glm::length(a - b);
}
/// Unit vector along v, or zero when v is too short to have a direction.
Vec3 normalizeSafe(const Vec3& v);
inline Vec3 cross(const Vec3& a, const Vec3& b) {
  return glm::cross(a, b);
}
inline float dot(const Vec3& a, const Vec3& b) {
  return glm::dot(a, b);
}
/// Angle in degrees between two directions, 0..180.
float angleBetween(const Vec3& a, const Vec3& b);

inline float clamp(float v, float lo, float hi) {
  return v < lo ? lo : (v > hi ? hi : v);
}
inline int clamp(int v, int lo, int hi) {
  return v < lo ? lo : (v > hi ? hi : v);
}
inline float clamp01(float v) {
  return clamp(v, 0.0f, 1.0f);
}
inline float lerp(float a, float b, float t) {
  return a + (b - a) * clamp01(t);
}
/// Wraps t into [0, length).
float repeat(float t, float length);
/// Difference between two angles in degrees, in [-180, 180].
float deltaAngle(float current, float target);

}  // namespace gz
