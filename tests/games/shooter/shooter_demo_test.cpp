// The shipped demo scripts of scenes "1" and "1.1", replayed through the gazehub binary with
// the seed they were recorded with: they still play the game as the bot did (kills, a loss,
// a continue paid with shot gems, home). A change of the game's tuning or scene that breaks
// them shows here; record them again with GAZEHUB_WRITE_SHOOTER_DEMO=assets/demo.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "games/shooter/shooter_fixture.h"
#include "support/read_json.h"
#include "support/run_binary.h"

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
  TempDir dir;
  json script = readJson(shooterAssets() + "/demo/" + GetParam() + ".json");
  ASSERT_TRUE(script.is_array());
  double lossAt = -1, secondLossAt = -1;
  for (const json& a : script) {
    if (a.value("look", "") == "Game/GameOver/Continue") lossAt = a["at"];
    if (a.value("look", "") == "Game/GameOver/Home") secondLossAt = a["at"];
  }
  ASSERT_GT(lossAt, 30) << "the demo loses, after a while";
  ASSERT_GT(secondLossAt, lossAt);
  // Dumps change nothing in the run: one at each loss.
  json withDumps = script;
  withDumps.push_back({{"at", lossAt}, {"dump", dir.file("loss.json")}});
  withDumps.push_back({{"at", secondLossAt}, {"dump", dir.file("again.json")}});
  std::stable_sort(withDumps.begin(), withDumps.end(),
                   [](const json& a, const json& b) { return a["at"] < b["at"]; });
  const std::string input = dir.write("input.json", withDumps.dump());
  const int frames = int((secondLossAt + 4) * 60);
  const RunResult r =
      runGazehub(std::string("run ") + GetParam() + " --quiet --seed 1 --frames " +
                 std::to_string(frames) + " --prefs " + dir.file("prefs.sqlite") + " --assets " +
                 shooterAssets() + " --input " + input + " --dump " + dir.file("end.json"));
  ASSERT_EQ(r.code, 0) << r.output;

  const json loss = readJson(dir.file("loss.json"));
  ASSERT_TRUE(loss.is_object());
  EXPECT_TRUE(active(loss, "Game/GameOver"));
  const json& game1 = component(loss, "Game", "GOneGameController");
  EXPECT_GE(game1["Kill"].get<int>(), 20);
  EXPECT_GE(game1["gems"].get<int>(), 425) << "five gems shot before the loss";

  const json again = readJson(dir.file("again.json"));
  ASSERT_TRUE(again.is_object());
  EXPECT_TRUE(active(again, "Game/GameOver"));
  const json& game2 = component(again, "Game", "GOneGameController");
  EXPECT_GT(game2["Kill"].get<int>(), game1["Kill"].get<int>()) << "continued with the kills";
  EXPECT_EQ(game2["gems"].get<int>(), game1["gems"].get<int>() - 5);

  const json end = readJson(dir.file("end.json"));
  ASSERT_TRUE(end.is_object());
  EXPECT_EQ(end["scene"], "Home");
  EXPECT_EQ(end["orientation"], "Portrait");
  EXPECT_EQ(end["prefs"]["G_2_Max_Kill"]["value"], game2["Kill"]);
}

INSTANTIATE_TEST_SUITE_P(Variants, ShooterDemo, ::testing::Values("1", "1.1"));

}  // namespace
}  // namespace gz::test
