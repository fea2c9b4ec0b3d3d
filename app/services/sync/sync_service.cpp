// SyncService: the single instance, its creation and the wait for the cache load.
#include "services/sync/sync_service.h"
#include "services/sync/product_shelf.h"

#include <QCoreApplication>
#include <QCoroSignal>
#include <QUuid>

SyncService *SyncService::s_instance = nullptr;
QString SyncService::s_pathOverride;

SyncService &SyncService::instance() {
    if (!s_instance) s_instance = new SyncService(std::make_unique<db::LocalDatabase>(s_pathOverride));
    return *s_instance;
}

SyncService::SyncService(std::unique_ptr<db::LocalDatabase> database)
    : m_db(std::move(database)), m_shelf(std::make_shared<sync_detail::ProductShelf>()) {
    // Starts the cache load; creation does not wait for it.
    (void)runInitialization();
}

SyncService::~SyncService() = default;

QCoro::Task<> SyncService::runInitialization() {
    try {
        co_await initializeCaches();
    } catch (...) {
        m_initError = std::current_exception();
    }
    m_initDone = true;
    Q_EMIT initializationFinished();
}

QCoro::Task<> SyncService::init() {
    SyncService *service = &instance();
    if (!service->m_initDone) co_await qCoro(service, &SyncService::initializationFinished);
    if (service->m_initError) std::rethrow_exception(service->m_initError);
}

void SyncService::setDatabasePathForTesting(const QString &path) { s_pathOverride = path; }

namespace {

QCoro::Task<bool> swallowing(QCoro::Task<> task) {
    try {
        co_await task;
    } catch (...) {
    }
    co_return true;
}

// Blocks on a task in a nested event loop; a failure of the task is ignored.
void blockOn(QCoro::Task<> task) { QCoro::waitFor(swallowing(std::move(task))); }

} // namespace

void SyncService::resetInstanceForTesting() {
    SyncService *service = s_instance;
    if (!service) return;
    if (!service->m_initDone) blockOn(init());
    // A caller nobody awaits (a screen's refresh, say) may still be writing: each answer it gets
    // resumes it, and it queues its next statement, until it is done. Rounds of a barrier behind
    // every statement queued so far, then their answers handed to their callers, until a round
    // queues nothing new. The answers are handed over explicitly: a barrier that the worker has
    // already run when it is awaited returns at once, without an event loop, and its answers
    // would reach their callers only after the instance had gone.
    constexpr int kMaxRounds = 1000;
    bool settled = false;
    for (int round = 0; round < kMaxRounds && !settled; ++round) {
        const quint64 queued = service->m_db->jobsQueued();
        std::function<void(db::SqlExecutor &)> barrier = [](db::SqlExecutor &) {};
        blockOn(service->m_db->run(std::move(barrier)));
        QCoreApplication::sendPostedEvents();
        settled = service->m_db->jobsQueued() == queued + 1; // the barrier alone
    }
    if (!settled) qWarning("SyncService reset while statements are still being queued");
    s_instance = nullptr;
    delete service;
}

void SyncService::setClock(Clock clock) { m_clock = std::move(clock); }

QDateTime SyncService::now() const { return m_clock ? m_clock() : QDateTime::currentDateTime(); }

QString SyncService::todayText() const { return now().date().toString(QStringLiteral("yyyy-MM-dd")); }

QString SyncService::isoTimestamp(const QDateTime &time) {
    return time.toLocalTime().toString(QStringLiteral("yyyy-MM-dd'T'HH:mm:ss.zzz"));
}

QString SyncService::newUuid() const { return QUuid::createUuid().toString(QUuid::WithoutBraces); }
