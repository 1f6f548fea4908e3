// Benchmarks run by `gazehub bench [CASE...]`, one line per case:
//   case=<name> frames=<n> us_per_frame=<x> allocs_per_frame=<y>
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace gz {

struct BenchResult {
  std::string name;
  long frames = 0;
  double usPerFrame = 0;
  double allocsPerFrame = 0;
  std::string extra;  ///< further key=value pairs for the line (e.g. "fps=72")
};

struct AppOptions;
/// Options for a benchmark's App: a throwaway store named after the case, events in memory, a
/// quiet log, seed 1 — so benchmarks never touch the user's preferences.
AppOptions benchOptions(const char* name);
/// Removes the case's throwaway store.
void removeBenchScratch(const char* name);

/// Heap allocations made by this process so far (counted by the replaced operator new).
uint64_t allocCount();

// Cases; each builds its own App and measures steady frames after a warm-up.
BenchResult benchEmpty();
BenchResult benchNodes1000();
BenchResult benchStartup();
BenchResult benchShooter();  // physics: fixed-step cost of the shooter game's load
BenchResult benchRender();   // render: a game-sized scene at 1280x720, two cameras, one canvas

struct BenchCase {
  const char* name;
  BenchResult (*run)();
};
const std::vector<BenchCase>& benchCases();
std::string formatBench(const BenchResult& r);

}  // namespace gz
