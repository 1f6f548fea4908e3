#include <gtest/gtest.h>

#include <cstdio>

#include "app/bench.h"

namespace gz {
namespace {

// Timing is the benchmark's business; here the steady frames must simply allocate nothing.
TEST(PhysicsBench, ShooterLoadRunsWithoutAllocating) {
  const BenchResult r = benchShooter();
  std::printf("%s\n", formatBench(r).c_str());
  EXPECT_EQ(r.frames, 3000);
  EXPECT_EQ(r.allocsPerFrame, 0);
  EXPECT_NE(r.extra.find("shots=500 "), std::string::npos) << r.extra;
  EXPECT_EQ(r.extra.find("kills=0 "), std::string::npos) << "bullets hit enemies: " << r.extra;
  EXPECT_EQ(r.extra.find("arrivals=0 "), std::string::npos)
      << "enemies reach the player: " << r.extra;
}

}  // namespace
}  // namespace gz
