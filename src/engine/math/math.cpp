/*
 * Builds, inverts, blends and compares rotations on glm types, together with the matching helpers
 * for vectors and single angles. Degrees cross the function boundaries and radians stay inside,
 * converted with kDeg2Rad and kRad2Deg. Most rotation builders go through angleAxis or
 * normalizeSafe, and the quaternion blends end in normalize, so rounding does not pile up when a
 * result is fed back in. Very short vectors and parallel directions take their own branches,
 * because the general formulas would divide by a length or sine near zero. No mutable state is
 * shared.
 */
#include "engine/math/math.h"

#include <cmath>

namespace gz {

Quat euler(float xDeg, float yDeg, float zDeg) {
  const Quat qx = angleAxis(xDeg, kRight);
  const Quat qy = angleAxis(yDeg, kUp);
  const Quat qz = angleAxis(zDeg, kForward);
  // The rightmost factor acts first. eulerAngles inverts exactly this order, so the two must
  // change together. For example, euler(0, 90, 0) turns kForward onto kRight.
  return qy * qx * qz;
}

static float wrap360(float deg) {
  float r = std::fmod(deg, 360.0f);
  // fmod keeps the sign of its input, so -90 stays -90 here and becomes 270.
  if (r < 0) r += 360.0f;
  // Adding 360 to a tiny negative such as -1e-9 rounds to exactly 360, which must wrap to 0.
  if (r >= 360.0f) r -= 360.0f;
  return r;
}

Vec3 eulerAngles(const Quat& qIn) {
  const Quat q = normalize(qIn);
  // Rotation matrix of q = Ry * Rx * Rz; its element m21 (row 1, col 2) is -sin(x).
  const float x = q.x, y = q.y, z = q.z, w = q.w;
  const float m12 = 2 * (y * z - w * x);  // row 1, column 2
  // Rounding can push the sine just past 1, where asin returns NaN.
  const float sx = clamp(-m12, -1.0f, 1.0f);
  float ax, ay, az;
  // Both arguments of each atan2 below carry a factor cos(x), which cancels while it is clearly
  // positive. Within about 0.26 degrees of a vertical pitch it is too small to trust.
  if (std::fabs(sx) < 0.99999f) {
    ax = std::asin(sx);
    const float m02 = 2 * (x * z + w * y);
    const float m22 = 1 - 2 * (x * x + y * y);
    const float m10 = 2 * (x * y + w * z);
    const float m11 = 1 - 2 * (x * x + z * z);
    ay = std::atan2(m02, m22);
    az = std::atan2(m10, m11);
  } else {
    // Gimbal lock: fold the z turn into y.
    ax = sx > 0 ? kPi / 2 : -kPi / 2;
    const float m20 = 2 * (x * z - w * y);
    const float m00 = 1 - 2 * (y * y + z * z);
    ay = std::atan2(-m20, m00);
    az = 0;
  }
  return {wrap360(ax * kRad2Deg), wrap360(ay * kRad2Deg), wrap360(az * kRad2Deg)};
}

Quat angleAxis(float angleDeg, const Vec3& axis) {
  const Vec3 n = normalizeSafe(axis);
  const float half = angleDeg * kDeg2Rad * 0.5f;
  const float s = std::sin(half);
  return quat(n.x * s, n.y * s, n.z * s, std::cos(half));
}

Quat fromToRotation(const Vec3& from, const Vec3& to) {
  const Vec3 a = normalizeSafe(from);
  const Vec3 b = normalizeSafe(to);
  if (sqrLength(a) == 0 || sqrLength(b) == 0) return identityQuat();
  const float d = dot(a, b);
  if (d >= 1.0f - 1e-6f) return identityQuat();
  // Here the cross product and 1 + d both approach zero, so the general formula has no usable
  // axis.
  if (d <= -1.0f + 1e-6f) {
    // Opposite directions: any axis perpendicular to a will do; pick a stable one.
    Vec3 axis = cross(kRight, a);
    if (sqrLength(axis) < 1e-6f) axis = cross(kUp, a);
    return angleAxis(180.0f, axis);
  }
  const Vec3 c = cross(a, b);
  // The vector part has length sin(angle) and w is 1 + cos(angle); normalising that pair gives the
  // sine and cosine of half the angle, without any trigonometric call.
  return normalize(quat(c.x, c.y, c.z, 1.0f + d));
}

Quat lookRotation(const Vec3& forward, const Vec3& up) {
  const Vec3 f = normalizeSafe(forward);
  if (sqrLength(f) == 0) return identityQuat();
  Vec3 r = cross(up, f);
  if (sqrLength(r) < 1e-12f) return fromToRotation(kForward, f);
  r = glm::normalize(r);
  const Vec3 u = cross(f, r);
  // Columns r, u, f form the rotation matrix.
  const float m00 = r.x, m01 = u.x, m02 = f.x;
  const float m10 = r.y, m11 = u.y, m12 = f.y;
  const float m20 = r.z, m21 = u.z, m22 = f.z;
  const float trace = m00 + m11 + m22;
  Quat q;
  // The branches choose a component that is large enough to divide by. A half turn about y has
  // diagonal (-1, 1, -1) and trace -1, so it takes the m11 branch with s = 4 and y = 1.
  if (trace > 0) {
    const float s = std::sqrt(trace + 1.0f) * 2;
    q = quat((m21 - m12) / s, (m02 - m20) / s, (m10 - m01) / s, 0.25f * s);
  } else if (m00 > m11 && m00 > m22) {
    const float s = std::sqrt(1.0f + m00 - m11 - m22) * 2;
    q = quat(0.25f * s, (m01 + m10) / s, (m02 + m20) / s, (m21 - m12) / s);
  } else if (m11 > m22) {
    const float s = std::sqrt(1.0f + m11 - m00 - m22) * 2;
    q = quat((m01 + m10) / s, 0.25f * s, (m12 + m21) / s, (m02 - m20) / s);
  } else {
    const float s = std::sqrt(1.0f + m22 - m00 - m11) * 2;
    q = quat((m02 + m20) / s, (m12 + m21) / s, 0.25f * s, (m10 - m01) / s);
  }
  return normalize(q);
}

Quat normalize(const Quat& q) {
  const float n2 = q.x * q.x + q.y * q.y + q.z * q.z + q.w * q.w;
  if (n2 < 1e-24f) return identityQuat();
  const float inv = 1.0f / std::sqrt(n2);
  return quat(q.x * inv, q.y * inv, q.z * inv, q.w * inv);
}

float angleBetween(const Quat& a, const Quat& b) {
  const float d = std::fabs(a.x * b.x + a.y * b.y + a.z * b.z + a.w * b.w);
  // Rotations closer than about 0.16 degrees count as equal and give exactly 0, which
  // rotateTowards tests for before dividing.
  return d > 1.0f - 1e-6f ? 0.0f : 2.0f * std::acos(clamp(d, 0.0f, 1.0f)) * kRad2Deg;
}

Quat slerp(const Quat& a, const Quat& bIn, float t) {
  t = clamp01(t);
  Quat b = bIn;
  float d = a.x * b.x + a.y * b.y + a.z * b.z + a.w * b.w;
  // q and -q are the same rotation, so flipping b selects the shorter arc.
  if (d < 0) {
    d = -d;
    b = quat(-b.x, -b.y, -b.z, -b.w);
  }
  // sin(theta) nears zero for close rotations; a normalised blend is practically the same there.
  if (d > 0.9995f) return lerp(a, b, t);
  const float theta = std::acos(d);
  const float s = std::sin(theta);
  const float wa = std::sin((1 - t) * theta) / s;
  const float wb = std::sin(t * theta) / s;
  return normalize(
      quat(a.x * wa + b.x * wb, a.y * wa + b.y * wb, a.z * wa + b.z * wb, a.w * wa + b.w * wb));
}

Quat lerp(const Quat& a, const Quat& b, float t) {
  t = clamp01(t);
  const float d = a.x * b.x + a.y * b.y + a.z * b.z + a.w * b.w;
  const float sb = d < 0 ? -1.0f : 1.0f;
  const float ta = 1 - t, tb = t * sb;
  return normalize(
      quat(a.x * ta + b.x * tb, a.y * ta + b.y * tb, a.z * ta + b.z * tb, a.w * ta + b.w * tb));
}

Quat rotateTowards(const Quat& a, const Quat& b, float maxDeg) {
  const float angle = angleBetween(a, b);
  if (angle == 0) return b;
  // With 120 degrees between them and maxDeg 30, t is 0.25.
  return slerp(a, b, std::fmin(1.0f, maxDeg / angle));
}

Vec3 slerp(const Vec3& a, const Vec3& b, float t) {
  t = clamp01(t);
  const float la = length(a), lb = length(b);
  if (la < 1e-6f || lb < 1e-6f) return lerp(a, b, t);
  const Vec3 na = a / la, nb = b / lb;
  const float d = clamp(dot(na, nb), -1.0f, 1.0f);
  const float theta = std::acos(d);
  const float len = la + (lb - la) * t;
  if (theta < 1e-4f) return normalizeSafe(lerp(na, nb, t)) * len;
  Vec3 axis = cross(na, nb);
  if (sqrLength(axis) < 1e-12f) {
    // Opposite: turn about any perpendicular axis.
    axis = cross(kRight, na);
    if (sqrLength(axis) < 1e-6f) axis = cross(kUp, na);
  }
  const Quat r = angleAxis(theta * t * kRad2Deg, axis);
  return (r * na) * len;
}

Vec3 moveTowards(const Vec3& current, const Vec3& target, float maxDelta) {
  const Vec3 d = target - current;
  const float len = length(d);
  // The zero test matters when maxDelta is negative: len 0 would otherwise reach the division.
  if (len <= maxDelta || len == 0.0f) return target;
  return current + d / len * maxDelta;
}

float moveTowards(float current, float target, float maxDelta) {
  if (std::fabs(target - current) <= maxDelta) return target;
  return current + (target > current ? maxDelta : -maxDelta);
}

Vec3 normalizeSafe(const Vec3& v) {
  const float len = length(v);
  return len > 1e-5f ? v / len : Vec3(0);
}

float angleBetween(const Vec3& a, const Vec3& b) {
  const float denom = std::sqrt(sqrLength(a) * sqrLength(b));
  if (denom < 1e-15f) return 0;
  return std::acos(clamp(dot(a, b) / denom, -1.0f, 1.0f)) * kRad2Deg;
}

float repeat(float t, float length) {
  return clamp(t - std::floor(t / length) * length, 0.0f, length);
}

float deltaAngle(float current, float target) {
  // From 10 to 350 the difference 340 becomes -20; from 350 to 10, -340 wraps to 20.
  float d = repeat(target - current, 360.0f);
  if (d > 180.0f) d -= 360.0f;
  return d;
}

}  // namespace gz
