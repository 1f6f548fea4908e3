#include "engine/physics/geometry.h"

#include <gtest/gtest.h>

#include <random>

namespace gz {
namespace {

float boxDistance(const Vec3& p, const Vec3& h) {
  return length(p - glm::clamp(p, -h, h));
}

// The exact sweep against a fine march along the path: same first touch, faces, edges and
// corners alike, for many random boxes, spheres and paths.
TEST(PhysicsSweep, SphereAgainstBoxMatchesAFineMarch) {
  std::mt19937 rng(7);
  std::uniform_real_distribution<float> u(-1, 1);
  int hits = 0, misses = 0;
  for (int n = 0; n < 1200; ++n) {
    const Vec3 h(0.2f + std::abs(u(rng)), 0.2f + std::abs(u(rng)), 0.2f + std::abs(u(rng)));
    const float r = 0.05f + 0.5f * std::abs(u(rng));
    const Vec3 p = Vec3(u(rng), u(rng), u(rng)) * 4.0f;
    // Towards somewhere near the box, travelling half to one and a half times that far.
    const Vec3 d = (Vec3(u(rng), u(rng), u(rng)) * 1.5f - p) * (1 + 0.5f * u(rng));
    if (boxDistance(p, h) <= r) continue;  // starts touching: covered below
    constexpr int kSteps = 20000;
    float first = -1;
    for (int i = 0; i <= kSteps; ++i) {
      const float t = float(i) / kSteps;
      if (boxDistance(p + d * t, h) <= r) {
        first = t;
        break;
      }
    }
    float t;
    Vec3 normal;
    const bool hit = sweepSphereBox(p, d, r, h, t, normal);
    // A path that only grazes the box can fall either side of the march's sampling.
    float closest = 1e9f;
    for (int i = 0; i <= 200; ++i)
      closest = std::min(closest, boxDistance(p + d * (i / 200.0f), h));
    if (std::abs(closest - r) < 1e-2f) continue;
    ASSERT_EQ(hit, first >= 0) << "case " << n;
    if (!hit) {
      ++misses;
      continue;
    }
    ++hits;
    EXPECT_NEAR(t, first, 2e-4f) << "case " << n;
    const Vec3 c = p + d * t;
    EXPECT_NEAR(boxDistance(c, h), r, 1e-3f) << "case " << n;
    const Vec3 expected = normalizeSafe(c - glm::clamp(c, -h, h));
    EXPECT_GT(dot(normal, expected), 0.999f) << "case " << n;
  }
  EXPECT_GT(hits, 200);
  EXPECT_GT(misses, 200);
}

TEST(PhysicsSweep, ASphereAlreadyTouchingOrInsideHitsAtOnce) {
  const Vec3 h(1, 1, 1);
  float t = 1;
  Vec3 n;
  ASSERT_TRUE(sweepSphereBox(Vec3(0, 1.2f, 0), Vec3(0, -1, 0), 0.5f, h, t, n));
  EXPECT_EQ(t, 0);
  EXPECT_NEAR(n.y, 1, 1e-6f);
  ASSERT_TRUE(sweepSphereBox(Vec3(0.9f, 0.2f, 0), Vec3(0, 1, 0), 0.1f, h, t, n));
  EXPECT_EQ(t, 0);
  EXPECT_NEAR(n.x, 1, 1e-6f) << "inside: the nearest face";
}

Obb rotatedCube(const Quat& q, const Vec3& at) {
  Obb b;
  b.center = at;
  b.axis[0] = q * kRight;
  b.axis[1] = q * kUp;
  b.axis[2] = q * kForward;
  return b;
}

TEST(PhysicsOverlap, BoxesCrossingEdgeToEdgeAreSeparatedOnlyByTheEdgeAxis) {
  // Two unit cubes turned so that one's vertical edge meets the other's depth edge square on:
  // only the axis across both edges tells whether they touch.
  const Obb a = rotatedCube(angleAxis(45, kUp), Vec3(0));
  for (float gap : {0.05f, -0.05f}) {
    const Obb b = rotatedCube(angleAxis(45, kForward), Vec3(std::sqrt(2.0f) + gap, 0, 0));
    EXPECT_EQ(overlapBoxBox(a, b, 0.01f), gap < 0) << "gap " << gap;
    EXPECT_EQ(overlapBoxBox(b, a, 0.01f), gap < 0) << "gap " << gap;
  }
  EXPECT_TRUE(overlapBoxBox(
      a, rotatedCube(angleAxis(45, kForward), Vec3(std::sqrt(2.0f) + 0.005f, 0, 0)), 0.01f))
      << "within the slack counts as touching";
}

// Against distances measured by sampling the shapes' cores: spheres and capsules touch when
// their cores come within the radii (plus slack), boxes when a point of one lies in the other.
TEST(PhysicsOverlap, RoundShapesAndBoxesAgreeWithSampledDistances) {
  std::mt19937 rng(11);
  std::uniform_real_distribution<float> u(-1, 1);
  auto segPoint = [](const CapsuleSeg& c, float s) { return c.a + (c.b - c.a) * s; };
  int agreed = 0;
  for (int n = 0; n < 400; ++n) {
    const CapsuleSeg ca{Vec3(u(rng), u(rng), u(rng)) * 2.0f, Vec3(u(rng), u(rng), u(rng)) * 2.0f,
                        0.1f + 0.4f * std::abs(u(rng))};
    const CapsuleSeg cb{Vec3(u(rng), u(rng), u(rng)) * 2.0f, Vec3(u(rng), u(rng), u(rng)) * 2.0f,
                        0.1f + 0.4f * std::abs(u(rng))};
    float best = 1e9f;
    for (int i = 0; i <= 300; ++i)
      for (int j = 0; j <= 300; ++j)
        best = std::min(best, distance(segPoint(ca, i / 300.0f), segPoint(cb, j / 300.0f)));
    const float reach = ca.radius + cb.radius;
    if (std::abs(best - reach) < 0.02f) continue;  // too close to call by sampling
    EXPECT_EQ(overlapCapsuleCapsule(ca, cb, 0), best < reach) << "case " << n;
    float toPoint = 1e9f;
    for (int i = 0; i <= 1000; ++i)
      toPoint = std::min(toPoint, distance(segPoint(ca, i / 1000.0f), cb.a));
    if (std::abs(toPoint - ca.radius - cb.radius) > 0.02f) {
      EXPECT_EQ(overlapCapsuleSphere(ca, cb.a, cb.radius, 0), toPoint < ca.radius + cb.radius)
          << "case " << n;
    }
    Obb box =
        rotatedCube(angleAxis(360 * u(rng), normalizeSafe(Vec3(u(rng), u(rng), u(rng)) + kUp)),
                    Vec3(u(rng), u(rng), u(rng)));
    box.half = Vec3(0.2f + std::abs(u(rng)), 0.2f + std::abs(u(rng)), 0.2f + std::abs(u(rng)));
    Vec3 local;
    for (int i = 0; i < 3; ++i) local[i] = dot(cb.a - box.center, box.axis[i]);
    const float toBox = boxDistance(local, box.half);
    if (std::abs(toBox - cb.radius) > 0.02f) {
      EXPECT_EQ(overlapSphereBox(cb.a, cb.radius, box, 0), toBox < cb.radius) << "case " << n;
      ++agreed;
    }
  }
  EXPECT_GT(agreed, 300);
}

TEST(PhysicsOverlap, BoxesSharingAPointOverlapAndFarApartDoNot) {
  std::mt19937 rng(5);
  std::uniform_real_distribution<float> u(-1, 1);
  auto randomBox = [&](float spread) {
    Obb b =
        rotatedCube(angleAxis(360 * u(rng), normalizeSafe(Vec3(u(rng), u(rng), u(rng)) + kRight)),
                    Vec3(u(rng), u(rng), u(rng)) * spread);
    b.half = Vec3(0.1f + std::abs(u(rng)), 0.1f + std::abs(u(rng)), 0.1f + std::abs(u(rng)));
    return b;
  };
  auto inside = [](const Obb& b, const Vec3& p) {
    for (int i = 0; i < 3; ++i)
      if (std::abs(dot(p - b.center, b.axis[i])) > b.half[i]) return false;
    return true;
  };
  int shared = 0, apart = 0;
  for (int n = 0; n < 600; ++n) {
    const Obb a = randomBox(1), b = randomBox(2);
    bool common = false;
    for (int i = 0; i < 9 && !common; ++i)
      for (int j = 0; j < 9 && !common; ++j)
        for (int k = 0; k < 9 && !common; ++k) {
          const Vec3 f(i / 4.0f - 1, j / 4.0f - 1, k / 4.0f - 1);
          common = inside(b, a.center + a.axis[0] * (f.x * a.half.x) +
                                 a.axis[1] * (f.y * a.half.y) + a.axis[2] * (f.z * a.half.z));
        }
    if (common) {
      ++shared;
      EXPECT_TRUE(overlapBoxBox(a, b, 0)) << "case " << n;
    }
    if (distance(a.center, b.center) > length(a.half) + length(b.half) + 0.01f) {
      ++apart;
      EXPECT_FALSE(overlapBoxBox(a, b, 0)) << "case " << n;
    }
  }
  EXPECT_GT(shared, 100);
  EXPECT_GT(apart, 50);
}

}  // namespace
}  // namespace gz
