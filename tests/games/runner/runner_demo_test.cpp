// The shipped demo scripts of scenes "7" and "7.1", replayed through the gazehub binary with
// the seed they were recorded with: they still play the game as the bot did (gems, a crash, a
// continue paid with them, a second crash, home). A change of the tuning or the scene that
// breaks them shows here; the scene test records them again.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "support/read_json.h"
#include "support/run_binary.h"
#include "support/temp_dir.h"

namespace gz::test {
namespace {

using nlohmann::json;

// The test reads a demo script to learn when it looks at the continue and home controls, adds
// state dumps at those moments and writes the result to a temporary directory. The binary then
// plays it in one run, and the dumps are compared with one another: loss against payment for the
// gems, first crash against second for the score, and the end state for scene and stored best. The
// helpers find the shipped assets and look up an object in a dump by its path.
std::string assets() {
  return std::string(GAZEHUB_TEST_DATA) + "/../../assets";
}

// The result refers into dump, so the dump must outlive it. A path that is not found fails the
// test and yields a static empty object, which keeps the reference valid.
const json& find(const json& dump, const std::string& path) {
  for (const json& o : dump["objects"])
    if (o["path"] == path) return o;
  static const json kNone = json::object();
  ADD_FAILURE() << "no " << path << " in the dump";
  return kNone;
}

class RunnerDemo : public ::testing::TestWithParam<const char*> {};

TEST_P(RunnerDemo, TheDemoScriptPlaysThroughTheRealScene) {
  TempDir dir;
  json script = readJson(assets() + "/demo/" + GetParam() + ".json");
  ASSERT_TRUE(script.is_array());
  // The value -1 stands for a look that was not found, and the checks after the loop reject it. If
  // a control is looked at more than once, the last time counts.
  double continueAt = -1, homeAt = -1;
  for (const json& a : script) {
    if (!a.contains("look") || !a["look"].is_string()) continue;
    if (a["look"] == "Game/Player/GameOver/Continue") continueAt = a["at"];
    if (a["look"] == "Game/Player/GameOver/Home") homeAt = a["at"];
  }
  ASSERT_GT(continueAt, 30) << "the demo loses, after a while";
  ASSERT_GT(homeAt, continueAt);
  json withDumps = script;
  withDumps.push_back({{"at", continueAt}, {"dump", dir.file("loss.json")}});
  withDumps.push_back({{"at", continueAt + 3.2}, {"dump", dir.file("paid.json")}});
  withDumps.push_back({{"at", homeAt}, {"dump", dir.file("again.json")}});
  // The dumps were appended out of time order. A stable sort keeps the script's own action ahead
  // of a dump with the same time.
  std::stable_sort(withDumps.begin(), withDumps.end(),
                   [](const json& a, const json& b) { return a["at"] < b["at"]; });
  const std::string input = dir.write("input.json", withDumps.dump());
  // The run goes on for four seconds after the look at the home control: with that look at 70 s it
  // lasts 4440 frames.
  const RunResult r =
      runGazehub(std::string("run ") + GetParam() + " --quiet --seed 1 --frames " +
                 std::to_string(int((homeAt + 4) * 60)) + " --prefs " + dir.file("prefs.sqlite") +
                 " --assets " + assets() + " --input " + input + " --dump " + dir.file("end.json"));
  ASSERT_EQ(r.code, 0) << r.output;

  const json loss = readJson(dir.file("loss.json"));
  const json again = readJson(dir.file("again.json"));
  const json paid = readJson(dir.file("paid.json"));
  const json end = readJson(dir.file("end.json"));
  ASSERT_TRUE(loss.is_object() && paid.is_object() && again.is_object() && end.is_object());
  EXPECT_FALSE(find(paid, "Game/Player/GameOver")["active"]);
  for (const json* d : {&loss, &again}) EXPECT_TRUE(find(*d, "Game/Player/GameOver")["active"]);
  const json& p1 = find(loss, "Game/Player")["components"]["GSevenPlayerController"];
  const json& p2 = find(again, "Game/Player")["components"]["GSevenPlayerController"];
  const json& g1 = find(loss, "Game")["components"]["GSevenGameController"];
  const json& g2 = find(paid, "Game")["components"]["GSevenGameController"];
  EXPECT_GE(g1["Gems"].get<int>(), 425) << "five gems picked up before the crash";
  EXPECT_EQ(g2["Gems"].get<int>(), g1["Gems"].get<int>() - 5) << "the continue was paid";
  EXPECT_GT(p2["Score"].get<int>(), p1["Score"].get<int>()) << "it continued with the score";
  EXPECT_EQ(end["scene"], "Home");
  EXPECT_EQ(end["orientation"], "Portrait");
  // The preferences file is new for this run, and the second crash has the higher score, so that
  // score must be the stored best.
  EXPECT_EQ(end["prefs"]["G7_High_Score"]["value"], p2["Score"]);
}

INSTANTIATE_TEST_SUITE_P(Variants, RunnerDemo, ::testing::Values("7", "7.1"), [](const auto& info) {
  return std::string(info.param) == "7" ? "Stereo" : "Flat";
});

}  // namespace
}  // namespace gz::test
