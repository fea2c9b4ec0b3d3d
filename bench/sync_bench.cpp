// Synchronisation figures against the fake back-office on 127.0.0.1 (served from a thread
// of its own, replies prepared in advance), with N products (--products=N, 20,000 unless
// given), 5,000 customers and 200 staff:
//   - the morning pull against its floor, round by round (--rounds=R, 5 unless given): the
//     pull end to end, the same requests parsed but not stored (the transfer), the sqlite3
//     command-line tool importing the same rows with the same schema in one transaction
//     (process start included), the same import through SQLite's C interface in this
//     process, and the longest stall of the event loop during the pull; medians and the
//     median of the per-round ratios are printed as counters;
//   - the morning pull, its transfer, the full product pull and its transfer, alone;
//   - queueing one sale durably, with 0, 100 and 1,000 rows already queued;
//   - pushing 1,000 queued sales.
#include "support/server_thread.h"
#include "core/api_service.h"
#include "core/constants/api_constants.h"
#include "core/platform_access.h"
#include "core/preferences.h"
#include "core/tls_config.h"
#include "services/sync/sync_service.h"
#include "support/fake_backoffice.h"
#include "support/fake_preferences.h"
#include "support/fake_secure_store.h"

#include "bench_support.h"

#include <QCoreApplication>
#include <QCoroTask>
#include <QFile>
#include <QMutex>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QUuid>
#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <map>

namespace {

int g_products = 20000; // --products
int g_rounds = 5;      // --rounds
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
    // About 3 in 100 products come in variants (598 of 20,000 in a real shop's reply).
    if (i % 33 == 0) {
        Json variants = Json::array();
        for (int v = 1; v <= 3; ++v)
            variants.push_back(Json{{"variant_id", i * 10 + v},
                                    {"variant_name", QStringLiteral("Ukuran %1").arg(v).toStdString()},
                                    {"selling_price", 2000.0 + i + v * 500},
                                    {"stock", (i + v) % 20}});
        p["variants"] = std::move(variants);
    }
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

// The routes of the fake back-office (on a thread of its own, see support/server_thread.h).
std::function<void(FakeBackOffice &)> routes(std::shared_ptr<Replies> replies) {
    return [replies](FakeBackOffice &s) {
        s.on("GET", "sync/products", [replies](const RecordedRequest &) {
            return FakeReply::text(replies->products, 200, "application/json");
        });
        s.on("GET", "sync/customers", [replies](const RecordedRequest &r) {
            const int page = r.queryValue(QStringLiteral("page")).value_or(QStringLiteral("1")).toInt();
            const auto it = replies->customerPages.find(page);
            return FakeReply::text(it == replies->customerPages.end() ? okBody(Json{{"customers", Json::array()}}) : it->second,
                                   200, "application/json");
        });
        s.on("GET", "sync/staff", [replies](const RecordedRequest &) {
            return FakeReply::text(replies->staff, 200, "application/json");
        });
        s.on("POST", "sync/push", [replies](const RecordedRequest &) {
            QMutexLocker lock(&replies->mutex);
            return FakeReply::text(replies->push, 200, "application/json");
        });
    };
}

std::shared_ptr<Replies> g_replies;
QTemporaryDir *g_dir = nullptr;

void prepareReplies() {
    g_replies = std::make_shared<Replies>();
    Json products = Json::array();
    for (int i = 1; i <= g_products; ++i) products.push_back(productRecord(i));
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
        if (json::intOf(r["products"], "synced") != g_products || json::intOf(r["customers"], "synced") != kCustomers ||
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
        if (json::intOf(r, "synced") != g_products) state.SkipWithError("incomplete pull");
    }
}

std::size_t transferMorning(std::vector<Json> &keep);

void BM_FullProductPullTransferOnly(benchmark::State &state) {
    ApiService &api = ApiService::instance();
    for (auto _ : state) {
        Json pq = Json::object();
        pq["branch_id"] = "1";
        pq["full"] = "1";
        Json reply = QCoro::waitFor(api.get(ApiConstants::syncProducts(), pq));
        if (reply["data"]["products"].size() != std::size_t(g_products)) state.SkipWithError("incomplete transfer");
        state.PauseTiming(); // the tree is dropped outside the clock, as the pull drops it elsewhere
        reply = Json();
        state.ResumeTiming();
    }
}

// The same requests, parsed into records but not stored: the transfer share of the pull.
void BM_MorningPullTransferOnly(benchmark::State &state) {
    for (auto _ : state) {
        std::vector<Json> replies;
        if (transferMorning(replies) != std::size_t(g_products + kCustomers + kStaff)) state.SkipWithError("incomplete transfer");
        state.PauseTiming();
        replies.clear();
        state.ResumeTiming();
    }
}

// ---------------------------------------------------------------- the floor

// The rows a morning pull leaves, read from a copy of the file it wrote: the floor imports
// exactly these, into a copy of the same file (same schema, the rows already there, as
// before a morning pull).
struct FloorRows {
    struct Table {
        std::string name;
        int columns = 0;
        std::vector<std::vector<std::optional<std::string>>> rows; // text form; integers as digits
        std::vector<bool> integer;                                  // per column
    };
    std::vector<Table> tables; // staff, customers, products: the pull's order
    QString baseFile;          // the file the rounds start from
    QString sqlFile;           // the import as SQL text for the command-line tool
};

FloorRows g_floor;

// The import of the named tables' floor rows as SQL text for the command-line tool, in one
// transaction, each table emptied first.
void writeImport(const QString &path, std::initializer_list<const char *> tables) {
    QFile sql(path);
    sql.open(QIODevice::WriteOnly);
    sql.write("BEGIN;\n");
    for (const FloorRows::Table &t : g_floor.tables) {
        if (std::find_if(tables.begin(), tables.end(), [&t](const char *name) { return t.name == name; }) == tables.end()) continue;
        sql.write("DELETE FROM \"" + QByteArray::fromStdString(t.name) + "\";\n");
        for (const auto &row : t.rows) {
            QByteArray line = "INSERT INTO \"" + QByteArray::fromStdString(t.name) + "\" VALUES (";
            for (int c = 0; c < t.columns; ++c) {
                if (c) line += ',';
                const auto &v = row[size_t(c)];
                if (!v) line += "NULL";
                else if (t.integer[size_t(c)]) line += QByteArray::fromStdString(*v);
                else line += '\'' + QByteArray::fromStdString(*v).replace('\'', "''") + '\'';
            }
            sql.write(line + ");\n");
        }
    }
    sql.write("COMMIT;\n");
}

void readFloorRows(const QString &file) {
    g_floor.baseFile = file;
    sqlite3 *db = nullptr;
    sqlite3_open_v2(QFile::encodeName(file).constData(), &db, SQLITE_OPEN_READONLY, nullptr);
    for (const char *name : {"staff", "customers", "products"}) {
        FloorRows::Table t;
        t.name = name;
        sqlite3_stmt *s = nullptr;
        sqlite3_prepare_v2(db, ("SELECT * FROM \"" + t.name + "\" ORDER BY rowid").c_str(), -1, &s, nullptr);
        t.columns = sqlite3_column_count(s);
        t.integer.assign(size_t(t.columns), false);
        while (sqlite3_step(s) == SQLITE_ROW) {
            std::vector<std::optional<std::string>> row;
            for (int c = 0; c < t.columns; ++c) {
                if (sqlite3_column_type(s, c) == SQLITE_NULL) {
                    row.emplace_back();
                    continue;
                }
                if (sqlite3_column_type(s, c) == SQLITE_INTEGER) t.integer[size_t(c)] = true;
                row.emplace_back(std::string(reinterpret_cast<const char *>(sqlite3_column_text(s, c)), size_t(sqlite3_column_bytes(s, c))));
            }
            t.rows.push_back(std::move(row));
        }
        sqlite3_finalize(s);
        g_floor.tables.push_back(std::move(t));
    }
    sqlite3_close(db);

    g_floor.sqlFile = g_dir->filePath(QStringLiteral("import.sql"));
    writeImport(g_floor.sqlFile, {"staff", "customers", "products"});
}

// The start-up pull's floor: the product rows alone, into a copy of the file with an empty
// products table (as on a first start).
struct StartupFloor {
    QString baseFile;
    QString sqlFile;
};
StartupFloor g_startupFloor;

void prepareStartupFloor() {
    g_startupFloor.baseFile = g_dir->filePath(QStringLiteral("startup-base.db"));
    QFile::remove(g_startupFloor.baseFile);
    QFile::copy(g_floor.baseFile, g_startupFloor.baseFile);
    sqlite3 *db = nullptr;
    sqlite3_open_v2(QFile::encodeName(g_startupFloor.baseFile).constData(), &db, SQLITE_OPEN_READWRITE, nullptr);
    sqlite3_exec(db, "DELETE FROM \"products\"", nullptr, nullptr, nullptr);
    sqlite3_exec(db, "VACUUM", nullptr, nullptr, nullptr);
    sqlite3_close(db);

    g_startupFloor.sqlFile = g_dir->filePath(QStringLiteral("import-products.sql"));
    writeImport(g_startupFloor.sqlFile, {"products"});
}

QString freshFloorFile(const char *name) {
    const QString file = g_dir->filePath(QString::fromLatin1(name));
    QFile::remove(file);
    QFile::copy(g_floor.baseFile, file);
    return file;
}

// The sqlite3 command-line tool importing the rows of `sqlFile` into a copy of `baseFile`
// (process start included); -1 on failure.
double cliImportMs(const QString &baseFile, const QString &sqlFile) {
    static const QString cli = QStandardPaths::findExecutable(QStringLiteral("sqlite3"));
    if (cli.isEmpty()) return -1;
    const QString file = g_dir->filePath(QStringLiteral("floor-cli.db"));
    QFile::remove(file);
    QFile::copy(baseFile, file);
    QElapsedTimer clock;
    clock.start();
    QProcess p;
    p.setStandardInputFile(sqlFile);
    p.start(cli, {file});
    p.waitForFinished(-1);
    const double ms = bench::elapsedMs(clock);
    return p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0 ? ms : -1;
}

double cliFloorMs() { return cliImportMs(g_floor.baseFile, g_floor.sqlFile); }

// The same import through SQLite's C interface: one prepared statement per table.
double cApiFloorMs() {
    const QString file = freshFloorFile("floor-capi.db");
    QElapsedTimer clock;
    clock.start();
    sqlite3 *db = nullptr;
    sqlite3_open_v2(QFile::encodeName(file).constData(), &db, SQLITE_OPEN_READWRITE, nullptr);
    bool ok = sqlite3_exec(db, "BEGIN", nullptr, nullptr, nullptr) == SQLITE_OK;
    for (const FloorRows::Table &t : g_floor.tables) {
        ok = ok && sqlite3_exec(db, ("DELETE FROM \"" + t.name + "\"").c_str(), nullptr, nullptr, nullptr) == SQLITE_OK;
        std::string insert = "INSERT INTO \"" + t.name + "\" VALUES (";
        for (int c = 0; c < t.columns; ++c) insert += c ? ",?" : "?";
        insert += ")";
        sqlite3_stmt *s = nullptr;
        sqlite3_prepare_v2(db, insert.c_str(), -1, &s, nullptr);
        for (const auto &row : t.rows) {
            for (int c = 0; c < t.columns; ++c) {
                const auto &v = row[size_t(c)];
                if (!v) sqlite3_bind_null(s, c + 1);
                else if (t.integer[size_t(c)]) sqlite3_bind_int64(s, c + 1, std::stoll(*v));
                else sqlite3_bind_text(s, c + 1, v->data(), int(v->size()), SQLITE_STATIC);
            }
            ok = ok && sqlite3_step(s) == SQLITE_DONE;
            sqlite3_reset(s);
        }
        sqlite3_finalize(s);
    }
    ok = ok && sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr) == SQLITE_OK;
    sqlite3_close(db);
    const double ms = bench::elapsedMs(clock);
    return ok ? ms : -1;
}

bool pullMorning() {
    const Json r = QCoro::waitFor(SyncService::instance().pullMorningCache(Json(1)));
    return json::intOf(r["products"], "synced") == g_products && json::intOf(r["customers"], "synced") == kCustomers &&
           json::intOf(r["staff"], "synced") == kStaff;
}

// The morning pull's requests, parsed but not stored. The replies are handed to `keep`: the
// caller drops them after its clock stopped (the pull drops its trees on the database's
// worker, as part of its work).
std::size_t transferMorning(std::vector<Json> &keep) {
    ApiService &api = ApiService::instance();
    std::size_t records = 0;
    const auto take = [&](Json reply, const char *list) {
        records += reply["data"][list].size();
        keep.push_back(std::move(reply));
    };
    Json q = Json::object();
    q["device_id"] = "bench";
    q["branch_id"] = "1";
    take(QCoro::waitFor(api.get(ApiConstants::syncStaff(), q)), "staff");
    for (int page = 1; (page - 1) * 200 < kCustomers; ++page) {
        Json cq = Json::object();
        cq["device_id"] = "bench";
        cq["page"] = std::to_string(page);
        cq["per_page"] = "200";
        take(QCoro::waitFor(api.get(ApiConstants::apiBase() + QStringLiteral("sync/customers"), cq)), "customers");
    }
    Json pq = Json::object();
    pq["branch_id"] = "1";
    pq["full"] = "1";
    take(QCoro::waitFor(api.get(ApiConstants::syncProducts(), pq)), "products");
    return records;
}

// Round by round: the pull, its transfer and the two floors, one after the other, so that a
// ratio compares figures taken under the same load of the machine.
void BM_MorningPullAgainstFloor(benchmark::State &state) {
    std::vector<double> pull, transfer, work, cli, capi, stall, busy, transferStall, ratioCli, ratioCapi;
    for (auto _ : state) {
        for (int round = 0; round < g_rounds; ++round) {
            QElapsedTimer clock;
            double pullMs = 0, stallMs = 0, busyMs = 0, transferMs = 0, transferStallMs = 0;
            {
                bench::StallMonitor monitor;
                clock.start();
                if (!pullMorning()) state.SkipWithError("incomplete pull");
                pullMs = bench::elapsedMs(clock);
                stallMs = monitor.longestMs();
                busyMs = monitor.longestBusyMs();
            }
            {
                std::vector<Json> replies;
                bench::StallMonitor monitor;
                clock.start();
                if (transferMorning(replies) != std::size_t(g_products + kCustomers + kStaff)) state.SkipWithError("incomplete transfer");
                transferMs = bench::elapsedMs(clock);
                transferStallMs = monitor.longestMs();
            }
            const double cliMs = cliFloorMs();
            const double capiMs = cApiFloorMs();
            if (cliMs < 0 || capiMs < 0) state.SkipWithError("floor import failed (is sqlite3 installed?)");
            pull.push_back(pullMs);
            transfer.push_back(transferMs);
            work.push_back(pullMs - transferMs);
            cli.push_back(cliMs);
            capi.push_back(capiMs);
            stall.push_back(stallMs);
            busy.push_back(busyMs);
            transferStall.push_back(transferStallMs);
            ratioCli.push_back((pullMs - transferMs) / cliMs);
            ratioCapi.push_back((pullMs - transferMs) / capiMs);
        }
    }
    state.counters["pull_ms"] = bench::median(pull);
    state.counters["transfer_ms"] = bench::median(transfer);
    state.counters["work_ms"] = bench::median(work);
    state.counters["floor_cli_ms"] = bench::median(cli);
    state.counters["floor_capi_ms"] = bench::median(capi);
    state.counters["work_vs_cli"] = bench::median(ratioCli);
    state.counters["work_vs_capi"] = bench::median(ratioCapi);
    state.counters["ui_stall_max_ms"] = *std::max_element(stall.begin(), stall.end());
    state.counters["ui_stall_median_ms"] = bench::median(stall);
    state.counters["ui_busy_max_ms"] = *std::max_element(busy.begin(), busy.end());
    state.counters["transfer_stall_max_ms"] = *std::max_element(transferStall.begin(), transferStall.end());
    state.SetLabel(std::to_string(g_products) + " products, " + std::to_string(g_rounds) + " rounds");
}

// The program's start-up pull (the incremental product pull that start-up begins) into an
// empty products table, end to end, against the sqlite3 command-line tool importing the same
// product rows into the same schema in one transaction, round by round.
void BM_StartupPullAgainstFloor(benchmark::State &state) {
    SyncService &s = SyncService::instance();
    std::vector<double> pull, cli, ratio, stall, busy;
    for (auto _ : state) {
        for (int round = 0; round < g_rounds; ++round) {
            // As on a first start: no product and no product stamp.
            QCoro::waitFor(s.database().run([](db::SqlExecutor &ex) { ex.execute(QStringLiteral("DELETE FROM \"products\"")); }));
            QCoro::waitFor(s.deleteMeta(QStringLiteral("last_product_sync")));
            QElapsedTimer clock;
            double pullMs = 0;
            {
                bench::StallMonitor monitor;
                clock.start();
                const Json r = QCoro::waitFor(s.syncProducts());
                pullMs = bench::elapsedMs(clock);
                if (json::intOf(r, "synced") != g_products || s.cachedProductCount() != g_products)
                    state.SkipWithError("incomplete pull");
                stall.push_back(monitor.longestMs());
                busy.push_back(monitor.longestBusyMs());
            }
            const double cliMs = cliImportMs(g_startupFloor.baseFile, g_startupFloor.sqlFile);
            if (cliMs < 0) state.SkipWithError("floor import failed (is sqlite3 installed?)");
            pull.push_back(pullMs);
            cli.push_back(cliMs);
            ratio.push_back(pullMs / cliMs);
        }
    }
    state.counters["pull_ms"] = bench::median(pull);
    state.counters["floor_cli_ms"] = bench::median(cli);
    state.counters["pull_vs_cli"] = bench::median(ratio);
    state.counters["pull_vs_cli_max"] = *std::max_element(ratio.begin(), ratio.end());
    state.counters["ui_stall_max_ms"] = *std::max_element(stall.begin(), stall.end());
    state.counters["ui_busy_max_ms"] = *std::max_element(busy.begin(), busy.end());
    state.SetLabel(std::to_string(g_products) + " products, " + std::to_string(g_replies->products.size() / 1024) + " KiB reply, " +
                   std::to_string(g_rounds) + " rounds");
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

BENCHMARK(BM_StartupPullAgainstFloor)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);
BENCHMARK(BM_MorningPullAgainstFloor)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);
BENCHMARK(BM_MorningPull)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);
BENCHMARK(BM_MorningPullTransferOnly)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);
BENCHMARK(BM_FullProductPull)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);
BENCHMARK(BM_FullProductPullTransferOnly)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);
BENCHMARK(BM_QueueOneSale)->Arg(0)->Arg(100)->Arg(1000)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(200);
BENCHMARK(BM_Push1000Sales)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);

int main(int argc, char **argv) {
    g_products = int(bench::takeNumber(argc, argv, "products", 20000));
    g_rounds = int(std::max(1L, bench::takeNumber(argc, argv, "rounds", 5)));
    QCoreApplication app(argc, argv);
    QTemporaryDir dir;
    g_dir = &dir;
    prepareReplies();
    ServerThread server(routes(g_replies));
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

    // One morning pull first: the file then holds what every later pull replaces, and a copy
    // of it is where the floor imports the same rows.
    if (!pullMorning()) return 1;
    const QString base = dir.filePath(QStringLiteral("floor-base.db"));
    QFile::copy(dbPath(), base);
    readFloorRows(base);
    prepareStartupFloor();

    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    SyncService::resetInstanceForTesting();
    return 0;
}
