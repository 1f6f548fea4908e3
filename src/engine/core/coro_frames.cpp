// The per-world pool of coroutine frames: power-of-two blocks from 128 bytes to 2 KB, each with
// a header naming its pool and class, so a frame goes back where it came from. Under
// AddressSanitizer every frame comes from the heap, so a frame used after its end is still caught.
#include <algorithm>
#include <cstdlib>
#include <new>

#include "engine/core/component.h"
#include "engine/core/task.h"
#include "engine/core/world.h"

#if defined(__SANITIZE_ADDRESS__)
#define GZ_CORO_FRAMES_POOLED 0
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define GZ_CORO_FRAMES_POOLED 0
#endif
#endif
#ifndef GZ_CORO_FRAMES_POOLED
#define GZ_CORO_FRAMES_POOLED 1
#endif

namespace gz {

namespace {

constexpr size_t kHeader = alignof(std::max_align_t) > 16 ? alignof(std::max_align_t) : 16;
constexpr uint32_t kFromHeap = ~0u;

struct Header {
  CoroutineFrames* pool;
  uint32_t sizeClass;
};
static_assert(sizeof(Header) <= kHeader);

/// size bytes from the system, after a header saying where they go back to.
void* headed(size_t size, Header h) {
  auto* raw = static_cast<unsigned char*>(::operator new(size + kHeader));
  *reinterpret_cast<Header*>(raw) = h;
  return raw + kHeader;
}

void* fromHeap(size_t size) {
  return headed(size, Header{nullptr, kFromHeap});
}

/// A block of size class c, headed with its pool, on no list yet.
void* newBlock(CoroutineFrames* pool, int c) {
  return headed(CoroutineFrames::kSmallest << c, Header{pool, uint32_t(c)});
}

}  // namespace

int CoroutineFrames::classOf(size_t size) {
  int c = 0;
  while (c < kClasses && (kSmallest << c) < size) ++c;
  return c;  // kClasses: too large for the pool
}

CoroutineFrames::~CoroutineFrames() {
  for (Block*& head : free_)
    while (head) {
      Block* next = head->next;
      ::operator delete(reinterpret_cast<unsigned char*>(head) - kHeader);
      head = next;
    }
}

void CoroutineFrames::reserve(size_t perClass) {
  for (int c = 0; c < kClasses; ++c)
    while (freeCount_[c] < perClass) give(newBlock(this, c), c);
}

void* CoroutineFrames::take(size_t size) {
  const int c = classOf(size);
  if (c >= kClasses) return fromHeap(size);
  if (Block* b = free_[c]) {
    free_[c] = b->next;
    --freeCount_[c];
    return b;
  }
  // Past what was reserved: a block of the class all the same, kept by the pool afterwards.
  return newBlock(this, c);
}

void CoroutineFrames::give(void* frame, int c) {
  auto* b = static_cast<Block*>(frame);
  b->next = free_[c];
  free_[c] = b;
  ++freeCount_[c];
}

size_t CoroutineFrames::freeBlocks(size_t size) const {
  const int c = classOf(size);
  return c < kClasses ? freeCount_[c] : 0;
}

void* coro_frames::take(const Component* owner, size_t size) {
  if (GZ_CORO_FRAMES_POOLED && owner && owner->liveSlot())
    return owner->world().coroutineFrames().take(size);
  return fromHeap(size);
}

bool coro_frames::pooled() {
  return GZ_CORO_FRAMES_POOLED;
}

void coro_frames::give(void* frame, size_t) {
  if (!frame) return;
  unsigned char* raw = static_cast<unsigned char*>(frame) - kHeader;
  const Header h = *reinterpret_cast<const Header*>(raw);
  if (h.pool)
    h.pool->give(frame, int(h.sizeClass));
  else
    ::operator delete(raw);
}

}  // namespace gz
