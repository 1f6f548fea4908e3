// The physics library's heap. Its broadphase trees free and remake nodes as objects move between
// their static and moving sets, and its per-step arrays free their storage when cleared, so a
// plain malloc would see allocations every step. Blocks come from power-of-two free lists
// instead: once play has reached its busiest moment, stepping reuses them and asks the system
// for nothing. Under AddressSanitizer blocks go straight to the system, so misuse is still caught
// (and allocation counts leave the physics library out).
#include <LinearMath/btAlignedAllocator.h>

#include <algorithm>
#include <cstdlib>
#include <mutex>

#include "engine/physics/bullet_internal.h"

#if defined(__SANITIZE_ADDRESS__)
#define GZ_PHYSICS_HEAP_POOLED 0
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define GZ_PHYSICS_HEAP_POOLED 0
#endif
#endif
#ifndef GZ_PHYSICS_HEAP_POOLED
#define GZ_PHYSICS_HEAP_POOLED 1
#endif

namespace gz {
namespace {

void* systemAlloc(size_t n) {
  return std::malloc(n ? n : 1);
}
void systemRelease(void* p) {
  std::free(p);
}

using AllocFn = void* (*)(size_t);
using ReleaseFn = void (*)(void*);
constinit AllocFn gUpstreamAlloc = systemAlloc;
constinit ReleaseFn gUpstreamRelease = systemRelease;

#if GZ_PHYSICS_HEAP_POOLED
constexpr int kMinShift = 5;   // 32-byte blocks and up
constexpr int kMaxShift = 20;  // 1 MB; bigger requests go to the system each time
constexpr int kClasses = kMaxShift - kMinShift + 1;
constexpr uint32_t kUnpooled = ~0u;
// Keeps the payload as aligned as malloc's (the library aligns further on its own).
constexpr size_t kHeader = 16;

struct FreeBlock {
  FreeBlock* next;
};

constinit std::mutex gLock;  // the library runs on one thread, but tests may make worlds elsewhere
constinit FreeBlock* gFree[kClasses] = {};
constinit size_t gFreeCount[kClasses] = {};

int classOf(size_t n) {
  int shift = kMinShift;
  while (shift <= kMaxShift && (size_t(1) << shift) < n) ++shift;
  return shift - kMinShift;
}

void* pooledAlloc(size_t n) {
  const int c = classOf(n);
  if (c >= kClasses) {
    auto* raw = static_cast<unsigned char*>(gUpstreamAlloc(n + kHeader));
    if (!raw) return nullptr;
    *reinterpret_cast<uint32_t*>(raw) = kUnpooled;
    return raw + kHeader;
  }
  {
    std::lock_guard<std::mutex> hold(gLock);
    if (FreeBlock* b = gFree[c]) {
      gFree[c] = b->next;
      --gFreeCount[c];
      return b;
    }
  }
  auto* raw = static_cast<unsigned char*>(gUpstreamAlloc((size_t(1) << (c + kMinShift)) + kHeader));
  if (!raw) return nullptr;
  *reinterpret_cast<uint32_t*>(raw) = uint32_t(c);
  return raw + kHeader;
}

void pooledRelease(void* p) {
  if (!p) return;
  unsigned char* raw = static_cast<unsigned char*>(p) - kHeader;
  const uint32_t c = *reinterpret_cast<const uint32_t*>(raw);
  if (c == kUnpooled) {
    gUpstreamRelease(raw);
    return;
  }
  std::lock_guard<std::mutex> hold(gLock);
  auto* b = static_cast<FreeBlock*>(p);
  b->next = gFree[c];
  gFree[c] = b;
  ++gFreeCount[c];
}

void install() {
  btAlignedAllocSetCustom(pooledAlloc, pooledRelease);
}

// Tops every class up to its share of free blocks: small ones (nodes, proxies, pair algorithms,
// bodies, manifolds) to `small` each, arrays up to 64 KB to 8 each. Blocks are never given back,
// so a later load of a scene no larger than the largest so far makes nothing.
void fill(size_t small) {
  std::lock_guard<std::mutex> hold(gLock);
  for (int c = 0; c < kClasses; ++c) {
    const size_t size = size_t(1) << (c + kMinShift);
    const size_t count = size <= 1024 ? small : size <= 65536 ? 8 : 0;
    while (gFreeCount[c] < count) {
      auto* raw = static_cast<unsigned char*>(gUpstreamAlloc(size + kHeader));
      if (!raw) return;
      *reinterpret_cast<uint32_t*>(raw) = uint32_t(c);
      auto* b = reinterpret_cast<FreeBlock*>(raw + kHeader);
      b->next = gFree[c];
      gFree[c] = b;
      ++gFreeCount[c];
    }
  }
}
#else
// Straight to the sanitizer's heap, uncounted: that build checks memory, not allocation counts.
void install() {
  btAlignedAllocSetCustom(systemAlloc, systemRelease);
}
void fill(size_t) {}
#endif

// Installed before any world exists: a block must be released by the heap that made it.
[[maybe_unused]] const bool gInstalled = (install(), true);

}  // namespace

void fillPhysicsHeap(size_t colliders) {
  // Enough nodes and contact arrays for a busy scene, so the first crowded moment of play finds
  // them ready (about a megabyte at first); a scene of many colliders, two blocks of each small
  // size for each of them (a switched-off pool of bullets all firing at once).
  fill(std::max<size_t>(32, std::min<size_t>(2 * colliders, 2048)));
}

bool physics::heapReusesBlocks() {
  return GZ_PHYSICS_HEAP_POOLED;
}

void physics::routeAllocations(void* (*alloc)(size_t), void (*release)(void*)) {
  gUpstreamAlloc = alloc;
  gUpstreamRelease = release;
  install();
}

}  // namespace gz
