// The endless stage on the real scene: forward and side wraps of the craft with the grid
// rotating under it, the forced flight height, the cell layout's ranges and the values the
// grid ignores.
#include <cmath>
#include <map>

#include "games/stage/stage_fixture.h"

namespace gz::test {
namespace {

using Grid = std::vector<GameSixCellController*>;

// A copy of the column's order at this moment. The game moves cells between its own vectors, so
// tests keep these pointers to tell afterwards which cell went where.
Grid ptrs(const std::vector<Ref<GameSixCellController>>& col) {
  Grid g;
  for (auto& c : col) g.push_back(c.get());
  return g;
}

/// The middle-column cell whose square holds p, or null.
GameSixCellController* cellAt(GSixGameController& gc, const Vec3& p) {
  // Both bounds are inclusive and the columns are searched left to right, so a point on a shared
  // edge goes to the earlier cell: x = 50 finds the middle column, x = -50 the left.
  for (auto* col : {&gc.LeftBlocks, &gc.MiddleBlocks, &gc.RightBlocks})
    for (auto& c : *col) {
      const Vec3 q = c->object().position();
      if (std::abs(p.x - q.x) <= 50 && std::abs(p.z - q.z) <= 50) return c.get();
    }
  return nullptr;
}

/// Each cell's place and the local pose of its first pillar.
std::map<GameSixCellController*, std::pair<Vec3, Vec3>> layout(const Grid& g) {
  // Keyed by cell, not by grid slot, so a cell can be looked up after it has changed column. The
  // first pillar stands for the whole layout.
  std::map<GameSixCellController*, std::pair<Vec3, Vec3>> m;
  for (GameSixCellController* c : g)
    m[c] = {c->object().position(), c->Pillers[0]->localPosition()};
  return m;
}

class StageGrid : public StageScene {};

// The flight starts at z = 55, over the row at 100, and wraps at 150, the near edge of the row at
// 200. That row's cell must then be the one under the craft, now at 100, and the cell that takes
// its place at 200 is the next one ahead.
TEST_F(StageGrid, StraightFlightWrapsEveryHundredUnitsIntoTheCellThatWasAhead) {
  open("6.1");
  clearPillars();
  toMenu();
  gc->StartGame();
  int wraps = 0;
  double travelled = 0;
  float lastZ = craft().z;
  GameSixCellController* ahead = gc->MiddleBlocks[2].get();
  for (int i = 0; i < 60 * 20; ++i) {
    const GameSixCellController* before = cellAt(*gc, craft());
    frames(1);
    const float z = craft().z;
    // The craft only ever flies forward, so a smaller z can only mean a wrap.
    if (z < lastZ) {
      ++wraps;
      // Adds back the 100 units the wrap took: from 149.9 to 50.3 is 0.4 travelled.
      travelled += z + 100 - lastZ;
      EXPECT_EQ(cellAt(*gc, craft()), ahead) << "wrap " << wraps;
      EXPECT_NE(before, ahead);
      // One frame covers 24 / 60 = 0.4 units, the most the craft can overshoot the limit; 0.6
      // leaves a little room.
      EXPECT_NEAR(z, 50, 0.6f) << "put back by one cell";
      ahead = gc->MiddleBlocks[2].get();
      // After the shift the rows sit at 0, 100, 200 again.
      for (int r = 0; r < 3; ++r)
        EXPECT_EQ(gc->MiddleBlocks[size_t(r)]->object().position(), Vec3(0, 0, 100.0f * float(r)));
    } else {
      travelled += z - lastZ;
    }
    lastZ = z;
    ASSERT_TRUE(pc->GameRunning);
  }
  EXPECT_NEAR(body().velocity().z, 24, 0.01f) << "the one push sets the speed";
  EXPECT_NEAR(travelled, 24 * 20, 1);
  // About 480 units bring 55 + 480 - 150 = 385 past the limit: three whole hundreds plus the first
  // wrap makes 4.
  EXPECT_EQ(wraps, int((55 + travelled - 150) / 100) + 1) << "once per 100 units past the limit";
}

struct SideCase {
  float x;
  float expectedX;
  int newMiddleFrom;  // 0 left, 2 right: the old column that becomes the middle
};

// StageScene is already a gtest Test, so the parameter comes from WithParamInterface;
// TestWithParam would bring in a second Test base.
class StageSideWrap : public StageScene, public ::testing::WithParamInterface<SideCase> {};

TEST_P(StageSideWrap, CrossingTheSideLimitMovesTheCraftAndTheColumns) {
  const SideCase k = GetParam();
  open("6.1");
  // The cases sit one unit beyond 50; with another limit they might not wrap at all.
  ASSERT_EQ(pc->X_Limit, 50);
  const Grid oldLeft = ptrs(gc->LeftBlocks), oldMiddle = ptrs(gc->MiddleBlocks),
             oldRight = ptrs(gc->RightBlocks);
  const auto before = layout(cells());
  // Height 12 differs from the forced 10.5, so a side wrap that reset the height would show. z =
  // 80 stays short of the forward limit, which leaves the side wrap alone to act.
  pc->object().setPosition(Vec3(k.x, 12, 80));
  frames(1);
  EXPECT_FLOAT_EQ(craft().x, k.expectedX);
  EXPECT_FLOAT_EQ(craft().y, 12) << "a side wrap keeps the height";
  EXPECT_FLOAT_EQ(craft().z, 80);
  // Crossing to the right makes the right column the middle and the old middle the left, and
  // carries the old left column round to the far right. Crossing to the left mirrors this.
  const auto& newMiddle = k.newMiddleFrom == 2 ? oldRight : oldLeft;
  const auto& recycled = k.newMiddleFrom == 2 ? oldLeft : oldRight;
  EXPECT_EQ(ptrs(gc->MiddleBlocks), newMiddle);
  if (k.newMiddleFrom == 2) {
    EXPECT_EQ(ptrs(gc->LeftBlocks), oldMiddle);
    EXPECT_EQ(ptrs(gc->RightBlocks), recycled);
  } else {
    EXPECT_EQ(ptrs(gc->RightBlocks), oldMiddle);
    EXPECT_EQ(ptrs(gc->LeftBlocks), recycled);
  }
  for (int r = 0; r < 3; ++r) {
    const float z = 100.0f * float(r);
    EXPECT_EQ(gc->LeftBlocks[size_t(r)]->object().position(), Vec3(-100, 0, z));
    EXPECT_EQ(gc->MiddleBlocks[size_t(r)]->object().position(), Vec3(0, 0, z));
    EXPECT_EQ(gc->RightBlocks[size_t(r)]->object().position(), Vec3(100, 0, z));
    // The two columns that only moved keep their layout; the recycled one is laid anew.
    for (auto* kept : {&newMiddle, &oldMiddle})
      EXPECT_EQ((*kept)[size_t(r)]->Pillers[0]->localPosition(),
                before.at((*kept)[size_t(r)]).second);
    // The new layout is random, so an unchanged pillar place means the cell was not laid again.
    EXPECT_NE(recycled[size_t(r)]->Pillers[0]->localPosition(),
              before.at(recycled[size_t(r)]).second);
  }
  // The craft sits where it sat relative to the cell it was over.
  const Vec3 cell = newMiddle[0]->object().position();
  // At x = 51 the craft was 49 short of the right column's centre at 100; after the shift that
  // column is at 0 and the craft at -49.
  EXPECT_FLOAT_EQ(craft().x - cell.x, k.x - (k.x > 0 ? 100.0f : -100.0f));
}

INSTANTIATE_TEST_SUITE_P(Sides, StageSideWrap,
                         ::testing::Values(SideCase{51, -49, 2}, SideCase{-51, 49, 0}));

TEST_F(StageGrid, ForwardWrapForcesTheFlightHeight) {
  open("6.1");
  for (float y : {3.0f, 10.5f, 19.0f}) {
    // No flight is on, so nothing pushes the craft during the frame and the result can be compared
    // exactly: 151.5 - 100 = 51.5. The x of 7 is inside the side limits and must come through
    // untouched.
    pc->object().setPosition(Vec3(7, y, 151.5f));
    frames(1);
    EXPECT_EQ(craft(), Vec3(7, 10.5f, 51.5f)) << "from height " << y;
  }
}

TEST_F(StageGrid, OtherValuesLeaveTheGridAlone) {
  open("6.1");
  const Grid l = ptrs(gc->LeftBlocks), m = ptrs(gc->MiddleBlocks), r = ptrs(gc->RightBlocks);
  const auto before = layout(cells());
  for (int i : {2, -2, 7, 100}) {
    gc->ReArrangeStage(i);
    EXPECT_EQ(ptrs(gc->LeftBlocks), l) << i;
    EXPECT_EQ(ptrs(gc->MiddleBlocks), m) << i;
    EXPECT_EQ(ptrs(gc->RightBlocks), r) << i;
    // The column checks catch reordered cells; this one catches cells that kept their slot but
    // were moved or laid anew.
    EXPECT_EQ(layout(cells()), before) << i;
  }
}

TEST_F(StageGrid, LayoutsStayInTheirBoxesAndAboutOneCellInFiveShowsARing) {
  open("6.1");
  GameSixCellController& cell = *gc->MiddleBlocks[1];
  Object& ring = *cell.Ring;
  int rings = 0;
  // Holds the last place the ring was shown at, beginning with the one from loading, so a reset
  // that hides the ring can be checked for leaving it there.
  Vec3 hiddenAt = ring.localPosition();
  const float ringZ = ring.localPosition().z;
  for (int i = 0; i < 2000; ++i) {
    cell.ResetCell();
    if (ring.activeSelf()) {
      ++rings;
      const Vec3 p = ring.localPosition();
      EXPECT_TRUE(std::abs(p.x) <= 25 && std::abs(p.y) <= 25) << p.x << " " << p.y;
      EXPECT_EQ(p.z, ringZ);
      hiddenAt = p;
    } else {
      EXPECT_EQ(ring.localPosition(), hiddenAt) << "a hidden ring keeps its old place";
    }
    for (auto& p : cell.Pillers) {
      const Vec3 q = p->localPosition(), s = p->localScale();
      // Local x and y spread over the cell's floor and z is the height, so a pillar's fixed scale
      // of 12 in z is its upright length.
      ASSERT_TRUE(std::abs(q.x) <= 25 && std::abs(q.y) <= 25 && q.z >= -5 && q.z <= 11.9f);
      ASSERT_TRUE(s.x >= 2 && s.x <= 5 && s.y >= 2 && s.y <= 5);
      ASSERT_EQ(s.z, 12) << "the template's length stays";
    }
  }
  // Over 2000 draws at 0.19 the share varies by about 0.009 (one standard deviation), so 0.03
  // allows a little over three of them.
  EXPECT_NEAR(rings / 2000.0, 0.19, 0.03);
  // The local ring height maps onto the flight height in the world.
  ring.setActive(true);
  EXPECT_NEAR(ring.position().y, GSixPlayerController::kFlightHeight, 1e-4);
}

}  // namespace
}  // namespace gz::test

namespace gz::test {
namespace {

// Parents come before their children in a fixed order, so two lists are equal only if the same
// objects hang in the same places.
void collect(Object* o, std::vector<Object*>& out) {
  out.push_back(o);
  for (Object* c : o->children()) collect(c, out);
}

// Without wraps, 300 s at 24 units a second would take the craft 7200 units out. The tilt changes
// side every 20 s, so both side wraps happen along with the forward ones.
TEST_F(StageGrid, FiveMinutesOfFlightStayNearTheOriginAndMakeNothing) {
  open("6.1");
  clearPillars();
  toMenu();
  gc->StartGame();
  // Lets the start of the flight settle, so that what its first frames do belongs to the starting
  // list.
  frames(2);
  std::vector<Object*> atStart;
  for (Object* r : app->world().roots()) collect(r, atStart);
  float farthest = 0;
  for (int s = 0; s < 300; ++s) {
    // Weaves across the side limits both ways.
    app->input().acceleration = Vec3((s / 20) % 2 ? -0.35f : 0.35f, 0, -1);
    // Positions are sampled once a second, not every frame.
    frames(60);
    for (Object* r : app->world().roots()) {
      std::vector<Object*> all;
      collect(r, all);
      for (Object* o : all) {
        const Vec3 p = o->position();
        farthest = std::max({farthest, std::abs(p.x), std::abs(p.y), std::abs(p.z)});
      }
    }
  }
  EXPECT_TRUE(pc->GameRunning);
  // The farthest row sits at z = 200, which leaves 60 units for what stands around its centre.
  EXPECT_LT(farthest, 260) << "the stage and the craft stay within the grid";
  std::vector<Object*> atEnd;
  for (Object* r : app->world().roots()) collect(r, atEnd);
  // Pointers are compared, not counts, so an object destroyed and replaced by another would
  // normally show too.
  EXPECT_EQ(atEnd, atStart) << "no object made or lost in flight";
}

}  // namespace
}  // namespace gz::test
