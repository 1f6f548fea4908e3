// Counts heap allocations and frees so benchmarks can prove steady frames allocate nothing and
// the soak can see live allocations pile up.
#include <atomic>
#include <cstdlib>
#include <new>

#include "app/bench.h"

namespace {
std::atomic<uint64_t> gAllocs{0};  // process-wide by nature: operator new is
std::atomic<uint64_t> gFrees{0};
void freed(void* p) {
  if (p) gFrees.fetch_add(1, std::memory_order_relaxed);
  std::free(p);
}
}  // namespace

namespace gz {
uint64_t allocCount() {
  return gAllocs.load(std::memory_order_relaxed);
}
int64_t liveAllocCount() {
  return int64_t(gAllocs.load(std::memory_order_relaxed)) -
         int64_t(gFrees.load(std::memory_order_relaxed));
}
}  // namespace gz

void* operator new(std::size_t n) {
  gAllocs.fetch_add(1, std::memory_order_relaxed);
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
