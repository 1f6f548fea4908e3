// The shipped demo scripts of scenes "4" and "4.1", replayed through the gazehub binary: a
// ride of the meadow lap through its end, back to the lobby by the car's control, a ride of
// the snow lap, and home to the hub from the lobby (by gaze, or the back key on the phone).
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "framework/framework_fixture.h"
#include "support/assets.h"
#include "support/read_json.h"
#include "support/run_binary.h"
#include "support/temp_dir.h"

namespace gz::test {
namespace {

using nlohmann::json;

const json* object(const json& dump, const std::string& path) {
  for (const json& o : dump["objects"])
    if (o["path"] == path) return &o;
  ADD_FAILURE() << "no " << path << " in the dump";
  return nullptr;
}

int restarts(const json& dump) {
  int n = 0;
  for (const json& l : dump["log"]) n += l == "Restart";
  return n;
}

class LapsDemo : public ::testing::TestWithParam<const char*> {};

TEST_P(LapsDemo, RidesTwoLapsInARowAndGoesHome) {
  TempDir dir;
  json script = readJson(shippedAssets() + "/demo/" + GetParam() + ".json");
  ASSERT_TRUE(script.is_array());
  // Dumps in the first ride after its lap's end, back in the lobby, and in the second ride.
  script.push_back({{"at", 51.0}, {"dump", dir.file("ride1.json")}});
  script.push_back({{"at", 56.0}, {"dump", dir.file("lobby.json")}});
  script.push_back({{"at", 90.0}, {"dump", dir.file("ride2.json")}});
  std::stable_sort(script.begin(), script.end(),
                   [](const json& a, const json& b) { return a["at"] < b["at"]; });
  const std::string input = dir.write("input.json", script.dump());
  const RunResult r =
      runGazehub(std::string("run ") + GetParam() + " --quiet --frames 7200 --prefs " +
                 dir.file("prefs.sqlite") + " --assets " + shippedAssets() + " --input " + input +
                 " --dump " + dir.file("end.json"));
  ASSERT_EQ(r.code, 0) << r.output;

  const json ride1 = readJson(dir.file("ride1.json"));
  ASSERT_TRUE(ride1.is_object());
  const json* car = object(ride1, "CarLaps/Car");
  ASSERT_TRUE(car);
  EXPECT_EQ((*car)["components"]["Animator"]["state"], "Lap0");
  EXPECT_EQ(restarts(ride1), 1) << "the meadow lap came round once and goes on";
  EXPECT_TRUE((*car)["components"]["AudioSource"]["playing"].get<bool>());

  const json lobby = readJson(dir.file("lobby.json"));
  ASSERT_TRUE(lobby.is_object());
  EXPECT_TRUE((*object(lobby, "CarLaps/Lobby"))["activeInHierarchy"].get<bool>());
  EXPECT_FALSE((*object(lobby, "CarLaps/Laps/GFourLap0"))["activeInHierarchy"].get<bool>());
  EXPECT_EQ((*object(lobby, "CarLaps/Car"))["components"]["Animator"]["state"], "Parked");

  const json ride2 = readJson(dir.file("ride2.json"));
  ASSERT_TRUE(ride2.is_object());
  const json& game = (*object(ride2, "CarLaps"))["components"]["GFourGameController"];
  EXPECT_EQ(game["LapIndex"], 2);
  EXPECT_TRUE(game["isStartLap"].get<bool>());
  EXPECT_EQ((*object(ride2, "CarLaps/Car"))["components"]["Animator"]["state"], "Lap2");
  EXPECT_TRUE((*object(ride2, "CarLaps/Laps/GFourLap2"))["activeInHierarchy"].get<bool>());

  const json end = readJson(dir.file("end.json"));
  ASSERT_TRUE(end.is_object());
  EXPECT_EQ(end["scene"], "Home");
  EXPECT_EQ(end["orientation"], "Portrait");
}

INSTANTIATE_TEST_SUITE_P(Variants, LapsDemo, ::testing::Values("4", "4.1"), [](const auto& info) {
  return std::string(info.param) == "4" ? "Stereo" : "Flat";
});

}  // namespace
}  // namespace gz::test
