#pragma once
// State of SyncService's network side (push, pulls, observer); used only by the
// sync_service_push/pull/observer files.

#include "services/sync/sync_flight.h"
#include "services/sync/sync_service.h"

#include <QString>
#include <QTimer>
#include <functional>
#include <vector>

namespace sync_detail {

struct PushRequest {};

struct ProductPullRequest {
    bool full = false;
    std::vector<std::function<void(int)>> onProgress;
};

struct CustomerPullRequest {
    QString branchId; // empty: no branch_id parameter
    std::vector<std::function<void(int, int)>> onBatch;
};

struct StaffPullRequest {
    QString branchId;
};

struct MorningPullRequest {
    QString branchId;
    std::vector<std::function<void(const QString &, double)>> onProgress;
};

struct NetworkState {
    struct Runners {
        std::function<QCoro::Task<Json>(PushRequest)> push;
        std::function<QCoro::Task<Json>(ProductPullRequest)> products;
        std::function<QCoro::Task<Json>(CustomerPullRequest)> customers;
        std::function<QCoro::Task<Json>(StaffPullRequest)> staff;
        std::function<QCoro::Task<Json>(MorningPullRequest)> morning;
    };
    explicit NetworkState(Runners runners);

    SingleFlight<PushRequest, Json> push;
    SingleFlight<ProductPullRequest, Json> products;
    SingleFlight<CustomerPullRequest, Json> customers;
    SingleFlight<StaffPullRequest, Json> staff;
    SingleFlight<MorningPullRequest, Json> morning;

    // Observer.
    bool observerStarted = false;
    int observerIntervalMs = 30000;
    QTimer timer;
    // Dropped with the service; the connectivity listener, never removed, checks it.
    std::shared_ptr<bool> alive = std::make_shared<bool>(true);

    bool busy() const {
        return push.busy() || products.busy() || customers.busy() || staff.busy() || morning.busy();
    }
};

// The time a pull or a push may take as a whole, from its start, in milliseconds (5
// minutes: a 20,000-product catalogue on a slow shop line fits well within it). After it
// the run fails like a time-out, however steadily the reply trickles in.
int syncDeadlineMs();

// Online means: the list of network kinds does not hold "none".
inline bool isOnline(const QStringList &kinds) { return !kinds.contains(QStringLiteral("none")); }

} // namespace sync_detail
