// Counts heap allocations and frees so benchmarks can prove steady frames allocate nothing and
// the soak can see live allocations pile up.
#include <unistd.h>
#ifdef __EMSCRIPTEN__
#include <emscripten.h>
#else
#include <execinfo.h>  // glibc's
#endif

#include <atomic>
#include <cstdlib>
#include <new>

#include "app/bench.h"
#include "engine/physics/physics_world.h"

namespace {
std::atomic<uint64_t> gAllocs{0};  // process-wide by nature: operator new is
std::atomic<uint64_t> gFrees{0};
std::atomic<bool> gTrace{false};
thread_local bool tInTrace = false;

// Writes the caller's stack to stderr without allocating (backtrace_symbols_fd), so a
// maintainer can see what allocates in a frame that should not.
void traceAllocation() {
  if (!gTrace.load(std::memory_order_relaxed) || tInTrace) return;
  tInTrace = true;
  static const char kHead[] = "--- allocation\n";
  (void)!write(2, kHead, sizeof kHead - 1);
#ifdef __EMSCRIPTEN__
  // The browser's own stack text (function names when linked with --profiling-funcs).
  static char stack[4096];
  const int n = emscripten_get_callstack(EM_LOG_C_STACK, stack, sizeof stack);
  if (n > 0) {
    stack[n - 1] = '\n';
    (void)!write(2, stack, size_t(n));
  }
#else
  void* frames[16];
  const int n = backtrace(frames, 16);
  backtrace_symbols_fd(frames, n, 2);
#endif
  tInTrace = false;
}
void freed(void* p) {
  if (p) gFrees.fetch_add(1, std::memory_order_relaxed);
  std::free(p);
}

// Physics allocates through its own aligned allocator, not operator new: count that too.
void* physicsAlloc(size_t n) {
  gAllocs.fetch_add(1, std::memory_order_relaxed);
  traceAllocation();
  return std::malloc(n ? n : 1);
}
[[maybe_unused]] const bool gPhysicsCounted =
    (gz::physics::routeAllocations(physicsAlloc, freed), true);
}  // namespace

namespace gz {
uint64_t allocCount() {
  return gAllocs.load(std::memory_order_relaxed);
}
int64_t liveAllocCount() {
  return int64_t(gAllocs.load(std::memory_order_relaxed)) -
         int64_t(gFrees.load(std::memory_order_relaxed));
}
void traceAllocations(bool on) {
#ifndef __EMSCRIPTEN__
  if (on) {  // backtrace loads its unwinder on first use: do that outside the traced frames
    void* f[1];
    backtrace(f, 1);
  }
#endif
  gTrace.store(on, std::memory_order_relaxed);
}
}  // namespace gz

void* operator new(std::size_t n) {
  gAllocs.fetch_add(1, std::memory_order_relaxed);
  traceAllocation();
  if (void* p = std::malloc(n ? n : 1)) return p;
  throw std::bad_alloc();
}
void* operator new[](std::size_t n) {
  gAllocs.fetch_add(1, std::memory_order_relaxed);
  if (void* p = std::malloc(n ? n : 1)) return p;
  throw std::bad_alloc();
}
void* operator new(std::size_t n, const std::nothrow_t&) noexcept {
  gAllocs.fetch_add(1, std::memory_order_relaxed);
  return std::malloc(n ? n : 1);
}
void* operator new[](std::size_t n, const std::nothrow_t&) noexcept {
  gAllocs.fetch_add(1, std::memory_order_relaxed);
  return std::malloc(n ? n : 1);
}
void operator delete(void* p) noexcept {
  freed(p);
}
void operator delete[](void* p) noexcept {
  freed(p);
}
void operator delete(void* p, std::size_t) noexcept {
  freed(p);
}
void operator delete[](void* p, std::size_t) noexcept {
  freed(p);
}
