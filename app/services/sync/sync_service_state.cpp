// SyncService state: cache load, outbox recount, meta store, device and client
// identity, session context and the offline-readiness checks.
#include "services/sync/sync_service.h"
#include "services/sync/product_shelf.h"

namespace {

// Rows of a table decoded on the worker: how many rows, and the JSON objects among them.
struct DecodedRecords {
    // Counts table rows, unreadable ones included, so it can exceed records.size(). Three rows of
    // which one holds broken JSON give rows 3 and two records; the "has cache" flags are taken
    // from rows.
    int rows = 0;
    std::vector<Json> records;
};

// Counters and entries come from one pass over the table, so they describe the same moment. A row
// with some other status is listed in entries but raises no counter.
struct OutboxSnapshot {
    int pending = 0;
    int conflict = 0;
    int failed = 0;
    std::vector<Json> entries;
};

// Valid JSON that is not an object (an array, a number, null) is refused just like text that does
// not parse, so callers can use the result as a key/value record without checking its type again.
std::optional<Json> decodeStoredObject(const QString &text) {
    std::optional<Json> value = json::parse(text);
    if (!value || !value->is_object()) return std::nullopt;
    return value;
}

} // namespace

// ---------------------------------------------------------------- cache load

QCoro::Task<> SyncService::initializeCaches() {
    // Started in this order without waiting in between; the worker runs them in turn.
    QCoro::Task<> products = loadProductCache();
    QCoro::Task<> customers = loadCustomerCache();
    QCoro::Task<> staff = loadStaffCache();
    QCoro::Task<> meta = loadMetaCache();

    // Wait until all four have ended; the first failure is reported after that.
    std::exception_ptr failure;
    // Each await has its own try block, because one block around all four would leave the later
    // tasks unawaited after the first exception.
    try {
        co_await products;
    } catch (...) {
        failure = std::current_exception();
    }
    try {
        co_await customers;
    } catch (...) {
        // Keeps an earlier failure. "First" means first in the order of these awaits, not in time:
        // if both customers and staff fail, the customers' exception is the one rethrown.
        if (!failure) failure = std::current_exception();
    }
    try {
        co_await staff;
    } catch (...) {
        if (!failure) failure = std::current_exception();
    }
    try {
        co_await meta;
    } catch (...) {
        if (!failure) failure = std::current_exception();
    }
    if (failure) std::rethrow_exception(failure);
    // Reached only when all four loads succeeded; after a failure the outbox counters and list
    // keep the values they had.
    co_await refreshOutboxCounters();
}

// Products are not held in memory as customers and staff are: loading this cache means learning
// the count.
QCoro::Task<> SyncService::loadProductCache() { co_await refreshProductCount(); }

// Counts on the worker and stores the result after the await. The work captures the shelf as a
// shared pointer, which keeps it alive until the work is done, while the database is captured as a
// plain pointer.
QCoro::Task<> SyncService::refreshProductCount() {
    db::LocalDatabase *database = m_db.get();
    std::shared_ptr<sync_detail::ProductShelf> shelf = m_shelf;
    std::function<qint64(db::SqlExecutor &)> work = [database, shelf](db::SqlExecutor &ex) {
        const sync_detail::ProductShelf::Count count = shelf->count(ex, *database);
        // Counting read the whole table into the page cache: what is not needed goes back.
        if (count.scanned) giveBackAfterLargeWork(ex, std::size_t(count.rows));
        return count.rows;
    };
    const qint64 count = co_await m_db->run<qint64>(std::move(work));
    setProductCount(count);
}

// Sets the number and its flag together so that they agree: a count of 0 gives false, a count of 1
// gives true.
void SyncService::setProductCount(qint64 count) {
    m_cachedProductCount = int(count);
    m_hasProductCache = count > 0;
}

// To be called on the worker, with the executor of the work that just ended. The threshold is
// inclusive: exactly kLargeWork rows already count as large. In that case dropTransient is handed
// to giveBackMemory; below it, dropTransient is called directly, and an empty function is skipped.
void SyncService::giveBackAfterLargeWork(db::SqlExecutor &ex, std::size_t rows, const std::function<void()> &dropTransient) {
    if (rows >= kLargeWork) ex.giveBackMemory(dropTransient);
    else if (dropTransient) dropTransient();
}

// Reads and decodes all rows on the worker, so the members are touched only after the await. If
// the read throws, the previous cache and flag stay as they were.
QCoro::Task<> SyncService::loadCustomerCache() {
    const db::CustomersTable *table = &m_db->customers();
    std::function<DecodedRecords(db::SqlExecutor &)> work = [table](db::SqlExecutor &ex) {
        DecodedRecords out;
        const std::vector<db::Customer> rows = ex.selectAll(*table);
        out.rows = int(rows.size());
        for (const db::Customer &row : rows)
            if (auto record = decodeStoredObject(row.rawJson)) out.records.push_back(std::move(*record));
        return out;
    };
    DecodedRecords loaded = co_await m_db->run<DecodedRecords>(std::move(work));
    // Taken from the row count, not from the decoded records: a table whose rows are all
    // unreadable still sets the flag, with an empty m_customerCache beside it.
    m_hasCustomerCache = loaded.rows > 0;
    m_customerCache = std::move(loaded.records);
}

// Works like loadCustomerCache, with one more step for each record before it is cached.
QCoro::Task<> SyncService::loadStaffCache() {
    const db::StaffTable *table = &m_db->staff();
    std::function<DecodedRecords(db::SqlExecutor &)> work = [table](db::SqlExecutor &ex) {
        DecodedRecords out;
        const std::vector<db::StaffData> rows = ex.selectAll(*table);
        out.rows = int(rows.size());
        // The record passes through withoutPlainPin while still on the worker, so m_staffCache
        // receives that function's result and not the stored object itself.
        for (const db::StaffData &row : rows)
            if (auto record = decodeStoredObject(row.rawJson)) out.records.push_back(withoutPlainPin(*record));
        return out;
    };
    DecodedRecords loaded = co_await m_db->run<DecodedRecords>(std::move(work));
    m_hasStaffCache = loaded.rows > 0;
    m_staffCache = std::move(loaded.records);
}

QCoro::Task<> SyncService::loadMetaCache() {
    const std::vector<db::MetaData> rows = co_await m_db->select(m_db->meta());
    // Cleared only once the rows have arrived, so a failing select leaves the old entries
    // readable.
    m_metaCache.clear();
    // A row whose value is NULL is left out, which makes getMeta answer for it as for a key that
    // does not exist.
    for (const db::MetaData &row : rows)
        if (row.value) m_metaCache.insert(row.key, *row.value);
}

// ---------------------------------------------------------------- outbox recount

Json SyncService::outboxEntry(const db::OutboxData &row) {
    // Runs on the worker for each outbox row. All five keys are set whatever the row holds, with
    // null standing for an unreadable payload or an absent error message, so readers need not test
    // whether a key exists.
    std::optional<Json> payload = decodeStoredObject(row.payload);
    Json entry = Json::object();
    entry["uuid"] = json::str(row.uuid);
    entry["sync_status"] = json::str(row.status);
    // An unreadable payload stays listed, as null: the row still counts and can be discarded.
    entry["payload"] = payload ? std::move(*payload) : Json(nullptr);
    entry["created_at"] = json::str(isoTimestamp(row.createdAt));
    entry["error_message"] = row.errorMessage ? json::str(*row.errorMessage) : Json(nullptr);
    return entry;
}

// Recounts from the table instead of adjusting the old numbers, so it can be called after any
// change to the outbox. Statuses pending, pending, failed and one unknown give 2, 0 and 1, with
// four entries.
QCoro::Task<> SyncService::refreshOutboxCounters() {
    const db::OutboxTable *table = &m_db->outbox();
    std::function<OutboxSnapshot(db::SqlExecutor &)> work = [table](db::SqlExecutor &ex) {
        OutboxSnapshot out;
        for (const db::OutboxData &row : ex.selectAll(*table)) { // ascending row id
            if (row.status == QLatin1String("pending")) ++out.pending;
            else if (row.status == QLatin1String("conflict")) ++out.conflict;
            else if (row.status == QLatin1String("failed")) ++out.failed;
            out.entries.push_back(outboxEntry(row));
        }
        return out;
    };
    OutboxSnapshot snapshot = co_await m_db->run<OutboxSnapshot>(std::move(work));
    // There is no suspension point between these four assignments, so the counters and the list
    // change together for code running on the same thread.
    m_pendingCount = snapshot.pending;
    m_conflictCount = snapshot.conflict;
    m_failedCount = snapshot.failed;
    m_outboxCache = std::move(snapshot.entries);
}

// ---------------------------------------------------------------- meta store

std::optional<QString> SyncService::getMeta(const QString &key) const {
    // Answers from memory alone and never asks the database, so stored values are found only after
    // loadMetaCache has filled the cache. An empty value is returned as an empty string, not as
    // nullopt; callers for which empty means "none" test for both.
    const auto it = m_metaCache.constFind(key);
    if (it == m_metaCache.constEnd()) return std::nullopt;
    return *it;
}

// Key and value are taken by value because the coroutine may still need them after the caller's
// own strings are gone. An error in writing the row reaches whoever awaits the task.
QCoro::Task<> SyncService::setMeta(QString key, QString value) {
    m_metaCache.insert(key, value); // seen by readers before the row is written
    db::MetaCompanion row;
    row.key = key;
    row.value = std::optional<QString>(value);
    co_await m_db->insertOnConflictUpdate(m_db->meta(), row);
}

// Writes the rows in one transaction, so after a failure or a restart the table holds either all
// of the entries or none of them.
QCoro::Task<> SyncService::setMetas(MetaEntries entries) {
    // Has to come before the lambda below, which moves entries away.
    for (const auto &[key, value] : entries) m_metaCache.insert(key, value); // seen by readers at once
    const db::MetaTable *table = &m_db->meta();
    std::function<void(db::SqlExecutor &)> work = [table, entries = std::move(entries)](db::SqlExecutor &ex) {
        writeMetaRows(ex, *table, entries);
    };
    co_await m_db->transaction(std::move(work));
}

// Opens no transaction and leaves m_metaCache alone, so it can be part of a larger piece of work
// on the same executor. For a key given twice the later value wins, as it does in the cache.
void SyncService::writeMetaRows(db::SqlExecutor &ex, const db::MetaTable &table, const MetaEntries &entries) {
    for (const auto &[key, value] : entries) {
        db::MetaCompanion row;
        row.key = key;
        row.value = std::optional<QString>(value);
        ex.insertOnConflictUpdate(table, row);
    }
}

// The memory half of setMetas: a caller that writes its rows through writeMetaRows uses this to
// make getMeta return the same values.
void SyncService::rememberMeta(const MetaEntries &entries) {
    for (const auto &[key, value] : entries) m_metaCache.insert(key, value);
}

// The cache entry goes first, so getMeta reports the key as absent even while the row is still
// being deleted.
QCoro::Task<> SyncService::deleteMeta(QString key) {
    m_metaCache.remove(key);
    co_await m_db->deleteWhere(m_db->meta(), QStringLiteral("key"), key);
}

// ---------------------------------------------------------------- identity

QString SyncService::getOrCreateDeviceId() {
    // An empty stored value counts as no id, so a new one is made and replaces it.
    const std::optional<QString> stored = getMeta(QStringLiteral("device_id"));
    if (stored && !stored->isEmpty()) return *stored;
    // The setMeta task starts at once and fills the cache before it first suspends, so a second
    // call returns this same id even if the row is not yet written. Calling this before the meta
    // cache is loaded would find no stored id and create another.
    const QString id = QStringLiteral("brevolan-mobile-") + newUuid();
    (void)setMeta(QStringLiteral("device_id"), id); // not waited for
    return id;
}

// Follows the same path as getOrCreateDeviceId under its own key, but the id is a bare UUID
// without a prefix.
QString SyncService::getClientId() {
    const std::optional<QString> stored = getMeta(QStringLiteral("client_id"));
    if (stored && !stored->isEmpty()) return *stored;
    const QString id = newUuid();
    (void)setMeta(QStringLiteral("client_id"), id); // not waited for
    return id;
}

// ---------------------------------------------------------------- session context

QCoro::Task<> SyncService::setSessionContext(Json branchId, Json operatorUserId) {
    // A null or empty argument leaves the stored value untouched; it does not erase it, which is
    // the task of clearSessionContext. The two writes are separate and run one after the other, so
    // if the first throws, the branch is not written.
    const QString op = json::text(operatorUserId);
    if (!operatorUserId.is_null() && !op.isEmpty()) co_await setMeta(QStringLiteral("operator_user_id"), op);
    const QString branch = json::text(branchId);
    if (!branchId.is_null() && !branch.isEmpty()) co_await setMeta(QStringLiteral("branch_id"), branch);
}

// Two separate deletes, not one transaction: the branch entry stays in the cache until the first
// delete has ended.
QCoro::Task<> SyncService::clearSessionContext() {
    co_await deleteMeta(QStringLiteral("operator_user_id"));
    co_await deleteMeta(QStringLiteral("branch_id"));
}

// ---------------------------------------------------------------- offline readiness

bool SyncService::isCredentialValid() const {
    // A missing, empty or unparsable expiry counts as not valid, so offline use needs a readable
    // date in the future.
    const std::optional<QString> stored = getMeta(QStringLiteral("credential_expires_at"));
    if (!stored || stored->isEmpty()) return false;
    const QDateTime expires = json::parseDateTime(*stored);
    if (!expires.isValid()) return false;
    // Strictly later: at the exact moment of expiry the credential is already invalid.
    return expires > now();
}

// Compares text, not dates, so the stored value must have exactly the format todayText() produces;
// the same day written in another way gives false.
bool SyncService::hasOnlineShiftToday() const {
    const std::optional<QString> stored = getMeta(QStringLiteral("last_online_shift_date"));
    if (!stored || stored->isEmpty()) return false;
    return *stored == todayText();
}
