// Checks of the engine's own invariants. A failed check is a bug in our code, not bad data:
// it names the place and the condition and stops the process at once (bad data gets a logged
// error and a safe fallback instead, never one of these).
#pragma once

namespace gz {
/// Prints "file:line: invariant failed: cond (what)" to stderr and aborts.
[[noreturn]] void assertFailed(const char* file, int line, const char* cond, const char* what);
}  // namespace gz

/// Checked in every build: cheap tests off the per-frame hot paths.
#define GZ_ASSERT(cond, what) \
  ((cond) ? (void)0 : ::gz::assertFailed(__FILE__, __LINE__, #cond, what))

/// Checked in debug builds only: for tests inside per-frame loops.
#ifdef NDEBUG
#define GZ_DEBUG_ASSERT(cond, what) ((void)0)
#else
#define GZ_DEBUG_ASSERT(cond, what) GZ_ASSERT(cond, what)
#endif
