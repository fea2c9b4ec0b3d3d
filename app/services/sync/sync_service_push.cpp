// SyncService outbox: queueing a sale that could not be sent, the push of the due
// rows with its verdicts and back-off, and the conflict list and actions.
//
// (GCC 12: no lambda expression inside a co_await expression; see local_database.h.)
#include "services/sync/sync_network_state.h"

#include "core/api_service.h"
#include "core/constants/api_constants.h"
#include "core/write_verdict.h"

#include <QHash>
#include <QSet>
#include <QUuid>

#include <algorithm>
#include <stdexcept>

namespace {

using VerdictKind = writes::VerdictMember::Kind;

// A push's envelope: `success` true and nothing anywhere beside the per-sale verdicts (each
// sale's own) that says otherwise. Its message counts what was done ("3 berhasil, 0 gagal").
const writes::Vocabulary &pushEnvelope() {
    static const writes::Vocabulary v =
        writes::Vocabulary::writes().needing({"success"}).leaving({"details"}).sayingNoWith({});
    return v;
}

// A sale's verdict: `sync_status` "processed", and nothing in it that says otherwise (a
// `conflict_reason` with anything in it says conflict). The entry's own `status` is the
// sale's ("paid"): only a no counts there.
const writes::Vocabulary &saleVerdict() {
    static const writes::Vocabulary v =
        writes::Vocabulary::writes()
            .with({.name = "sync_status", .kind = VerdictKind::Word, .yes = {"processed"},
                   .reach = writes::VerdictMember::Reach::Everywhere})
            .with({.name = "conflict_reason", .kind = VerdictKind::Blank})
            .needing({"sync_status"})
            .standingAt({})
            .sayingNoWith({});
    return v;
}

// The answer to a conflict resolved by force or discarded: the writes' reading (a discarded
// sale is one "dihapus").
const writes::Vocabulary &resolution() {
    static const writes::Vocabulary v = writes::Vocabulary::writes().sayingNoWith({});
    return v;
}

} // namespace

namespace {

const QString kPending = QStringLiteral("pending");
const QString kFailed = QStringLiteral("failed");
const QString kConflict = QStringLiteral("conflict");
const QString kCreateTransaction = QStringLiteral("create_transaction");

// Texts of the outbox.
const QString kBrokenPayload =
    QStringLiteral("Data transaksi rusak (tidak dapat dibaca) dan tidak dikirim ke server; data aslinya disimpan apa adanya.");
const QString kBrokenPayloadRetry = QStringLiteral("Data transaksi rusak dan tidak dapat dikirim ulang.");

constexpr int kRetryLimit = 5;

// Pause after the last attempt of a failed row, by its retry count.
int backoffSeconds(qint64 retryCount) {
    switch (retryCount) {
    case 0: return 0;
    case 1: return 30;
    case 2: return 60;
    case 3: return 120;
    case 4: return 300;
    default: return 600; // 5 or more, and below 0
    }
}

std::optional<Json> decodeObject(const QString &text) {
    std::optional<Json> value = json::parse(text);
    if (!value || !value->is_object()) return std::nullopt;
    return value;
}

// A member's text, none when absent or null.
std::optional<QString> presentText(const Json &object, const char *key) {
    const Json *value = json::member(object, key);
    if (!value || value->is_null()) return std::nullopt;
    return json::text(*value);
}

// The canonical text of a UUID as the caller gave it; none when it is not a UUID.
std::optional<QString> acceptedUuid(const std::optional<QString> &given) {
    if (!given) return std::nullopt;
    const QString text = *given;
    if (text.size() != 36 && text.size() != 38) return std::nullopt;
    if (QUuid::fromString(text).isNull()) return std::nullopt;
    return text;
}

bool isCardSale(const Json &sale) {
    const Json *method = json::member(sale, "payment_method_id");
    if (!method || method->is_null()) return false;
    const std::optional<qint64> id = json::strictInt(*method);
    return id && *id == 2;
}

// The row rewritten with the marks of an unreadable payload; the payload text stays.
db::OutboxCompanion brokenRow(const db::OutboxData &row) {
    db::OutboxCompanion update = db::OutboxCompanion::fromRow(row);
    update.status = kConflict;
    update.errorMessage = std::optional<QString>(kBrokenPayload);
    return update;
}

struct DueRow {
    db::OutboxData row;
    Json payload;
};

struct PushBatch {
    std::vector<DueRow> due;
    int broken = 0; // unreadable rows moved to conflict
};

struct StatusCounts {
    int pending = 0;
    int conflict = 0;
    int failed = 0;
};

StatusCounts countByStatus(db::SqlExecutor &ex) {
    StatusCounts counts;
    const QString sql = QStringLiteral("SELECT %1, COUNT(*) FROM %2 GROUP BY %1")
                            .arg(db::quoteIdentifier(QStringLiteral("status")), db::quoteIdentifier(QStringLiteral("outbox")));
    ex.forEachRow(sql, {}, [&counts](const db::StatementRow &r) {
        const QString status = r.text(0);
        const int n = int(r.integer(1));
        if (status == kPending) counts.pending = n;
        else if (status == kConflict) counts.conflict = n;
        else if (status == kFailed) counts.failed = n;
        return true;
    });
    return counts;
}

struct QueuedRow {
    bool inserted = false;
    qint64 id = 0;
    StatusCounts counts;
};

struct VerdictCounts {
    int pushed = 0;
    int conflicts = 0;
    int failed = 0;
};

} // namespace

// ---------------------------------------------------------------- queueing

QCoro::Task<Json> SyncService::saveOfflineTransaction(Json sale, std::optional<QString> givenUuid) {
    if (!sale.is_object()) throw std::invalid_argument("Data transaksi tidak valid untuk disimpan offline.");

    const QString uuid = acceptedUuid(givenUuid).value_or(newUuid());

    Json payload = sale;
    // The student's spending PIN never goes to disk: a card sale is marked for
    // verification by the server instead.
    payload.erase("spending_pin");
    if (isCardSale(payload)) {
        payload["rfid_offline"] = true;
        payload["limit_checked_offline"] = true;
        payload["pending_verification"] = true;
        const Json *debt = json::member(payload, "debt_amount");
        if (!debt || debt->is_null()) payload["debt_amount"] = 0;
    }
    payload["_retry_count"] = 0;

    db::OutboxCompanion row;
    row.uuid = uuid;
    row.action = kCreateTransaction;
    row.payload = json::dump(payload);
    row.status = kPending;
    row.errorMessage = std::optional<QString>(std::nullopt);
    row.createdAt = now();

    const db::OutboxTable *table = &m_db->outbox();
    // One job: check, insert (a sale already queued under this id stays the only row),
    // then count the rows by status. The worker runs jobs in order and their results come
    // back in that order, so updating the counters and the outbox cache from this job is
    // the recount, without decoding every queued payload again for each sale.
    std::function<QueuedRow(db::SqlExecutor &)> insertOnce = [table, row, uuid](db::SqlExecutor &ex) {
        QueuedRow out;
        if (!ex.selectSingleWhere(*table, QStringLiteral("uuid"), uuid)) {
            out.id = ex.insert(*table, row);
            out.inserted = true;
        }
        out.counts = countByStatus(ex);
        return out;
    };
    const QueuedRow queued = co_await m_db->run<QueuedRow>(std::move(insertOnce));
    m_pendingCount = queued.counts.pending;
    m_conflictCount = queued.counts.conflict;
    m_failedCount = queued.counts.failed;
    if (queued.inserted) {
        db::OutboxData stored;
        stored.id = queued.id;
        stored.uuid = uuid;
        stored.action = kCreateTransaction;
        stored.payload = row.payload.value();
        stored.status = kPending;
        stored.createdAt = QDateTime::fromSecsSinceEpoch(row.createdAt.value().toSecsSinceEpoch()); // as read back
        m_outboxCache.push_back(outboxEntry(stored));
    }

    Json result = Json::object();
    result["uuid"] = json::str(uuid);
    result["queued"] = true;
    co_return result;
}

// ---------------------------------------------------------------- push

QCoro::Task<Json> SyncService::syncTransactions() { co_return co_await net().push.request({}); }

QCoro::Task<Json> SyncService::runPush() {
    const QDateTime at = now();
    const db::OutboxTable *table = &m_db->outbox();

    // Select every row (ascending id) and pick the due ones on the worker. A row whose
    // payload no longer reads as an object is never sent: it goes to conflict with an
    // error, its text untouched.
    auto batch = std::make_shared<PushBatch>();
    std::function<void(db::SqlExecutor &)> pick = [table, at, batch](db::SqlExecutor &ex) {
        PushBatch picked;
        for (const db::OutboxData &row : ex.selectAll(*table)) {
            if (row.status != kPending && row.status != kFailed) continue;
            std::optional<Json> payload = decodeObject(row.payload);
            if (!payload) {
                ex.insertOnConflictUpdate(*table, brokenRow(row));
                ++picked.broken;
                continue;
            }
            if (row.status == kFailed) {
                const qint64 retries = json::toInt(json::member(*payload, "_retry_count"), 0);
                const Json *attempt = json::member(*payload, "_last_attempt_at");
                const QDateTime last = (attempt && !attempt->is_null()) ? json::parseDateTime(json::text(*attempt)) : QDateTime();
                if (last.isValid() && last.msecsTo(at) < qint64(backoffSeconds(retries)) * 1000) continue;
            }
            picked.due.push_back({row, std::move(*payload)});
        }
        *batch = std::move(picked);
    };
    co_await m_db->transaction(std::move(pick));

    Json result = Json::object();
    result["pushed"] = 0;
    result["conflicts"] = batch->broken;
    result["failed"] = 0;

    if (batch->due.empty()) {
        if (batch->broken > 0) co_await refreshOutboxCounters();
        else result["nothing_due"] = true;
        co_return result;
    }

    Json transactions = Json::array();
    for (const DueRow &entry : batch->due) {
        Json item = Json::object();
        item["uuid"] = json::str(entry.row.uuid);
        item["original_created_at"] = json::str(isoTimestamp(entry.row.createdAt));
        item["transaction_data"] = entry.payload;
        transactions.push_back(std::move(item));
    }
    Json body = Json::object();
    body["transactions"] = std::move(transactions);
    body["client_id"] = json::str(getClientId());
    body["client_type"] = json::str(kClientType);
    body["branch_id"] = json::str(getMeta(QStringLiteral("branch_id")).value_or(QString()));
    body["operator_user_id"] = json::str(getMeta(QStringLiteral("operator_user_id")).value_or(QString()));

    ApiService::RequestOptions options;
    options.deadlineMs = sync_detail::syncDeadlineMs();
    const Json reply = co_await ApiService::instance().post(ApiConstants::syncPush(), std::move(body), options);

    const Json *data = json::member(reply, "data");
    // Only a whole yes of the envelope (`success` true, nothing beside the per-sale verdicts
    // that says otherwise or that the walk cannot place) lets the per-sale verdicts be taken.
    // (Its message may well count the sales that failed.)
    if (!writes::readReply(reply, pushEnvelope()).yes() || !data || data->is_null()) {
        // Nothing changes: every row keeps its state for the next trigger. The caller is
        // told why (the reply's message), so a failed push never reads as "0 sent".
        if (batch->broken > 0) co_await refreshOutboxCounters();
        const std::optional<QString> message = presentText(reply, "message");
        result["error"] = json::str(message && !message->trimmed().isEmpty()
                                        ? *message
                                        : QStringLiteral("Balasan server tidak valid."));
        co_return result;
    }

    Json verdicts = Json::array();
    if (const Json *details = json::member(*data, "details"); details && details->is_array()) verdicts = *details;

    // Verdicts up to the first one without a text uuid are applied (in one transaction,
    // so a crash applies all of them or none); such a verdict ends the run with an error.
    std::size_t usable = 0;
    while (usable < verdicts.size()) {
        const Json *id = json::member(verdicts[usable], "transaction_uuid");
        if (!id || !id->is_string()) break;
        ++usable;
    }
    const bool malformed = usable < verdicts.size();

    // The push counts as done only when every row sent got its verdict; otherwise a sale
    // is still waiting and "last_transaction_sync" must not say it was synchronised.
    QSet<QString> sent;
    for (const DueRow &entry : batch->due) sent.insert(entry.row.uuid);
    QSet<QString> unanswered = sent;
    for (std::size_t i = 0; i < usable; ++i) unanswered.remove(json::textOf(verdicts[i], "transaction_uuid"));

    const QString attemptAt = isoTimestamp(now());
    auto counts = std::make_shared<VerdictCounts>();
    const QSet<QString> processed = processedSales(reply);
    std::function<void(db::SqlExecutor &)> apply = [table, verdicts, usable, attemptAt, counts, sent,
                                                     processed](db::SqlExecutor &ex) {
        VerdictCounts c;
        QSet<QString> seen; // one verdict per sale and reply
        for (std::size_t i = 0; i < usable; ++i) {
            const Json &verdict = verdicts[i];
            const QString uuid = json::textOf(verdict, "transaction_uuid");
            // A verdict on a sale this push did not send (one waiting in conflict, or none at
            // all) changes nothing and counts nowhere.
            if (!sent.contains(uuid) || seen.contains(uuid)) continue;
            seen.insert(uuid);
            const QString status = json::textOf(verdict, "sync_status");

            if (processed.contains(uuid)) {
                if (ex.deleteWhere(*table, QStringLiteral("uuid"), uuid) > 0) ++c.pushed;
                continue;
            }
            const std::optional<db::OutboxData> row = ex.selectSingleWhere(*table, QStringLiteral("uuid"), uuid);
            if (!row) continue; // gone meanwhile (a conflict resolved by hand)
            if (status == kConflict) {
                db::OutboxCompanion update = db::OutboxCompanion::fromRow(*row);
                update.status = kConflict;
                update.errorMessage = presentText(verdict, "conflict_reason");
                ex.insertOnConflictUpdate(*table, update);
                ++c.conflicts;
                continue;
            }
            std::optional<Json> payload = decodeObject(row->payload);
            if (!payload) {
                ex.insertOnConflictUpdate(*table, brokenRow(*row));
                ++c.conflicts;
                continue;
            }
            const qint64 attempts = json::toInt(json::member(*payload, "_retry_count"), 0) + 1;
            (*payload)["_retry_count"] = attempts;
            (*payload)["_last_attempt_at"] = json::str(attemptAt);
            const std::optional<QString> message = presentText(verdict, "message");

            db::OutboxCompanion update = db::OutboxCompanion::fromRow(*row);
            update.payload = json::dump(*payload);
            if (attempts < kRetryLimit) {
                update.status = kFailed;
                update.errorMessage = std::optional<QString>(
                    message.value_or(QStringLiteral("Gagal sync (percobaan ke-%1)").arg(attempts)));
                ++c.failed;
            } else {
                update.status = kConflict;
                update.errorMessage = std::optional<QString>(
                    QStringLiteral("Batas percobaan sinkronisasi terlampaui (%1 kali). ").arg(kRetryLimit) +
                    message.value_or(QStringLiteral("Gagal sync")));
                ++c.conflicts;
            }
            ex.insertOnConflictUpdate(*table, update);
        }
        *counts = c;
    };
    co_await m_db->transaction(std::move(apply));

    if (malformed) throw std::runtime_error("Balasan sinkronisasi tidak valid: transaction_uuid bukan teks.");

    co_await refreshOutboxCounters();
    if (unanswered.isEmpty()) co_await setMeta(QStringLiteral("last_transaction_sync"), isoTimestamp(now()));

    result["pushed"] = counts->pushed;
    result["conflicts"] = batch->broken + counts->conflicts;
    result["failed"] = counts->failed;
    co_return result;
}

QSet<QString> SyncService::processedSales(const Json &reply) {
    if (!writes::readReply(reply, pushEnvelope()).yes()) return {};
    const Json *data = json::member(reply, "data");
    const Json *details = data ? json::member(*data, "details") : nullptr;
    if (!details || !details->is_array() || details->size() > std::size_t(writes::kMaxWalkMembers)) return {};
    // Every verdict of a sale must say processed: a sale named twice, processed and then not,
    // is not. A verdict that names no sale is the envelope's: unless it is a yes itself, no
    // sale of the reply is taken as processed.
    QHash<QString, bool> clear;
    for (const Json &verdict : *details) {
        const bool yes = writes::readReply(verdict, saleVerdict()).yes();
        const Json *id = json::member(verdict, "transaction_uuid");
        if (!id || !id->is_string()) {
            if (!yes) return {};
            continue;
        }
        const QString uuid = json::text(*id);
        clear[uuid] = clear.value(uuid, true) && yes;
    }
    QSet<QString> out;
    for (auto it = clear.cbegin(); it != clear.cend(); ++it)
        if (it.value()) out.insert(it.key());
    return out;
}

// ---------------------------------------------------------------- conflicts

std::vector<Json> SyncService::getConflictTransactions() const {
    std::vector<Json> conflicts;
    for (const Json &entry : m_outboxCache)
        if (json::textOf(entry, "sync_status") == kConflict) conflicts.push_back(entry);
    std::stable_sort(conflicts.begin(), conflicts.end(), [](const Json &a, const Json &b) {
        return json::textOf(a, "created_at") < json::textOf(b, "created_at");
    });
    return conflicts;
}

QCoro::Task<Json> SyncService::resolveConflict(QString uuid, QString action) {
    const auto answer = [](bool success, const QString &message) {
        Json out = Json::object();
        out["success"] = success;
        out["message"] = json::str(message);
        return out;
    };
    const db::OutboxTable *table = &m_db->outbox();

    if (action == QLatin1String("retry")) {
        enum Outcome { NotFound, Broken, Queued };
        std::function<int(db::SqlExecutor &)> requeue = [table, uuid](db::SqlExecutor &ex) {
            const std::optional<db::OutboxData> row = ex.selectSingleWhere(*table, QStringLiteral("uuid"), uuid);
            if (!row) return int(NotFound);
            std::optional<Json> payload = decodeObject(row->payload);
            if (!payload) return int(Broken); // never rewritten: its original text stays
            (*payload)["_retry_count"] = 0;
            payload->erase("_last_attempt_at");
            db::OutboxCompanion update = db::OutboxCompanion::fromRow(*row);
            update.payload = json::dump(*payload);
            update.status = kPending;
            update.errorMessage = std::optional<QString>(std::nullopt);
            ex.insertOnConflictUpdate(*table, update);
            return int(Queued);
        };
        const int outcome = co_await m_db->run<int>(std::move(requeue));
        if (outcome == NotFound) co_return answer(false, QStringLiteral("Transaksi tidak ditemukan di outbox lokal"));
        if (outcome == Broken) co_return answer(false, kBrokenPayloadRetry);
        co_await refreshOutboxCounters();
        co_return answer(true, QStringLiteral("Transaksi dikembalikan ke antrean pending"));
    }

    const bool discard = action == QLatin1String("discard");
    QString failure;
    try {
        Json body = Json::object();
        body["transaction_uuid"] = json::str(uuid);
        body["action"] = json::str(action);
        const Json reply = co_await ApiService::instance().post(ApiConstants::syncResolveConflict(), std::move(body));

        // The row goes only on a whole yes: anything else keeps the sale in the outbox.
        if (writes::verdictOf(reply, writes::Silence::Unknown, &ApiService::flagTest, resolution()).done()) {
            co_await m_db->deleteWhere(*table, QStringLiteral("uuid"), uuid);
            co_await refreshOutboxCounters();
            Json out = answer(true, action == QLatin1String("force_process")
                                        ? QStringLiteral("Transaksi berhasil diproses paksa oleh server")
                                        : QStringLiteral("Transaksi berhasil dibuang"));
            const Json *data = json::member(reply, "data");
            out["data"] = data ? *data : Json(nullptr);
            co_return out;
        }
        const std::optional<QString> message = presentText(reply, "message");
        if (discard && message && message->contains(QLatin1String("not found"))) {
            co_await m_db->deleteWhere(*table, QStringLiteral("uuid"), uuid);
            co_await refreshOutboxCounters();
            co_return answer(true, QStringLiteral("Transaksi dibuang dari outbox lokal"));
        }
        co_return answer(false, message.value_or(QStringLiteral("Gagal menyelesaikan konflik")));
    } catch (const std::exception &e) {
        failure = QString::fromUtf8(e.what());
    } catch (...) {
        failure = QStringLiteral("kesalahan tidak dikenal");
    }

    if (discard) {
        co_await m_db->deleteWhere(*table, QStringLiteral("uuid"), uuid);
        co_await refreshOutboxCounters();
        co_return answer(true, QStringLiteral("Transaksi dibuang dari penyimpanan lokal (offline)"));
    }
    co_return answer(false, QStringLiteral("Koneksi ke server gagal: ") + failure);
}
