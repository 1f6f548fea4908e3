/*
 * Runs the gazehub command line through test::runGazehub and judges it by its exit code, its
 * output and the files it leaves behind. The fixture writes one input script, and runSample plays
 * it for 180 frames, then returns the final dump as text for the tests to compare or parse.
 * Stores, dumps and scripts live in the fixture's temporary directory. The failure tests tell exit
 * code 2, for a command line or script refused up front, from 1, for an action that fails during
 * the run.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>

#include "support/run_binary.h"
#include "support/temp_dir.h"

namespace gz {
namespace {

using nlohmann::json;

// A file that cannot be opened reads as an empty string, which json::parse then rejects by
// throwing.
std::string readAll(const std::string& path) {
  std::ifstream f(path);
  std::stringstream ss;
  ss << f.rdbuf();
  return ss.str();
}

class Runner : public ::testing::Test {
 protected:
  /// Runs the sample scene with the given seed into its own store; returns the dump text.
  std::string runSample(int seed, const std::string& tag, test::RunResult* out = nullptr) {
    // The tag keeps the dump and the preference store of each run apart, so no run starts from
    // what another saved. CommandLineErrorsAndPrefsDump relies on the "p-<tag>.sqlite" naming to
    // find its store again.
    const std::string dump = dir.file("dump-" + tag + ".json");
    const auto r =
        test::runGazehub("run Sample --frames 180 --quiet --seed " + std::to_string(seed) +
                         " --prefs " + dir.file("p-" + tag + ".sqlite") + " --input " + input +
                         " --dump " + dump + " --events " + dir.file("ev.jsonl"));
    if (out) *out = r;
    // EXPECT is needed here, since a fatal ASSERT only compiles in a function returning void.
    // After a failure the dump is still read and returned.
    EXPECT_EQ(r.code, 0) << r.output;
    return readAll(dump);
  }
  void SetUp() override {
    // Times are in seconds at 60 frames each: the tap falls at frame 30, the key is held from 60
    // to 90, and the extra dump comes at 150. The path of mid.json is spliced into the JSON
    // unescaped, so it must hold no quotes or backslashes.
    input = dir.write("input.json", R"([
      {"at": 0.5, "tap": "Canvas/Panel/Button"},
      {"at": 1.0, "key": "escape", "down": true},
      {"at": 1.5, "key": "escape", "down": false},
      {"at": 2.0, "call": "Counter#SampleCounter.Add", "arg": 10},
      {"at": 2.5, "dump": ")" + dir.file("mid.json") +
                                        R"("}])");
  }
  test::TempDir dir;
  std::string input;
};

TEST_F(Runner, SameSeedSameDumpOtherSeedOtherDump) {
  const std::string a = runSample(7, "a");
  const std::string b = runSample(7, "b");
  const std::string c = runSample(8, "c");
  EXPECT_EQ(a, b);
  EXPECT_NE(a, c) << "the sample scene draws random places";
  const json d = json::parse(a);
  EXPECT_EQ(d["scene"], "Sample");
  EXPECT_EQ(d["frame"], 180);
  EXPECT_NEAR(d["time"].get<double>(), 3.0, 1e-6);
  // If no object has the path "Counter" this stays null, and the lookups below then fail their
  // comparisons instead of crashing.
  json counter;
  for (const json& o : d["objects"])
    if (o["path"] == "Counter") counter = o["components"]["SampleCounter"];
  EXPECT_EQ(counter["taps"], 11) << "one tap plus the call's 10";
  EXPECT_EQ(counter["backFrames"], 30) << "the key was held for half a second";
  EXPECT_EQ(counter["label"], "Canvas/Panel/Label");
  EXPECT_EQ(d["prefs"]["sample_taps"]["value"], 11);
  // The three runs write the same mid.json, so this reads the one left by the last, with seed 8.
  // 2.5 s at 60 frames per second is frame 150.
  EXPECT_EQ(json::parse(readAll(dir.file("mid.json")))["frame"], 150);
}

TEST_F(Runner, MalformedInputIsRejectedBeforeTheRunNamingTheAction) {
  struct Case {
    const char* text;
    const char* says;
  } cases[] = {
      {R"([{"at": 1, "key": "a", "down": true}, {"at": 2, "tap": 5}])", "action 1"},
      {R"([{"key": "a", "down": true}])", "action 0: needs \"at\""},
      {R"([{"at": 1, "key": "a"}])", "action 0"},
      {R"([{"at": 1, "tap": "x", "look": "y"}])", "exactly one"},
      {R"([{"at": 2, "gear": true}, {"at": 1, "gear": true}])",
       "action 1: actions must be in time order"},
      {R"({"at": 1})", "list of actions"},
      {R"([{"at": 1, "gyro": [0, 0, 0]}])", "action 0"},
      {R"([{"at": 1, "call": "Counter.Add"}])", "Path#Component.Operation"},
      {"not json", "not valid JSON"},
  };
  for (const Case& c : cases) {
    const std::string in = dir.write("bad.json", c.text);
    const auto r = test::runGazehub("run Sample --frames 10 --prefs " + dir.file("p.sqlite") +
                                    " --input " + in + " --dump " + dir.file("never.json"));
    EXPECT_EQ(r.code, 2) << c.text;
    EXPECT_NE(r.output.find(c.says), std::string::npos) << c.text << "\n" << r.output;
    // The run was told to dump here, so a file that opens would show that it went ahead despite
    // the bad script.
    EXPECT_FALSE(std::ifstream(dir.file("never.json")).good()) << "the run must not start";
  }
}

// These scripts are well formed, so they can only be refused once the scene is there to look names
// up in. Hence exit code 1 and not 2.
TEST_F(Runner, ActionsThatDoNotResolveStopTheRunNamingTheAction) {
  struct Case {
    const char* text;
    const char* says;
  } cases[] = {
      {R"([{"at": 0.1, "tap": "Canvas/Nope"}])", "action 0"},
      {R"([{"at": 0.1, "gear": true}, {"at": 0.2, "call": "Counter#SampleCounter.Nope"}])",
       "action 1"},
      {R"([{"at": 0.1, "call": "Counter#SampleCounter.Add", "arg": "x"}])", "int argument"},
      {R"([{"at": 0.1, "tap": "Counter"}])", "has no control"},
  };
  for (const Case& c : cases) {
    const std::string in = dir.write("bad.json", c.text);
    // 60 frames cover one second, so the actions at 0.1 s and 0.2 s come due well before the end.
    const auto r = test::runGazehub("run Sample --frames 60 --quiet --prefs " +
                                    dir.file("p.sqlite") + " --input " + in);
    EXPECT_EQ(r.code, 1) << c.text;
    EXPECT_NE(r.output.find(c.says), std::string::npos) << c.text << "\n" << r.output;
  }
}

TEST_F(Runner, CommandLineErrorsAndPrefsDump) {
  EXPECT_EQ(test::runGazehub("run").code, 2);
  EXPECT_EQ(test::runGazehub("run Sample --frames x").code, 2);
  EXPECT_EQ(test::runGazehub("run Sample --today 2024-13-01").code, 2);
  const auto unknown = test::runGazehub("run NoSuchScene --prefs " + dir.file("p.sqlite"));
  EXPECT_EQ(unknown.code, 2);
  EXPECT_NE(unknown.output.find("unknown scene \"NoSuchScene\""), std::string::npos)
      << unknown.output;
  EXPECT_EQ(test::runGazehub("frobnicate").code, 2);

  runSample(1, "prefs");
  const auto dump = test::runGazehub("prefs dump --prefs " + dir.file("p-prefs.sqlite"));
  // A failed dump would not print JSON, so the test must stop here before json::parse throws.
  ASSERT_EQ(dump.code, 0) << dump.output;
  EXPECT_EQ(json::parse(dump.output)["sample_taps"]["value"], 11);
}

// A dump only reads: a damaged or missing store is reported with a non-zero exit, and the
// directory is left exactly as it was.
TEST_F(Runner, PrefsDumpChangesNoFile) {
  // The content is plain text, not an SQLite database. The second path is only named and never
  // written.
  const std::string damaged = dir.write("damaged.sqlite", "volume=3\nname=player\n");
  const std::string missing = dir.file("mistyped.sqlite");
  auto listing = [&] {
    std::string names;
    for (const auto& e : std::filesystem::directory_iterator(dir.path()))
      names += e.path().filename().string() + " ";
    return names;
  };
  // SQLite creates a missing file when opened with its defaults, so a dump that did so would add
  // mistyped.sqlite to the second listing.
  const std::string before = listing();
  for (const auto& [path, says] :
       {std::pair{damaged, "damaged"}, std::pair{missing, "no preference store"}}) {
    const auto r = test::runGazehub("prefs dump --prefs " + path);
    EXPECT_NE(r.code, 0) << r.output;
    EXPECT_NE(r.output.find(path), std::string::npos) << r.output;
    EXPECT_NE(r.output.find(says), std::string::npos) << r.output;
    // "{}" is what an empty store would look like, which would pass off a failure as a store
    // without entries.
    EXPECT_EQ(r.output.find("{}"), std::string::npos) << r.output;
  }
  EXPECT_EQ(listing(), before);
  EXPECT_EQ(readAll(damaged), "volume=3\nname=player\n");
}

TEST_F(Runner, QuietHidesProgressButNotErrors) {
  // The parent directories do not exist, so the store cannot be opened. The run still completes
  // with code 0, and the error is printed in spite of --quiet.
  const auto r =
      test::runGazehub("run Sample --frames 5 --quiet --prefs " + dir.file("no/such/dir/p.sqlite"));
  EXPECT_EQ(r.code, 0) << r.output;
  EXPECT_NE(r.output.find("cannot open " + dir.file("no/such/dir/p.sqlite")), std::string::npos)
      << r.output;
  EXPECT_EQ(r.output.find("scene loaded"), std::string::npos) << r.output;
  const auto loud = test::runGazehub("run Sample --frames 5 --prefs " + dir.file("p.sqlite"));
  EXPECT_NE(loud.output.find("scene loaded: Sample"), std::string::npos) << loud.output;
}

}  // namespace
}  // namespace gz
