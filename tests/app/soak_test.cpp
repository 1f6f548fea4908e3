// The soak: scenes found in the asset folder, an error failing its scene by name, and what
// counts as memory that is not flat.
#include "app/soak.h"

#include <gtest/gtest.h>

#include <cstdlib>

#include "support/run_binary.h"
#include "support/temp_dir.h"

namespace gz {
namespace {

TEST(Soak, PlaysEveryShippedSceneButTheFixturesAndFailsTheOneThatLogsAnError) {
  test::TempDir d;
  d.write("scenes/Calm.json", R"({"objects": [{"name": "Camera", "tag": "MainCamera",
      "components": [{"type": "Camera"}]}, {"name": "Button", "components": [
      {"type": "RectTransform"}, {"type": "Button"}]}]})");
  // Added by a later game: picked up from the folder.
  d.write("scenes/Later.json", R"({"objects": [{"name": "Only"}]})");
  d.write(
      "scenes/Noisy.json",
      R"({"objects": [{"name": "AllMaster", "components": [{"type": "AllMaster", "GS": "none"}]}]})");
  // Fixtures of the tests are not played (these would fail to load).
  d.write("scenes/Sample.json", "{");
  d.write("scenes/FrameworkTest.1.json", "{");
  EXPECT_EQ(soakScenes(d.path()), (std::vector<std::string>{"Calm", "Later", "Noisy"}));

  // The binary finds the folder as a shipped build finds its assets.
  setenv("GAZEHUB_ASSETS", d.path().c_str(), 1);
  const test::RunResult r = test::runGazehub("soak --minutes 0.05 --seed 4");
  const test::RunResult one = test::runGazehub("soak Calm --minutes 0.05");
  unsetenv("GAZEHUB_ASSETS");
  EXPECT_EQ(r.code, 1) << r.output;
  EXPECT_NE(r.output.find("scene=Calm frames=180 "), std::string::npos) << r.output;
  EXPECT_NE(r.output.find("scene=Later frames=180 "), std::string::npos) << r.output;
  EXPECT_NE(r.output.find("gazehub soak: scene Noisy: logged at"), std::string::npos) << r.output;
  EXPECT_NE(r.output.find("failed: Noisy\n"), std::string::npos) << r.output;
  EXPECT_EQ(r.output.find("Sample"), std::string::npos) << r.output;

  EXPECT_EQ(one.code, 0) << one.output;
  EXPECT_NE(one.output.find("result=ok"), std::string::npos) << one.output;
  EXPECT_EQ(test::runGazehub("soak --minutes 0").code, 2);
}

TEST(Soak, MemoryIsFlatWhenTheSecondHalfStaysWithinTheSlackOfWhatCameBefore) {
  struct Case {
    const char* what;
    SoakPeaks<long> rss;
    SoakPeaks<int64_t> hubLive;
    const char* grew;  // a part of the reason, or "" for flat
  };
  const long mb = 1024;
  const Case cases[] = {
      {"steady", {100 * mb, 100 * mb, 101 * mb}, {10000, 10000, 10100}, ""},
      {"a cache filled once, in the first half",
       {100 * mb, 130 * mb, 130 * mb},
       {10000, 18000, 18000},
       ""},
      {"resident set still growing",
       {100 * mb, 100 * mb, 120 * mb},
       {10000, 10000, 10000},
       "resident memory grew after the warm-up from 100 MB to 120 MB"},
      {"live allocations still growing",
       {100 * mb, 100 * mb, 100 * mb},
       {10000, 10100, 10700},
       "live allocations in \"Home\" grew after the warm-up from 10100 to 10700"},
  };
  for (const Case& c : cases) {
    SoakReport r;
    r.rssKb = c.rss;
    r.places = {SoakPlace{"7", {9000, 9000, 9000}}, SoakPlace{"Home", c.hubLive}};
    const std::string why = memoryGrowth(r);
    if (*c.grew)
      EXPECT_NE(why.find(c.grew), std::string::npos) << c.what << ": " << why;
    else
      EXPECT_EQ(why, "") << c.what;
  }

  // Flat memory over a line that judged little of its run proves nothing.
  const struct {
    double judged;
    bool fails;
  } judged[] = {{30, false}, {15, false}, {14.9, true}, {0, true}};
  for (const auto& j : judged) {
    SoakReport r;
    r.frames = 3600;
    r.judgedSeconds = j.judged;
    r.places = {SoakPlace{"7", {9000, 9000, 9000}}};
    const std::string why = memoryGrowth(r);
    EXPECT_EQ(why.find("judged only") != std::string::npos, j.fails) << j.judged << ": " << why;
  }
}

// Scenes the hub first shows late (a game launched from it) once left nothing judged in a short
// soak. Every scene is shown before the clock starts now, so half of every run is judged.
TEST(Soak, AShortSoakOfShippedScenesJudgesTheSecondHalf) {
  const test::RunResult r = test::runGazehub("soak 7 Wenmoor8 --minutes 1");
  EXPECT_EQ(r.code, 0) << r.output;
  for (const char* scene : {"7", "Wenmoor8"}) {
    const size_t at = r.output.find(std::string("scene=") + scene + " frames=3600 ");
    ASSERT_NE(at, std::string::npos) << r.output;
    const std::string line = r.output.substr(at, r.output.find('\n', at) - at);
    const size_t judged = line.find("judged_s=");
    ASSERT_NE(judged, std::string::npos) << line;
    EXPECT_GE(std::atof(line.c_str() + judged + 9), 30) << line;
    EXPECT_EQ(line.find("->0.0 "), std::string::npos) << "the judged half has samples: " << line;
    EXPECT_NE(line.find("result=ok"), std::string::npos) << line;
  }
}

}  // namespace
}  // namespace gz
