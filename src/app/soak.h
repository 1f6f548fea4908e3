// The soak: every shipped scene played for a long stretch of simulated time by seeded random
// input (gaze at controls, taps, keys, tilt, turns, the back key, the headset buttons), with its
// memory watched. Every scene is shown once before the clock starts; a scene fails when it logs
// an error, when its memory grows in the second half of the run, or when less than a quarter of
// the run was judged.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace gz {

struct SoakOptions {
  double minutes = 30;  ///< simulated minutes per scene
  uint64_t seed = 1;
};

/// Peaks of a measure over the three stretches of a soak: the warm-up (the first minute, at
/// most half the run), the rest of the first half, and the second half. Memory is flat when the
/// second half stays within a slack of the stretches before it: what an app keeps once made
/// settles, while a leak goes on growing.
template <class T>
struct SoakPeaks {
  T warm = 0, early = 0, late = 0;
  void add(int stretch, T v) {
    T& p = stretch == 0 ? warm : stretch == 1 ? early : late;
    if (v > p) p = v;
  }
  T before() const { return warm > early ? warm : early; }
};

/// Memory seen while one scene was the active one (the soaked scene, or the hub or a game the
/// random input led to).
struct SoakPlace {
  std::string scene;
  SoakPeaks<int64_t> live;  ///< live allocations, outside background loads
};

struct SoakReport {
  std::string scene;
  long frames = 0;
  double usPerFrame = 0;
  double allocsPerFrame = 0;        ///< over every frame, loads included
  double steadyAllocsPerFrame = 0;  ///< frames without an input action, 2 s after a load
  long peakRssKb = 0;
  SoakPeaks<long> rssKb;          ///< resident set of the process
  std::vector<SoakPlace> places;  ///< the soaked scene first
  double judgedSeconds = 0;       ///< simulated seconds of the second half that were sampled
  int actions = 0, returns = 0;
  bool quit = false;    ///< the hub was quit (the player then starts the soaked scene again)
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
/// Empty when memory in the second half stayed within the slack of the peaks before it (the
/// resident set of the process; the live allocations of each place) and at least a quarter of
/// the run was judged; otherwise what grew, or how little was judged.
std::string memoryGrowth(const SoakReport& r);
/// One line: scene=... peak_rss_mb=... us_per_frame=... allocs_per_frame=... result=...
std::string formatSoak(const SoakReport& r);

}  // namespace gz
