#include "games/vantor/vantor_design.h"

#include <algorithm>

#include "vantor_fixture.h"

namespace gz::test {
namespace {

using namespace vantor;

// Level 0, length 10, no inner jumps: the divisor is 20 (no obstacles) and the entry draws
// 4, 5, 3, 5, 2 give 0 3 3 3 1 1 3 3 2 6.
TEST(VantorDesign, WorkedExampleFromForcedDraws) {
  ForcedDraws d({4, 5, 3, 5, 2});
  std::vector<int> design, knife;
  generateDesign(0, 10, 100, d, design, knife);
  EXPECT_EQ(design, (std::vector<int>{0, 3, 3, 3, 1, 1, 3, 3, 2, 6}));
  EXPECT_TRUE(knife.empty());
  EXPECT_EQ(d.used(), 5u);
}

TEST(VantorDesign, DrawnJumpsAreMostlyTakenBackAndTheRerollIsForward) {
  // hi = 7 (jumps allowed): entry 4 draws 6, then r = 50 (> 20) rerolls to 3..5: 3.
  // Entry 5 draws 6 and keeps it (r = 20). Entry 6 follows a jump: draw(3, 7) = 6, r = 1
  // keeps it. Entry 7 draws 4, which after a jump resolves to forward.
  ForcedDraws d({6, 50, 3, 6, 20, 6, 1, 4});
  std::vector<int> design, knife;
  generateDesign(0, 9, 0, d, design, knife);
  EXPECT_EQ(design, (std::vector<int>{0, 3, 3, 3, 3, 6, 6, 3, 6}));
  EXPECT_EQ(d.used(), 8u);
}

TEST(VantorDesign, ObstacleCountFollowsTheDivisor) {
  struct Case {
    int level, minLength;
    std::vector<int> forced;
    size_t knives;
  };
  // Level 0 with 40 entries: divisor 20, two obstacle indices. Level 1: divisor 19 always.
  // Level 18: the divisor is drawn from [2, 20).
  const Case cases[] = {{0, 40, {}, 2}, {1, 40, {}, 45 / 19}, {18, 10, {2}, 100 / 2}};
  for (const Case& c : cases) {
    ForcedDraws d(c.forced);
    std::vector<int> design, knife;
    generateDesign(c.level, c.minLength, 100, d, design, knife);
    EXPECT_EQ(knife.size(), c.knives) << "level " << c.level;
  }
}

// The rules' consequences hold over many random levels.
TEST(VantorDesign, InvariantsOverManySeedsAndLevels) {
  const int minJump = 4;
  for (uint64_t seed = 1; seed <= 150; ++seed) {
    SeededDraws d(seed);
    std::vector<int> design, knife;
    for (int level = 0; level <= 25; level += 1 + int(seed % 3)) {
      generateDesign(level, 12, minJump, d, design, knife);
      const int n = int(design.size());
      SCOPED_TRACE("seed " + std::to_string(seed) + " level " + std::to_string(level));
      ASSERT_EQ(n, 12 + 5 * level);
      EXPECT_EQ(design[0], kPathStart);
      EXPECT_EQ(design[1], kPathForward);
      EXPECT_EQ(design[2], kPathForward);
      EXPECT_EQ(design[3], kPathForward);
      EXPECT_EQ(design[size_t(n - 1)], kPathJump);
      for (int k = 1; k < n; ++k) {
        const int v = design[size_t(k)], p = design[size_t(k - 1)];
        EXPECT_TRUE(v == kPathLeft || v == kPathRight || v == kPathForward || v == kPathJump)
            << "entry " << k << " = " << v;
        EXPECT_FALSE((p == kPathLeft && v == kPathRight) || (p == kPathRight && v == kPathLeft))
            << "flip at " << k;
        if (p == kPathJump) {
          EXPECT_TRUE(v == kPathForward || v == kPathJump) << "after a jump at " << k;
        }
        if (level < minJump && k < n - 1) {
          EXPECT_NE(v, kPathJump) << "inner jump at " << k;
        }
        if (k >= 2) {
          const int pp = design[size_t(k - 2)];
          const bool turn = v == kPathLeft || v == kPathRight;
          if (turn && p == kPathForward && (pp == kPathLeft || pp == kPathRight))
            ADD_FAILURE() << "turns " << pp << " and " << v << " one entry apart at " << k;
        }
      }
      const size_t divisorLow = size_t(clamp(20 - level, 2, 20));
      EXPECT_LE(knife.size(), size_t(n) / divisorLow);
      for (int k : knife) EXPECT_TRUE(k >= 1 && k <= n - 2) << "obstacle index " << k;
    }
  }
}

TEST(VantorDesign, StepsBordersAndVariants) {
  EXPECT_EQ(stepOf(kPathLeft), Vec3(-2, 0, 0));
  EXPECT_EQ(stepOf(kPathRight), Vec3(2, 0, 0));
  EXPECT_EQ(stepOf(kPathForward), Vec3(0, 0, 2));
  EXPECT_EQ(stepOf(kPathJump), Vec3(0, 0, 4));
  EXPECT_EQ(stepOf(kPathStart), Vec3(0));

  struct Case {
    int c, p, x;
    Borders b;  // left, right, back, front
  };
  const Case cases[] = {
      {kPathLeft,
       kPathForward,
       kPathLeft,
       {false, false, false, false}},  // a turn's first brick is open
      {kPathLeft,
       kPathLeft,
       kPathForward,
       {true, false, true, false}},  // its last brick turns forward
      {kPathLeft,
       kPathLeft,
       kPathLeft,
       {false, false, true, true}},  // a run: open ahead and behind
      {kPathLeft, kPathForward, kPathJump, {true, false, false, true}},
      {kPathRight, kPathRight, kPathForward, {false, true, true, false}},
      {kPathRight, kPathForward, kPathJump, {false, true, false, true}},
      {kPathForward, kPathLeft, kPathForward, {true, false, false, false}},
      {kPathForward, kPathForward, kPathRight, {true, false, false, true}},
      {kPathForward, kPathForward, kPathForward, {true, true, false, false}},
      {kPathForward, kPathRight, kPathForward, {false, true, false, false}},
      {kPathJump, kPathForward, kPathForward, {true, true, true, false}},
      {kPathJump, kPathForward, kPathJump, {true, true, true, true}},
  };
  for (const Case& c : cases)
    EXPECT_EQ(pathBorders(c.c, c.p, c.x), c.b)
        << "code " << c.c << " prev " << c.p << " next " << c.x;

  const std::pair<int, int> variants[] = {{0, 5},  {5, 5},  {6, 6}, {10, 6},
                                          {11, 7}, {20, 7}, {21, 8}};
  for (auto [level, end] : variants) EXPECT_EQ(obstacleVariantEnd(level), end) << level;
}

TEST(VantorDesign, RespawnSumsTheStepsUpToTheLastEntry) {
  const std::vector<int> design{0, 3, 3, 3, 1, 1, 3, 3, 2, 6};
  EXPECT_EQ(respawnPoint(design, 0), Vec3(0, 4, 0));
  EXPECT_EQ(respawnPoint(design, 5), Vec3(-4, 4, 6));
  EXPECT_EQ(respawnPoint(design, 9), Vec3(-2, 4, 14));
  // Past the end brick the count is bounded there.
  EXPECT_EQ(respawnPoint(design, 14), Vec3(-2, 4, 14));
}

}  // namespace
}  // namespace gz::test
