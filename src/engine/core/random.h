// The one random source of a process: unseeded in play, seeded for tests and --seed runs.
#pragma once

#include <cstdint>
#include <random>

namespace gz {

class Random {
 public:
  Random();  // seeded from the system entropy source
  explicit Random(uint64_t seed) { seed_(seed); }
  void seed(uint64_t s) { seed_(s); }
  /// Uniform integer over a <= r < b; a when a >= b.
  int range(int a, int b);
  /// Uniform real over [a, b], both ends included.
  float range(float a, float b);
  /// Uniform in [0, 1].
  float value() { return range(0.0f, 1.0f); }

 private:
  void seed_(uint64_t s) { engine_.seed(s); }
  std::mt19937_64 engine_;
};

}  // namespace gz
