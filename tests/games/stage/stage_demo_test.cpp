// The shipped demo scripts of scenes "6" and "6.1", replayed through the gazehub binary with
// the seed they were recorded with: the pilot's flight still plays out (a long first flight,
// a crash, a continue paid with rings, a second crash, home). A change of the tuning or the
// scene that breaks them shows here.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "games/stage/stage_fixture.h"
#include "support/demo_replay.h"
#include "support/dump_json.h"

namespace gz::test {
namespace {

using nlohmann::json;

class StageDemo : public ::testing::TestWithParam<const char*> {};

TEST_P(StageDemo, TheDemoScriptPlaysThroughTheRealScene) {
  const DemoReplay run =
      replayDemo(GetParam(), "Game/Lobby/GameOver/Continue", "Game/Lobby/GameOver/Home");
  const json& loss = run.loss;
  const json& again = run.again;
  const json& end = run.end;

  ASSERT_TRUE(loss.is_object());
  EXPECT_TRUE(dumpedObject(loss, "Game/Lobby/GameOver")["activeInHierarchy"].get<bool>());
  const json& pilot1 = dumpedObject(loss, "Game/Player")["components"]["GSixPlayerController"];
  EXPECT_FALSE(pilot1["GameRunning"].get<bool>());
  EXPECT_GE(pilot1["gems"].get<int>(), 425) << "five rings before the loss";
  EXPECT_EQ(loss["prefs"]["G_2_GMS"]["value"], pilot1["gems"]) << "written at the crash";

  ASSERT_TRUE(again.is_object());
  const json& pilot2 = dumpedObject(again, "Game/Player")["components"]["GSixPlayerController"];
  EXPECT_FALSE(pilot2["GameRunning"].get<bool>());
  EXPECT_GT(pilot2["Score"].get<float>(), pilot1["Score"].get<float>()) << "continued";
  EXPECT_GE(pilot2["gems"].get<int>(), pilot1["gems"].get<int>() - 5) << "paid 5, then rings";
  EXPECT_LT(pilot2["gems"].get<int>(), pilot1["gems"].get<int>());
  EXPECT_EQ(again["prefs"]["G_2_GMS"]["value"], pilot2["gems"]);

  ASSERT_TRUE(end.is_object());
  EXPECT_EQ(end["scene"], "Home");
  EXPECT_EQ(end["orientation"], "Portrait");
  EXPECT_EQ(end["prefs"]["G6_High_Score"]["value"], int(pilot2["Score"].get<float>()));
}

INSTANTIATE_TEST_SUITE_P(Variants, StageDemo, ::testing::Values("6", "6.1"));

}  // namespace
}  // namespace gz::test
