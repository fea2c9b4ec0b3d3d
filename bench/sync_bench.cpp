// Synchronisation figures against the fake back-office on 127.0.0.1 (served from a
// thread of its own, replies prepared in advance):
//   - the morning pull of 20,000 products, 5,000 customers and 200 staff, end to end
//     (requests, parsing, storing);
//   - the same requests with parsing only (the transfer share of the pull);
//   - the floor: the sqlite3 command-line tool importing the same 20,000 product rows
//     in one transaction (process start included);
//   - queueing one sale durably, with 0, 100 and 1,000 rows already queued;
//   - pushing 1,000 queued sales.
#include "core/api_service.h"
#include "core/constants/api_constants.h"
#include "core/platform_access.h"
#include "core/preferences.h"
#include "core/tls_config.h"
#include "services/sync/sync_service.h"
#include "support/fake_backoffice.h"
#include "support/fake_preferences.h"
#include "support/fake_secure_store.h"

#include <QCoreApplication>
#include <QCoroTask>
#include <QFile>
#include <QMutex>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QThread>
#include <QUuid>
#include <benchmark/benchmark.h>

#include <map>

namespace {

constexpr int kProducts = 20000;
constexpr int kCustomers = 5000;
constexpr int kStaff = 200;
constexpr int kPushSales = 1000;

Json productRecord(int i) {
    Json p = Json::object();
    p["product_id"] = i;
    p["product_name"] = QStringLiteral("Produk Contoh Nomor %1 Rasa Coklat").arg(i).toStdString();
    p["product_code"] = QStringLiteral("BRG-%1").arg(i, 6, 10, QLatin1Char('0')).toStdString();
    p["purchase_price"] = 1500.0 + i;
    p["selling_price"] = 2000.0 + i;
    p["stock"] = i % 50;
    p["min_stock"] = 5;
    p["product_image"] = nullptr;
    p["category_id"] = i % 12;
    p["category_name"] = QStringLiteral("Kategori %1").arg(i % 12).toStdString();
    p["shelf_location"] = QStringLiteral("Rak %1").arg(i % 30).toStdString();
    p["description"] = QStringLiteral("Barang dagangan koperasi pondok nomor %1").arg(i).toStdString();
    p["is_active"] = 1;
    p["product_type"] = "regular";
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
    c["is_blocked"] = 0;
    c["transaction_limit"] = 50000;
    c["daily_limit"] = 100000;
    c["spent_today"] = i % 7 == 0 ? 12000 : 0;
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
    s["rfid_token_verifier"] = "$2b$10$P88/8cw3LUfOLN7/KrfKYOJvnsZ27SrqiIc8Xr/cy9B2.LsW3R8gm";
    s["offline_pin_verifier"] = "$2b$10$JjuOddBy94U1c0KjZ9mad.5W6e2OoxYDH40VlBIImWOuJTiWywRr2";
    return s;
}

Json cashSale(int i) {
    Json item = Json::object();
    item["product_id"] = 1 + i % 100;
    item["variant_id"] = nullptr;
    item["qty"] = 2;
    item["price"] = 5000.0;
    Json sale = Json::object();
    sale["items"] = Json::array({item, item});
    sale["payment_method"] = "cash";
    sale["payment_method_id"] = 1;
    sale["customer_type"] = "santri";
    sale["customer_id"] = nullptr;
    sale["customer_name"] = "Umum";
    sale["discount"] = 0;
    sale["total_amount"] = 20000.0;
    sale["cash_received"] = 20000.0;
    sale["shift_id"] = 7;
    return sale;
}

QByteArray okBody(const Json &data) { return json::dumpBytes(Json{{"success", true}, {"data", data}}); }

// The prepared replies, read by the server thread.
struct Replies {
    QByteArray products;
    std::map<int, QByteArray> customerPages;
    QByteArray staff;
    QMutex mutex;
    QByteArray push; // set before each push
};

// The fake back-office on a thread of its own, so the client's work is measured alone.
class ServerThread {
public:
    explicit ServerThread(std::shared_ptr<Replies> replies) {
        FakeBackOffice::sharedCertificateDir(); // made once, on this thread
        m_thread.start();
        m_anchor.moveToThread(&m_thread);
        QMetaObject::invokeMethod(
            &m_anchor,
            [this, replies] {
                m_server = new FakeBackOffice;
                m_server->on("GET", "sync/products", [replies](const RecordedRequest &) {
                    return FakeReply::text(replies->products, 200, "application/json");
                });
                m_server->on("GET", "sync/customers", [replies](const RecordedRequest &r) {
                    const int page = r.queryValue(QStringLiteral("page")).value_or(QStringLiteral("1")).toInt();
                    const auto it = replies->customerPages.find(page);
                    return FakeReply::text(it == replies->customerPages.end() ? okBody(Json{{"customers", Json::array()}}) : it->second,
                                           200, "application/json");
                });
                m_server->on("GET", "sync/staff", [replies](const RecordedRequest &) {
                    return FakeReply::text(replies->staff, 200, "application/json");
                });
                m_server->on("POST", "sync/push", [replies](const RecordedRequest &) {
                    QMutexLocker lock(&replies->mutex);
                    return FakeReply::text(replies->push, 200, "application/json");
                });
                m_ok = m_server->start();
                m_baseUrl = m_server->baseUrl();
                m_cert = m_server->certificate();
            },
            Qt::BlockingQueuedConnection);
    }
    ~ServerThread() {
        QMetaObject::invokeMethod(&m_anchor, [this] { delete m_server; }, Qt::BlockingQueuedConnection);
        m_thread.quit();
        m_thread.wait();
    }
    bool ok() const { return m_ok; }
    QString baseUrl() const { return m_baseUrl; }
    QSslCertificate certificate() const { return m_cert; }

private:
    QThread m_thread;
    QObject m_anchor;
    FakeBackOffice *m_server = nullptr;
    bool m_ok = false;
    QString m_baseUrl;
    QSslCertificate m_cert;
};

std::shared_ptr<Replies> g_replies;
QTemporaryDir *g_dir = nullptr;

void prepareReplies() {
    g_replies = std::make_shared<Replies>();
    Json products = Json::array();
    for (int i = 1; i <= kProducts; ++i) products.push_back(productRecord(i));
    g_replies->products = okBody(Json{{"products", products}, {"sync_timestamp", "2026-12-14 06:00:00"}});
    const int santri = kCustomers - kCustomers / 10;
    for (int page = 1; (page - 1) * 200 < kCustomers; ++page) {
        Json list = Json::array();
        for (int i = (page - 1) * 200 + 1; i <= std::min(kCustomers, page * 200); ++i) list.push_back(customerRecord(i));
        g_replies->customerPages[page] = okBody(
            Json{{"customers", list}, {"pagination", {{"santri_total", santri}, {"asatidz_total", kCustomers - santri}}}});
    }
    Json staff = Json::array();
    for (int i = 1; i <= kStaff; ++i) staff.push_back(staffRecord(i));
    g_replies->staff = okBody(Json{{"staff", staff}, {"sync_timestamp", "2026-12-14 06:00:00"}});
}

QString dbPath() { return g_dir->filePath(QStringLiteral("brevolan_local.db")); }

void BM_MorningPull(benchmark::State &state) {
    SyncService &s = SyncService::instance();
    for (auto _ : state) {
        const Json r = QCoro::waitFor(s.pullMorningCache(Json(1)));
        if (json::intOf(r["products"], "synced") != kProducts || json::intOf(r["customers"], "synced") != kCustomers ||
            json::intOf(r["staff"], "synced") != kStaff)
            state.SkipWithError("incomplete pull");
    }
    state.counters["bytes_received"] = double(g_replies->products.size() + g_replies->staff.size() +
                                              [] {
                                                  qsizetype n = 0;
                                                  for (const auto &[p, b] : g_replies->customerPages) n += b.size();
                                                  return n;
                                              }());
}

// The product part alone: the full pull of 20,000 products, and its transfer share.
void BM_FullProductPull(benchmark::State &state) {
    SyncService &s = SyncService::instance();
    for (auto _ : state) {
        const Json r = QCoro::waitFor(s.syncProducts(true));
        if (json::intOf(r, "synced") != kProducts) state.SkipWithError("incomplete pull");
    }
}

void BM_FullProductPullTransferOnly(benchmark::State &state) {
    ApiService &api = ApiService::instance();
    for (auto _ : state) {
        Json pq = Json::object();
        pq["branch_id"] = "1";
        pq["full"] = "1";
        if (QCoro::waitFor(api.get(ApiConstants::syncProducts(), pq))["data"]["products"].size() != std::size_t(kProducts))
            state.SkipWithError("incomplete transfer");
    }
}

// The same requests, parsed into records but not stored: the transfer share of the pull.
void BM_MorningPullTransferOnly(benchmark::State &state) {
    ApiService &api = ApiService::instance();
    for (auto _ : state) {
        std::size_t records = 0;
        Json q = Json::object();
        q["device_id"] = "bench";
        q["branch_id"] = "1";
        records += QCoro::waitFor(api.get(ApiConstants::syncStaff(), q))["data"]["staff"].size();
        for (int page = 1; (page - 1) * 200 < kCustomers; ++page) {
            Json cq = Json::object();
            cq["device_id"] = "bench";
            cq["page"] = std::to_string(page);
            cq["per_page"] = "200";
            records += QCoro::waitFor(api.get(ApiConstants::apiBase() + QStringLiteral("sync/customers"), cq))["data"]["customers"].size();
        }
        Json pq = Json::object();
        pq["branch_id"] = "1";
        pq["full"] = "1";
        records += QCoro::waitFor(api.get(ApiConstants::syncProducts(), pq))["data"]["products"].size();
        if (records != std::size_t(kProducts + kCustomers + kStaff)) state.SkipWithError("incomplete transfer");
    }
}

// The floor: sqlite3's command-line tool imports the same product rows in one transaction.
void BM_SqliteCliImportFloor(benchmark::State &state) {
    const QString sqlPath = g_dir->filePath(QStringLiteral("import.sql"));
    {
        QFile sql(sqlPath);
        sql.open(QIODevice::WriteOnly);
        sql.write("CREATE TABLE IF NOT EXISTS \"products\" (\"product_id\" INTEGER NOT NULL, \"product_name\" TEXT NOT NULL, "
                  "\"product_code\" TEXT NULL, \"category_id\" INTEGER NULL, \"raw_json\" TEXT NOT NULL, PRIMARY KEY (\"product_id\"));\n"
                  "BEGIN;\nDELETE FROM \"products\";\n");
        for (int i = 1; i <= kProducts; ++i) {
            const Json p = productRecord(i);
            QByteArray raw = json::dumpBytes(p);
            raw.replace('\'', "''");
            sql.write("INSERT INTO \"products\" VALUES (" + QByteArray::number(i) + ",'" +
                      QByteArray::fromStdString(p["product_name"].get<std::string>()) + "','" +
                      QByteArray::fromStdString(p["product_code"].get<std::string>()) + "'," + QByteArray::number(i % 12) +
                      ",'" + raw + "');\n");
        }
        sql.write("COMMIT;\n");
    }
    const QString floorDb = g_dir->filePath(QStringLiteral("floor.db"));
    const QString cli = QStandardPaths::findExecutable(QStringLiteral("sqlite3"));
    if (cli.isEmpty()) {
        state.SkipWithError("sqlite3 command-line tool not found");
        return;
    }
    for (auto _ : state) {
        state.PauseTiming();
        QFile::remove(floorDb);
        state.ResumeTiming();
        QProcess p;
        p.setStandardInputFile(sqlPath);
        p.start(cli, {floorDb});
        p.waitForFinished(-1);
        if (p.exitCode() != 0) state.SkipWithError("sqlite3 failed");
    }
}

void BM_QueueOneSale(benchmark::State &state) {
    SyncService &s = SyncService::instance();
    // Start from an outbox that holds the given number of rows.
    QCoro::waitFor(s.database().run([](db::SqlExecutor &ex) { ex.execute(QStringLiteral("DELETE FROM \"outbox\"")); }));
    for (int i = 0; i < state.range(0); ++i) QCoro::waitFor(s.saveOfflineTransaction(cashSale(i)));
    int i = 0;
    for (auto _ : state) {
        const Json r = QCoro::waitFor(s.saveOfflineTransaction(cashSale(i++)));
        if (!json::boolOf(r, "queued")) state.SkipWithError("not queued");
    }
    state.counters["outbox_rows_at_end"] = s.pendingCount();
}

void BM_Push1000Sales(benchmark::State &state) {
    SyncService &s = SyncService::instance();
    for (auto _ : state) {
        state.PauseTiming();
        // 1,000 pending rows written straight into the file, and the server's verdicts for them.
        QCoro::waitFor(s.database().run([](db::SqlExecutor &ex) { ex.execute(QStringLiteral("DELETE FROM \"outbox\"")); }));
        std::vector<QString> uuids;
        Json details = Json::array();
        for (int i = 0; i < kPushSales; ++i) {
            uuids.push_back(QUuid::createUuid().toString(QUuid::WithoutBraces));
            details.push_back(Json{{"transaction_uuid", uuids.back().toStdString()}, {"sync_status", "processed"}});
        }
        {
            QMutexLocker lock(&g_replies->mutex);
            g_replies->push = okBody(Json{{"details", details}});
        }
        QCoro::waitFor(s.database().transaction([uuids](db::SqlExecutor &ex) {
            int n = 0;
            for (const QString &uuid : uuids) {
                Json payload = cashSale(n++);
                payload["_retry_count"] = 0;
                ex.execute(QStringLiteral("INSERT INTO \"outbox\" (\"uuid\", \"action\", \"payload\", \"status\", \"created_at\") "
                                          "VALUES (?, 'create_transaction', ?, 'pending', ?)"),
                           {uuid, json::dump(payload), QVariant::fromValue<qlonglong>(1765700000 + n)});
            }
        }));
        state.ResumeTiming();
        const Json r = QCoro::waitFor(s.syncTransactions());
        if (json::intOf(r, "pushed") != kPushSales) state.SkipWithError("not all pushed");
    }
}

} // namespace

BENCHMARK(BM_MorningPull)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);
BENCHMARK(BM_MorningPullTransferOnly)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);
BENCHMARK(BM_FullProductPull)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);
BENCHMARK(BM_FullProductPullTransferOnly)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);
BENCHMARK(BM_SqliteCliImportFloor)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);
BENCHMARK(BM_QueueOneSale)->Arg(0)->Arg(100)->Arg(1000)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(200);
BENCHMARK(BM_Push1000Sales)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);

int main(int argc, char **argv) {
    QCoreApplication app(argc, argv);
    QTemporaryDir dir;
    g_dir = &dir;
    prepareReplies();
    ServerThread server(g_replies);
    if (!server.ok()) return 1;

    FakePreferences preferences;
    FakeSecureStore secureStore;
    platform::Services services;
    services.secureStore = &secureStore;
    platform::setServices(&services);
    preferences::setStoreForTesting(&preferences);
    ApiConstants::setBaseUrlForTesting(server.baseUrl());
    tls::setExtraCaCertificatesForTesting({server.certificate()});
    QCoro::waitFor(ApiService::init());
    SyncService::setDatabasePathForTesting(dbPath());
    QCoro::waitFor(SyncService::init());
    QCoro::waitFor(SyncService::instance().setMeta(QStringLiteral("branch_id"), QStringLiteral("1")));

    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    SyncService::resetInstanceForTesting();
    return 0;
}
