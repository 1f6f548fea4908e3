// Coroutine tasks run on the main loop: `co_await WaitSeconds{1}` resumes after one second of
// game time, `co_await NextFrame{}` on the next frame. Started with Component::StartCoroutine.
#pragma once

#include <exception>
#include <utility>

#include "engine/core/coro.h"

namespace gz {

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
