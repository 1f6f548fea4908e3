/*
 * Builds windows of bricks from level designs on a bare path controller and checks where the
 * bricks stand, which pieces they show and how they are reused. DesignLevel lays the first window
 * into Bricks, oldest first; ContinueLevel then moves the front brick to the back, either placed
 * as the next entry or hidden once the design is used up. Forced draws pin down exact layouts,
 * while seeded ones check the rules over whole levels.
 */
#include <algorithm>

#include "engine/render/render.h"
#include "vantor_fixture.h"

namespace gz::test {
namespace {

using namespace vantor;

// Looks through every variant, from kFirstObstacle up to but not including kObstacleEnd.
bool obstacleShown(const Object* b) {
  for (int i = kFirstObstacle; i < kObstacleEnd; ++i)
    if (shown(obstacle(b, i))) return true;
  return false;
}

TEST_F(VantorPathTest, WorkedExamplePlacesAndDressesTheFirstWindow) {
  // Five draws make the design 0 3 3 3 1 1 3 3 2 6 and nine pick a template, one per brick, so 14
  // are used. The divisor is 20, and 10 / 20 leaves no obstacle indices to draw.
  ForcedDraws d({4, 5, 3, 5, 2, /* templates */ 0, 1, 0, 1, 0, 1, 0, 1, 0});
  gc->setDraws(&d);
  // Set before DesignLevel, which dresses the bricks as it places them; startLevel would draw it
  // at random.
  gc->GemPointer = 7;
  gc->DesignLevel(0);
  ASSERT_EQ(gc->Bricks.size(), 9u);
  // Code 3 adds 2 to z, 1 takes 2 from x and 2 adds 2 to x: three forwards reach z = 6, two lefts
  // x = -4, two forwards z = 10, one right x = -2.
  const Vec3 at[] = {{0, 0, 0},  {0, 0, 2},  {0, 0, 4},   {0, 0, 6},  {-2, 0, 6},
                     {-4, 0, 6}, {-4, 0, 8}, {-4, 0, 10}, {-2, 0, 10}};
  for (size_t j = 0; j < 9; ++j) {
    Object* b = gc->Bricks[j].get();
    EXPECT_EQ(b->position(), at[j]) << "brick " << j;
    EXPECT_TRUE(b->activeSelf());
    EXPECT_EQ(b->rotation(), identityQuat());
  }
  EXPECT_EQ(d.used(), 14u);
  EXPECT_EQ(gc->Bricks[1]->parent(), path);
  auto borders = [&](size_t j) { return bordersOf(gc->Bricks[j].get()); };
  // Sides are left, right, back, front, and true means closed. Brick 8 turns right before the gap,
  // so its right and front are closed.
  EXPECT_EQ(borders(0), (Borders{true, true, true, false}));
  EXPECT_EQ(borders(4), (Borders{false, false, false, false}));
  EXPECT_EQ(borders(5), (Borders{true, false, true, false}));
  EXPECT_EQ(borders(6), (Borders{true, false, false, false}));
  EXPECT_EQ(borders(7), (Borders{true, false, false, true}));
  EXPECT_EQ(borders(8), (Borders{false, true, false, true}));
  for (size_t j = 0; j < 9; ++j) {
    Object* b = gc->Bricks[j].get();
    EXPECT_EQ(shown(jumpPad(b)), j == 8) << "jump pad on brick " << j;
    EXPECT_EQ(shown(platformPiece(b)), j == 0) << "platform on brick " << j;
    EXPECT_EQ(shown(gemPiece(b)), j == 7) << "gem on brick " << j;
    EXPECT_FALSE(shown(endMarker(b)));
    EXPECT_FALSE(obstacleShown(b)) << "no obstacle indices at this length";
  }
  EXPECT_EQ(gc->DesignPointer, 8);

  // The first continuation places the end brick beyond the gap, the next ones hide the
  // oldest bricks; five of them respawn the player over brick 5.
  Object* oldest = gc->Bricks.front().get();
  gc->ContinueLevel();
  Object* end = newest();
  EXPECT_EQ(end, oldest) << "the oldest brick is recycled";
  EXPECT_EQ(end->position(), Vec3(-2, 0, 14));
  EXPECT_EQ(bordersOf(end), (Borders{true, true, true, false}));
  EXPECT_TRUE(shown(platformPiece(end)));
  EXPECT_TRUE(shown(endMarker(end)));
  EXPECT_FALSE(shown(jumpPad(end)));
  EXPECT_FALSE(shown(gemPiece(end)));
  for (int i = 0; i < 4; ++i) {
    Object* behind = gc->Bricks.front().get();
    gc->ContinueLevel();
    EXPECT_FALSE(behind->activeSelf()) << "continuation " << i + 2;
    EXPECT_EQ(newest(), behind);
  }
  EXPECT_EQ(gc->CloseCounter, 5);
  // Three forwards give z = 6 and two lefts x = -4, at height 4.
  EXPECT_EQ(gc->respawnPoint(), Vec3(-4, 4, 6));
}

TEST_F(VantorPathTest, ObstacleOnAKnifeIndexUsesTheLevelsVariants) {
  // Level 30 of length 10 + 150: the divisor draw gives 2, every knife draw gives 1, so brick
  // 1 shows one obstacle whose variant is drawn from [4, 8).
  std::vector<int> forced{2};
  forced.insert(forced.end(), 80, 1);  // 160 / 2 knife draws, all index 1
  ForcedDraws d(forced);
  gc->setDraws(&d);
  // Kept off brick 1, because a brick with the gem shows no obstacle.
  gc->GemPointer = 6;
  gc->DesignLevel(30);
  EXPECT_EQ(std::count(gc->Knife.begin(), gc->Knife.end(), 1), 80);
  Object* b1 = gc->Bricks[1].get();
  int shownCount = 0;
  for (int i = kFirstObstacle; i < kObstacleEnd; ++i) shownCount += shown(obstacle(b1, i));
  EXPECT_EQ(shownCount, 1) << "an index listed many times shows one obstacle";
  EXPECT_TRUE(shown(obstacle(b1, kFirstObstacle))) << "the forced variant draws run out at 4";
  EXPECT_FALSE(obstacleShown(gc->Bricks[2].get()));
}

// Whole levels from the seeded source: the gem, obstacle and jump pad rules on every brick
// placed, and no object made once the first window exists, across levels and restarts.
TEST_F(VantorPathTest, WholeLevelsKeepTheirRulesAndMakeNoObjects) {
  gc->MinLengthInLevel = 14;
  gc->MaxBrickCount = 8;
  // Levels 0 to 2 have a jump only at the end; 3 to 5 may have inner ones.
  gc->MinJumpRoadStartLevel = 3;
  size_t objects = 0;
  for (uint64_t seed = 1; seed <= 40; ++seed) {
    app->random().seed(seed);
    const int level = int(seed % 6);
    startLevel(level);
    // Counted once, after the first window; later levels must reuse these bricks.
    if (objects == 0) objects = app->world().objectCount();
    const int n = int(gc->LevelDesign.size());
    SCOPED_TRACE("seed " + std::to_string(seed) + " level " + std::to_string(level));
    EXPECT_GE(gc->GemPointer, 5);
    for (int j = 0; j < 5; ++j) EXPECT_FALSE(shown(gemPiece(gc->Bricks[size_t(j)].get()))) << j;
    // index is the place in the design, not in Bricks, since the window slides. The gem wins over
    // an obstacle on the same index.
    auto check = [&](Object* b, int index) {
      const bool gem = shown(gemPiece(b));
      EXPECT_EQ(gem, index == gc->GemPointer) << "brick " << index;
      if (gem) {
        EXPECT_FALSE(obstacleShown(b)) << "an obstacle under the gem on brick " << index;
      }
      const bool knife = std::find(gc->Knife.begin(), gc->Knife.end(), index) != gc->Knife.end();
      EXPECT_EQ(obstacleShown(b), knife && !gem) << "brick " << index;
      const bool padExpected = index + 1 < n && gc->LevelDesign[size_t(index + 1)] == kPathJump;
      EXPECT_EQ(shown(jumpPad(b)), padExpected) << "brick " << index;
      if (level < gc->MinJumpRoadStartLevel && shown(jumpPad(b))) {
        EXPECT_EQ(index, n - 2);
      }
    };
    for (int j = 0; j < gc->MaxBrickCount; ++j) check(gc->Bricks[size_t(j)].get(), j);
    bool gemTaken = false;
    // Each call places one more entry, ending on index n - 1: level 0 goes from 7 to 13 in six
    // calls.
    while (gc->DesignPointer < n - 1) {
      gc->ContinueLevel();
      check(newest(), gc->DesignPointer);
      // Pick the first gem up as soon as it shows: the next index lies beyond the window.
      if (!gemTaken && gc->DesignPointer == gc->GemPointer) {
        gemTaken = true;
        const int dp = gc->DesignPointer;
        gc->UpdateGem();
        if (gc->MaxBrickCount < n - dp) {
          EXPECT_GT(gc->GemPointer, dp);
          EXPECT_LT(gc->GemPointer, dp + gc->MaxBrickCount);
          EXPECT_LT(gc->GemPointer, n - 1);
        } else {
          EXPECT_EQ(gc->GemPointer, dp) << "no gem once the window reaches the end";
        }
      }
    }
    Object* end = newest();
    EXPECT_TRUE(shown(endMarker(end)));
    EXPECT_FALSE(obstacleShown(end));
    EXPECT_FALSE(shown(gemPiece(end)));
    const Object* beforeEnd = gc->Bricks[gc->Bricks.size() - 2].get();
    EXPECT_TRUE(shown(jumpPad(beforeEnd)));
    EXPECT_TRUE(bordersOf(beforeEnd).front);
    EXPECT_EQ(flat(end) - flat(beforeEnd), Vec3(0, 0, 4));
    EXPECT_EQ(app->world().objectCount(), objects);
  }
}

TEST_F(VantorPathTest, AWindowAsLongAsTheLevelIsRefused) {
  // Level 0 has 10 entries, and a window must be shorter than that; the fixture's 9 just fits.
  gc->MaxBrickCount = 10;
  startLevel(0);
  EXPECT_TRUE(gc->Bricks.empty());
  EXPECT_TRUE(logged(*app, "MaxBrickCount 10 does not fit a level of 10 bricks"));
}

}  // namespace
}  // namespace gz::test
