// The one place that picks the coroutine header, so the browser toolchain can use its own.
#pragma once

#if __has_include(<coroutine>)
#include <coroutine>
namespace gz::coro {
using std::coroutine_handle;
using std::suspend_always;
using std::suspend_never;
}  // namespace gz::coro
#else
#include <experimental/coroutine>
namespace gz::coro {
using std::experimental::coroutine_handle;
using std::experimental::suspend_always;
using std::experimental::suspend_never;
}  // namespace gz::coro
#endif
