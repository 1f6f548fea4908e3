// The soak: every shipped scene played for a long stretch of simulated time by seeded random
// input (gaze at controls, taps, keys, tilt, turns, the back key, the headset buttons), with its
// memory watched. A scene fails when it logs an error or when its memory keeps growing after
// the warm-up (the first simulated minute).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace gz {

struct SoakOptions {
  double minutes = 30;  ///< simulated minutes per scene
  uint64_t seed = 1;
};

struct SoakReport {
  std::string scene;
  long frames = 0;
  double usPerFrame = 0;
  double allocsPerFrame = 0;        ///< over every frame, loads included
  double steadyAllocsPerFrame = 0;  ///< frames without an input action, 2 s after a load
  long peakRssKb = 0;
  long warmRssKb = 0, laterRssKb = 0;    ///< peak resident set in the warm-up / after it
  int64_t warmLive = 0, laterLive = 0;   ///< peak live allocations in the warm-up / after it
  int actions = 0, returns = 0, relaunches = 0;
  std::string failure;  ///< why the scene failed; empty when it passed
};

/// Memory may grow after the warm-up by at most this much before it counts as not flat.
constexpr long kSoakRssSlackKb = 16 * 1024;
constexpr double kSoakRssSlackShare = 0.10;
constexpr int64_t kSoakLiveSlack = 512;
constexpr double kSoakLiveSlackShare = 0.02;

/// Every scene under assetDir/scenes but the test fixtures (FrameworkTest*, Sample), sorted.
std::vector<std::string> soakScenes(const std::string& assetDir);
/// Plays scene for o.minutes; the report's failure says why it failed.
SoakReport soakScene(const std::string& scene, const SoakOptions& o);
/// Empty when memory after the warm-up stayed within the slack of the warm-up's peaks;
/// otherwise what grew, by how much.
std::string memoryGrowth(const SoakReport& r);
/// One line: scene=... peak_rss_mb=... us_per_frame=... allocs_per_frame=... result=...
std::string formatSoak(const SoakReport& r);

}  // namespace gz
