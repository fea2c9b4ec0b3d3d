#pragma once
// Resuming a suspended coroutine from the event loop rather than from inside the call that
// completed what it waited for.

#include <coroutine>

namespace coro {

// Resumes `waiter` from the event loop soon. Whatever is still waiting when the application
// object is destroyed (the loop will not run again) is resumed then, so no coroutine frame
// outlives the program. Without an application object it resumes at once.
void resumeLater(std::coroutine_handle<> waiter);

} // namespace coro
