// The hub driven from outside through `gazehub run` with an input file, as QA and CI do.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>

#include "support/run_binary.h"
#include "support/temp_dir.h"

namespace gz::test {
namespace {

using nlohmann::json;

// Runs the real program as a separate process, feeds it timed taps, keys and method calls from a
// JSON file, and checks the JSON dump it writes at the end. The runs of one test share a
// preferences file in the temporary directory, so a second run sees what the first one saved. The
// helpers look up objects in the dump by their scene path, which needs a dump that parsed.
class HomeRunner : public ::testing::Test {
 protected:
  /// Runs Home on today with the shared store; returns the final dump.
  json run(const std::string& today, const std::string& input, int frames,
           const std::string& extra = "") {
    // The file names carry only the date, so two runs for the same day in one test would write
    // over each other's input and dump.
    const std::string in = dir.write("input-" + today + ".json", input);
    const std::string dump = dir.file("dump-" + today + ".json");
    // The extra arguments are appended as they are and must begin with a space.
    const RunResult r = runGazehub("run Home --quiet --frames " + std::to_string(frames) +
                                   " --today " + today + " --prefs " + dir.file("prefs.sqlite") +
                                   " --input " + in + " --dump " + dump + extra);
    // ASSERT cannot be used here, since it returns without a value and this function returns json.
    EXPECT_EQ(r.code, 0) << r.output;
    std::ifstream f(dump);
    std::stringstream ss;
    ss << f.rdbuf();
    // With exceptions off, text that does not parse gives a discarded value, and the is_object
    // check in each test stops there.
    return json::parse(ss.str(), nullptr, false);
  }
  // The result refers into the dump, so the dump must outlive it.
  static const json& object(const json& dump, const std::string& path) {
    for (const json& o : dump["objects"])
      if (o["path"] == path) return o;
    // Static, so that the returned reference stays valid after the call.
    static const json kNone;
    ADD_FAILURE() << "no " << path << " in the dump";
    return kNone;
  }
  static bool active(const json& dump, const std::string& path) {
    return object(dump, path).value("activeInHierarchy", false);
  }
  TempDir dir;
};

TEST_F(HomeRunner, FirstDayThenNextDayThroughTheBinary) {
  // Day one: pick the language, continue, claim the daily bonus, press back.
  const json one = run("2024-03-07", R"([
    {"at": 0.5, "tap": "Canvas/StartPage/Texts/LanguageDialog/Panel/List/Lang4"},
    {"at": 0.6, "tap": "Canvas/StartPage/Texts/LanguageDialog/Panel/OK"},
    {"at": 0.7, "tap": "Canvas/StartPage/ButtonContinue"},
    {"at": 2.0, "tap": "Canvas/DailyBonusDialog/Panel/DailyRow/Claim"},
    {"at": 2.5, "key": "escape", "down": true},
    {"at": 2.6, "key": "escape", "down": false}])",
                       180);
  ASSERT_TRUE(one.is_object());
  EXPECT_EQ(one["scene"], "Home");
  EXPECT_EQ(one["orientation"], "Portrait");
  EXPECT_FALSE(active(one, "Canvas/StartPage"));
  EXPECT_TRUE(active(one, "Canvas/HomePage"));
  EXPECT_TRUE(active(one, "Canvas/ExitDialog"));
  const json& home = object(one, "Canvas/Home")["components"]["HomeController"];
  // The stored total runs 420 above the number the wallet shows: 445 - 420 = 25, the bonus just
  // claimed.
  EXPECT_EQ(home["Gems"], 445);
  EXPECT_EQ(home["date"], "2024/03/07");
  EXPECT_EQ(home["StartPage"], "Canvas/StartPage") << "references dump as paths";
  EXPECT_EQ(object(one, "Canvas/HomePage/TopBar/Wallet/GemViewer")["components"]["Text"]["text"],
            "25");
  EXPECT_EQ(object(one, "Canvas/HomePage/Panels/Games/PopularTitle")["components"]["Text"]["text"],
            "Beliebt")
      << "German, chosen before the home page was first shown";
  EXPECT_EQ(one["prefs"]["G_2_GMS"]["value"], 445);
  EXPECT_EQ(one["prefs"]["2024/03/07HAouijudbd"]["value"], 1);
  EXPECT_EQ(one["prefs"]["language_index"]["value"], 4);

  // Day two, a new process: the island moves on and both bonuses are open again.
  const json two = run("2024-03-08", R"([
    {"at": 0.3, "call": "Canvas/Home#HomeController.ContinueButton"},
    {"at": 2.0, "call": "Canvas/Home#HomeController.ClaimDailyBonus"}])",
                       150);
  ASSERT_TRUE(two.is_object());
  const json& h2 = object(two, "Canvas/Home")["components"]["HomeController"];
  EXPECT_EQ(h2["DAY"], 1);
  // The 445 kept in the shared preferences plus another 25.
  EXPECT_EQ(h2["Gems"], 470);
  EXPECT_FALSE(active(two, "Canvas/StartPage/Texts/LanguageDialog"))
      << "asked on the first start only";
  EXPECT_TRUE(active(two, "Canvas/DailyBonusDialog"));
  // The claim key contains the date, so the claim of the day before does not block this one.
  EXPECT_EQ(two["prefs"]["2024/03/08HAouijudbd"]["value"], 1);
}

TEST_F(HomeRunner, AMissingGameSceneIsALoggedErrorNotACrash) {
  // The hub's own assets without any game scene.
  namespace fs = std::filesystem;
  const fs::path real = fs::path(GAZEHUB_TEST_DATA) / ".." / ".." / "assets";
  const fs::path hubOnly = dir.file("assets");
  // This also creates the assets folder itself, which has to exist before the copies below.
  fs::create_directories(hubOnly / "scenes");
  fs::copy_file(real / "scenes" / "Home.json", hubOnly / "scenes" / "Home.json");
  fs::copy(real / "templates", hubOnly / "templates", fs::copy_options::recursive);
  fs::copy(real / "text", hubOnly / "text", fs::copy_options::recursive);
  // Each step clears the way for the next: the bonus dialog must be closed before the card reacts,
  // and the card opens the dialog that holds Phone. Card 2 with Phone asks for scene 2.1, which
  // was not copied.
  const json d = run("2024-03-07", R"([
    {"at": 0.2, "call": "Canvas/Home#HomeController.Continue"},
    {"at": 0.4, "tap": "Canvas/DailyBonusDialog/Panel/Close"},
    {"at": 0.6, "tap": "Canvas/HomePage/Panels/Games/List/Card2/Play"},
    {"at": 0.8, "tap": "Canvas/OpenWithDialog/Panel/Phone"}])",
                     120, " --assets " + hubOnly.string());
  ASSERT_TRUE(d.is_object());
  EXPECT_EQ(d["scene"], "Home");
  bool named = false;
  // The quotes are part of the search, so only the full scene name counts, on whichever log line
  // it stands.
  for (const json& l : d["log"])
    named = named || l.get<std::string>().find("\"2.1\"") != std::string::npos;
  EXPECT_TRUE(named) << d["log"].dump();
  EXPECT_EQ(object(d, "Canvas/Home")["components"]["HomeController"]["IsGameLoading"], false);
  EXPECT_FALSE(active(d, "Canvas/OpenWithDialog"));
}

}  // namespace
}  // namespace gz::test
