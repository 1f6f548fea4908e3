// Demo scripts: every game scene ships a valid one, a run of it ends without errors, and the
// scene benchmark plays it.
#include "app/demo.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <regex>

#include "framework/framework_fixture.h"
#include "support/assets.h"
#include "support/run_binary.h"

namespace gz::test {
namespace {

TEST(Demos, EveryGameSceneShipsOneThatParses) {
  namespace fs = std::filesystem;
  const std::string assets = shippedAssets();
  // Matches whole names made of digits with an optional .1, such as 12 or 12.1, but not Home or
  // FrameworkTest.1. stem() drops just the last extension, so 12.1.json is tested as 12.1.
  const std::regex gameScene(R"(\d+(\.1)?)");
  for (const auto& e : fs::directory_iterator(assets + "/scenes")) {
    const std::string scene = e.path().stem().string();
    if (std::regex_match(scene, gameScene)) {
      EXPECT_FALSE(demoPath(assets, scene).empty()) << "game scene " << scene << " ships no demo";
    }
  }
  const std::vector<std::string> scenes = demoScenes(assets);
  // The digit pattern above does not cover this scene, so it is looked for by name.
  EXPECT_NE(std::find(scenes.begin(), scenes.end(), "FrameworkTest.1"), scenes.end());
  EXPECT_EQ(std::find(scenes.begin(), scenes.end(), "Home"), scenes.end()) << "the hub is no game";
  for (const std::string& s : scenes) {
    // Declared inside the loop so that each demo is loaded into an empty list, and actions from
    // one script cannot hide an empty one after it.
    std::vector<InputAction> actions;
    std::string error;
    EXPECT_TRUE(loadDemo(demoPath(assets, s), actions, error)) << error;
    EXPECT_FALSE(actions.empty()) << s;
  }
}

TEST(Demos, FrameworkTestDemosPlayToTheHub) {
  TempDir dir;
  for (const char* scene : {"FrameworkTest", "FrameworkTest.1"}) {
    // Both runs use the same preferences file, so the second starts with whatever the first stored
    // there.
    const RunResult r = runGazehub(std::string("run ") + scene + " --quiet --frames 1500 --prefs " +
                                   dir.file("prefs.sqlite") + " --input " + shippedAssets() +
                                   "/demo/" + scene + ".json");
    EXPECT_EQ(r.code, 0) << r.output;
    EXPECT_NE(r.output.find("scene=Home"), std::string::npos) << scene << ": " << r.output;
  }
}

TEST(Demos, SceneBenchmarkPlaysTheDemoForAMinute) {
  const RunResult r = runGazehub("bench scene:FrameworkTest.1");
  EXPECT_EQ(r.code, 0) << r.output;
  // 3600 frames are one minute at 60 Hz. Time and allocations vary between machines and builds, so
  // the pattern fixes just the case name and the frame count.
  EXPECT_TRUE(std::regex_search(
      r.output,
      std::regex(
          R"(case=scene:FrameworkTest\.1 frames=3600 us_per_frame=[0-9.]+ allocs_per_frame=[0-9.]+)")))
      << r.output;
  const RunResult bad = runGazehub("bench scene:NoSuchScene");
  // An unknown scene has to end with exit code 2 and be named in the output.
  EXPECT_EQ(bad.code, 2);
  EXPECT_NE(bad.output.find("NoSuchScene"), std::string::npos) << bad.output;
}

}  // namespace
}  // namespace gz::test
