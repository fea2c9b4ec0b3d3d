#pragma once
// One run at a time, plus one follow-up.
//
// The push and each kind of pull are asked for from several places (the observer's
// timer and connectivity events, the settings buttons, the morning pull, the start-up).
// A request made while no run is under way starts a run at once. A request made while a
// run is under way does not start a second, overlapping run: it is served by one
// follow-up run that starts when the current run ends. Every request made during the
// same run joins that one follow-up (its parameters are merged into the follow-up's),
// so a burst of requests costs at most one extra run, and no two runs of the same
// kind ever overlap.
//
// Everything happens on the one event loop; waiters are resumed from a queued call, so
// the run that completes never re-enters its caller.

#include <QCoreApplication>
#include <QMetaObject>
#include <QCoroTask>

#include "core/utils/deferred_resume.h"

#include <coroutine>
#include <exception>
#include <functional>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

namespace sync_detail {

template <class Request, class Result>
class SingleFlight {
public:
    using Runner = std::function<QCoro::Task<Result>(Request)>;
    // Folds a later request into the follow-up's request (for example: a full product
    // pull upgrades a pending incremental one, progress callbacks accumulate).
    using Merge = std::function<void(Request &pending, Request &&later)>;

    SingleFlight(Runner runner, Merge merge) : m_runner(std::move(runner)), m_merge(std::move(merge)) {}
    SingleFlight(const SingleFlight &) = delete;
    SingleFlight &operator=(const SingleFlight &) = delete;

    // Completes with the result of the run that served this request (or rethrows its failure).
    QCoro::Task<Result> request(Request request) {
        std::shared_ptr<Flight> flight;
        if (!m_current) {
            flight = m_current = std::make_shared<Flight>(std::move(request));
            if (!m_driving) (void)drive();
        } else if (!m_next) {
            flight = m_next = std::make_shared<Flight>(std::move(request));
        } else {
            if (m_merge) m_merge(m_next->request, std::move(request));
            flight = m_next;
        }
        Wait served{flight}; // a named awaiter: no temporary inside the co_await (GCC 12)
        co_await served;
        if (flight->error) std::rethrow_exception(flight->error);
        // A copy per request: several requests share this result, and returning the shared
        // value itself would let the first of them move it away.
        Result copy = *flight->result;
        co_return copy;
    }

    // A run is under way (a follow-up may be waiting behind it).
    bool busy() const { return m_current != nullptr || m_next != nullptr; }
    // Runs started so far (tests and diagnostics).
    int runsStarted() const { return m_runsStarted; }

private:
    struct Flight {
        explicit Flight(Request r) : request(std::move(r)) {}
        Request request;
        bool done = false;
        std::optional<Result> result;
        std::exception_ptr error;
        std::vector<std::coroutine_handle<>> waiters;

        void complete() {
            done = true;
            std::vector<std::coroutine_handle<>> toResume = std::move(waiters);
            waiters.clear();
            // From the event loop; at the latest when the application object goes away.
            for (std::coroutine_handle<> h : toResume) coro::resumeLater(h);
        }
    };

    struct Wait {
        std::shared_ptr<Flight> flight;
        bool await_ready() const noexcept { return flight->done; }
        void await_suspend(std::coroutine_handle<> h) { flight->waiters.push_back(h); }
        void await_resume() const noexcept {}
    };

    QCoro::Task<> drive() {
        m_driving = true;
        while (m_current) {
            std::shared_ptr<Flight> flight = m_current;
            ++m_runsStarted;
            try {
                flight->result.emplace(co_await m_runner(flight->request));
            } catch (...) {
                flight->error = std::current_exception();
            }
            m_current = std::exchange(m_next, nullptr);
            flight->complete();
        }
        m_driving = false;
    }

    Runner m_runner;
    Merge m_merge;
    std::shared_ptr<Flight> m_current; // the run under way
    std::shared_ptr<Flight> m_next;    // the follow-up, asked for during the current run
    bool m_driving = false;
    int m_runsStarted = 0;
};

} // namespace sync_detail
