// The shipped demo scripts of scenes "8" and "8.1", replayed through the gazehub binary with
// the seed they were recorded with: the walk still plays out (waves, a loss, a continue paid
// with picked gems, a second loss, home). A change of the tuning or the scene that breaks
// them shows here.
#include <gtest/gtest.h>

#include <algorithm>

#include "games/waypoint/waypoint_fixture.h"
#include "support/dump_json.h"
#include "support/run_binary.h"

namespace gz::test {
namespace {

using nlohmann::json;

const json& gunner(const json& dump) {
  return dumpedObject(dump, "Game/Player")["components"]["GEightPlayerController"];
}

class WaypointDemo : public ::testing::TestWithParam<const char*> {};

TEST_P(WaypointDemo, TheDemoScriptPlaysThroughTheRealScene) {
  TempDir dir;
  json script = readJson(waypointAssets() + "/demo/" + GetParam() + ".json");
  ASSERT_TRUE(script.is_array());
  double lossAt = -1, secondLossAt = -1;
  for (const json& a : script) {
    const json look = a.value("look", json());
    if (look == "Game/GameOver/Continue") lossAt = a["at"];
    if (look == "Game/GameOver/Home") secondLossAt = a["at"];
  }
  ASSERT_GT(lossAt, 30) << "the demo loses, after a while";
  ASSERT_GT(secondLossAt, lossAt);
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
                 waypointAssets() + " --input " + input + " --dump " + dir.file("end.json"));
  ASSERT_EQ(r.code, 0) << r.output;

  const json loss = readJson(dir.file("loss.json"));
  ASSERT_TRUE(loss.is_object());
  EXPECT_TRUE(dumpedObject(loss, "Game/GameOver")["activeInHierarchy"].get<bool>());
  const json& first = gunner(loss);
  EXPECT_EQ(first["Health"], 0);
  EXPECT_GE(first["Score"].get<int>(), 20);
  const int gemsAtLoss = loss["prefs"]["G_2_GMS"]["value"].get<int>() - 420;
  EXPECT_GE(gemsAtLoss, 10) << "gems picked on the path pay the continue";

  const json again = readJson(dir.file("again.json"));
  ASSERT_TRUE(again.is_object());
  EXPECT_TRUE(dumpedObject(again, "Game/GameOver")["activeInHierarchy"].get<bool>());
  const json& second = gunner(again);
  EXPECT_EQ(second["Health"], 0);
  EXPECT_GT(second["Score"].get<int>(), first["Score"].get<int>()) << "continued, score kept";
  const int gemsAgain = again["prefs"]["G_2_GMS"]["value"].get<int>() - 420;
  EXPECT_GE(gemsAgain, gemsAtLoss - 10) << "paid 10, then picked more";
  EXPECT_LT(gemsAgain, gemsAtLoss);

  const json end = readJson(dir.file("end.json"));
  ASSERT_TRUE(end.is_object());
  EXPECT_EQ(end["scene"], "Home");
  EXPECT_EQ(end["orientation"], "Portrait");
  EXPECT_EQ(end["prefs"]["G_8_High_Score"]["value"], second["Score"]);
}

INSTANTIATE_TEST_SUITE_P(Variants, WaypointDemo, ::testing::Values("8", "8.1"));

}  // namespace
}  // namespace gz::test
