// The shipped demo scripts of scenes "6" and "6.1", replayed through the gazehub binary with
// the seed they were recorded with: the pilot's flight still plays out (a long first flight,
// a crash, a continue paid with rings, a second crash, home). A change of the tuning or the
// scene that breaks them shows here.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "games/stage/stage_fixture.h"
#include "support/read_json.h"
#include "support/run_binary.h"

namespace gz::test {
namespace {

using nlohmann::json;

const json& object(const json& dump, const std::string& path) {
  for (const json& o : dump["objects"])
    if (o["path"] == path) return o;
  static const json kNone = json::object();
  ADD_FAILURE() << "no " << path << " in the dump";
  return kNone;
}

class StageDemo : public ::testing::TestWithParam<const char*> {};

TEST_P(StageDemo, TheDemoScriptPlaysThroughTheRealScene) {
  TempDir dir;
  json script = readJson(stageAssets() + "/demo/" + GetParam() + ".json");
  ASSERT_TRUE(script.is_array());
  double lossAt = -1, secondLossAt = -1;
  for (const json& a : script) {
    const json look = a.value("look", json());
    if (look == "Game/Lobby/GameOver/Continue") lossAt = a["at"];
    if (look == "Game/Lobby/GameOver/Home") secondLossAt = a["at"];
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
                 stageAssets() + " --input " + input + " --dump " + dir.file("end.json"));
  ASSERT_EQ(r.code, 0) << r.output;

  const json loss = readJson(dir.file("loss.json"));
  ASSERT_TRUE(loss.is_object());
  EXPECT_TRUE(object(loss, "Game/Lobby/GameOver")["activeInHierarchy"].get<bool>());
  const json& pilot1 = object(loss, "Game/Player")["components"]["GSixPlayerController"];
  EXPECT_FALSE(pilot1["GameRunning"].get<bool>());
  EXPECT_GE(pilot1["gems"].get<int>(), 425) << "five rings before the loss";
  EXPECT_EQ(loss["prefs"]["G_2_GMS"]["value"], pilot1["gems"]) << "written at the crash";

  const json again = readJson(dir.file("again.json"));
  ASSERT_TRUE(again.is_object());
  const json& pilot2 = object(again, "Game/Player")["components"]["GSixPlayerController"];
  EXPECT_FALSE(pilot2["GameRunning"].get<bool>());
  EXPECT_GT(pilot2["Score"].get<float>(), pilot1["Score"].get<float>()) << "continued";
  EXPECT_GE(pilot2["gems"].get<int>(), pilot1["gems"].get<int>() - 5) << "paid 5, then rings";
  EXPECT_LT(pilot2["gems"].get<int>(), pilot1["gems"].get<int>());
  EXPECT_EQ(again["prefs"]["G_2_GMS"]["value"], pilot2["gems"]);

  const json end = readJson(dir.file("end.json"));
  ASSERT_TRUE(end.is_object());
  EXPECT_EQ(end["scene"], "Home");
  EXPECT_EQ(end["orientation"], "Portrait");
  EXPECT_EQ(end["prefs"]["G6_High_Score"]["value"], int(pilot2["Score"].get<float>()));
}

INSTANTIATE_TEST_SUITE_P(Variants, StageDemo, ::testing::Values("6", "6.1"));

}  // namespace
}  // namespace gz::test
