// Integer arithmetic that clamps at the limits of int instead of overflowing: for counters
// that come from stored data (a wallet read from the preference store may hold any value).
#pragma once

#include <climits>

namespace gz {

/// a + b, clamped to [INT_MIN, INT_MAX].
constexpr int addSaturated(int a, int b) {
  int r = 0;
  if (__builtin_add_overflow(a, b, &r)) return b > 0 ? INT_MAX : INT_MIN;
  return r;
}

/// a - b, clamped to [INT_MIN, INT_MAX].
constexpr int subSaturated(int a, int b) {
  int r = 0;
  if (__builtin_sub_overflow(a, b, &r)) return b < 0 ? INT_MAX : INT_MIN;
  return r;
}

}  // namespace gz
