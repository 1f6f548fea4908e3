// The shipped demo scripts of scenes "1" and "1.1", replayed through the gazehub binary with
// the seed they were recorded with: they still play the game as the bot did (kills, a loss,
// a continue paid with shot gems, home). A change of the game's tuning or scene that breaks
// them shows here; record them again with GAZEHUB_WRITE_SHOOTER_DEMO=assets/demo.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "games/shooter/shooter_fixture.h"
#include "support/demo_replay.h"

namespace gz::test {
namespace {

using nlohmann::json;

const json& component(const json& dump, const std::string& path, const std::string& cls) {
  for (const json& o : dump["objects"])
    if (o["path"] == path) return o["components"][cls];
  static const json kNone;
  ADD_FAILURE() << "no " << path << " in the dump";
  return kNone;
}

bool active(const json& dump, const std::string& path) {
  for (const json& o : dump["objects"])
    if (o["path"] == path) return o.value("activeInHierarchy", false);
  return false;
}

class ShooterDemo : public ::testing::TestWithParam<const char*> {};

TEST_P(ShooterDemo, TheDemoScriptPlaysThroughTheRealScene) {
  const DemoReplay run = replayDemo(GetParam(), "Game/GameOver/Continue", "Game/GameOver/Home");
  const json& loss = run.loss;
  const json& again = run.again;
  const json& end = run.end;

  ASSERT_TRUE(loss.is_object());
  EXPECT_TRUE(active(loss, "Game/GameOver"));
  const json& game1 = component(loss, "Game", "GOneGameController");
  EXPECT_GE(game1["Kill"].get<int>(), 20);
  EXPECT_GE(game1["gems"].get<int>(), 425) << "five gems shot before the loss";

  ASSERT_TRUE(again.is_object());
  EXPECT_TRUE(active(again, "Game/GameOver"));
  const json& game2 = component(again, "Game", "GOneGameController");
  EXPECT_GT(game2["Kill"].get<int>(), game1["Kill"].get<int>()) << "continued with the kills";
  // The continue cost five; a gem or two may be shot again before the second loss.
  EXPECT_GE(game2["gems"].get<int>(), game1["gems"].get<int>() - 5);
  EXPECT_LE(game2["gems"].get<int>(), game1["gems"].get<int>() - 3);

  ASSERT_TRUE(end.is_object());
  EXPECT_EQ(end["scene"], "Home");
  EXPECT_EQ(end["orientation"], "Portrait");
  EXPECT_EQ(end["prefs"]["G_2_Max_Kill"]["value"], game2["Kill"]);
}

INSTANTIATE_TEST_SUITE_P(Variants, ShooterDemo, ::testing::Values("1", "1.1"));

}  // namespace
}  // namespace gz::test
