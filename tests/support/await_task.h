#pragma once
// Blocking waits for coroutines in tests. QCoro::waitFor (0.8) never returns when the task
// throws; awaitTask runs the task in a nested event loop and rethrows its exception.

#include <QCoroTask>
#include <exception>
#include <optional>
#include <utility>

namespace test_await_detail {

template <typename T> QCoro::Task<std::optional<T>> capture(QCoro::Task<T> task, std::exception_ptr &error) {
    try {
        co_return co_await task;
    } catch (...) {
        error = std::current_exception();
        co_return std::nullopt;
    }
}

inline QCoro::Task<bool> captureVoid(QCoro::Task<> task, std::exception_ptr &error) {
    try {
        co_await task;
    } catch (...) {
        error = std::current_exception();
    }
    co_return true;
}

} // namespace test_await_detail

template <typename T> T awaitTask(QCoro::Task<T> &&task) {
    std::exception_ptr error;
    std::optional<T> result = QCoro::waitFor(test_await_detail::capture<T>(std::move(task), error));
    if (error) std::rethrow_exception(error);
    return std::move(*result);
}

inline void awaitTask(QCoro::Task<> &&task) {
    std::exception_ptr error;
    QCoro::waitFor(test_await_detail::captureVoid(std::move(task), error));
    if (error) std::rethrow_exception(error);
}
