#pragma once
// SyncService: the one object that owns the local database. It keeps in memory
// what other parts read without a query (staff, customer and outbox caches, a
// copy of the meta table, the product count, the has-cache flags and the outbox
// counters), gives the device its identity, holds the session context, answers
// the offline-readiness questions, and serves the local product and customer
// searches and the cache updates.
//
// Operations are split by theme:
//   sync_service_state.cpp   creation, cache load, outbox recount, meta store,
//                            device and client id, session context, readiness
//   sync_service_local.cpp   local product search, code lookup, product and
//                            customer cache writes, customer search, spent today,
//                            and the table writes the pulls use (storeProducts,
//                            storeCustomers, storeStaff)
// The outbox push, the pulls and the observer live in further sync_service_*.cpp files.

#include "core/database/local_database.h"
#include "core/json.h"
#include "models/product_model.h"
#include "services/sync/local_records.h"

#include <QDate>
#include <QDateTime>
#include <QHash>
#include <QObject>
#include <QSet>
#include <QString>
#include <QCoroTask>
#include <exception>
#include <stdexcept>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace sync_detail {
struct NetworkState;
struct ProductPullRequest;
struct CustomerPullRequest;
struct StaffPullRequest;
struct MorningPullRequest;
class ProductShelf;
class PreparedList;
} // namespace sync_detail

// The morning cache pull ended without all three pulls succeeding. `results` holds
// the three pull results (staff, customers, products) as far as they ran.
class MorningPullError : public std::runtime_error {
public:
    MorningPullError(const QString &message, Json results)
        : std::runtime_error(message.toStdString()), m_message(message), m_results(std::move(results)) {}
    QString message() const { return m_message; }
    const Json &results() const { return m_results; }

private:
    QString m_message;
    Json m_results;
};

class SyncService : public QObject {
    Q_OBJECT

public:
    using Clock = std::function<QDateTime()>;

    // The single instance, created on first use together with its LocalDatabase;
    // creation starts the cache load without waiting for it.
    static SyncService &instance();
    // Completes when the cache load of the instance has finished; rethrows its
    // failure (for example a database file that cannot be opened).
    static QCoro::Task<> init();

    // ---- test hooks ---------------------------------------------------------
    // The file the next created instance uses instead of the documents folder.
    static void setDatabasePathForTesting(const QString &path);
    // Lets queued statements finish, and the callers they answer go on to the end of their
    // statements, then destroys the instance (the next instance() starts afresh, as after a
    // restart). Nothing may still wait for anything else (a reply, a timer) then.
    static void resetInstanceForTesting();
    // Replaces the clock (current local date-time) for this instance.
    void setClock(Clock clock);
    QDateTime now() const;

    // ---- state, read from memory --------------------------------------------
    bool hasProductCache() const { return m_hasProductCache; }
    bool hasCustomerCache() const { return m_hasCustomerCache; }
    bool hasStaffCache() const { return m_hasStaffCache; }
    int cachedProductCount() const { return m_cachedProductCount; }
    int pendingCount() const { return m_pendingCount; }
    int conflictCount() const { return m_conflictCount; }
    int failedCount() const { return m_failedCount; }
    std::optional<QString> lastProductSync() const { return getMeta(QStringLiteral("last_product_sync")); }
    std::optional<QString> lastTransactionSync() const { return getMeta(QStringLiteral("last_transaction_sync")); }
    // Decoded staff records (never holding a plain PIN) for the offline sign-in.
    const std::vector<Json> &staffCache() const { return m_staffCache; }
    // Decoded customer records for the card payments.
    const std::vector<Json> &customerCache() const { return m_customerCache; }
    // Every outbox row: uuid, sync_status, payload, created_at, error_message; `payload`
    // is null for a row whose stored payload cannot be read (it is listed all the same,
    // so that the counters and the lists agree and it can be discarded).
    const std::vector<Json> &outboxCache() const { return m_outboxCache; }
    bool isInitialized() const { return m_initDone; }

    // ---- meta store -----------------------------------------------------------
    // From memory only; none when the key is not stored (or stored as NULL).
    std::optional<QString> getMeta(const QString &key) const;
    // The memory copy changes at once; the row is written (insert or update) afterwards.
    QCoro::Task<> setMeta(QString key, QString value);
    // Keys and values, written in this order.
    using MetaEntries = std::vector<std::pair<QString, QString>>;
    // The same for several keys, whose rows are written in one transaction.
    QCoro::Task<> setMetas(MetaEntries entries);
    QCoro::Task<> deleteMeta(QString key);

    // ---- identity, session context, offline readiness ------------------------
    // "brevolan-mobile-" + UUID v4, made once and kept in meta "device_id".
    QString getOrCreateDeviceId();
    // Writes "operator_user_id" then "branch_id"; an absent (null) or empty value
    // keeps the stored one. Numbers, texts or null.
    QCoro::Task<> setSessionContext(Json branchId, Json operatorUserId);
    QCoro::Task<> clearSessionContext();
    // "credential_expires_at" parses and lies after now.
    bool isCredentialValid() const;
    // "last_online_shift_date" equals today's local date (yyyy-MM-dd).
    bool hasOnlineShiftToday() const;

    // ---- local search and cache updates ---------------------------------------
    // Writes every object of the list as a product row in one transaction; gives
    // the number written. Records without a whole-number product_id are skipped.
    QCoro::Task<int> cacheProductsFromApi(Json products);
    QCoro::Task<> cacheProductFromApi(Json product);
    // Products whose name (lower case) contains the text or whose code starts with
    // it, in the category when one is given; ascending product_id. Served from the copy
    // below; each record is decoded when it is first read.
    QCoro::Task<LocalRecords> searchLocal(QString query, std::optional<qint64> categoryId = std::nullopt);
    // The same rows read as products, for the terminal's grid: served from a copy kept on
    // the database's worker, so that no stored JSON is decoded once the copy is made (the
    // first call makes it; the service's product writes keep it current).
    QCoro::Task<std::vector<ProductModel>> searchLocalProducts(QString query, std::optional<qint64> categoryId = std::nullopt);
    // The product whose code is `code`: exactly (the lowest product_id when several have it),
    // else ignoring ASCII letter case when only one product's code does; none when there is
    // none; fails with product_values::ambiguousCodeMessage when several products' codes
    // differ from it in letter case alone.
    QCoro::Task<std::optional<Json>> getProductByCode(QString code);
    // At most 10 customers whose name or identity number contains the text, or
    // whose card number equals it (trimmed, ignoring letter case).
    std::vector<Json> searchLocalCustomers(const QString &query) const;
    // Replaces the cached customer with the same id and owner_type (or appends),
    // then writes the row.
    QCoro::Task<> putCustomer(Json customer);
    // What the customer's card spent today: recorded spending, or the baseline
    // plus today's unsent card sales, whichever is larger. The record's spending counts when
    // its day is today (spendingDayOf); kinds compare as sameCustomerKind does. NaN (unknown)
    // when the record's spending of today stands but cannot be read (cardFigure), or its day
    // stands but cannot be read.
    double getLocalCustomerSpentToday(const Json &customerId, const Json &customer, const QString &customerKind) const;

    // ---- helpers shared by the operations -------------------------------------
    // Local ISO-8601 date-time without zone: yyyy-MM-ddTHH:mm:ss.zzz.
    static QString isoTimestamp(const QDateTime &time);
    // Today's local date as yyyy-MM-dd (from the clock).
    QString todayText() const;

    // ---- outbox and push (sync_service_push.cpp) ------------------------------
    // Queues a sale that could not be sent as a new "pending" outbox row and gives
    // {"uuid", "queued": true}. `uuid` is the id the sale was already posted with
    // (a post that timed out), so the server recognises the later push as the same
    // sale; a sale already queued under that id is not queued twice. A spending PIN
    // is never stored: a card sale carries the offline verification flags instead.
    QCoro::Task<Json> saveOfflineTransaction(Json sale, std::optional<QString> uuid = std::nullopt);
    // Sends every due row in one POST "sync/push" and applies the verdicts; gives
    // {"pushed", "conflicts", "failed"}, plus "nothing_due": true when no row was due and
    // "error" (the reply's message) when the request failed or the server refused it, so
    // that neither reads as an answered push. "last_transaction_sync" is written only when the
    // reply gave a verdict for every row sent. One push runs at a time; a push asked for
    // meanwhile is served by one follow-up push.
    QCoro::Task<Json> syncTransactions();
    // The sales a push's reply clearly says were processed (their rows leave the outbox): by
    // uuid, from the per-sale verdicts of `data.details`.
    static QSet<QString> processedSales(const Json &reply);
    // Conflict entries of the outbox cache, oldest first (unreadable ones included).
    std::vector<Json> getConflictTransactions() const;
    // action "retry" (local), "force_process" or "discard" (server); gives
    // {"success", "message"[, "data"]}.
    QCoro::Task<Json> resolveConflict(QString uuid, QString action);

    // ---- pulls (sync_service_pull.cpp) ------------------------------------------
    // Pull result: {"synced": n}, n the rows stored (each key once), plus "skipped" when
    // elements that are no record, or records without a usable key (a whole number from 1
    // up), were left out; or {"synced": 0, "error": message}. A reply without its list (no
    // data object, the list absent, null or not a list), and one whose list holds elements of
    // which not one can be stored, are such failures and change nothing. Each pull has an overall deadline (5 minutes) after
    // which it fails like a time-out. One pull of a kind runs at a time; a pull asked for
    // meanwhile is served by one follow-up pull (the push and each kind of pull are
    // separate flights: none waits behind another).
    QCoro::Task<Json> syncProducts(bool full = false, std::function<void(int received)> onProgress = {});
    QCoro::Task<Json> syncCustomers(Json branchId = nullptr, std::function<void(int collected, int total)> onBatch = {});
    QCoro::Task<Json> syncStaff(Json branchId = nullptr);
    // Staff, all customers and the full product list with progress texts; gives
    // {"staff", "customers", "products"}. Stamps the day's online pull only when all
    // three succeeded; otherwise throws MorningPullError.
    QCoro::Task<Json> pullMorningCache(Json branchId = nullptr,
                                       std::function<void(const QString &text, double fraction)> onProgress = {});

    // ---- observer and status (sync_service_observer.cpp) ------------------------
    // Pushes and pulls on connectivity changes and every 30 s; started once.
    void startSyncObserver();
    Json getLocalOutboxSummary() const;
    QCoro::Task<Json> getServerSyncStatus();
    QCoro::Task<Json> getMergedSyncStatus();
    // Unsent card sales with a debt or awaiting verification.
    std::vector<Json> getPendingDebtTransactions() const;
    QCoro::Task<Json> fetchDeviceStatus();

    // Fixed word naming the client's UI toolkit, sent as client_type.
    static inline const QString kClientType = QStringLiteral("qt");

    // Test hooks of the network side.
    void setObserverIntervalForTesting(int milliseconds);
    // Replaces the overall deadline of each pull and push (nullopt restores 5 minutes).
    static void setSyncDeadlineForTesting(std::optional<int> milliseconds);
    // A push or a pull is running or waiting to run.
    bool isSyncBusy() const;
    // Completes once no push or pull is running or waiting.
    QCoro::Task<> waitUntilSyncIdle();
    // Runs started so far, per kind ("push", "products", "customers", "staff", "morning").
    int syncRunsStarted(const QString &kind) const;

    ~SyncService() override;

Q_SIGNALS:
    void initializationFinished();

private:
    explicit SyncService(std::unique_ptr<db::LocalDatabase> database);

    // Cache load.
    QCoro::Task<> runInitialization();
    QCoro::Task<> initializeCaches();
    QCoro::Task<> loadProductCache();
    QCoro::Task<> loadCustomerCache();
    QCoro::Task<> loadStaffCache();
    QCoro::Task<> loadMetaCache();
    // Recounts the outbox by status and rebuilds outboxCache (one query).
    QCoro::Task<> refreshOutboxCounters();
    // Counts the products table and sets hasProductCache and cachedProductCount.
    QCoro::Task<> refreshProductCount();
    void setProductCount(qint64 count);
    // Worker side: the meta rows of `entries` (insert or update), in order.
    static void writeMetaRows(db::SqlExecutor &ex, const db::MetaTable &table, const MetaEntries &entries);
    // The memory copy of written meta rows.
    void rememberMeta(const MetaEntries &entries);
    // Work on this many rows or more gives its transient memory back to the system after it
    // (worker side): the one place where that happens.
    static constexpr std::size_t kLargeWork = 1000;
    // `dropTransient` frees the work's transient data (whatever the size).
    static void giveBackAfterLargeWork(db::SqlExecutor &ex, std::size_t rows, const std::function<void()> &dropTransient = {});

    // Bare UUID v4, made once and kept in meta "client_id".
    QString getClientId();
    QString newUuid() const;

    // The outbox cache entry of a row; `payload` null when it is not a JSON object.
    static Json outboxEntry(const db::OutboxData &row);

public:
    // Insert records of single rows built from records; none when the record has no usable
    // key (1 to 2^63-1). The pulls' bulk writes store the same bytes.
    static std::optional<db::ProductsCompanion> productRow(const Json &record);
    static std::optional<db::CustomersCompanion> customerRow(const Json &record);
    static std::optional<db::StaffCompanion> staffRow(const Json &record);
    // The staff record without its plain PIN (only the bcrypt verifiers stay).
    static Json withoutPlainPin(const Json &staffRecord);

    // ---- table writes of the pulls (used by the network side) -----------------
    struct StoreResult {
        int written = 0; // rows stored, each key once
        int skipped = 0; // elements that made no row: no object, or no whole-number key
        // The list held elements and not one of them made a row: nothing was written, the
        // time stamps neither, and the table stays as it was.
        bool nothingUsable = false;
    };
    // In one transaction: (when replaceAll) delete every product, then insert or
    // update each object of the list. Then recounts the products. The meta entries of
    // `stamps` (a pull's time stamp) are written in the same transaction; their memory copy
    // changes once it is committed. A list whose elements make no row at all changes
    // nothing (nothingUsable).
    QCoro::Task<StoreResult> storeProducts(Json products, bool replaceAll, MetaEntries stamps = {});
    // In one transaction: delete every customer, then write each record with a
    // whole-number id; then customerCache becomes `customers` and
    // hasCustomerCache whether it is not empty. `stamps` as above.
    QCoro::Task<StoreResult> storeCustomers(std::vector<Json> customers, MetaEntries stamps = {});
    // In one transaction: delete every staff row, then write each object with a
    // whole-number bump_user_id, its plain PIN removed; staffCache becomes every
    // object of the list (PIN removed) and hasStaffCache whether the list is not empty.
    // `stamps` as above.
    QCoro::Task<StoreResult> storeStaff(Json staff, MetaEntries stamps = {});

    db::LocalDatabase &database() { return *m_db; }

private:
    // Worker side: one write of product rows in one transaction (storeProducts, the
    // streamed pull), with the shelf kept in step, the table counted again and the memory
    // of large writes given back.
    struct ProductWrite;
    struct ProductsWritten {
        StoreResult result;
        qint64 tableRows = 0;
    };
    static ProductsWritten writeProducts(db::SqlExecutor &ex, ProductWrite &write);
    // Worker side: makes the shelf reflect the table now (loading it when it does not).
    void shelfAtCurrentVersion(db::SqlExecutor &ex);
    // The rows of a streamed product list, staged on the worker as it was parsed: written
    // like storeProducts writes a list, in two halves. The first queues the write from any
    // thread (the stream's own, once the reply is known to be good, so that the event loop is
    // not on the way); the second waits for it on the event loop and takes the count and the
    // time stamps into memory.
    using StartedProductWrite = db::LocalDatabase::Started<ProductsWritten>;
    static StartedProductWrite startPreparedProducts(db::LocalDatabase *database, std::shared_ptr<sync_detail::ProductShelf> shelf,
                                                     std::shared_ptr<sync_detail::PreparedList> prepared, bool replaceAll,
                                                     MetaEntries stamps);
    QCoro::Task<StoreResult> finishPreparedProducts(StartedProductWrite started, MetaEntries stamps);

private:
    // Network side: flights, observer (created on first use).
    sync_detail::NetworkState &net();
    QCoro::Task<Json> runPush();
    QCoro::Task<Json> runProductPull(sync_detail::ProductPullRequest request);
    QCoro::Task<Json> runCustomerPull(sync_detail::CustomerPullRequest request);
    QCoro::Task<Json> runStaffPull(sync_detail::StaffPullRequest request);
    QCoro::Task<Json> runMorningPull(sync_detail::MorningPullRequest request);
    QCoro::Task<> observerTick();
    void startRunsDetached(bool products);
    std::shared_ptr<sync_detail::NetworkState> m_net;

    static SyncService *s_instance;
    static QString s_pathOverride;

    std::unique_ptr<db::LocalDatabase> m_db;
    // The terminal's copy of the products table; used only on the database's worker.
    std::shared_ptr<sync_detail::ProductShelf> m_shelf;
    Clock m_clock;
    bool m_initDone = false;
    std::exception_ptr m_initError;

    bool m_hasProductCache = false;
    bool m_hasCustomerCache = false;
    bool m_hasStaffCache = false;
    int m_cachedProductCount = 0;
    QHash<QString, QString> m_metaCache;
    int m_pendingCount = 0;
    int m_conflictCount = 0;
    int m_failedCount = 0;
    std::vector<Json> m_staffCache;
    std::vector<Json> m_customerCache;
    std::vector<Json> m_outboxCache;
};
