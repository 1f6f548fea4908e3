// The stereo kit driven from outside, as QA does: the runner's trigger, gear and close verbs
// on a stereo scene file.
#include <gtest/gtest.h>

#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>

#include "engine/xr/profile.h"
#include "support/run_binary.h"
#include "support/temp_dir.h"

namespace gz::test {
namespace {

TEST(StereoRunner, GearPicksTheNextProfileAndCloseGoesHome) {
  TempDir dir;
  // The gyro value is a quaternion in x, y, z, w order: 0.7071 is the sine and cosine of 45
  // degrees, a quarter turn about x, which is how an upright phone facing ahead reads. The middle
  // dump falls after the gear press and before the close, while the stereo scene is still loaded.
  const std::string input = dir.write("input.json", R"([
    {"at": 0.2, "gyro": [0.7071, 0, 0, 0.7071]},
    {"at": 0.3, "trigger": true}, {"at": 0.4, "trigger": false},
    {"at": 0.5, "gear": true},
    {"at": 0.7, "dump": ")" + dir.file("mid.json") + R"("},
    {"at": 1.0, "close": true}])");
  // The preferences file is new, so the run starts on the first built-in profile and one gear
  // press leads to the second.
  const RunResult r = runGazehub("run Stereo --assets '" + std::string(GAZEHUB_TEST_DATA) +
                                 "/xr' --frames 90 --quiet --prefs '" + dir.file("p.sqlite") +
                                 "' --input '" + input + "' --dump '" + dir.file("end.json") + "'");
  ASSERT_EQ(r.code, 0) << r.output;
  EXPECT_NE(r.output.find("scene=Home"), std::string::npos) << r.output;
  std::ifstream f(dir.file("end.json"));
  std::stringstream ss;
  ss << f.rdbuf();
  const nlohmann::json end = nlohmann::json::parse(ss.str());
  EXPECT_EQ(end["orientation"], "Portrait");
  // The message may be on any line of the log, so the whole log is searched for the quoted profile
  // name.
  bool applied = false;
  for (const auto& line : end["log"])
    applied |= line.get<std::string>().find("headset profile \"Viewer, second generation\"") !=
               std::string::npos;
  EXPECT_TRUE(applied) << end["log"].dump();
  EXPECT_EQ(end["prefs"]["xr_headset_profile"]["type"], "string") << "remembered in the store";
  // Mid-run the head followed the upright phone (driven by the kit) and looked ahead.
  std::ifstream m(dir.file("mid.json"));
  std::stringstream ms;
  ms << m.rdbuf();
  const nlohmann::json mid = nlohmann::json::parse(ms.str());
  for (const auto& o : mid["objects"])
    if (o["path"] == "Rig/Head") {
      // More than ten applied frames show the driver working throughout the run, not just once at
      // the start.
      EXPECT_GT(o["components"]["HeadPoseDriver"]["appliedFrames"].get<int>(), 10);
      // Element 3 is w, the cosine of half the turn. It is 1 for no rotation, and the tolerance of
      // 0.001 lets the head be about 5 degrees off.
      EXPECT_NEAR(o["rotation"][3].get<double>(), 1.0, 1e-3) << o["rotation"].dump();
    }
}

// Each command is a run of its own, so the preferences file is all that carries the profile from
// one to the next. A refused import must exit with 2 and leave that file's profile alone.
TEST(StereoRunner, HeadsetImportRemembersAGoodPayloadAndRefusesABadOne) {
  TempDir dir;
  HeadsetProfile p = builtInProfiles()[1];
  p.name = "Tall";
  const std::string store = " --prefs '" + dir.file("p.sqlite") + "'";
  RunResult r = runGazehub("headset import '" + profileToPayload(p) + "'" + store);
  ASSERT_EQ(r.code, 0) << r.output;
  EXPECT_NE(r.output.find("headset profile \"Tall\" saved"), std::string::npos);
  r = runGazehub("headset import 'bad*payload'" + store);
  EXPECT_EQ(r.code, 2);
  EXPECT_NE(r.output.find("not base64url; the headset profile stays"), std::string::npos)
      << r.output;
  // Only the name differs from the profile accepted above, so the refusal can come from nothing
  // else in the payload.
  p.name = "Caf\xe9";  // Latin-1, in a URL as a viewer's code carries it
  r = runGazehub("headset import 'https://example.org/c?p=" + profileToPayload(p) + "'" + store);
  EXPECT_EQ(r.code, 2) << r.output;
  EXPECT_NE(r.output.find("name is not UTF-8 text; the headset profile stays"), std::string::npos)
      << r.output;
  // Read after both refusals: finding the first name here shows that neither of them replaced the
  // saved profile.
  r = runGazehub("prefs dump" + store);
  EXPECT_NE(r.output.find("Tall"), std::string::npos) << r.output;
}

}  // namespace
}  // namespace gz::test
