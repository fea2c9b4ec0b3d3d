#pragma once
// Resuming a suspended coroutine from the event loop rather than from inside the call that
// completed what it waited for.

#include <coroutine>

namespace coro {

// Resumes `waiter` from the event loop soon. Whatever is still waiting when the application
// object is destroyed (the loop will not run again) is resumed then, so no coroutine frame
// outlives the program. Without an application object it resumes at once.
void resumeLater(std::coroutine_handle<> waiter);

// The same after `ms` milliseconds.
void resumeAfter(std::coroutine_handle<> waiter, int ms);

// `Pause pause(5); co_await pause;` waits 5 ms on the event loop (and ends at the latest when
// the application goes). Unlike awaiting a QTimer it involves no private signal argument.
class Pause {
public:
    explicit Pause(int ms) : m_ms(ms) {}
    bool await_ready() const noexcept { return false; }
    void await_suspend(std::coroutine_handle<> waiter) const { resumeAfter(waiter, m_ms); }
    void await_resume() const noexcept {}

private:
    int m_ms;
};

} // namespace coro
