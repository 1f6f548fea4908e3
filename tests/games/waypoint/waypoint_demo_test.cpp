// The shipped demo scripts of scenes "8" and "8.1", replayed through the gazehub binary with
// the seed they were recorded with: the walk still plays out (waves, a loss, a continue paid
// with picked gems, a second loss, home). A change of the tuning or the scene that breaks
// them shows here.
#include <gtest/gtest.h>

#include <algorithm>

#include "games/waypoint/waypoint_fixture.h"
#include "support/demo_replay.h"
#include "support/dump_json.h"

namespace gz::test {
namespace {

using nlohmann::json;

const json& gunner(const json& dump) {
  return dumpedObject(dump, "Game/Player")["components"]["GEightPlayerController"];
}

class WaypointDemo : public ::testing::TestWithParam<const char*> {};

TEST_P(WaypointDemo, TheDemoScriptPlaysThroughTheRealScene) {
  const DemoReplay run = replayDemo(GetParam(), "Game/GameOver/Continue", "Game/GameOver/Home");
  const json& loss = run.loss;
  const json& again = run.again;
  const json& end = run.end;

  ASSERT_TRUE(loss.is_object());
  EXPECT_TRUE(dumpedObject(loss, "Game/GameOver")["activeInHierarchy"].get<bool>());
  const json& first = gunner(loss);
  EXPECT_EQ(first["Health"], 0);
  EXPECT_GE(first["Score"].get<int>(), 20);
  const int gemsAtLoss = loss["prefs"]["G_2_GMS"]["value"].get<int>() - 420;
  EXPECT_GE(gemsAtLoss, 10) << "gems picked on the path pay the continue";

  ASSERT_TRUE(again.is_object());
  EXPECT_TRUE(dumpedObject(again, "Game/GameOver")["activeInHierarchy"].get<bool>());
  const json& second = gunner(again);
  EXPECT_EQ(second["Health"], 0);
  EXPECT_GT(second["Score"].get<int>(), first["Score"].get<int>()) << "continued, score kept";
  const int gemsAgain = again["prefs"]["G_2_GMS"]["value"].get<int>() - 420;
  EXPECT_GE(gemsAgain, gemsAtLoss - 10) << "paid 10, then picked more";
  EXPECT_LT(gemsAgain, gemsAtLoss);

  ASSERT_TRUE(end.is_object());
  EXPECT_EQ(end["scene"], "Home");
  EXPECT_EQ(end["orientation"], "Portrait");
  EXPECT_EQ(end["prefs"]["G_8_High_Score"]["value"], second["Score"]);
}

INSTANTIATE_TEST_SUITE_P(Variants, WaypointDemo, ::testing::Values("8", "8.1"));

}  // namespace
}  // namespace gz::test
