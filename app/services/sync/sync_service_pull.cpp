// SyncService pulls: products (incremental or full), customers (paged), staff, and
// the morning cache pull that runs the three with its progress texts.
//
// (GCC 12: no lambda expression inside a co_await expression; see local_database.h.)
#include "services/sync/sync_network_state.h"

#include "core/api_service.h"
#include "core/constants/api_constants.h"

#include <stdexcept>

using sync_detail::CustomerPullRequest;
using sync_detail::MorningPullRequest;
using sync_detail::ProductPullRequest;
using sync_detail::StaffPullRequest;

namespace {

constexpr int kCustomerPageSize = 200;

// Pull result of a reply that was not a success with data.
Json failedPull(const Json &reply) {
    Json out = Json::object();
    out["synced"] = 0;
    const Json *message = json::member(reply, "message");
    out["error"] = message ? *message : Json(nullptr);
    return out;
}

Json pulled(qint64 synced, int skipped) {
    Json out = Json::object();
    out["synced"] = synced;
    if (skipped > 0) out["skipped"] = skipped; // records without a whole-number key, not stored
    return out;
}

bool succeeded(const Json &reply) {
    const Json *data = json::member(reply, "data");
    return ApiService::flagTest(reply) && data && !data->is_null();
}

// `data` of a successful reply, which must be an object.
Json &dataObject(Json &reply, const char *what) {
    Json &data = reply.at("data");
    if (!data.is_object()) throw std::runtime_error(std::string("Format data ") + what + " dari server tidak valid.");
    return data;
}

// A list member of `data`, moved out of it (an empty list when absent); anything but a
// list is an error.
Json takeList(Json &data, const char *key, const char *what) {
    const auto it = data.find(key);
    if (it == data.end() || it->is_null()) return Json::array();
    if (!it->is_array()) throw std::runtime_error(std::string("Format data ") + what + " dari server tidak valid.");
    return std::move(*it);
}

// A count of the pagination: a number (fraction dropped), 0 when absent.
qint64 totalMember(const Json &pagination, const char *key) {
    const Json *value = json::member(pagination, key);
    if (!value || value->is_null()) return 0;
    if (!value->is_number()) throw std::runtime_error("Format data santri dari server tidak valid (jumlah halaman).");
    return json::toInt(*value, 0);
}

Json queryText(const QString &text) { return json::str(text); }

} // namespace

// ---------------------------------------------------------------- products

QCoro::Task<Json> SyncService::syncProducts(bool full, std::function<void(int)> onProgress) {
    ProductPullRequest request;
    request.full = full;
    if (onProgress) request.onProgress.push_back(std::move(onProgress));
    co_return co_await net().products.request(std::move(request));
}

QCoro::Task<Json> SyncService::runProductPull(ProductPullRequest request) {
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

    Json reply = co_await ApiService::instance().get(ApiConstants::syncProducts(), std::move(query));
    if (!succeeded(reply)) co_return failedPull(reply);

    Json &data = dataObject(reply, "produk");
    Json products = takeList(data, "products", "produk");
    const int received = int(products.size());
    for (const auto &report : request.onProgress) report(received);

    const StoreResult stored = co_await storeProducts(std::move(products), request.full);

    const Json *stamp = json::member(data, "sync_timestamp");
    // Named first: a ?: temporary inside a co_await is destroyed twice by this compiler.
    const QString productStamp = stamp ? json::text(*stamp) : QString();
    co_await setMeta(QStringLiteral("last_product_sync"), productStamp);
    co_return pulled(received, stored.skipped);
}

// ---------------------------------------------------------------- customers

QCoro::Task<Json> SyncService::syncCustomers(Json branchId, std::function<void(int, int)> onBatch) {
    CustomerPullRequest request;
    request.branchId = branchId.is_null() ? QString() : json::text(branchId);
    if (onBatch) request.onBatch.push_back(std::move(onBatch));
    co_return co_await net().customers.request(std::move(request));
}

QCoro::Task<Json> SyncService::runCustomerPull(CustomerPullRequest request) {
    const QString deviceId = getOrCreateDeviceId();
    std::vector<Json> collected;

    for (int page = 1;; ++page) {
        Json query = Json::object();
        query["device_id"] = queryText(deviceId);
        query["page"] = queryText(QString::number(page));
        query["per_page"] = queryText(QString::number(kCustomerPageSize));
        if (!request.branchId.isEmpty()) query["branch_id"] = queryText(request.branchId);

        Json reply = co_await ApiService::instance().get(ApiConstants::apiBase() + QStringLiteral("sync/customers"),
                                                         std::move(query));
        // A failed page drops the whole pull: nothing is written.
        if (!succeeded(reply)) co_return failedPull(reply);

        Json &data = dataObject(reply, "santri");
        Json customers = takeList(data, "customers", "santri");
        const std::size_t pageSize = customers.size();
        for (Json &element : customers) {
            if (!element.is_object()) continue;
            Json record = std::move(element);
            const Json *spent = json::member(record, "spent_today");
            if (spent && !spent->is_null()) record["spent_today_baseline"] = *spent;
            collected.push_back(std::move(record));
        }

        Json pagination = Json::object();
        if (const Json *p = json::member(data, "pagination"); p && !p->is_null()) {
            if (!p->is_object()) throw std::runtime_error("Format data santri dari server tidak valid (pagination).");
            pagination = *p;
        }
        const qint64 total = totalMember(pagination, "santri_total") + totalMember(pagination, "asatidz_total");
        for (const auto &report : request.onBatch) report(int(collected.size()), int(total));

        if (qint64(collected.size()) < total && pageSize >= std::size_t(kCustomerPageSize)) continue;
        break;
    }

    const int count = int(collected.size());
    const StoreResult stored = co_await storeCustomers(std::move(collected));
    co_await setMeta(QStringLiteral("customers_synced_at"), isoTimestamp(now()));
    co_return pulled(count, stored.skipped);
}

// ---------------------------------------------------------------- staff

QCoro::Task<Json> SyncService::syncStaff(Json branchId) {
    StaffPullRequest request;
    request.branchId = branchId.is_null() ? QString() : json::text(branchId);
    co_return co_await net().staff.request(std::move(request));
}

QCoro::Task<Json> SyncService::runStaffPull(StaffPullRequest request) {
    Json query = Json::object();
    query["device_id"] = queryText(getOrCreateDeviceId());
    if (!request.branchId.isEmpty()) query["branch_id"] = queryText(request.branchId);

    Json reply = co_await ApiService::instance().get(ApiConstants::syncStaff(), std::move(query));
    if (!succeeded(reply)) co_return failedPull(reply);

    Json &data = dataObject(reply, "staf");
    Json staff = takeList(data, "staff", "staf");
    const Json *stamp = json::member(data, "sync_timestamp");
    if (stamp && !stamp->is_null() && !stamp->is_string())
        throw std::runtime_error("Format data staf dari server tidak valid (sync_timestamp).");
    const int received = int(staff.size());

    const StoreResult stored = co_await storeStaff(std::move(staff));
    // Named first: a ?: temporary inside a co_await is destroyed twice by this compiler.
    const QString staffStamp = (stamp && stamp->is_string()) ? json::text(*stamp) : isoTimestamp(now());
    co_await setMeta(QStringLiteral("staff_synced_at"), staffStamp);
    co_return pulled(received, stored.skipped);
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
    co_await setMeta(QStringLiteral("last_morning_sync_at"), stamp);
    co_await setMeta(QStringLiteral("last_online_shift_date"), stamp.left(10));

    const auto count = [&results](const char *key) { return QString::number(json::intOf(results[key], "synced", 0)); };
    report(QStringLiteral("Selesai! ") + count("products") + QStringLiteral(" produk, ") + count("customers") +
               QStringLiteral(" santri, ") + count("staff") + QStringLiteral(" staf tersimpan."),
           1.0);
    co_return results;
}
