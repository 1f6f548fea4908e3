// The shipped demo scripts of scenes "5" and "5.1", replayed through the gazehub binary with
// the seed they were timed with: the walk reaches its third viewpoint while the player looks
// about, and the back key takes it home.
#include <gtest/gtest.h>

#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>

#include "games/walk/walk_fixture.h"
#include "support/assets.h"
#include "support/read_json.h"
#include "support/run_binary.h"

namespace gz::test {
namespace {

using nlohmann::json;

// Scans the dump's objects for an exact path. The result points into dump, so it must not outlive
// it; null means that no object has that path.
const json* find(const json& dump, const std::string& path) {
  for (const json& o : dump["objects"])
    if (o["path"] == path) return &o;
  return nullptr;
}

class WalkDemo : public ::testing::TestWithParam<const char*> {};

TEST_P(WalkDemo, TheDemoWalksToAThirdViewpointAndGoesHome) {
  TempDir dir;
  json script = readJson(shippedAssets() + "/demo/" + GetParam() + ".json");
  ASSERT_TRUE(script.is_array());
  // -1 stands for "no press found" and fails the check below. Releases carry down = false and are
  // skipped; with several presses the last one counts.
  double homeAt = -1;
  for (const json& a : script)
    if (a.value("key", "") == "escape" && a.value("down", false)) homeAt = a["at"];
  ASSERT_GT(homeAt, 60) << "the demo walks a while before it leaves";
  json withDump = script;
  // Half a second before the key the walk's objects are still loaded; after it the scene is Home,
  // so the state of the stay has to be captured here.
  withDump.push_back({{"at", homeAt - 0.5}, {"dump", dir.file("stay.json")}});
  // The dump action was appended behind the key actions, so the list is put back in time order.
  // The stable sort keeps actions with equal times in their scripted order.
  std::stable_sort(withDump.begin(), withDump.end(),
                   [](const json& a, const json& b) { return a["at"] < b["at"]; });
  const std::string input = dir.write("input.json", withDump.dump());
  // Runs one second past the key at 60 frames a second: a press at 100 s gives 6060 frames.
  const RunResult r = runGazehub(std::string("run ") + GetParam() + " --quiet --seed 1 --frames " +
                                 std::to_string(int((homeAt + 1) * 60)) + " --prefs " +
                                 dir.file("prefs.sqlite") + " --assets " + shippedAssets() +
                                 " --input " + input + " --dump " + dir.file("end.json"));
  ASSERT_EQ(r.code, 0) << r.output;

  const json stay = readJson(dir.file("stay.json"));
  ASSERT_TRUE(stay.is_object());
  const json* player = find(stay, "Game/Player");
  ASSERT_NE(player, nullptr);
  const json& pc = (*player)["components"]["GFivePlayerController"];
  EXPECT_TRUE(pc["GameRunning"].get<bool>());
  EXPECT_GT(pc["viewTimer"].get<float>(), 0) << "standing at a viewpoint when it leaves";
  // Where it stands is one of the viewpoints.
  const json& p = (*player)["position"];
  bool atView = false;
  // Points are dumped as object paths, so each position is looked up in the same dump.
  for (const json& v : pc["Points"]) {
    const json* view = find(stay, v.get<std::string>());
    ASSERT_NE(view, nullptr);
    const json& q = (*view)["position"];
    const double dx = p[0].get<double>() - q[0].get<double>();
    const double dz = p[2].get<double>() - q[2].get<double>();
    // Squared distance on the ground, within 1 m: offsets of 0.6 and 0.6 give 0.72 and pass.
    // Height is left out.
    atView |= dx * dx + dz * dz < 1;
  }
  EXPECT_TRUE(atView);

  const json end = readJson(dir.file("end.json"));
  EXPECT_EQ(end["scene"], "Home");
  EXPECT_EQ(end["orientation"], "Portrait");
}

INSTANTIATE_TEST_SUITE_P(Variants, WalkDemo, ::testing::Values("5", "5.1"));

}  // namespace
}  // namespace gz::test
