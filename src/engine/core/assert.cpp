/*
 * Writes the failed check to stderr and flushes it, since abort may not do so.
 */
#include "engine/core/assert.h"

#include <cstdio>
#include <cstdlib>

namespace gz {

void assertFailed(const char* file, int line, const char* cond, const char* what) {
  std::fprintf(stderr, "%s:%d: invariant failed: %s (%s)\n", file, line, cond, what);
  std::fflush(stderr);
  std::abort();
}

}  // namespace gz
