// Local store figures with N products (--products=N, 20,000 unless given), 5,000 customers
// and 200 staff: the cache load at init, the local product search and the code lookup.
// The terminal's grid search (searchLocalProducts) is measured against its floor, a SELECT of
// the same rows through SQLite's C interface on a connection of its own, round by round
// (--rounds=R, 30 unless given); medians and the median of the per-round ratios are printed
// as counters. searchLocal gives whole decoded records (every row's stored JSON decoded).
#include "services/sync/sync_service.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QCoroTask>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include "bench_support.h"

#include <map>
#include <string>

namespace {

int g_products = 20000; // --products
int g_rounds = 30;      // --rounds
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

QString dbPath() { return g_dir->filePath(QStringLiteral("brevolan_local.db")); }

void fillStore() {
    SyncService::setDatabasePathForTesting(dbPath());
    SyncService &s = SyncService::instance();
    QCoro::waitFor(SyncService::init());
    Json products = Json::array();
    for (int i = 1; i <= g_products; ++i) products.push_back(productRecord(i));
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
        if (s.cachedProductCount() != g_products || s.customerCache().size() != size_t(kCustomers) ||
            s.staffCache().size() != size_t(kStaff))
            state.SkipWithError("caches not loaded");
    }
}

// The floor: the rows a search gives, selected by SQLite itself (every column read).
struct SelectFloor {
    // The same page cache as the program's connection, so that the table is read from memory.
    SelectFloor() {
        sqlite3_open_v2(QFile::encodeName(dbPath()).constData(), &db, SQLITE_OPEN_READONLY, nullptr);
        sqlite3_exec(db, "PRAGMA cache_size = -65536", nullptr, nullptr, nullptr);
    }
    ~SelectFloor() {
        for (auto &[sql, s] : statements) sqlite3_finalize(s);
        sqlite3_close(db);
    }
    // Rows of `sql` (the text bound to each parameter); -1 on failure.
    long long rows(const std::string &sql, const std::string &text) {
        sqlite3_stmt *&s = statements[sql];
        if (!s && sqlite3_prepare_v3(db, sql.c_str(), -1, SQLITE_PREPARE_PERSISTENT, &s, nullptr) != SQLITE_OK) return -1;
        for (int i = 1; i <= sqlite3_bind_parameter_count(s); ++i) sqlite3_bind_text(s, i, text.data(), int(text.size()), SQLITE_STATIC);
        long long n = 0;
        size_t bytes = 0;
        while (sqlite3_step(s) == SQLITE_ROW) {
            ++n;
            for (int c = 0; c < sqlite3_column_count(s); ++c) {
                if (sqlite3_column_type(s, c) == SQLITE_INTEGER) bytes += size_t(sqlite3_column_int64(s, c) & 1);
                else if (sqlite3_column_type(s, c) == SQLITE_TEXT) {
                    sqlite3_column_text(s, c);
                    bytes += size_t(sqlite3_column_bytes(s, c));
                }
            }
        }
        sqlite3_reset(s);
        benchmark::DoNotOptimize(bytes);
        return n;
    }
    sqlite3 *db = nullptr;
    std::map<std::string, sqlite3_stmt *> statements;
};

// The same predicate as the search: name (lower case) contains the text, or code (lower
// case) starts with it.
const std::string kAllRows = "SELECT * FROM products ORDER BY product_id";
const std::string kFragmentRows = "SELECT * FROM products WHERE instr(lower(product_name), ?1) > 0 "
                                  "OR substr(lower(product_code), 1, length(?1)) = ?1 ORDER BY product_id";

// `search(text)` gives the rows as the caller gets them.
template <class Search>
void searchAgainstFloor(benchmark::State &state, Search search, const QString &text, const std::string &floorSql, size_t expected) {
    QCoro::waitFor(SyncService::init());
    SelectFloor floor;
    const std::string floorText = text.toStdString();
    // The first search makes the worker's copy; the rounds measure the searches after it.
    QElapsedTimer clock;
    clock.start();
    if (search(text).size() != expected) state.SkipWithError("unexpected result size");
    const double firstMs = bench::elapsedMs(clock);
    floor.rows(floorSql, floorText); // warms the floor's cache
    std::vector<double> ours, floorMs, ratio;
    for (auto _ : state) {
        for (int round = 0; round < g_rounds; ++round) {
            clock.start();
            auto found = search(text);
            const double oursMs = bench::elapsedMs(clock);
            if (found.size() != expected) state.SkipWithError("unexpected result size");
            found = {}; // freeing the list is the caller's business, later: not part of the call
            clock.start();
            if (floor.rows(floorSql, floorText) != (long long)expected) state.SkipWithError("floor gave another row count");
            const double selectMs = bench::elapsedMs(clock);
            ours.push_back(oursMs);
            floorMs.push_back(selectMs);
            ratio.push_back(oursMs / selectMs);
        }
    }
    state.counters["search_ms"] = bench::median(ours);
    state.counters["select_ms"] = bench::median(floorMs);
    state.counters["search_vs_select"] = bench::median(ratio);
    state.counters["first_search_ms"] = firstMs;
    state.SetLabel(std::to_string(g_products) + " products, " + std::to_string(g_rounds) + " rounds");
}

std::vector<ProductModel> gridSearch(const QString &text) { return QCoro::waitFor(SyncService::instance().searchLocalProducts(text)); }
LocalRecords recordSearch(const QString &text) { return QCoro::waitFor(SyncService::instance().searchLocal(text)); }

void BM_GridSearchAllRowsAgainstSelect(benchmark::State &state) {
    searchAgainstFloor(state, gridSearch, QString(), kAllRows, size_t(g_products));
}
void BM_GridSearchFragmentAgainstSelect(benchmark::State &state) {
    searchAgainstFloor(state, gridSearch, QStringLiteral("nomor 1999 "), kFragmentRows, 1);
}
void BM_SearchLocalAllRowsAgainstSelect(benchmark::State &state) {
    searchAgainstFloor(state, recordSearch, QString(), kAllRows, size_t(g_products));
}

void searchBench(benchmark::State &state, const QString &text, size_t expected) {
    SyncService &s = SyncService::instance();
    QCoro::waitFor(SyncService::init());
    for (auto _ : state) {
        LocalRecords found = QCoro::waitFor(s.searchLocal(text));
        if (found.size() != expected) state.SkipWithError("unexpected result size");
        benchmark::DoNotOptimize(found.size());
        // Freeing the list is the caller's business, later: not part of the call.
        state.PauseTiming();
        found = {};
        state.ResumeTiming();
    }
}

void BM_SearchLocalEmptyText(benchmark::State &state) { searchBench(state, QString(), g_products); }
// "nomor 1999 " matches product 1999 only (the name continues with a blank).
void BM_SearchLocalNameFragment(benchmark::State &state) { searchBench(state, QStringLiteral("nomor 1999 "), 1); }
// "brg-0019" is the code prefix of products 1900..1999.
void BM_SearchLocalCodePrefix(benchmark::State &state) { searchBench(state, QStringLiteral("brg-0019"), 100); }

void BM_GetProductByCode(benchmark::State &state) {
    SyncService &s = SyncService::instance();
    QCoro::waitFor(SyncService::init());
    int i = 0;
    for (auto _ : state) {
        const QString code = QStringLiteral("brg-%1").arg(1 + (i++ * 7919) % g_products, 6, 10, QLatin1Char('0'));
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
        if (!QCoro::waitFor(s.getProductByCode(QStringLiteral("brg-001999")))) state.SkipWithError("code not found");
    }
}

void BM_SearchLocalCustomers(benchmark::State &state) {
    SyncService &s = SyncService::instance();
    QCoro::waitFor(SyncService::init());
    for (auto _ : state) benchmark::DoNotOptimize(s.searchLocalCustomers(QStringLiteral("rf00004999")));
}

} // namespace

BENCHMARK(BM_GridSearchAllRowsAgainstSelect)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);
BENCHMARK(BM_GridSearchFragmentAgainstSelect)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);
BENCHMARK(BM_SearchLocalAllRowsAgainstSelect)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);
BENCHMARK(BM_InitLoadsCaches)->Unit(benchmark::kMillisecond)->Iterations(10);
BENCHMARK(BM_SearchLocalEmptyText)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SearchLocalNameFragment)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SearchLocalCodePrefix)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_GetProductByCode)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_GetProductByCodeAfterProductWrite)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SearchLocalCustomers)->Unit(benchmark::kMicrosecond);

int main(int argc, char **argv) {
    g_products = int(bench::takeNumber(argc, argv, "products", 20000));
    g_rounds = int(std::max(1L, bench::takeNumber(argc, argv, "rounds", 30)));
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
