// SyncService pulls: products (incremental or full), customers (paged), staff, and
// the morning cache pull that runs the three with its progress texts.
//
// (GCC 12: no lambda expression inside a co_await expression; see local_database.h.)
#include "services/sync/sync_network_state.h"

#include "core/api_service.h"
#include "core/constants/api_constants.h"
#include "core/json_stream.h"
#include "core/write_verdict.h"
#include "services/sync/prepared_products.h"
#include "services/sync/store_rows.h"

#include <QDeadlineTimer>
#include <QScopeGuard>

#include <algorithm>
#include <atomic>
#include <climits>
#include <cmath>
#include <string>
#include <unordered_map>

using sync_detail::CustomerPullRequest;
using sync_detail::MorningPullRequest;
using sync_detail::ProductPullRequest;
using sync_detail::StaffPullRequest;

namespace {

constexpr int kCustomerPageSize = 200;
// Whatever the totals say, the customer pages end here (100,000 records).
constexpr int kMaxCustomerPages = 500;

// Pull result of a reply that was not a success with data.
Json failedPull(const Json &reply) {
    Json out = Json::object();
    out["synced"] = 0;
    const Json *message = json::member(reply, "message");
    out["error"] = message ? *message : Json(nullptr);
    return out;
}

// Pull result of a reply whose data has not the shape of that pull.
Json malformedPull(const char *what, const char *detail = nullptr) {
    QString message = QStringLiteral("Format data %1 dari server tidak valid").arg(QLatin1String(what));
    if (detail) message += QStringLiteral(" (%1)").arg(QLatin1String(detail));
    Json out = Json::object();
    out["synced"] = 0;
    out["error"] = json::str(message + QLatin1Char('.'));
    return out;
}

// Pull result of a pull that ran out of time.
Json timedOutPull() {
    Json out = Json::object();
    out["synced"] = 0;
    out["error"] = json::str(ApiService::kTimeoutMessage);
    return out;
}

// Pull result of a list of which not one element could be stored: the rows stay as they were.
Json nothingStored(const char *what, std::size_t received) {
    Json out = Json::object();
    out["synced"] = 0;
    out["error"] = json::str(QStringLiteral("Tidak ada data %1 yang dapat disimpan dari %2 data server.")
                                 .arg(QLatin1String(what))
                                 .arg(received));
    return out;
}

Json pulled(qint64 synced, int skipped) {
    Json out = Json::object();
    out["synced"] = synced;
    if (skipped > 0) out["skipped"] = skipped; // records without a usable key, not stored
    return out;
}

// A pull's rows (and the stamps that unlock offline work with them) are taken only from a
// success with data in which no marker, at the top or inside `data`, says failure.
bool succeeded(const Json &reply) {
    const Json *data = json::member(reply, "data");
    return ApiService::flagTest(reply) && data && !data->is_null() && !writes::saysFailure(reply) &&
           !writes::saysFailure(*data);
}

// The list under `key` of the reply's `data`, moved out of it. None when `data` is no
// object or holds no list there (absent, null or another kind): such a reply says
// nothing about the rows, so it must never replace them.
std::optional<Json> takeList(Json &reply, const char *key) {
    const auto data = reply.find("data");
    if (data == reply.end() || !data->is_object()) return std::nullopt;
    const auto it = data->find(key);
    if (it == data->end() || !it->is_array()) return std::nullopt;
    return std::move(*it);
}

// A count of the pagination: a whole number from 0 up (negative counts as 0, anything
// beyond INT_MAX as INT_MAX); 0 when absent; none when it is not a number.
std::optional<qint64> totalMember(const Json &pagination, const char *key) {
    const Json *value = json::member(pagination, key);
    if (!value || value->is_null()) return 0;
    if (!value->is_number()) return std::nullopt;
    const double d = value->get<double>();
    if (std::isnan(d) || d <= 0) return 0;
    if (d >= double(INT_MAX)) return INT_MAX;
    return json::toInt(*value, 0);
}

Json queryText(const QString &text) { return json::str(text); }

// Whether a streamed product reply may write its rows: a success with data whose product list
// was found (and left empty in the tree).
bool streamedProductsUsable(const Json &reply, bool listFound) {
    if (!reply.is_object() || !succeeded(reply) || !listFound) return false;
    const auto data = reply.find("data");
    if (data == reply.end() || !data->is_object()) return false;
    const auto list = data->find("products");
    return list != data->end() && list->is_array();
}

// The time stamp a product reply writes with its rows.
SyncService::MetaEntries productStamps(const Json &reply) {
    const Json *data = json::member(reply, "data");
    const Json *stamp = data ? json::member(*data, "sync_timestamp") : nullptr;
    return {{QStringLiteral("last_product_sync"), stamp ? json::text(*stamp) : QString()}};
}

constexpr int kSyncDeadlineMs = 5 * 60 * 1000;
// Batches of a streamed product list waiting for the database's worker, at most (each a few
// hundred records).
constexpr int kMaxStagingBatches = 16;
std::optional<int> syncDeadlineOverride;

QDeadlineTimer syncDeadline() { return QDeadlineTimer(sync_detail::syncDeadlineMs()); }

// Request options for what is left of a run's time; none when it has run out.
std::optional<ApiService::RequestOptions> remaining(const QDeadlineTimer &deadline) {
    const qint64 left = deadline.remainingTime();
    if (left == 0) return std::nullopt;
    ApiService::RequestOptions options;
    options.deadlineMs = int(std::clamp<qint64>(left, 1, INT_MAX));
    return options;
}

// Customer records collected by the pages of one pull; built on the database's worker.
struct CustomerCollection {
    std::vector<Json> records;
    // Position in `records` by identity (id and kind): a record sent again replaces the
    // earlier one instead of being kept twice.
    std::unordered_map<std::string, std::size_t> byIdentity;
};

struct CustomerPage {
    std::size_t elements = 0;   // every element of the page's list, objects or not
    std::size_t newKeys = 0;    // records with an identity not seen before in this pull
    std::size_t notRecords = 0; // elements that are no object
};

// The identity of a customer record: its key and kind; none without a usable key.
std::optional<std::string> identityOf(const Json &record) {
    const Json *id = json::member(record, "id");
    const std::optional<qint64> key = id ? json::positiveKey(*id) : std::nullopt;
    if (!key) return std::nullopt;
    const Json *kind = json::firstPresent(record, {"owner_type", "type"});
    return std::to_string(*key) + '\x1f' + (kind ? json::text(*kind) : QStringLiteral("santri")).toStdString();
}

CustomerPage addCustomerPage(CustomerCollection &collection, Json customers) {
    CustomerPage page;
    page.elements = customers.size();
    for (Json &element : customers) {
        if (!element.is_object()) {
            ++page.notRecords;
            continue;
        }
        Json record = std::move(element);
        const Json *spent = json::member(record, "spent_today");
        if (spent && !spent->is_null()) record["spent_today_baseline"] = *spent;
        const std::optional<std::string> identity = identityOf(record);
        if (!identity) {
            collection.records.push_back(std::move(record)); // kept in memory, not stored
            continue;
        }
        const auto [it, added] = collection.byIdentity.try_emplace(*identity, collection.records.size());
        if (added) {
            collection.records.push_back(std::move(record));
            ++page.newKeys;
        } else {
            collection.records[it->second] = std::move(record);
        }
    }
    return page;
}

} // namespace

int sync_detail::syncDeadlineMs() { return std::max(1, syncDeadlineOverride.value_or(kSyncDeadlineMs)); }

void SyncService::setSyncDeadlineForTesting(std::optional<int> milliseconds) { syncDeadlineOverride = milliseconds; }

// ---------------------------------------------------------------- products

QCoro::Task<Json> SyncService::syncProducts(bool full, std::function<void(int)> onProgress) {
    ProductPullRequest request;
    request.full = full;
    if (onProgress) request.onProgress.push_back(std::move(onProgress));
    co_return co_await net().products.request(std::move(request));
}

QCoro::Task<Json> SyncService::runProductPull(ProductPullRequest request) {
    const QDeadlineTimer deadline = syncDeadline();
    Json query = Json::object();
    const QString branch = getMeta(QStringLiteral("branch_id")).value_or(QString());
    if (!branch.isEmpty()) query["branch_id"] = queryText(branch);
    // A full pull replaces the whole table, so it must not ask for a delta.
    if (!request.full) {
        const QString lastSync = getMeta(QStringLiteral("last_product_sync")).value_or(QString());
        if (!lastSync.isEmpty()) query["last_sync"] = queryText(lastSync);
    } else {
        query["full"] = "1";
    }

    // The list is parsed while the reply arrives (off the event loop); its rows are made batch
    // by batch on the pool and written, as they come, into a scratch table on the database's
    // worker. Once the whole reply is known to be good, the stream's own thread has them copied
    // into the products table in one transaction; a reply that fails keeps every row.
    const auto prepared = std::make_shared<sync_detail::PreparedList>();
    db::LocalDatabase *database = m_db.get();
    std::shared_ptr<sync_detail::ProductShelf> shelf = m_shelf;
    json::ListStream::Sink sink;
    sink.onListStart = [database, prepared] {
        database->runDetached([prepared](db::SqlExecutor &ex) { prepared->clear(ex); });
    };
    // The rows of each batch are made on the pool, then handed to the worker in order. (The
    // terminal's items too while the terminal's copy is in use.)
    sink.prepare = [shelf, prepared](std::vector<Json> &&batch) -> std::any {
        auto piece = std::make_shared<sync_detail::PreparedProducts>();
        piece->add(std::move(batch), shelf->wanted() && prepared->keepsShelfItems());
        return piece;
    };
    // Batches handed to the worker and not yet written: past a few the reply waits (in the
    // connection) rather than its rows in memory.
    auto staging = std::make_shared<std::atomic<int>>(0);
    sink.onBatch = [database, prepared, staging](std::any &&batch) {
        auto piece = std::any_cast<std::shared_ptr<sync_detail::PreparedProducts>>(std::move(batch));
        staging->fetch_add(1, std::memory_order_relaxed);
        database->runDetached([database, prepared, piece, staging](db::SqlExecutor &ex) {
            prepared->append(ex, database->products(), piece);
            staging->fetch_sub(1, std::memory_order_relaxed);
        });
    };
    sink.backedUp = [staging] { return staging->load(std::memory_order_relaxed) > kMaxStagingBatches; };
    // Set on the stream's thread before its result completes; read here after it.
    auto written = std::make_shared<std::optional<StartedProductWrite>>();
    const bool full = request.full;
    sink.onEnd = [database, shelf, prepared, full, written](const Json &rest, bool listFound) {
        if (!streamedProductsUsable(rest, listFound)) return;
        try {
            *written = startPreparedProducts(database, shelf, prepared, full, productStamps(rest));
        } catch (...) {
            // Queued from the event loop below instead.
        }
    };
    // Whatever stays unwritten is freed on the worker too.
    const auto dropPrepared = qScopeGuard([database, prepared] {
        database->runDetached([prepared](db::SqlExecutor &ex) { prepared->clear(ex); });
    });
    const std::vector<std::string> listPath = {"data", "products"};
    auto stream = std::make_shared<json::ListStream>(listPath, std::move(sink));

    ApiService::RequestOptions options = *remaining(deadline);
    options.stream = stream;
    Json reply = co_await ApiService::instance().get(ApiConstants::syncProducts(), std::move(query), options);
    if (!succeeded(reply)) co_return failedPull(reply);

    // Written with the rows, in their transaction.
    MetaEntries stamps = productStamps(reply);

    if (stream->started()) {
        // The tree holds the list empty: its elements went to the worker.
        if (!streamedProductsUsable(reply, stream->listFound())) co_return malformedPull("produk");
        const int received = int(std::min<std::size_t>(stream->elementCount(), INT_MAX));
        for (const auto &report : request.onProgress) report(received);
        StartedProductWrite started = *written ? **written : startPreparedProducts(database, shelf, prepared, full, stamps);
        const StoreResult stored = co_await finishPreparedProducts(std::move(started), std::move(stamps));
        if (stored.nothingUsable) co_return nothingStored("produk", stream->elementCount());
        co_return pulled(stored.written, stored.skipped);
    }

    // A reply read whole (not a JSON reply with a success status): the list is handed on
    // without being walked here; its rows are built on the database's worker.
    std::optional<Json> products = takeList(reply, "products");
    if (!products) co_return malformedPull("produk");
    const int received = int(std::min<std::size_t>(products->size(), INT_MAX));
    for (const auto &report : request.onProgress) report(received);
    const StoreResult stored = co_await storeProducts(std::move(*products), request.full, std::move(stamps));
    if (stored.nothingUsable) co_return nothingStored("produk", std::size_t(received));
    co_return pulled(stored.written, stored.skipped);
}

// ---------------------------------------------------------------- customers

QCoro::Task<Json> SyncService::syncCustomers(Json branchId, std::function<void(int, int)> onBatch) {
    CustomerPullRequest request;
    request.branchId = branchId.is_null() ? QString() : json::text(branchId);
    if (onBatch) request.onBatch.push_back(std::move(onBatch));
    co_return co_await net().customers.request(std::move(request));
}

QCoro::Task<Json> SyncService::runCustomerPull(CustomerPullRequest request) {
    const QDeadlineTimer deadline = syncDeadline();
    const QString deviceId = getOrCreateDeviceId();
    auto collection = std::make_shared<CustomerCollection>();
    std::size_t received = 0;   // elements of every page
    std::size_t notRecords = 0; // of which no object

    // The pages end when one holds fewer rows than asked for, when the totals are
    // reached, when a page brings no customer not seen before (a server repeating
    // itself), or when the pages asked for run ahead of the rows received; the totals
    // alone are never trusted.
    for (int page = 1;; ++page) {
        Json query = Json::object();
        query["device_id"] = queryText(deviceId);
        query["page"] = queryText(QString::number(page));
        query["per_page"] = queryText(QString::number(kCustomerPageSize));
        if (!request.branchId.isEmpty()) query["branch_id"] = queryText(request.branchId);

        const std::optional<ApiService::RequestOptions> options = remaining(deadline);
        if (!options) co_return timedOutPull(); // nothing is written
        const ApiService::RequestOptions pageOptions = *options;
        Json reply = co_await ApiService::instance().get(ApiConstants::apiBase() + QStringLiteral("sync/customers"),
                                                         std::move(query), pageOptions);
        // A failed page drops the whole pull: nothing is written.
        if (!succeeded(reply)) co_return failedPull(reply);

        std::optional<Json> customers = takeList(reply, "customers");
        if (!customers) co_return malformedPull("santri");
        const Json &data = reply.at("data");
        Json pagination = Json::object();
        if (const Json *p = json::member(data, "pagination"); p && !p->is_null()) {
            if (!p->is_object()) co_return malformedPull("santri", "pagination");
            pagination = *p;
        }
        const std::optional<qint64> santri = totalMember(pagination, "santri_total");
        const std::optional<qint64> asatidz = totalMember(pagination, "asatidz_total");
        if (!santri || !asatidz) co_return malformedPull("santri", "jumlah halaman");
        const qint64 total = *santri + *asatidz; // each at most INT_MAX: no overflow

        // The records are built on the database's worker.
        std::function<CustomerPage(db::SqlExecutor &)> build = [collection, list = std::move(*customers)](db::SqlExecutor &) mutable {
            return addCustomerPage(*collection, std::move(list));
        };
        const CustomerPage added = co_await m_db->run<CustomerPage>(std::move(build));
        received += added.elements;
        notRecords += added.notRecords;

        const qint64 collected = qint64(collection->records.size());
        for (const auto &report : request.onBatch)
            report(int(std::min<qint64>(collected, INT_MAX)), int(std::min<qint64>(total, INT_MAX)));

        const bool fullPage = added.elements >= std::size_t(kCustomerPageSize);
        const bool aheadOfRows = page + 1 > collected / kCustomerPageSize + 2;
        if (collected < total && fullPage && added.newKeys > 0 && !aheadOfRows && page < kMaxCustomerPages) continue;
        break;
    }

    // Customers the server sent of which not one has a usable key would empty the table.
    if (received > 0 && collection->byIdentity.empty()) co_return nothingStored("santri", received);
    std::vector<Json> records = std::move(collection->records);
    // The time stamp is written with the rows, in their transaction.
    MetaEntries stamps = {{QStringLiteral("customers_synced_at"), isoTimestamp(now())}};
    const StoreResult stored = co_await storeCustomers(std::move(records), std::move(stamps));
    co_return pulled(stored.written, stored.skipped + int(std::min<std::size_t>(notRecords, INT_MAX)));
}

// ---------------------------------------------------------------- staff

QCoro::Task<Json> SyncService::syncStaff(Json branchId) {
    StaffPullRequest request;
    request.branchId = branchId.is_null() ? QString() : json::text(branchId);
    co_return co_await net().staff.request(std::move(request));
}

QCoro::Task<Json> SyncService::runStaffPull(StaffPullRequest request) {
    const QDeadlineTimer deadline = syncDeadline();
    Json query = Json::object();
    query["device_id"] = queryText(getOrCreateDeviceId());
    if (!request.branchId.isEmpty()) query["branch_id"] = queryText(request.branchId);

    const ApiService::RequestOptions options = *remaining(deadline);
    Json reply = co_await ApiService::instance().get(ApiConstants::syncStaff(), std::move(query), options);
    if (!succeeded(reply)) co_return failedPull(reply);

    std::optional<Json> staff = takeList(reply, "staff");
    if (!staff) co_return malformedPull("staf");
    const Json *stamp = json::member(reply.at("data"), "sync_timestamp");
    if (stamp && !stamp->is_null() && !stamp->is_string()) co_return malformedPull("staf", "sync_timestamp");
    // Staff the server sent of which not one names its cashier would empty the table.
    const bool anyUsable = std::any_of(staff->begin(), staff->end(),
                                       [](const Json &element) { return sync_detail::keyOf(element, "bump_user_id").has_value(); });
    if (!staff->empty() && !anyUsable) co_return nothingStored("staf", staff->size());

    // Written with the rows, in their transaction. (Named first: a ?: or braced temporary
    // inside a co_await is destroyed twice by this compiler.)
    const QString staffStamp = (stamp && stamp->is_string()) ? json::text(*stamp) : isoTimestamp(now());
    MetaEntries stamps = {{QStringLiteral("staff_synced_at"), staffStamp}};
    const StoreResult stored = co_await storeStaff(std::move(*staff), std::move(stamps));
    co_return pulled(stored.written, stored.skipped);
}

// ---------------------------------------------------------------- morning cache pull

QCoro::Task<Json> SyncService::pullMorningCache(Json branchId,
                                                std::function<void(const QString &, double)> onProgress) {
    MorningPullRequest request;
    request.branchId = branchId.is_null() ? QString() : json::text(branchId);
    if (onProgress) request.onProgress.push_back(std::move(onProgress));
    co_return co_await net().morning.request(std::move(request));
}

QCoro::Task<Json> SyncService::runMorningPull(MorningPullRequest request) {
    const auto listeners = std::make_shared<std::vector<std::function<void(const QString &, double)>>>(
        std::move(request.onProgress));
    const auto report = [listeners](const QString &text, double fraction) {
        for (const auto &listener : *listeners) listener(text, fraction);
    };
    const Json branch = request.branchId.isEmpty() ? Json(nullptr) : json::str(request.branchId);

    report(QStringLiteral("Menyinkronkan kredensial staf kasir..."), 0.1);
    const Json staff = co_await syncStaff(branch);

    report(QStringLiteral("Mengunduh data santri, RFID & saldo limit..."), 0.35);
    std::function<void(int, int)> onBatch = [report](int collected, int total) {
        QString text = QStringLiteral("Mengunduh data santri & RFID (") + QString::number(collected);
        if (total >= 1) text += QStringLiteral(" dari ") + QString::number(total);
        text += QStringLiteral(")...");
        report(text, total >= 1 ? 0.35 + 0.35 * double(collected) / double(total) : 0.5);
    };
    const Json customers = co_await syncCustomers(branch, std::move(onBatch));

    report(QStringLiteral("Mengunduh katalog produk & varian stok..."), 0.75);
    // The branch of the product pull comes from meta "branch_id".
    std::function<void(int)> onProducts = [report](int received) {
        report(QStringLiteral("Menyimpan ") + QString::number(received) + QStringLiteral(" produk ke database lokal..."), 0.9);
    };
    const Json products = co_await syncProducts(true, std::move(onProducts));

    Json results = Json::object();
    results["staff"] = staff;
    results["customers"] = customers;
    results["products"] = products;

    // The stamps unlock offline sign-in and offline shifts for the day: only a pull in
    // which all three parts succeeded may write them.
    QStringList failures;
    const std::pair<const char *, QString> parts[] = {{"staff", QStringLiteral("Staf kasir")},
                                                      {"customers", QStringLiteral("Data santri")},
                                                      {"products", QStringLiteral("Katalog produk")}};
    for (const auto &[key, label] : parts) {
        const Json *error = json::member(results[key], "error");
        if (!error) continue;
        const QString message = json::text(error);
        failures << label + QStringLiteral(": ") + (message.isEmpty() ? QStringLiteral("gagal") : message);
    }
    if (!failures.isEmpty()) throw MorningPullError(failures.join(QStringLiteral("; ")), results);

    const QDateTime at = now();
    const QString stamp = isoTimestamp(at);
    // Both in one transaction, in this order.
    MetaEntries stamps = {{QStringLiteral("last_morning_sync_at"), stamp}, {QStringLiteral("last_online_shift_date"), stamp.left(10)}};
    co_await setMetas(std::move(stamps));

    const auto count = [&results](const char *key) { return QString::number(json::intOf(results[key], "synced", 0)); };
    report(QStringLiteral("Selesai! ") + count("products") + QStringLiteral(" produk, ") + count("customers") +
               QStringLiteral(" santri, ") + count("staff") + QStringLiteral(" staf tersimpan."),
           1.0);
    co_return results;
}
