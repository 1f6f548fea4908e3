/*
 * Pins down the conventions the math helpers must keep: degrees for angles, left-handed axes, the
 * order in which rotations combine, and the results for degenerate input such as zero or opposite
 * vectors. Rotations are compared with expectQuat, which ignores the sign of a quaternion, and
 * vectors with expectVec, component by component. Many tests rotate a known axis and check where
 * it lands, so they hold whatever the quaternion's components are.
 */
#include "engine/math/math.h"

#include <gtest/gtest.h>

#include <cmath>

namespace gz {
namespace {

constexpr float kEps = 1e-5f;
const float kS45 = std::sin(45.0f * kDeg2Rad);

void expectQuat(const Quat& a, const Quat& b, float eps = kEps) {
  // q and -q are the same rotation.
  const float d = std::fabs(a.x * b.x + a.y * b.y + a.z * b.z + a.w * b.w);
  // For unit quaternions the dot product is the cosine of half the angle between them. It is flat
  // near 1, so an eps of 1e-5 already allows about half a degree.
  EXPECT_NEAR(d, 1.0f, eps) << "(" << a.x << ", " << a.y << ", " << a.z << ", " << a.w << ") vs ("
                            << b.x << ", " << b.y << ", " << b.z << ", " << b.w << ")";
}

void expectVec(const Vec3& a, const Vec3& b, float eps = 1e-4f) {
  EXPECT_NEAR(a.x, b.x, eps);
  EXPECT_NEAR(a.y, b.y, eps);
  EXPECT_NEAR(a.z, b.z, eps);
}

TEST(Math, EulerQuarterTurnAboutXIsSin45) {
  // A quaternion stores the half angle, so 90 degrees about x gives x = sin 45 and w = cos 45,
  // which are equal.
  const Quat q = euler(90, 0, 0);
  EXPECT_NEAR(q.x, kS45, kEps);
  EXPECT_NEAR(q.y, 0, kEps);
  EXPECT_NEAR(q.z, 0, kEps);
  EXPECT_NEAR(q.w, kS45, kEps);
}

TEST(Math, LeftHandedAxes) {
  // y up, z forward, x right: a quarter turn right about y takes forward to right.
  struct Case {
    Vec3 euler, in, out;
  } cases[] = {
      {{0, 90, 0}, kForward, kRight},
      {{90, 0, 0}, kForward, {0, -1, 0}},  // pitching down by 90 looks at the ground
      {{0, 0, 90}, kRight, kUp},
      {{0, 180, 0}, kForward, {0, 0, -1}},
  };
  for (const Case& c : cases) expectVec(euler(c.euler) * c.in, c.out);
}

TEST(Math, EulerOrderIsZThenXThenY) {
  const Quat q = euler(30, 60, 10);
  // The rightmost factor acts first: 10 about z, then 30 about x, then 60 about y.
  expectQuat(q, angleAxis(60, kUp) * angleAxis(30, kRight) * angleAxis(10, kForward));
}

TEST(Math, EulerAnglesRoundTrip) {
  const Vec3 cases[] = {{10, 20, 30},   {350, 0, 5}, {0, 270, 0},
                        {45, 135, 225}, {89, 10, 0}, {271, 10, 20}};
  // Rotations are compared and not angles, since different triples can describe the same rotation.
  // Pitches of 89 and 271 come within a degree of the poles, where yaw and roll merge.
  for (const Vec3& e : cases) expectQuat(euler(eulerAngles(euler(e))), euler(e), 1e-4f);
  const Vec3 e = eulerAngles(euler(10, 20, 30));
  expectVec(e, {10, 20, 30}, 1e-3f);
}

TEST(Math, ProductAppliesRightOperandFirst) {
  const Quat yaw = euler(0, 90, 0), pitch = euler(90, 0, 0);
  // pitch first (forward -> down), then yaw (down stays down).
  expectVec((yaw * pitch) * kForward, {0, -1, 0});
  // yaw first (forward -> right), then pitch about x (right stays right).
  expectVec((pitch * yaw) * kForward, kRight);
}

TEST(Math, FromToAndLookRotation) {
  expectVec(fromToRotation(kForward, kRight) * kForward, kRight);
  // Opposite vectors have a zero cross product and no unique axis, so only the place where the
  // vector lands is checked.
  expectVec(fromToRotation(kUp, {0, -1, 0}) * kUp, {0, -1, 0});  // opposite directions
  expectQuat(fromToRotation(kUp, kUp), identityQuat());
  expectQuat(lookRotation(kForward, kUp), identityQuat());
  const Quat l = lookRotation({1, 0, 1}, kUp);
  expectVec(l * kForward, normalizeSafe(Vec3(1, 0, 1)));
  expectVec(l * kUp, kUp);
  expectQuat(lookRotation(Vec3(0), kUp), identityQuat());
  expectVec(lookRotation(kUp, kUp) * kForward, kUp);  // forward parallel to the up hint
}

TEST(Math, InterpolationTakesTheShorterArc) {
  const Quat a = euler(0, 10, 0);
  const Quat b = euler(0, 350, 0);
  const Quat negB = quat(-b.x, -b.y, -b.z, -b.w);
  // 10 and 350 degrees are 20 apart through 0, while the long way round would give 180. negB is
  // the same rotation with its sign flipped, so both functions must choose the arc by rotation and
  // not by raw components.
  for (const Quat& target : {b, negB}) {
    expectQuat(slerp(a, target, 0.5f), identityQuat());
    expectQuat(lerp(a, target, 0.5f), identityQuat());
  }
  expectQuat(slerp(a, b, 2.0f), b);  // t is clamped
  // The lerp blends components then normalises.
  const Quat half = lerp(identityQuat(), euler(0, 90, 0), 0.5f);
  // Halfway between two rotations the normalised blend is symmetric, so it gives exactly 45
  // degrees, as slerp would.
  expectQuat(half, euler(0, 45, 0));
  EXPECT_NEAR(angleBetween(identityQuat(), euler(0, 90, 0)), 90, 1e-3f);
}

TEST(Math, VectorHelpers) {
  // The direction turns halfway while the length is blended from 1 to 3, giving 2.
  expectVec(slerp(kForward, kRight * 3.0f, 0.5f), normalizeSafe(Vec3(1, 0, 1)) * 2.0f);
  expectVec(moveTowards(Vec3(0), {10, 0, 0}, 3), {3, 0, 0});
  expectVec(moveTowards(Vec3(0), {1, 0, 0}, 3), {1, 0, 0});  // never overshoots
  EXPECT_FLOAT_EQ(moveTowards(5.0f, 0.0f, 2.0f), 3.0f);
  EXPECT_TRUE(approxEqual({1, 2, 3}, {1, 2, 3.000001f}));
  EXPECT_FALSE(approxEqual({0, 0, 0}, {0, 0, 1e-4f}));
  // With the 5e-6 case below, this brackets the tolerance for vectors near zero.
  EXPECT_FALSE(approxEqual({0, 0, 0}, {0, 0, 2e-5f}));
  EXPECT_TRUE(approxEqual({0, 0, 0}, {0, 0, 5e-6f}));
  EXPECT_EQ(clamp(5, 0, 3), 3);
  EXPECT_FLOAT_EQ(clamp01(-1.0f), 0.0f);
  // The signed short way from 350 to 10 is +20, not -340.
  EXPECT_FLOAT_EQ(deltaAngle(350, 10), 20);
  expectVec(normalizeSafe(Vec3(0)), Vec3(0));
}

}  // namespace
}  // namespace gz
