// A run is a function of its scene, input and seed: every shipped demo, played twice with one
// seed, gives the same dump to the byte (no wall-clock figure, no address, no order of a hash).
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>
#include <string>
#include <vector>

#include "support/assets.h"
#include "support/read_json.h"
#include "support/run_binary.h"
#include "support/temp_dir.h"

namespace gz::test {
namespace {

std::vector<std::string> shippedDemos() {
  std::vector<std::string> demos;
  for (const auto& e : std::filesystem::directory_iterator(shippedAssets() + "/demo"))
    if (e.path().extension() == ".json") demos.push_back(e.path().stem().string());
  std::sort(demos.begin(), demos.end());
  return demos;
}

std::string readFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

class DemoDump : public ::testing::TestWithParam<std::string> {};

TEST_P(DemoDump, TwoRunsWithOneSeedDumpTheSameBytes) {
  const std::string& scene = GetParam();
  const std::string demo = shippedAssets() + "/demo/" + scene + ".json";
  const nlohmann::json script = readJson(demo);
  ASSERT_TRUE(script.is_array() && !script.empty()) << demo;
  double last = 0;
  for (const nlohmann::json& a : script) last = std::max(last, a.value("at", 0.0));
  const int frames = int((last + 1) * 60);

  // The demos are recorded with seed 1. One folder for both runs, so that paths in log lines are
  // the same; a fresh store each time.
  TempDir dir;
  std::string dumps[2];
  for (std::string& dump : dumps) {
    std::filesystem::remove_all(dir.file("run"));
    std::filesystem::create_directories(dir.file("run"));
    const RunResult r = runGazehub("run " + scene + " --quiet --seed 1 --today 2026-12-22" +
                                   " --frames " + std::to_string(frames) + " --prefs " +
                                   dir.file("run/prefs.sqlite") + " --assets " + shippedAssets() +
                                   " --input " + demo + " --dump " + dir.file("run/dump.json"));
    ASSERT_EQ(r.code, 0) << r.output;
    dump = readFile(dir.file("run/dump.json"));
    ASSERT_FALSE(dump.empty()) << scene;
  }
  if (dumps[0] == dumps[1]) return;
  // Name the first place they part, rather than print two large files.
  size_t at = 0;
  while (at < dumps[0].size() && at < dumps[1].size() && dumps[0][at] == dumps[1][at]) ++at;
  const size_t from = at > 120 ? at - 120 : 0;
  ADD_FAILURE() << scene << ": the dumps part at byte " << at << ":\n  "
                << dumps[0].substr(from, 240) << "\n  " << dumps[1].substr(from, 240);
}

INSTANTIATE_TEST_SUITE_P(Shipped, DemoDump, ::testing::ValuesIn(shippedDemos()),
                         [](const auto& info) {
                           std::string n = info.param;
                           for (char& c : n)
                             if (c == '.') c = '_';
                           return n;
                         });

}  // namespace
}  // namespace gz::test
