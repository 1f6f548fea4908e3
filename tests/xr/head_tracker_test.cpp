// Head tracking quality: drift removal while still, lag while turning, jitter at rest.
#include "engine/xr/head_tracker.h"

#include <gtest/gtest.h>

#include <cmath>

#include "engine/input/attitude.h"

namespace gz::test {
namespace {

constexpr float kDt = 1.0f / 60;

float yawOf(const Quat& q) {
  const Vec3 f = q * kForward;
  return std::atan2(f.x, f.z) * 180 / 3.14159265f;
}

TEST(HeadTracker, StillHeadWithAGyroBiasDoesNotCreep) {
  // The gyroscope integrates a 1 degree per second bias about the vertical (and a little about
  // the sideways axis): the reported attitude turns although the head does not.
  HeadTracker t;
  const Quat start = euler(5, 20, 0);
  t.update(start, kDt);
  const Quat first = t.rotation();
  // A bias is a constant rate about the phone's own axes.
  const Quat perFrame = angleAxis(std::sqrt(1 + 0.09f) * kDt, glm::normalize(Vec3(0.3f, 1, 0)));
  Quat drifted = start;
  float worst = 0;
  for (int i = 1; i <= 60 * 60; ++i) {
    drifted = normalize(drifted * perFrame);
    t.update(drifted, kDt);
    worst = std::max(worst, angleBetween(t.rotation(), first));
  }
  EXPECT_LT(worst, 1.0f) << "degrees the view crept over 60 s";
  EXPECT_NEAR(glm::length(t.bias()) * 180 / 3.14159265f, std::sqrt(1 + 0.09f), 0.05f);
}

TEST(HeadTracker, TurningLagsAtMostOneFrame) {
  for (float degPerS : {5.0f, 30.0f, 120.0f}) {
    HeadTracker t;
    t.update(identityQuat(), kDt);
    // A fast turn starts at once: the still-period bias estimate must not swallow it.
    for (int i = 1; i <= 120; ++i) {
      const float yaw = degPerS * float(i) * kDt;
      t.update(euler(0, yaw, 0), kDt);
      if (i > 10) {
        EXPECT_LE(deltaAngle(yawOf(t.rotation()), yaw), degPerS * kDt * 1.01f + 0.05f)
            << degPerS << " deg/s, frame " << i;
      }
    }
  }
}

TEST(HeadTracker, JitterAtRestIsReduced) {
  HeadTracker t;
  t.update(identityQuat(), kDt);
  float inSum = 0, outSum = 0;
  for (int i = 0; i < 600; ++i) {
    const float jitter = (i % 2 ? 0.1f : -0.1f);  // +-0.1 degree sensor noise
    t.update(euler(0, jitter, 0), kDt);
    if (i > 100) inSum += jitter * jitter, outSum += yawOf(t.rotation()) * yawOf(t.rotation());
  }
  EXPECT_LT(outSum, inSum * 0.5f);
}

TEST(HeadTracker, RecenterKeepsPitchAndTakesTheHeading) {
  HeadTracker t;
  t.update(euler(-15, 70, 0), kDt);
  t.recenter();
  EXPECT_NEAR(yawOf(t.rotation()), 0, 1e-3f);
  EXPECT_NEAR(eulerAngles(t.rotation()).x, 345, 0.1f);
  // Turning 30 degrees left from there shows 30 degrees left of straight ahead.
  for (int i = 0; i < 30; ++i) t.update(euler(-15, 40, 0), kDt);
  EXPECT_NEAR(yawOf(t.rotation()), -30, 0.5f);
}

TEST(HeadTracker, AttitudeConversionMatchesTheDesktopMapping) {
  // The phone upright, facing ahead, reports a quarter turn about x in the sensor frame.
  EXPECT_LT(angleBetween(attitudeToEngine(euler(90, 0, 0)), identityQuat()), 1e-3f);
  EXPECT_LT(angleBetween(headingOf(euler(30, 45, 10)), euler(0, 45, 0)), 1e-2f);
  EXPECT_LT(angleBetween(headingOf(euler(90, 45, 0)), identityQuat()), 1e-3f) << "straight down";
  // The front ends make attitudes with the inverse; the game reads them back as the same turn,
  // and the rig's mirror is its own inverse.
  for (const Vec3& e : {Vec3(0, 0, 0), Vec3(-20, 35, 0), Vec3(40, -170, 0), Vec3(10, 90, 30)}) {
    const Quat r = euler(e.x, e.y, e.z);
    EXPECT_LT(angleBetween(attitudeToEngine(engineToAttitude(r)), r), 1e-3f) << e.x << " " << e.y;
    EXPECT_EQ(mirrorHandedness(mirrorHandedness(r)), r);
  }
}

}  // namespace
}  // namespace gz::test
