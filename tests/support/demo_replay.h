// Replays a shipped demo script (a loss, a continue, a second loss, home) through the gazehub
// binary with the seed it was recorded with, dumping the world at each loss and at the end, so
// a game's demo test only checks what the dumps say.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <nlohmann/json.hpp>
#include <string>

#include "support/assets.h"
#include "support/read_json.h"
#include "support/run_binary.h"
#include "support/temp_dir.h"

namespace gz::test {

struct DemoReplay {
  nlohmann::json loss, again, end;  ///< the dumps at the first and second loss, and at the end
};

/// Plays assets/demo/<scene>.json, whose loss is the look at continuePath and whose second loss
/// the look at homePath, for 4 s past the second loss. Failures are reported to the test; the
/// dumps are then discarded values.
inline DemoReplay replayDemo(const std::string& scene, const std::string& continuePath,
                             const std::string& homePath) {
  using nlohmann::json;
  DemoReplay out;
  TempDir dir;
  json script = readJson(shippedAssets() + "/demo/" + scene + ".json");
  if (!script.is_array()) {
    ADD_FAILURE() << "demo of " << scene << " is not a list of actions";
    return out;
  }
  double lossAt = -1, secondLossAt = -1;
  for (const json& a : script) {
    const json look = a.value("look", json());
    if (look == continuePath) lossAt = a["at"];
    if (look == homePath) secondLossAt = a["at"];
  }
  EXPECT_GT(lossAt, 30) << "the demo loses, after a while";
  EXPECT_GT(secondLossAt, lossAt) << "and loses again after the continue";
  if (lossAt < 0 || secondLossAt < lossAt) return out;
  // Dumps change nothing in the run.
  script.push_back({{"at", lossAt}, {"dump", dir.file("loss.json")}});
  script.push_back({{"at", secondLossAt}, {"dump", dir.file("again.json")}});
  std::stable_sort(script.begin(), script.end(),
                   [](const json& a, const json& b) { return a["at"] < b["at"]; });
  const std::string input = dir.write("input.json", script.dump());
  const int frames = int((secondLossAt + 4) * 60);
  const RunResult r =
      runGazehub("run " + scene + " --quiet --seed 1 --frames " + std::to_string(frames) +
                 " --prefs " + dir.file("prefs.sqlite") + " --assets " + shippedAssets() +
                 " --input " + input + " --dump " + dir.file("end.json"));
  EXPECT_EQ(r.code, 0) << r.output;
  out.loss = readJson(dir.file("loss.json"));
  out.again = readJson(dir.file("again.json"));
  out.end = readJson(dir.file("end.json"));
  return out;
}

}  // namespace gz::test
