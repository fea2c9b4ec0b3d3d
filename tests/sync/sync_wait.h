#pragma once
// Waiting for a task in tests and in the test program, with its failure passed on
// (QCoro::waitFor of this QCoro version never returns when the task throws).

#include <QCoroTask>
#include <QEventLoop>
#include <exception>
#include <optional>

namespace sync_test {

// Waits for a task with a nested event loop and passes its failure on (QCoro::waitFor
// of this QCoro version never returns when the task throws).
namespace detail {
template <class T>
QCoro::Task<> capture(QCoro::Task<T> &task, std::optional<T> &result, std::exception_ptr &error, bool &done, QEventLoop &loop) {
    try {
        result.emplace(co_await task);
    } catch (...) {
        error = std::current_exception();
    }
    done = true;
    loop.quit();
}
inline QCoro::Task<> captureVoid(QCoro::Task<> &task, std::exception_ptr &error, bool &done, QEventLoop &loop) {
    try {
        co_await task;
    } catch (...) {
        error = std::current_exception();
    }
    done = true;
    loop.quit();
}
} // namespace detail

template <class T>
T wait(QCoro::Task<T> &&task) {
    QEventLoop loop;
    std::optional<T> result;
    std::exception_ptr error;
    bool done = false;
    QCoro::Task<> runner = detail::capture(task, result, error, done, loop);
    if (!done) loop.exec();
    if (error) std::rethrow_exception(error);
    return std::move(*result);
}
inline void wait(QCoro::Task<> &&task) {
    QEventLoop loop;
    std::exception_ptr error;
    bool done = false;
    QCoro::Task<> runner = detail::captureVoid(task, error, done, loop);
    if (!done) loop.exec();
    if (error) std::rethrow_exception(error);
}

} // namespace sync_test
