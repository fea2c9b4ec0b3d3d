// Local store figures with 20,000 products, 5,000 customers and 200 staff:
// the cache load at init, the local product search and the code lookup.
#include "services/sync/sync_service.h"

#include <QCoreApplication>
#include <QCoroTask>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

namespace {

constexpr int kProducts = 20000;
constexpr int kCustomers = 5000;
constexpr int kStaff = 200;

Json productRecord(int i) {
    Json p = Json::object();
    p["product_id"] = i;
    p["product_name"] = QStringLiteral("Produk Contoh Nomor %1 Rasa Coklat").arg(i).toStdString();
    p["product_code"] = QStringLiteral("BRG-%1").arg(i, 6, 10, QLatin1Char('0')).toStdString();
    p["category_id"] = i % 12;
    p["price"] = 1500 + i;
    p["selling_price"] = 2000.0 + i;
    p["stock"] = i % 50;
    p["unit"] = "pcs";
    p["image"] = QStringLiteral("products/%1.jpg").arg(i).toStdString();
    p["has_variants"] = false;
    p["variants"] = Json::array();
    p["description"] = QStringLiteral("Barang dagangan koperasi pondok nomor %1").arg(i).toStdString();
    p["barcode"] = QStringLiteral("899%1").arg(i, 10, 10, QLatin1Char('0')).toStdString();
    return p;
}

Json customerRecord(int i) {
    Json c = Json::object();
    c["id"] = i;
    c["name"] = QStringLiteral("Santri Nomor %1").arg(i).toStdString();
    c["owner_type"] = i % 10 == 0 ? "asatidz" : "santri";
    c["rfid_number"] = QStringLiteral("RF%1").arg(i, 8, 10, QLatin1Char('0')).toStdString();
    c["identity_number"] = QStringLiteral("3201%1").arg(i, 12, 10, QLatin1Char('0')).toStdString();
    c["balance"] = 150000.0 + i;
    c["outstanding_debt"] = 0;
    c["is_blocked"] = false;
    c["transaction_limit"] = 50000;
    c["daily_limit"] = 100000;
    c["spent_today"] = 0;
    c["spent_today_baseline"] = 0;
    return c;
}

Json staffRecord(int i) {
    Json s = Json::object();
    s["bump_user_id"] = i;
    s["username"] = QStringLiteral("kasir%1").arg(i).toStdString();
    s["full_name"] = QStringLiteral("Kasir Nomor %1").arg(i).toStdString();
    s["role"] = "kasir";
    s["branch_id"] = 1;
    s["revoked"] = false;
    s["offline_enrolled"] = true;
    s["rfid_token_verifier"] = "$2b$10$abcdefghijklmnopqrstuuQvD3iV/0bA4FU5d9r0d1hGvHb/qi7oS";
    s["offline_pin_verifier"] = "$2b$10$abcdefghijklmnopqrstuu8Y0QZ6v5WjQnGXcK9mUO5M8iQZ7pXQe";
    return s;
}

QTemporaryDir *g_dir = nullptr;

void fillStore() {
    SyncService::setDatabasePathForTesting(g_dir->filePath(QStringLiteral("brevolan_local.db")));
    SyncService &s = SyncService::instance();
    QCoro::waitFor(SyncService::init());
    Json products = Json::array();
    for (int i = 1; i <= kProducts; ++i) products.push_back(productRecord(i));
    std::vector<Json> customers;
    for (int i = 1; i <= kCustomers; ++i) customers.push_back(customerRecord(i));
    Json staff = Json::array();
    for (int i = 1; i <= kStaff; ++i) staff.push_back(staffRecord(i));
    QCoro::waitFor(s.storeProducts(products, true));
    QCoro::waitFor(s.storeCustomers(customers));
    QCoro::waitFor(s.storeStaff(staff));
    QCoro::waitFor(s.setMeta(QStringLiteral("branch_id"), QStringLiteral("1")));
}

void BM_InitLoadsCaches(benchmark::State &state) {
    for (auto _ : state) {
        state.PauseTiming();
        SyncService::resetInstanceForTesting();
        state.ResumeTiming();
        SyncService &s = SyncService::instance();
        QCoro::waitFor(SyncService::init());
        if (s.cachedProductCount() != kProducts || s.customerCache().size() != size_t(kCustomers) ||
            s.staffCache().size() != size_t(kStaff))
            state.SkipWithError("caches not loaded");
    }
}

void searchBench(benchmark::State &state, const QString &text, size_t expected) {
    SyncService &s = SyncService::instance();
    QCoro::waitFor(SyncService::init());
    for (auto _ : state) {
        std::vector<Json> found = QCoro::waitFor(s.searchLocal(text));
        if (found.size() != expected) state.SkipWithError("unexpected result size");
        benchmark::DoNotOptimize(found.data());
        // Freeing the list is the caller's business, later: not part of the call.
        state.PauseTiming();
        found = {};
        state.ResumeTiming();
    }
}

void BM_SearchLocalEmptyText(benchmark::State &state) { searchBench(state, QString(), kProducts); }
// "nomor 1999 " matches product 1999 only (the name continues with a blank).
void BM_SearchLocalNameFragment(benchmark::State &state) { searchBench(state, QStringLiteral("nomor 1999 "), 1); }
// "brg-0199" is the code prefix of products 19900..19999.
void BM_SearchLocalCodePrefix(benchmark::State &state) { searchBench(state, QStringLiteral("brg-0199"), 100); }

void BM_GetProductByCode(benchmark::State &state) {
    SyncService &s = SyncService::instance();
    QCoro::waitFor(SyncService::init());
    int i = 0;
    for (auto _ : state) {
        const QString code = QStringLiteral("brg-%1").arg(1 + (i++ * 7919) % kProducts, 6, 10, QLatin1Char('0'));
        const std::optional<Json> found = QCoro::waitFor(s.getProductByCode(code));
        if (!found) state.SkipWithError("code not found");
    }
}

// The first lookup after a product write rebuilds the in-memory code index.
void BM_GetProductByCodeAfterProductWrite(benchmark::State &state) {
    SyncService &s = SyncService::instance();
    QCoro::waitFor(SyncService::init());
    for (auto _ : state) {
        state.PauseTiming();
        QCoro::waitFor(s.cacheProductFromApi(productRecord(1)));
        state.ResumeTiming();
        if (!QCoro::waitFor(s.getProductByCode(QStringLiteral("brg-019999")))) state.SkipWithError("code not found");
    }
}

void BM_SearchLocalCustomers(benchmark::State &state) {
    SyncService &s = SyncService::instance();
    QCoro::waitFor(SyncService::init());
    for (auto _ : state) benchmark::DoNotOptimize(s.searchLocalCustomers(QStringLiteral("rf00004999")));
}

} // namespace

BENCHMARK(BM_InitLoadsCaches)->Unit(benchmark::kMillisecond)->Iterations(10);
BENCHMARK(BM_SearchLocalEmptyText)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SearchLocalNameFragment)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SearchLocalCodePrefix)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_GetProductByCode)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_GetProductByCodeAfterProductWrite)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SearchLocalCustomers)->Unit(benchmark::kMicrosecond);

int main(int argc, char **argv) {
    QCoreApplication app(argc, argv);
    QTemporaryDir dir;
    g_dir = &dir;
    fillStore();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    SyncService::resetInstanceForTesting();
    return 0;
}
