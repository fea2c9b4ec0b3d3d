// SyncService observer and status: pushes and pulls on connectivity changes and
// every 30 s, the local and server sync status and their merge, the unsent card
// sales with a debt, the device status, and the network side's shared state.
#include "services/sync/sync_network_state.h"

#include "core/api_service.h"
#include "core/write_verdict.h"
#include "core/constants/api_constants.h"
#include "core/utils/deferred_resume.h"
#include "core/utils/gate_words.h"
#include "core/platform_access.h"

#include <platform/connectivity.h>

#include <QPointer>

using namespace sync_detail;

// ---------------------------------------------------------------- network state

namespace sync_detail {

namespace {

// Moves each callback to the end of the target list, so listeners keep the order in which their
// requests came; the source is left with emptied functions and must not be called afterwards.
template <class Callbacks>
void append(Callbacks &to, Callbacks &&from) {
    for (auto &callback : from) to.push_back(std::move(callback));
}

} // namespace

// Each kind of pull gets its runner and a rule for folding a later request into a pending one, so
// one run can answer several callers. The push gets no rule, because its runner ignores the
// request and there is nothing to combine.
NetworkState::NetworkState(Runners runners)
    : push(std::move(runners.push), nullptr),
      products(std::move(runners.products),
               [](ProductPullRequest &pending, ProductPullRequest &&later) {
                   pending.full = pending.full || later.full; // a full pull serves an incremental one
                   append(pending.onProgress, std::move(later.onProgress));
               }),
      customers(std::move(runners.customers),
                [](CustomerPullRequest &pending, CustomerPullRequest &&later) {
                    // An empty branch means the caller named none and must not erase one already
                    // asked for: pending "3" with a later "" stays "3", while a later "5" replaces
                    // it for both callers.
                    if (!later.branchId.isEmpty()) pending.branchId = later.branchId;
                    append(pending.onBatch, std::move(later.onBatch));
                }),
      staff(std::move(runners.staff),
            [](StaffPullRequest &pending, StaffPullRequest &&later) {
                if (!later.branchId.isEmpty()) pending.branchId = later.branchId;
            }),
      morning(std::move(runners.morning), [](MorningPullRequest &pending, MorningPullRequest &&later) {
          if (!later.branchId.isEmpty()) pending.branchId = later.branchId;
          append(pending.onProgress, std::move(later.onProgress));
      }) {}

} // namespace sync_detail

// Builds the shared state on first use and returns the same object from then on. The runners
// capture the bare service pointer, so none may be started once the service is gone. They lead to
// the run methods that do the work, while the public sync methods only queue a request here.
// Creation takes no lock, so calls must come from one thread.
NetworkState &SyncService::net() {
    if (!m_net) {
        NetworkState::Runners runners;
        runners.push = [this](PushRequest) { return runPush(); };
        runners.products = [this](ProductPullRequest r) { return runProductPull(std::move(r)); };
        runners.customers = [this](CustomerPullRequest r) { return runCustomerPull(std::move(r)); };
        runners.staff = [this](StaffPullRequest r) { return runStaffPull(std::move(r)); };
        runners.morning = [this](MorningPullRequest r) { return runMorningPull(std::move(r)); };
        m_net = std::make_shared<NetworkState>(std::move(runners));
    }
    return *m_net;
}

// Reads the pointer directly instead of calling net(), so asking creates nothing; a service that
// has not used its network state yet counts as idle.
bool SyncService::isSyncBusy() const { return m_net && m_net->busy(); }

// Polls with a short pause instead of waiting on one run, because another may have started
// meanwhile. There is no time limit, and the service must outlive the wait, since each round reads
// its members again.
QCoro::Task<> SyncService::waitUntilSyncIdle() {
    while (isSyncBusy()) {
        coro::Pause tick(5);
        co_await tick;
    }
}

// An unknown kind gives 0, the same answer as a known kind that has not run, so a misspelt name
// goes unnoticed.
int SyncService::syncRunsStarted(const QString &kind) const {
    if (!m_net) return 0;
    if (kind == QLatin1String("push")) return m_net->push.runsStarted();
    if (kind == QLatin1String("products")) return m_net->products.runsStarted();
    if (kind == QLatin1String("customers")) return m_net->customers.runsStarted();
    if (kind == QLatin1String("staff")) return m_net->staff.runsStarted();
    if (kind == QLatin1String("morning")) return m_net->morning.runsStarted();
    return 0;
}

// Before the observer starts, the value is only stored and startSyncObserver picks it up; with the
// timer already running, it is restarted so that the new interval counts from now.
void SyncService::setObserverIntervalForTesting(int milliseconds) {
    NetworkState &state = net();
    state.observerIntervalMs = milliseconds;
    if (state.timer.isActive()) state.timer.start(milliseconds);
}

// ---------------------------------------------------------------- observer

void SyncService::startSyncObserver() {
    NetworkState &state = net();
    // A second call must do nothing: another registration and timer connection would start each
    // run twice.
    if (state.observerStarted) return;
    state.observerStarted = true;

    // Without a connectivity service the timer still starts, but its ticks return at once, so the
    // observer then triggers no runs.
    if (platform::Connectivity *connectivity = platform::services().connectivity) {
        // The registration is not withdrawn here and may outlast the service, so the callback
        // holds only a weak reference and tests it before touching any member.
        std::weak_ptr<bool> alive = state.alive;
        // The platform reports changes only; a list equal to the one before (a platform that
        // repeats itself) starts nothing either.
        auto last = std::make_shared<std::optional<QStringList>>();
        // The remembered list starts unset, so the first report counts as a change even when it is
        // empty. Offline lists are remembered too: going from wifi to none and back to wifi starts
        // runs again.
        connectivity->onChanged([this, alive, last](QStringList kinds) {
            if (alive.expired()) return;
            if (*last == kinds) return;
            *last = kinds;
            // Only a change of connectivity pulls the products as well; the timer's ticks pass
            // false and leave them out.
            if (isOnline(kinds)) startRunsDetached(true);
        });
    }
    state.timer.setInterval(state.observerIntervalMs);
    // The tick's task is dropped, not awaited; a QCoro task starts at once and carries on without
    // its handle. With the service as context, Qt ends the connection when the service is
    // destroyed.
    connect(&state.timer, &QTimer::timeout, this, [this] { (void)observerTick(); });
    state.timer.start();
}

QCoro::Task<> SyncService::observerTick() {
    platform::Connectivity *connectivity = platform::services().connectivity;
    if (!connectivity) co_return;
    // Taken before the wait, because net() belongs to the service and can't be reached once the
    // service may be gone.
    std::weak_ptr<bool> alive = net().alive;
    const QStringList kinds = co_await connectivity->check();
    if (alive.expired()) co_return;
    if (isOnline(kinds)) startRunsDetached(false);
}

// Product and customer pulls go through the request queues of net(), so a trigger that arrives
// while an earlier pull is under way needs no check here.
void SyncService::startRunsDetached(bool products) {
    // None is awaited; a run that fails ends quietly and the next trigger starts another.
    (void)syncTransactions();
    if (products) (void)syncProducts();
    (void)syncCustomers();
}

// ---------------------------------------------------------------- status

namespace {

// Keeps a value never stored (null) apart from one stored as empty text.
Json metaOrNull(const std::optional<QString> &value) { return value ? json::str(*value) : Json(nullptr); }

// A count of the merge: the local one when above 0, else the server's number, else 0.
qint64 pickCount(const Json &local, const Json &server, const char *key) {
    const Json *mine = json::member(local, key);
    // The two sides are never added: local 2 and server 7 give 2, local 0 and server 4 give 4.
    if (mine && mine->is_number() && mine->get<double>() > 0) return json::toInt(*mine, 0);
    const Json *theirs = json::member(server, key);
    if (theirs && theirs->is_number()) return json::toInt(*theirs, 0);
    return 0;
}

// Null counts as absent, but 0, false and empty text are kept. The result is a copy, so it may
// outlive the object it came from.
Json presentOr(const Json &object, const char *key, Json fallback) {
    const Json *value = json::member(object, key);
    return (value && !value->is_null()) ? *value : fallback;
}

} // namespace

// The counts come from members held in memory, so nothing is awaited and getMergedSyncStatus can
// take this snapshot before it asks the server.
Json SyncService::getLocalOutboxSummary() const {
    Json out = Json::object();
    out["pending_count"] = m_pendingCount;
    out["conflict_count"] = m_conflictCount;
    out["failed_count"] = m_failedCount;
    out["last_sync_at"] = metaOrNull(lastTransactionSync());
    out["last_product_sync"] = metaOrNull(lastProductSync());
    out["cached_products"] = m_cachedProductCount;
    return out;
}

// Gives the server's data object unchanged, or on any other reply the local figures under the same
// keys plus the server's message, so a caller can read both results alike.
QCoro::Task<Json> SyncService::getServerSyncStatus() {
    Json query = Json::object();
    query["client_id"] = json::str(getClientId());
    // The service may be destroyed during the wait. The success path reads only the reply and
    // needs no check; the fallback reads members and does.
    const QPointer<SyncService> self(this);
    const Json reply = co_await ApiService::instance().get(ApiConstants::syncStatus(), std::move(query));
    const Json *data = json::member(reply, "data");
    if (ApiService::flagTest(reply) && data && data->is_object()) co_return *data;
    // Answered after the service went away (the program closing): nothing local to add.
    if (!self) co_return Json{{"message", presentOr(reply, "message", nullptr)}};

    Json fallback = Json::object();
    fallback["pending_count"] = m_pendingCount;
    fallback["conflict_count"] = m_conflictCount;
    fallback["failed_count"] = m_failedCount;
    fallback["last_sync_at"] = metaOrNull(lastTransactionSync());
    fallback["message"] = presentOr(reply, "message", nullptr);
    co_return fallback;
}

// The local side is captured before the wait, so outbox changes made meanwhile don't show. After
// the wait only the two captured objects are read, no members.
QCoro::Task<Json> SyncService::getMergedSyncStatus() {
    const Json local = getLocalOutboxSummary();
    const Json server = co_await getServerSyncStatus();

    Json out = Json::object();
    out["pending_count"] = pickCount(local, server, "pending_count");
    out["conflict_count"] = pickCount(local, server, "conflict_count");
    out["failed_count"] = pickCount(local, server, "failed_count");
    // The local stamp wins whenever there is one, even if the server's is later; null remains when
    // neither side has any.
    out["last_sync_at"] = presentOr(local, "last_sync_at", presentOr(server, "last_sync_at", nullptr));
    out["last_product_sync"] = local.at("last_product_sync");
    out["cached_products"] = local.at("cached_products");
    out["local_pending"] = local.at("pending_count");
    out["local_conflict"] = local.at("conflict_count");
    out["local_failed"] = local.at("failed_count");
    // Beside the merged figures, each side's own numbers are passed on so that a difference
    // between them stays visible.
    out["server_pending"] = presentOr(server, "pending_count", 0);
    out["server_conflict"] = presentOr(server, "conflict_count", 0);
    out["server_failed"] = presentOr(server, "failed_count", 0);
    co_return out;
}

// Picks from the cached outbox the unsent entries that are offline card sales, await verification
// or carry a debt; one of the three is enough. Whole entries are copied in cache order, not just
// their payloads.
std::vector<Json> SyncService::getPendingDebtTransactions() const {
    std::vector<Json> out;
    for (const Json &entry : m_outboxCache) {
        const QString status = json::textOf(entry, "sync_status");
        if (status != QLatin1String("pending") && status != QLatin1String("failed")) continue;
        const Json *payload = json::member(entry, "payload");
        if (!payload || !payload->is_object()) continue;
        const Json *offline = json::member(*payload, "rfid_offline");
        const Json *verification = json::member(*payload, "pending_verification");
        // Only the boolean true counts; the text "true" or the number 1 doesn't.
        const bool cardOffline = offline && offline->is_boolean() && offline->get<bool>();
        const bool awaitsVerification = verification && verification->is_boolean() && verification->get<bool>();
        const bool hasDebt = json::toDouble(json::member(*payload, "debt_amount"), 0.0) > 0;
        if (cardOffline || hasDebt || awaitsVerification) out.push_back(entry);
    }
    return out;
}

namespace {

const QString kDeviceBarred = QStringLiteral("Perangkat tidak diizinkan. Hubungi admin.");

} // namespace

// Asks the server about this device and falls back on stored values. A barring reply ends the
// offline credential, a renewing one updates the stored marks, any other changes nothing, and an
// exception gives the stored state marked as offline.
QCoro::Task<Json> SyncService::fetchDeviceStatus() {
    // A function rather than a value, so each result reads the mark as it stands when that result
    // is built.
    const auto storedProvisioned = [this] { return getMeta(QStringLiteral("provisioned")) == QStringLiteral("1"); };
    QString failure;
    try {
        Json query = Json::object();
        query["device_id"] = json::str(getOrCreateDeviceId());
        const QPointer<SyncService> self(this);
        const Json reply = co_await ApiService::instance().get(ApiConstants::syncDeviceStatus(), std::move(query));
        // Answered after the service went away (the program closing): nothing is stored.
        if (!self) co_return Json{{"provisioned", false}, {"error", presentOr(reply, "message", nullptr)}};
        const Json *data = json::member(reply, "data");
        const gates::DeviceStanding standing = gates::deviceStatusStandingOf(reply);
        // Tested before the renewal, so a reply that bars the device never reaches the lines that
        // store marks.
        if (standing == gates::DeviceStanding::Barred) {
            // The server says this device may not work: its offline credential ends now, so
            // neither an offline sign-in nor an offline shift takes it any longer.
            co_await deleteMeta(QStringLiteral("credential_expires_at"));
            Json out = Json::object();
            // The mark is left as stored, so the result can say provisioned and still have no
            // valid credential.
            out["provisioned"] = storedProvisioned();
            out["credential_valid"] = false;
            out["error"] = presentOr(reply, "message", json::str(kDeviceBarred));
            co_return out;
        }
        // Only a reply that says success and whose every member says yes, at any depth, marks
        // the device or its credential.
        if (gates::deviceStatusRenews(reply)) {
            const Json status = *data;
            const Json *expires = json::member(status, "credential_expires_at");
            // A missing or null expiry leaves the stored one in place.
            if (expires && !expires->is_null())
                co_await setMeta(QStringLiteral("credential_expires_at"), json::text(*expires));
            const Json *provisioned = json::member(status, "provisioned");
            // Only the value true marks the device; provisioning is never withdrawn here.
            if (provisioned && provisioned->is_boolean() && provisioned->get<bool>())
                co_await setMeta(QStringLiteral("provisioned"), QStringLiteral("1"));
            // Written last: if storing an earlier value throws, the time of the last check stays
            // as it was.
            co_await setMeta(QStringLiteral("device_status_checked_at"), isoTimestamp(now()));
            co_return status;
        }
        // Neither barred nor renewed: the result leaves out credential_valid, because this reply
        // settled nothing about it.
        Json out = Json::object();
        out["provisioned"] = storedProvisioned();
        out["error"] = presentOr(reply, "message", nullptr);
        co_return out;
    } catch (const std::exception &e) {
        failure = QString::fromUtf8(e.what());
    } catch (...) {
        failure = QStringLiteral("kesalahan tidak dikenal");
    }
    // Reached only through one of the handlers above. Any exception in the block leads here, a
    // failed store as well as a failed request, and the answer then rests on local values alone.
    Json out = Json::object();
    out["provisioned"] = storedProvisioned();
    out["credential_valid"] = isCredentialValid();
    out["offline"] = true;
    out["error"] = json::str(failure);
    co_return out;
}
