// Coroutine tasks run on the main loop: `co_await WaitSeconds{1}` resumes after one second of
// game time, `co_await NextFrame{}` on the next frame. Started with Component::StartCoroutine.
#pragma once

#include <cstddef>
#include <exception>
#include <type_traits>
#include <utility>

#include "engine/core/coro.h"

namespace gz {

class Component;

/// Coroutine frames. A component's own coroutine (a member function) takes its frame from its
/// world's frame pool, which World::reserveForPlay fills, so starting one in play allocates
/// nothing; any other coroutine's frame (or one larger than the pool's blocks) comes from the
/// heap. Main thread.
namespace coro_frames {
void* take(const Component* owner, size_t size);
void give(void* frame, size_t size);
/// False in sanitizer builds, where every frame comes from the heap.
bool pooled();
}  // namespace coro_frames

class Task {
 public:
  struct promise_type {
    float waitSeconds = -1;  ///< >= 0: resume after this much game time
    bool waitFrame = false;  ///< resume next frame
    Task get_return_object() {
      return Task(coro::coroutine_handle<promise_type>::from_promise(*this));
    }
    coro::suspend_always initial_suspend() noexcept { return {}; }
    coro::suspend_always final_suspend() noexcept { return {}; }
    void return_void() {}
    void unhandled_exception() { std::terminate(); }

    /// A member coroutine of a component: self is the component.
    template <class Self, class... Args>
    static void* operator new(size_t size, Self& self, Args&...) {
      if constexpr (std::is_base_of_v<Component, Self>)
        return coro_frames::take(&self, size);
      else
        return coro_frames::take(nullptr, size);
    }
    static void* operator new(size_t size) { return coro_frames::take(nullptr, size); }
    static void operator delete(void* frame, size_t size) { coro_frames::give(frame, size); }
  };
  using Handle = coro::coroutine_handle<promise_type>;

  Task() = default;
  explicit Task(Handle h) : h_(h) {}
  Task(Task&& o) noexcept : h_(std::exchange(o.h_, {})) {}
  Task& operator=(Task&& o) noexcept {
    if (this != &o) {
      if (h_) h_.destroy();
      h_ = std::exchange(o.h_, {});
    }
    return *this;
  }
  ~Task() {
    if (h_) h_.destroy();
  }
  /// Hands the coroutine frame to the caller (the scheduler), which destroys it.
  Handle release() { return std::exchange(h_, {}); }

 private:
  Handle h_{};
};

/// Suspends for seconds of game time (scaled).
struct WaitSeconds {
  float seconds;
  bool await_ready() const noexcept { return false; }
  void await_suspend(Task::Handle h) const noexcept { h.promise().waitSeconds = seconds; }
  void await_resume() const noexcept {}
};

/// Suspends until the next frame.
struct NextFrame {
  bool await_ready() const noexcept { return false; }
  void await_suspend(Task::Handle h) const noexcept { h.promise().waitFrame = true; }
  void await_resume() const noexcept {}
};

}  // namespace gz
