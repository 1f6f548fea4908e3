#include "engine/core/random.h"

namespace gz {

Random::Random() {
  std::random_device rd;
  engine_.seed((uint64_t(rd()) << 32) ^ rd());
}

int Random::range(int a, int b) {
  if (b <= a) return a;
  // Own reduction instead of std::uniform_int_distribution: the result must be the same on
  // every standard library for a given seed.
  const uint64_t span = uint64_t(int64_t(b) - int64_t(a));
  const uint64_t limit = UINT64_MAX - UINT64_MAX % span;
  uint64_t r;
  do r = engine_();
  while (r >= limit);
  return int(int64_t(a) + int64_t(r % span));
}

float Random::range(float a, float b) {
  // 24 random bits over [0, 2^24] inclusive so both ends can come up.
  const uint64_t r = engine_() % ((1ull << 24) + 1);
  const float t = float(double(r) / double(1ull << 24));
  return a + (b - a) * t;
}

}  // namespace gz
