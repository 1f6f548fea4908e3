#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "app/bench.h"

namespace gz {
namespace {

// Timing is the benchmark's business; here a game world's steady frames must allocate nothing
// and stay within the draw-call budget.
TEST(RenderBench, GameWorldDrawsInFewCallsWithoutAllocating) {
  const BenchResult r = benchWorld();
  std::printf("%s\n", formatBench(r).c_str());
  if (r.extra.find("skipped=no-gl") != std::string::npos) GTEST_SKIP() << "no GL";
  EXPECT_EQ(r.allocsPerFrame, 0);
  auto figure = [&](const char* key) {
    const size_t at = r.extra.find(key);
    return at == std::string::npos ? -1 : std::atoi(r.extra.c_str() + at + std::strlen(key));
  };
  EXPECT_GE(figure("draw_calls="), 3) << r.extra;  // meshes, sky, water at least
  EXPECT_LE(figure("draw_calls="), 100) << r.extra;
  EXPECT_GE(figure("instances="), 250) << r.extra;  // most of the 300 models are in view
}

}  // namespace
}  // namespace gz
