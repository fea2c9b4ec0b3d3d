// Pulls: products (incremental and full), customers (paged), staff, the morning
// cache pull with its progress, and overlapping pulls.
#include "sync_fixture.h"
#include "support/heap_use.h"


#include <algorithm>

using namespace sync_test;

namespace {

// The 250 ms are there on purpose: stamps are expected as "2026-12-14T06:30:00.250", so a stamp
// that lost its milliseconds would be noticed.
const QDateTime kNow(QDate(2026, 12, 14), QTime(6, 30, 0, 250));

// Each name is derived from its id, so 4 gives "Produk 4". The records carry no code, price or
// variants; tests that need those write their own JSON.
Json products(std::initializer_list<int> ids) {
    Json list = Json::array();
    for (int id : ids) list.push_back(Json{{"product_id", id}, {"product_name", "Produk " + std::to_string(id)}});
    return list;
}

// The helpers script the server and read the database file with plain SQL. Looking past the
// service lets a test tell stored rows apart from the caches the service keeps in memory, which
// are checked separately.
class SyncPullTest : public SyncNetFixture {
protected:
    SyncService &startAtNow() {
        SyncService &s = start();
        s.setClock([] { return kNow; });
        return s;
    }
    // Each row comes back as one string with its columns joined by "|", such as "1|Kabel", and an
    // SQL null reads "<null>".
    QStringList rows(const char *sql) const { return sqlRows(dbPath(), QString::fromLatin1(sql)); }

    // Two products, three customers and one staff entry, each stored by its pull; the script
    // is left empty.
    void fillEveryTable(SyncService &s) {
        server.enqueue("GET", "sync/products", okData(Json{{"products", products({1, 2})}, {"sync_timestamp", "T1"}}));
        // A failed ASSERT returns from the function it stands in, and gtest allows it only in a
        // function returning void, which is why this helper returns nothing.
        ASSERT_EQ(wait(s.syncProducts(true)), j(R"({"synced": 2})"));
        serveCustomers(3);
        ASSERT_EQ(wait(s.syncCustomers()), j(R"({"synced": 3})"));
        server.enqueue("GET", "sync/staff", okData(j(R"({"staff": [{"bump_user_id": 4, "username": "ani"}], "sync_timestamp": "S1"})")));
        ASSERT_EQ(wait(s.syncStaff()), j(R"({"synced": 1})"));
        // serveCustomers() leaves a handler that would go on answering. Removing it means that
        // later replies are those the test itself sets up.
        server.clearScript();
    }

    // Serves "sync/customers": `total` records split in pages of up to 200, pagination counting them.
    void serveCustomers(int total, bool withPagination = true) {
        // The handler runs long after this call has returned, so it keeps copies of both
        // arguments.
        server.on("GET", "sync/customers", [total, withPagination](const RecordedRequest &r) {
            const int page = r.queryValue(QStringLiteral("page")).value_or(QStringLiteral("1")).toInt();
            Json list = Json::array();
            // With a total of 450, page 3 runs from 401 to min(450, 600) and holds 50 records. A
            // page past the end would be an empty list.
            for (int id = (page - 1) * 200 + 1; id <= std::min(total, page * 200); ++id) {
                Json c = Json::object();
                c["id"] = id;
                c["name"] = "Santri " + std::to_string(id);
                c["owner_type"] = "santri";
                // Even ids carry the amount and odd ones do not, so one pull covers customers with
                // and without a day's spending.
                if (id % 2 == 0) c["spent_today"] = 15000;
                list.push_back(c);
            }
            Json data = Json::object();
            data["customers"] = list;
            // Only the sum of the two totals is the real number: 450 is sent as 440 and 10.0, so
            // both must be added and a fraction form accepted. For a total of 3 the first is -7
            // and the sum is still 3.
            if (withPagination) data["pagination"] = Json{{"santri_total", total - 10}, {"asatidz_total", 10.0}};
            return okData(data);
        });
    }
};

} // namespace

// The first pull stores the reply's timestamp, so from the second one on there is a mark that
// could be sent. A full pull without "last_sync" therefore shows that the mark is held back, not
// that it is missing.
TEST_F(SyncPullTest, ProductPullQueriesNeverSendADeltaMarkWithAFullPull) {
    SyncService &s = startAtNow();
    server.on("GET", "sync/products", okData(Json{{"products", Json::array()}, {"sync_timestamp", "2026-12-13 08:00:00"}}));

    wait(s.syncProducts());
    EXPECT_EQ(server.lastRequest().query, ""); // a first pull: no "last_sync" stored yet
    wait(s.syncProducts(true));
    EXPECT_EQ(server.lastRequest().query, "full=1");

    // The branch for a product pull is taken from the stored settings when the pull is made;
    // syncProducts() has no argument for it.
    wait(s.setMeta(QStringLiteral("branch_id"), QStringLiteral("3")));
    wait(s.syncProducts());
    // The mark goes out as query text, with the space as "+" and each colon as %3A.
    EXPECT_EQ(server.lastRequest().query, "branch_id=3&last_sync=2026-12-13+08%3A00%3A00");
    wait(s.syncProducts(true));
    EXPECT_EQ(server.lastRequest().query, "branch_id=3&full=1");
    EXPECT_EQ(s.lastProductSync(), QStringLiteral("2026-12-13 08:00:00"));
}

TEST_F(SyncPullTest, ProductPullStoresRecordsSkipsThoseWithoutAKeyAndReplacesOnFull) {
    SyncService &s = startAtNow();
    server.enqueue("GET", "sync/products", okData(j(R"({"products": [
        {"product_id": 1, "product_name": "Kabel", "product_code": "KB", "category_id": 3},
        {"product_id": "2", "product_name": "Pulpen"},
        "not an object",
        {"product_name": "Tanpa id"},
        {"product_id": "abc", "product_name": "Id huruf"}
    ], "sync_timestamp": "2026-12-14 06:00:00"})")));
    int received = -1;
    // The count is the rows stored; everything else the list held is skipped.
    EXPECT_EQ(wait(s.syncProducts(false, [&](int n) { received = n; })), j(R"({"synced": 2, "skipped": 3})"));
    // The callback is told how many elements the list held, before any are ruled out: 5 received,
    // of which 2 are stored and 3 skipped. The id "2" sent as text counts as a usable key.
    EXPECT_EQ(received, 5);
    EXPECT_EQ(rows("SELECT product_id, product_name FROM products ORDER BY product_id"), (QStringList{"1|Kabel", "2|Pulpen"}));
    EXPECT_EQ(s.cachedProductCount(), 2);
    EXPECT_TRUE(s.hasProductCache());

    // Incremental: adds and replaces; full: replaces the table. No timestamp stores "".
    server.enqueue("GET", "sync/products", okData(Json{{"products", products({3})}, {"sync_timestamp", "t2"}}));
    EXPECT_EQ(wait(s.syncProducts()), j(R"({"synced": 1})"));
    // Product 3 joins 1 and 2, because an incremental pull leaves the rows it does not mention.
    EXPECT_EQ(s.cachedProductCount(), 3);
    server.enqueue("GET", "sync/products", okData(Json{{"products", products({4, 5})}}));
    EXPECT_EQ(wait(s.syncProducts(true)), j(R"({"synced": 2})"));
    EXPECT_EQ(rows("SELECT product_id FROM products ORDER BY product_id"), (QStringList{"4", "5"}));
    // Qt treats a null string and an empty one as equal, so this accepts either.
    EXPECT_EQ(s.lastProductSync(), QString());
    // Only the request matters here. An empty mark must be treated like no mark, so neither
    // "last_sync=" nor an older value may be sent.
    wait(s.syncProducts());
    EXPECT_EQ(server.lastRequest().query, "");

    // Failures keep the table.
    server.enqueue("GET", "sync/products", FakeReply::json(Json{{"message", "Gudang tutup"}}, 500));
    EXPECT_EQ(wait(s.syncProducts(true)), j(R"({"synced": 0, "error": "Gudang tutup"})"));
    server.enqueue("GET", "sync/products", FakeReply::json(Json{{"success", false}}));
    // The "error" key is there even when the server gave no message, with null as its value. Code
    // that reads a result has to test for the key, since the value alone would look like no error.
    EXPECT_EQ(wait(s.syncProducts(true)), j(R"({"synced": 0, "error": null})"));
    server.enqueue("GET", "sync/products", FakeReply::json(Json{{"success", true}, {"data", Json::array({1})}}));
    EXPECT_EQ(wait(s.syncProducts(true)), j(R"({"synced": 0, "error": "Format data produk dari server tidak valid."})"));
    server.enqueue("GET", "sync/products", okData(Json{{"products", "many"}}));
    EXPECT_EQ(wait(s.syncProducts(true)), j(R"({"synced": 0, "error": "Format data produk dari server tidak valid."})"));
    // Products 4 and 5 from the last good pull are still there after four failures, although each
    // of those was a full pull that would have replaced the table.
    EXPECT_EQ(s.cachedProductCount(), 2);
}

TEST_F(SyncPullTest, CustomerPullPagesWhileTheTotalsSayMore) {
    SyncService &s = startAtNow();
    struct Case {
        int total;
        bool pagination;
        int requests;
    };
    // A total of 450 takes pages of 200, 200 and 50. A full page of 200 ends the pull when the
    // total is 200, and also when no totals are sent, so a full page alone never leads to another
    // request. The totals shrink from case to case, so rows left over from an earlier case would
    // spoil the counts.
    for (const Case c : {Case{450, true, 3}, Case{200, true, 1}, Case{200, false, 1}, Case{30, true, 1}}) {
        server.clearScript();
        // The recorded requests are dropped as well as the script, so the count of each case
        // starts from zero.
        server.clearRequests();
        serveCustomers(c.total, c.pagination);
        std::vector<std::pair<int, int>> batches;
        const Json r = wait(s.syncCustomers(Json(7), [&](int collected, int total) { batches.emplace_back(collected, total); }));
        EXPECT_EQ(r, (Json{{"synced", c.total}})) << c.total;
        EXPECT_EQ(server.requestCount(), c.requests) << c.total;
        EXPECT_EQ(int(batches.size()), c.requests) << c.total;
        // The callback gets the running number of customers and the announced total, which is 0
        // when the server sends no pagination.
        EXPECT_EQ(batches.back(), std::make_pair(c.total, c.pagination ? c.total : 0)) << c.total;
        EXPECT_EQ(sqlValue(dbPath(), QStringLiteral("SELECT COUNT(*) FROM customers")).toInt(), c.total);
        EXPECT_EQ(int(s.customerCache().size()), c.total);
    }
    // The list was cleared at the start of the last case, so this is the first page of that case.
    const RecordedRequest first = server.requests().first();
    EXPECT_EQ(first.query, "device_id=" + s.getOrCreateDeviceId().toUtf8() + "&page=1&per_page=200&branch_id=7");

    // The server's spent_today is kept as the day's baseline.
    const Json c2 = Json::parse(sqlValue(dbPath(), QStringLiteral("SELECT raw_json FROM customers WHERE customer_id = 2")).toStdString());
    // Customer 2 was sent 15000 as spent and gets it as baseline. Customer 1 was sent no amount,
    // and then the key is left out rather than set to 0.
    EXPECT_EQ(c2["spent_today_baseline"], 15000);
    const Json c1 = Json::parse(sqlValue(dbPath(), QStringLiteral("SELECT raw_json FROM customers WHERE customer_id = 1")).toStdString());
    EXPECT_FALSE(c1.contains("spent_today_baseline"));
    EXPECT_EQ(s.getMeta(QStringLiteral("customers_synced_at")), QStringLiteral("2026-12-14T06:30:00.250"));
}

// Thirty customers are stored first, so that what a broken pull leaves behind can be compared with
// something.
TEST_F(SyncPullTest, CustomerPullDropsEveryPageWhenOneFails) {
    SyncService &s = startAtNow();
    serveCustomers(30);
    wait(s.syncCustomers());
    ASSERT_EQ(s.customerCache().size(), 30u);

    server.clearScript();
    Json page1 = Json::array();
    for (int id = 1; id <= 200; ++id) page1.push_back(Json{{"id", id}, {"name", "Baru"}});
    // The page is full and the total says 450, so a second page has to be requested, and that one
    // loses its connection after 200 records were already received.
    server.enqueue("GET", "sync/customers", okData(Json{{"customers", page1}, {"pagination", {{"santri_total", 450}}}}));
    server.enqueue("GET", "sync/customers", FakeReply::dropConnection());
    const Json r = wait(s.syncCustomers());
    EXPECT_EQ(r["synced"], 0);
    EXPECT_TRUE(r.contains("error"));
    EXPECT_EQ(sqlValue(dbPath(), QStringLiteral("SELECT COUNT(*) FROM customers")), "30");
    EXPECT_EQ(s.customerCache().size(), 30u);
    // Page one called this customer "Baru". The old name proves that nothing was written before
    // the last page had arrived; the row count alone would not show a changed record.
    EXPECT_EQ(sqlValue(dbPath(), QStringLiteral("SELECT customer_name FROM customers WHERE customer_id = 1")), "Santri 1");

    // Records without a whole-number id are skipped, never stored under key 0.
    server.enqueue("GET", "sync/customers", okData(j(R"({"customers": [{"id": "x1", "name": "A"}, {"name": "B"}, {"id": 5, "name": "C"}]})")));
    EXPECT_EQ(wait(s.syncCustomers()), j(R"({"synced": 1, "skipped": 2})"));
    // One usable record is enough for a success, and a successful customer pull replaces the
    // table, so the thirty earlier rows are gone.
    EXPECT_EQ(rows("SELECT customer_id, customer_name FROM customers"), QStringList{"5|C"});
}

// The list holds three kinds of element: a complete entry, an object without a key, and a plain
// string. The table takes the first only, the cache takes both objects, and "skipped" counts the
// two that were not stored.
TEST_F(SyncPullTest, StaffPullKeepsKeylessEntriesInTheCacheOnly) {
    SyncService &s = startAtNow();
    server.enqueue("GET", "sync/staff", okData(j(R"({"staff": [
        {"bump_user_id": 1, "username": "ani", "full_name": "Ani", "offline_enrolled": true,
         "offline_pin_verifier": "$2b$04$abcdefghijklmnopqrstuu"},
        {"username": "tanpa-kunci"},
        "x"
    ], "sync_timestamp": "2026-12-14 06:00:00"})")));
    EXPECT_EQ(wait(s.syncStaff(Json("4"))), j(R"({"synced": 1, "skipped": 2})"));
    EXPECT_EQ(server.lastRequest().query, "device_id=" + s.getOrCreateDeviceId().toUtf8() + "&branch_id=4");
    EXPECT_EQ(rows("SELECT bump_user_id, username FROM staff"), QStringList{"1|ani"});
    // The object without a key is in here although the result counts it as skipped, so the size of
    // this cache can exceed the number of rows.
    EXPECT_EQ(s.staffCache().size(), 2u);
    EXPECT_TRUE(s.hasStaffCache());
    EXPECT_EQ(s.getMeta(QStringLiteral("staff_synced_at")), QStringLiteral("2026-12-14 06:00:00"));

    server.enqueue("GET", "sync/staff", okData(j(R"({"staff": []})")));
    // An empty list is a valid answer and empties the cache. The reply has no timestamp, so the
    // stamp below is the test clock's time.
    EXPECT_EQ(wait(s.syncStaff()), j(R"({"synced": 0})"));
    EXPECT_EQ(server.lastRequest().query, "device_id=" + s.getOrCreateDeviceId().toUtf8());
    EXPECT_FALSE(s.hasStaffCache());
    EXPECT_EQ(s.getMeta(QStringLiteral("staff_synced_at")), QStringLiteral("2026-12-14T06:30:00.250"));

    server.enqueue("GET", "sync/staff", okData(j(R"({"staff": [], "sync_timestamp": 12})")));
    // A timestamp of the wrong type makes the whole reply invalid; it is not replaced by the clock
    // as a missing one is.
    EXPECT_EQ(wait(s.syncStaff()), j(R"({"synced": 0, "error": "Format data staf dari server tidak valid (sync_timestamp)."})"));
}

TEST_F(SyncPullTest, MorningPullReportsProgressInOrderAndStampsTheDay) {
    SyncService &s = startAtNow();
    // The stored branch differs from the one passed below, so the requests show which is used:
    // staff are asked for with 7, products with 9.
    wait(s.setMeta(QStringLiteral("branch_id"), QStringLiteral("9")));
    server.on("GET", "sync/staff", okData(j(R"({"staff": [{"bump_user_id": 1, "username": "a"}, {"bump_user_id": 2, "username": "b"}]})")));
    serveCustomers(450);
    server.on("GET", "sync/products", okData(Json{{"products", products({1, 2, 3})}, {"sync_timestamp", "t"}}));

    std::vector<std::pair<QString, double>> progress;
    const Json r = wait(s.pullMorningCache(Json(7), [&](const QString &t, double f) { progress.emplace_back(t, f); }));
    EXPECT_EQ(r, j(R"({"staff": {"synced": 2}, "customers": {"synced": 450}, "products": {"synced": 3}})"));

    // Customers take the stretch from 0.35 to 0.70 in proportion to the count: 200 of 450 gives
    // about 0.506 and 400 gives about 0.661. The product count appears at 0.9, before the rows are
    // written, and 1.0 is reported only for a finished pull.
    const std::vector<std::pair<QString, double>> expected = {
        {"Menyinkronkan kredensial staf kasir...", 0.1},
        {"Mengunduh data santri, RFID & saldo limit...", 0.35},
        {"Mengunduh data santri & RFID (200 dari 450)...", 0.35 + 0.35 * 200 / 450},
        {"Mengunduh data santri & RFID (400 dari 450)...", 0.35 + 0.35 * 400 / 450},
        {"Mengunduh data santri & RFID (450 dari 450)...", 0.7},
        {"Mengunduh katalog produk & varian stok...", 0.75},
        {"Menyimpan 3 produk ke database lokal...", 0.9},
        {"Selesai! 3 produk, 450 santri, 2 staf tersimpan.", 1.0},
    };
    // The loop indexes both lists by the expected length, so a different length has to stop the
    // test here.
    ASSERT_EQ(progress.size(), expected.size());
    for (std::size_t i = 0; i < expected.size(); ++i) {
        EXPECT_EQ(progress[i].first, expected[i].first) << i;
        // The fractions are results of floating-point arithmetic, so they are compared with a
        // small tolerance and not bit by bit.
        EXPECT_DOUBLE_EQ(progress[i].second, expected[i].second) << i;
    }
    EXPECT_EQ(server.requestsTo(QStringLiteral("sync/staff")).first().queryValue(QStringLiteral("branch_id")), "7");
    EXPECT_EQ(server.requestsTo(QStringLiteral("sync/products")).first().query, "branch_id=9&full=1");
    EXPECT_EQ(s.getMeta(QStringLiteral("last_morning_sync_at")), QStringLiteral("2026-12-14T06:30:00.250"));
    EXPECT_EQ(s.getMeta(QStringLiteral("last_online_shift_date")), QStringLiteral("2026-12-14"));
    EXPECT_TRUE(s.hasOnlineShiftToday());

    // Without a total the customer step shows the count alone at one half.
    server.clearScript();
    server.on("GET", "sync/staff", okData(j(R"({"staff": []})")));
    server.on("GET", "sync/customers", okData(j(R"({"customers": [{"id": 1}]})")));
    server.on("GET", "sync/products", okData(j(R"({"products": []})")));
    progress.clear();
    // A null branch is passed this time, and the customer reply has no pagination.
    wait(s.pullMorningCache(nullptr, [&](const QString &t, double f) { progress.emplace_back(t, f); }));
    ASSERT_GE(progress.size(), 3u);
    // Entry 2 follows the staff message and the opening customer message. With a total of 0 there
    // is nothing to divide by, so the text leaves out "dari" and the fraction is fixed.
    EXPECT_EQ(progress[2].first, "Mengunduh data santri & RFID (1)...");
    EXPECT_DOUBLE_EQ(progress[2].second, 0.5);
}

// Staff fail and the other two parts succeed. The failure reaches the caller as an exception, but
// only after all three pulls have been tried.
TEST_F(SyncPullTest, MorningPullWithAFailedPartReportsTheFailureAndStampsNothing) {
    SyncService &s = startAtNow();
    server.on("GET", "sync/staff", FakeReply::json(Json{{"message", "Staf tidak bisa dibaca"}}, 500));
    serveCustomers(3);
    server.on("GET", "sync/products", okData(Json{{"products", products({1})}}));

    std::vector<QString> texts;
    try {
        wait(s.pullMorningCache(Json(7), [&](const QString &t, double) { texts.push_back(t); }));
        // Reached only when nothing was thrown. It records a failure without leaving the test, so
        // the state checks below still run.
        ADD_FAILURE() << "no failure reported";
    } catch (const MorningPullError &e) {
        // Each failed part is named in front of the server's own message, and the exception also
        // carries the results of the parts that worked.
        EXPECT_EQ(e.message(), "Staf kasir: Staf tidak bisa dibaca");
        EXPECT_EQ(e.results()["customers"], (Json{{"synced", 3}}));
        EXPECT_EQ(e.results()["products"], (Json{{"synced", 1}}));
    }
    // The later pulls still ran, but the day is not stamped and "Selesai!" is not reported.
    EXPECT_EQ(s.customerCache().size(), 3u);
    EXPECT_EQ(s.cachedProductCount(), 1);
    EXPECT_FALSE(s.getMeta(QStringLiteral("last_online_shift_date")));
    EXPECT_FALSE(s.getMeta(QStringLiteral("last_morning_sync_at")));
    EXPECT_FALSE(s.hasOnlineShiftToday());
    // back() on an empty vector is undefined, so this has to hold before the last text is read.
    ASSERT_FALSE(texts.empty());
    EXPECT_FALSE(texts.back().startsWith(QLatin1String("Selesai!")));
}

TEST_F(SyncPullTest, OverlappingPullsOfAKindRunOneAtATimeWithOneFollowUp) {
    SyncService &s = startAtNow();
    // The 200 ms delay keeps the first pull in flight while the other three are asked for.
    server.on("GET", "sync/products", [](const RecordedRequest &) {
        return okData(Json{{"products", products({1})}, {"sync_timestamp", "t"}}).withDelay(200);
    });
    // A QCoro task starts running when it is called, not when it is awaited, so all four pulls
    // overlap although the waiting comes later. The first runs alone and the other three share one
    // follow-up.
    QCoro::Task<Json> a = s.syncProducts();
    QCoro::Task<Json> b = s.syncProducts();
    int fullProgress = 0;
    QCoro::Task<Json> c = s.syncProducts(true, [&](int) { ++fullProgress; });
    QCoro::Task<Json> d = s.syncProducts();
    // Tasks can only be moved, so the loop goes through pointers and moves each one out as it is
    // awaited.
    for (QCoro::Task<Json> *t : {&a, &b, &c, &d}) EXPECT_EQ(wait(std::move(*t)), j(R"({"synced": 1})"));

    const QList<RecordedRequest> pulls = server.requestsTo(QStringLiteral("sync/products"));
    ASSERT_EQ(pulls.size(), 2);
    // The first pull was already under way as an incremental one when the full pull was asked for,
    // so it stays as it was. Its query is empty because no mark had been stored yet.
    EXPECT_EQ(pulls[0].query, "");
    EXPECT_EQ(pulls[1].query, "full=1"); // the follow-up took the full request
    // The callback belongs to the run that serves its own caller. Called for the first run too, it
    // would have counted 2.
    EXPECT_EQ(fullProgress, 1);
    EXPECT_EQ(s.syncRunsStarted(QStringLiteral("products")), 2);
}

TEST_F(SyncPullTest, ReplyWithoutItsListIsAFailureThatKeepsEveryRowAndStampsNothing) {
    SyncService &s = startAtNow();
    fillEveryTable(s);
    // The clock stands still, so a stamp written again would have the same time as the one from
    // the fill and go unnoticed. A recognisable value makes any rewriting visible.
    wait(s.setMeta(QStringLiteral("customers_synced_at"), QStringLiteral("C1")));

    const QStringList tables = rows("SELECT 'p', product_id FROM products UNION ALL SELECT 'c', customer_id FROM customers "
                                    "UNION ALL SELECT 's', bump_user_id FROM staff");
    // The pattern catches the marks and stamps of all three pulls, such as "last_product_sync",
    // "customers_synced_at" and "staff_synced_at", so one comparison covers them.
    const QStringList meta = rows("SELECT key, value FROM meta WHERE key LIKE '%sync%' ORDER BY key");

    // Each entry ties an endpoint and its list key to a call that waits for the result, so the
    // loops below can treat four different pulls alike. Full and incremental product pulls are
    // separate entries because they write to the table differently.
    struct Pull {
        const char *label;
        const char *path;
        const char *list;
        std::function<Json()> run;
    };
    const Pull pulls[] = {
        {"full products", "sync/products", "products", [&] { return wait(s.syncProducts(true)); }},
        {"incremental products", "sync/products", "products", [&] { return wait(s.syncProducts()); }},
        {"customers", "sync/customers", "customers", [&] { return wait(s.syncCustomers()); }},
        {"staff", "sync/staff", "staff", [&] { return wait(s.syncStaff()); }},
    };
    // `data` of each reply, with LIST standing for the pull's list key.
    const char *shapes[] = {R"({})", R"({"LIST": null})", R"({"LIST": 5})", R"({"LIST": "many"})", R"({"LIST": {}})",
                            R"({"other": []})", R"("data")", R"([])", R"(0)"};
    // Each of the four pulls gets nine malformed replies and three refusals, 48 in all, and
    // nothing is refilled in between. The one comparison after the loops therefore covers all of
    // them.
    for (const Pull &pull : pulls) {
        for (const char *shape : shapes) {
            const QString data = QString::fromLatin1(shape).replace(QStringLiteral("LIST"), QString::fromLatin1(pull.list));
            const QString label = QStringLiteral("%1 %2").arg(QLatin1String(pull.label), data);
            server.enqueue("GET", QString::fromLatin1(pull.path), okData(Json::parse(data.toStdString())));
            const Json result = pull.run();
            EXPECT_EQ(result["synced"], 0) << label.toStdString();
            // Only the start of the text is checked because each kind of pull names its own data
            // after it.
            EXPECT_TRUE(json::textOf(result, "error").startsWith(QLatin1String("Format data "))) << label.toStdString() << " " << result;
        }
        // A success whose other marker says failure, at the top or inside `data`, is a refusal:
        // not even an empty list (which would empty a table) is taken from it.
        for (const char *refusal : {R"({"success":true,"status":"error","message":"Cabang ditolak","data":{"LIST":[]}})",
                                    R"({"success":true,"data":{"status":"failed","LIST":[]}})",
                                    R"({"success":true,"data":{"success":false,"LIST":[]}})"}) {
            const QString reply = QString::fromLatin1(refusal).replace(QStringLiteral("LIST"), QString::fromLatin1(pull.list));
            server.enqueue("GET", QString::fromLatin1(pull.path), FakeReply::json(Json::parse(reply.toStdString())));
            const Json result = pull.run();
            EXPECT_EQ(result["synced"], 0) << pull.label << " " << reply.toStdString();
            // The refusals do not all carry a message, so the test asks only that an error is
            // reported.
            EXPECT_TRUE(result.contains("error")) << pull.label << " " << reply.toStdString();
        }
    }
    EXPECT_EQ(rows("SELECT 'p', product_id FROM products UNION ALL SELECT 'c', customer_id FROM customers "
                   "UNION ALL SELECT 's', bump_user_id FROM staff"),
              tables);
    EXPECT_EQ(rows("SELECT key, value FROM meta WHERE key LIKE '%sync%' ORDER BY key"), meta);
    EXPECT_EQ(s.customerCache().size(), 3u);
    EXPECT_EQ(s.staffCache().size(), 1u);
    EXPECT_EQ(s.cachedProductCount(), 2);
    EXPECT_TRUE(s.hasCustomerCache() && s.hasStaffCache() && s.hasProductCache());

    // An empty list on a full pull is an answer: it empties the table.
    server.enqueue("GET", "sync/products", okData(Json{{"products", Json::array()}}));
    // The same empty list inside a refusal changed nothing above; in a plain success it removes
    // both stored products.
    EXPECT_EQ(wait(s.syncProducts(true)), j(R"({"synced": 0})"));
    EXPECT_EQ(s.cachedProductCount(), 0);
}

// A list whose elements are there but not one can be stored (all null, or records without a
// usable key) is a failure that keeps every row, cache and stamp; the morning pull made of
// such lists does not mark the day, which would unlock the offline day with nothing in it.
TEST_F(SyncPullTest, AListOfNothingStorableIsAFailureThatKeepsEverything) {
    SyncService &s = startAtNow();
    fillEveryTable(s);
    // These are functions and not values because the same queries are run again after the failed
    // pulls and after the morning pull.
    const auto tables = [this] {
        return rows("SELECT 'p', product_id FROM products UNION ALL SELECT 'c', customer_id FROM customers "
                    "UNION ALL SELECT 's', bump_user_id FROM staff");
    };
    const auto meta = [this] { return rows("SELECT key, value FROM meta WHERE key LIKE '%sync%' ORDER BY key"); };
    const QStringList tablesBefore = tables(), metaBefore = meta();

    // The expected text is part of each case because it names the kind of data and how many
    // elements the list held, such as 3 for an object without an id, an id of 0 and a bare number.
    struct Case {
        const char *label;
        const char *path;
        FakeReply reply;
        std::function<Json()> run;
        const char *error;
    };
    // This list is served as text/plain, so it takes the path where a reply is read whole. It must
    // end with the same error as the one streamed as JSON.
    const QByteArray wholeNulls = R"({"success": true, "data": {"products": [null, null], "sync_timestamp": "T9"}})";
    const Case cases[] = {
        {"full products, nulls", "sync/products", okData(j(R"({"products": [null, null], "sync_timestamp": "T9"})")),
         [&] { return wait(s.syncProducts(true)); }, "Tidak ada data produk yang dapat disimpan dari 2 data server."},
        {"full products read whole", "sync/products", FakeReply::text(wholeNulls, 200, "text/plain"),
         [&] { return wait(s.syncProducts(true)); }, "Tidak ada data produk yang dapat disimpan dari 2 data server."},
        {"incremental products, no keys", "sync/products",
         okData(j(R"({"products": [{"product_name": "A"}, {"product_id": 0}, 7], "sync_timestamp": "T9"})")),
         [&] { return wait(s.syncProducts()); }, "Tidak ada data produk yang dapat disimpan dari 3 data server."},
        {"customers, nulls", "sync/customers", okData(j(R"({"customers": [null], "pagination": {"santri_total": 1}})")),
         [&] { return wait(s.syncCustomers()); }, "Tidak ada data santri yang dapat disimpan dari 1 data server."},
        {"customers, no keys", "sync/customers", okData(j(R"({"customers": [{"name": "A"}, {"id": "x"}]})")),
         [&] { return wait(s.syncCustomers()); }, "Tidak ada data santri yang dapat disimpan dari 2 data server."},
        {"staff, nulls", "sync/staff", okData(j(R"({"staff": [null], "sync_timestamp": "S9"})")),
         [&] { return wait(s.syncStaff()); }, "Tidak ada data staf yang dapat disimpan dari 1 data server."},
        {"staff, no keys", "sync/staff", okData(j(R"({"staff": [{"username": "x", "bump_user_id": null}]})")),
         [&] { return wait(s.syncStaff()); }, "Tidak ada data staf yang dapat disimpan dari 1 data server."},
    };
    for (const Case &c : cases) {
        server.enqueue("GET", QString::fromLatin1(c.path), c.reply);
        // The comparison is exact, so a pull that stored nothing reports no "skipped" count
        // besides its error.
        EXPECT_EQ(c.run(), (Json{{"synced", 0}, {"error", c.error}})) << c.label;
    }
    EXPECT_EQ(tables(), tablesBefore);
    // The replies carried the marks "T9" and "S9". Storing one would make the next incremental
    // pull pass over changes that never reached the table.
    EXPECT_EQ(meta(), metaBefore);
    EXPECT_EQ(s.cachedProductCount(), 2);
    EXPECT_EQ(s.customerCache().size(), 3u);
    EXPECT_EQ(s.staffCache().size(), 1u);

    // The morning pull of such lists: a failure that names each part, and no stamp.
    server.on("GET", "sync/staff", okData(j(R"({"staff": [null]})")));
    server.on("GET", "sync/customers", okData(j(R"({"customers": [null], "pagination": {"santri_total": 1}})")));
    server.on("GET", "sync/products", okData(j(R"({"products": [null, null]})")));
    std::vector<QString> texts;
    try {
        wait(s.pullMorningCache(Json(7), [&](const QString &t, double) { texts.push_back(t); }));
        ADD_FAILURE() << "reported as a success";
    } catch (const MorningPullError &e) {
        // The failed parts are joined with "; " in the order in which they were pulled: staff,
        // customers, products.
        EXPECT_EQ(e.message(), "Staf kasir: Tidak ada data staf yang dapat disimpan dari 1 data server.; "
                               "Data santri: Tidak ada data santri yang dapat disimpan dari 1 data server.; "
                               "Katalog produk: Tidak ada data produk yang dapat disimpan dari 2 data server.");
    }
    EXPECT_FALSE(s.getMeta(QStringLiteral("last_morning_sync_at")));
    EXPECT_FALSE(s.getMeta(QStringLiteral("last_online_shift_date")));
    EXPECT_FALSE(s.hasOnlineShiftToday());
    ASSERT_FALSE(texts.empty());
    EXPECT_FALSE(texts.back().startsWith(QLatin1String("Selesai!")));
    EXPECT_EQ(tables(), tablesBefore);

    // Some records stored, the rest skipped: the count is what was stored.
    server.clearScript();
    // The staff list has three elements but only two are accounted for: one row stored and one
    // null skipped. The second entry with key 5 lands on the same row and is counted in neither
    // number.
    server.on("GET", "sync/staff", okData(j(R"({"staff": [null, {"bump_user_id": 5, "username": "b"}, {"bump_user_id": 5, "username": "b2"}]})")));
    // The two records differ in "owner_type" but share the id 8, and the id alone decides the row,
    // so one customer is stored.
    server.on("GET", "sync/customers", okData(j(R"({"customers": [null, {"id": 8, "name": "C", "owner_type": "santri"},
                                                                   {"id": 8, "name": "C", "owner_type": "asatidz"}]})")));
    server.on("GET", "sync/products", okData(j(R"({"products": [null, {"product_id": 3}, {"product_id": 3}]})")));
    const Json r = wait(s.pullMorningCache(Json(7)));
    EXPECT_EQ(r, j(R"({"staff": {"synced": 1, "skipped": 1}, "customers": {"synced": 1, "skipped": 1},
                       "products": {"synced": 1, "skipped": 1}})"));
    EXPECT_EQ(rows("SELECT COUNT(*) FROM products UNION ALL SELECT COUNT(*) FROM customers UNION ALL SELECT COUNT(*) FROM staff"),
              (QStringList{"1", "1", "1"}));
    // Skipped records do not stop the day from being marked, as long as each part stored
    // something.
    EXPECT_TRUE(s.hasOnlineShiftToday());
}

// A refused incremental pull leaves the delta mark where it was, so that the next pull still
// asks for every change since then; and a reply read whole counts the rows it stored. Both for
// a reply streamed as it arrives (JSON) and for one read whole (any other content type).
TEST_F(SyncPullTest, ARefusedIncrementalPullKeepsTheMarkTheNextRequestCarries) {
    // The first pull puts "T1" in place as the mark that a refused pull could damage.
    SyncService &s = startAtNow();
    server.enqueue("GET", "sync/products", okData(Json{{"products", products({1})}, {"sync_timestamp", "T1"}}));
    ASSERT_EQ(wait(s.syncProducts()), j(R"({"synced": 1})"));
    const QByteArray nothingStorable =
        R"({"success": true, "data": {"products": [null, {"product_name": "A"}], "sync_timestamp": "T-refused"}})";
    const QByteArray someStorable =
        R"({"success": true, "data": {"products": [null, {"product_id": 3}, {"product_id": 3}, {"product_id": 4}], "sync_timestamp": "MARK"}})";
    // Follows the mark the service should hold, so that each round can compare the mark sent with
    // the one from the round before.
    QString mark = QStringLiteral("T1");
    for (const QByteArray contentType : {QByteArray("application/json"), QByteArray("text/plain")}) {
        const std::string label = contentType.toStdString();
        server.enqueue("GET", "sync/products", FakeReply::text(nothingStorable, 200, contentType));
        EXPECT_EQ(wait(s.syncProducts()),
                  (Json{{"synced", 0}, {"error", "Tidak ada data produk yang dapat disimpan dari 2 data server."}}))
            << label;
        // The next request still asks for what changed since the old mark.
        const QString next = QStringLiteral("T-") + QString::fromLatin1(contentType);
        server.enqueue("GET", "sync/products",
                       FakeReply::text(QByteArray(someStorable).replace("MARK", next.toUtf8()), 200, contentType));
        int received = -1;
        // The count is the rows stored: two products, the null skipped, a key sent twice once.
        EXPECT_EQ(wait(s.syncProducts(false, [&](int n) { received = n; })), j(R"({"synced": 2, "skipped": 1})")) << label;
        // All four elements were received, the null and the repeated key included. Of these 2
        // became rows, 1 was skipped, and the repeat is in neither count.
        EXPECT_EQ(received, 4) << label;
        // This request was sent after the refusal. Had the refused reply's timestamp been stored,
        // it would read "T-refused" here.
        EXPECT_EQ(server.lastRequest().queryValue(QStringLiteral("last_sync")), mark) << label;
        mark = next;
        EXPECT_EQ(s.lastProductSync(), mark) << label;
    }
    wait(s.syncProducts());
    // One more pull shows that the mark of the last accepted reply is really sent and not just
    // stored.
    EXPECT_EQ(server.lastRequest().queryValue(QStringLiteral("last_sync")), mark);
}

TEST_F(SyncPullTest, OnlyPositiveWholeIdsWithinRangeBecomeKeys) {
    SyncService &s = startAtNow();
    // Each id below is tried as a product, customer and staff key; only the last two are keys.
    const char *ids[] = {R"(0)", R"("0")", R"(-5)", R"("-5")", R"(18446744073709551615)", R"("18446744073709551615")",
                         R"(9223372036854775808)", R"(1e308)", R"(-1e308)", R"(7.5)", R"("")", R"(true)",
                         R"(9223372036854775807)", R"(" 12 ")"};
    Json productList = Json::array(), customerList = Json::array(), staffList = Json::array();
    for (const char *id : ids) {
        // Parsing keeps the JSON type, so 0 and "0" are tried as a number and as text. The largest
        // signed 64-bit number, 9223372036854775807, is a key and the next one is not; " 12 " is
        // accepted with its blanks removed.
        const Json key = Json::parse(id);
        productList.push_back(Json{{"product_id", key}, {"product_name", id}});
        customerList.push_back(Json{{"id", key}, {"name", id}});
        staffList.push_back(Json{{"bump_user_id", key}, {"username", id}});
    }
    // Fourteen ids are tried and two are usable, so twelve must be skipped in each of the three
    // pulls.
    const int skipped = int(std::size(ids)) - 2;
    server.enqueue("GET", "sync/products", okData(Json{{"products", productList}}));
    server.enqueue("GET", "sync/customers", okData(Json{{"customers", customerList}}));
    server.enqueue("GET", "sync/staff", okData(Json{{"staff", staffList}}));
    EXPECT_EQ(wait(s.syncProducts(true)), (Json{{"synced", 2}, {"skipped", skipped}}));
    EXPECT_EQ(wait(s.syncCustomers()), (Json{{"synced", 2}, {"skipped", skipped}}));
    EXPECT_EQ(wait(s.syncStaff()), (Json{{"synced", 2}, {"skipped", skipped}}));

    // The rows are sorted as numbers. Because the list is complete, it also shows that no rejected
    // id was turned into another key, such as 7.5 into 7 or an oversized value into a negative
    // one.
    const QStringList keys{"12", "9223372036854775807"};
    EXPECT_EQ(rows("SELECT product_id FROM products ORDER BY product_id"), keys);
    EXPECT_EQ(rows("SELECT customer_id FROM customers ORDER BY customer_id"), keys);
    EXPECT_EQ(rows("SELECT bump_user_id FROM staff ORDER BY bump_user_id"), keys);
}

TEST_F(SyncPullTest, CustomerPagesEndWhateverTheTotalsSay) {
    SyncService &s = startAtNow();
    // Each case makes up an endless supply of full pages by choosing where a page's ids begin, so
    // only the service's own rules can end the pull.
    struct Case {
        const char *label;
        std::function<int(int page)> firstId; // first of the page's 200 consecutive ids
        Json pagination;
        int requests;
        int synced;
    };
    const Json huge{{"santri_total", 1e9}, {"asatidz_total", 0}};
    // In the first case page 2 brings nobody new, so 200 customers come from 2 requests. In the
    // second, pages 2 and 3 add one customer each, 201 and 202, and the pull ends there although
    // the totals promise a billion. Negative totals count as no more to fetch.
    const Case cases[] = {
        {"one page repeated", [](int) { return 1; }, huge, 2, 200},
        {"one new customer a page", [](int page) { return page; }, huge, 3, 202},
        {"totals beyond every range", [](int) { return 1; }, Json{{"santri_total", 1e308}, {"asatidz_total", 1.8446744073709552e19}}, 2, 200},
        {"negative totals", [](int page) { return 200 * (page - 1) + 1; }, Json{{"santri_total", -5}, {"asatidz_total", -1e308}}, 1, 200},
    };
    for (const Case &c : cases) {
        server.clearScript();
        server.clearRequests();
        // The handler refers to the case in the array, which outlives it: the script is cleared
        // before each round and again after the loop.
        server.on("GET", "sync/customers", [&c](const RecordedRequest &r) {
            const int page = r.queryValue(QStringLiteral("page")).value_or(QStringLiteral("1")).toInt();
            Json list = Json::array();
            for (int id = c.firstId(page); int(list.size()) < 200; ++id) list.push_back(Json{{"id", id}, {"name", "S"}});
            return okData(Json{{"customers", list}, {"pagination", c.pagination}});
        });
        std::vector<std::pair<int, int>> batches;
        const Json r = wait(s.syncCustomers(nullptr, [&](int collected, int total) { batches.emplace_back(collected, total); }));
        EXPECT_EQ(r, (Json{{"synced", c.synced}})) << c.label;
        EXPECT_EQ(server.requestCount(), c.requests) << c.label;
        EXPECT_EQ(int(s.customerCache().size()), c.synced) << c.label;
        EXPECT_EQ(sqlValue(dbPath(), QStringLiteral("SELECT COUNT(*) FROM customers")).toInt(), c.synced) << c.label;
        ASSERT_FALSE(batches.empty());
        // A negative total from the server must not reach the progress callback, which may divide
        // by it or show it.
        EXPECT_GE(batches.back().second, 0) << c.label;
    }

    // A server inventing new customers without end is stopped at 500 pages.
    server.clearScript();
    server.clearRequests();
    server.on("GET", "sync/customers", [](const RecordedRequest &r) {
        const int page = r.queryValue(QStringLiteral("page")).value_or(QStringLiteral("1")).toInt();
        Json list = Json::array();
        for (int id = 200 * (page - 1) + 1; id <= 200 * page; ++id) list.push_back(Json{{"id", id}});
        return okData(Json{{"customers", list}, {"pagination", {{"santri_total", 1e9}}}});
    });
    // 500 pages of 200 new customers make 100000. Following the announced total would have taken
    // five million requests.
    EXPECT_EQ(wait(s.syncCustomers()), (Json{{"synced", 100000}}));
    EXPECT_EQ(server.requestCount(), 500);
}

TEST_F(SyncPullTest, ALargeCatalogueIsParsedOffTheEventLoop) {
    SyncService &s = startAtNow();
    Json list = Json::array();
    for (int id = 1; id <= 3000; ++id)
        list.push_back(Json{{"product_id", id}, {"product_name", "Produk " + std::to_string(id)}, {"product_code", "P" + std::to_string(id)},
                            {"price", 1500.0}, {"stock", 12}});
    const FakeReply reply = okData(Json{{"products", list}, {"sync_timestamp", "T"}});
    // The test means something only if the body is well above the size from which parsing moves to
    // the background.
    ASSERT_GT(reply.body.size(), 4 * json::kBackgroundParseBytes);

    // Served as JSON, and as text (read as JSON all the same when it is).
    for (const QByteArray contentType : {QByteArray("application/json"), QByteArray("text/html; charset=UTF-8")}) {
        wait(s.cacheProductsFromApi(products({1})));
        server.enqueue("GET", "sync/products", FakeReply::text(reply.body, 200, contentType));
        // The counter only grows, so the bytes parsed for one pull are the difference between two
        // readings.
        const qint64 before = json::bytesParsedOnEventLoopForTesting();
        EXPECT_EQ(wait(s.syncProducts(true)), j(R"({"synced": 3000})")) << contentType.constData();
        // A small amount on the event loop is allowed, but it must stay below the background
        // threshold, far less than this body.
        EXPECT_LT(json::bytesParsedOnEventLoopForTesting() - before, json::kBackgroundParseBytes) << contentType.constData();
        EXPECT_EQ(s.cachedProductCount(), 3000);
        EXPECT_EQ(sqlValue(dbPath(), QStringLiteral("SELECT product_code FROM products WHERE product_id = 3000")), "P3000");
    }

    // A large body that is not JSON stays a failed reply that changes nothing, and is not
    // parsed again on the event loop (neither as a reply nor as a failed one).
    const qint64 before = json::bytesParsedOnEventLoopForTesting();
    // The two bodies are the same and only the status differs. A 200 gives the format error, while
    // a 500 gives an error naming the status, because there is no message to be read.
    server.enqueue("GET", "sync/products", FakeReply::text(QByteArray(200000, 'x'), 200, "text/html"));
    EXPECT_EQ(wait(s.syncProducts(true)), j(R"({"synced": 0, "error": "Format respons tidak valid."})"));
    EXPECT_EQ(s.cachedProductCount(), 3000);
    server.enqueue("GET", "sync/products", FakeReply::text(QByteArray(200000, 'x'), 500, "text/html"));
    EXPECT_EQ(wait(s.syncProducts(true)), j(R"({"synced": 0, "error": "Server error: 500"})"));
    // The reading was taken before both bad replies, so this covers the two together, and here not
    // even a small amount is allowed.
    EXPECT_EQ(json::bytesParsedOnEventLoopForTesting() - before, 0);
}

TEST_F(SyncPullTest, ATrickledReplyEndsAtTheDeadlineAndAPushDoesNotWaitForIt) {
    SyncService &s = startAtNow();
    // One product is stored first, so the checks at the end can show that the timed-out pulls left
    // it alone.
    server.enqueue("GET", "sync/products", okData(Json{{"products", products({1})}}));
    ASSERT_EQ(wait(s.syncProducts(true)), j(R"({"synced": 1})"));
    // The reply gives every pushed sale the verdict "processed", whatever its id, so the push can
    // end as a success while the pulls are still waiting.
    server.on("POST", "sync/push", [](const RecordedRequest &r) {
        std::vector<Json> v;
        for (const QString &id : pushedUuids(r)) v.push_back(verdict(id, "processed"));
        return pushVerdicts(v);
    });
    (void)wait(s.saveOfflineTransaction(cashSale()));

    // The push is its own flight: it is answered while every pull waits for its reply, which
    // comes only when the test says.
    const auto pullsAnswered = std::make_shared<ReplyGate>();
    // The held replies are failures, so this first half of the test stores nothing and the later
    // checks see only what the trickled replies did.
    const FakeReply failed = FakeReply::json(Json{{"message", "sibuk"}}, 500).heldBy(pullsAnswered);
    for (const char *path : {"sync/products", "sync/customers", "sync/staff"}) server.enqueue("GET", path, failed);
    QCoro::Task<Json> products = s.syncProducts(true);
    QCoro::Task<Json> customers = s.syncCustomers();
    QCoro::Task<Json> staff = s.syncStaff();
    // All three pulls must have reached the server before the push begins. Otherwise the push
    // could finish with no pull in flight, and the test would prove nothing.
    ASSERT_TRUE(server.waitForRequests(server.requestCount() + 3));
    EXPECT_EQ(wait(s.syncTransactions()), j(R"({"pushed": 1, "conflicts": 0, "failed": 0})"));
    EXPECT_TRUE(s.isSyncBusy());
    // None of the pulls may be finished yet. The gate is opened only after this, so the push
    // cannot have waited for any of them.
    EXPECT_FALSE(products.isReady() || customers.isReady() || staff.isReady());
    pullsAnswered->open();
    for (QCoro::Task<Json> *pull : {&products, &customers, &staff})
        EXPECT_EQ(wait(std::move(*pull))["synced"], 0);

    // Every pull: one byte every 20 ms would take about a minute, and keeps the
    // inactivity time-out from ever firing: only the deadline can end them with a time-out
    // (had it not, the whole reply would have come and been stored).
    SyncService::setSyncDeadlineForTesting(1500);
    Json many = Json::array();
    // Each record carries the key of all three kinds, so one reply body can serve the three
    // endpoints.
    for (int id = 1; id <= 60; ++id) many.push_back(Json{{"id", id}, {"product_id", id}, {"bump_user_id", id}});
    const FakeReply trickle = okData(Json{{"products", many}, {"customers", many}, {"staff", many}}).trickled(20);
    // At 20 ms a byte, 2500 bytes take 50 seconds, far beyond the deadline of 1.5 seconds set
    // above.
    ASSERT_GT(trickle.body.size(), 2500);
    server.on("GET", "sync/products", trickle);
    server.on("GET", "sync/customers", trickle);
    server.on("GET", "sync/staff", trickle);
    // All three are started before any is awaited, so their deadlines run side by side and not one
    // after another.
    QCoro::Task<Json> trickledProducts = s.syncProducts(true);
    QCoro::Task<Json> trickledCustomers = s.syncCustomers();
    QCoro::Task<Json> trickledStaff = s.syncStaff();
    const Json timedOut = j(R"({"synced": 0, "error": "Koneksi timeout. Periksa jaringan Anda."})");
    for (QCoro::Task<Json> *pull : {&trickledProducts, &trickledCustomers, &trickledStaff})
        EXPECT_EQ(wait(std::move(*pull)), timedOut);
    EXPECT_EQ(s.cachedProductCount(), 1);
    // Product 1 is the row stored at the start. Had any of the trickled list been written, other
    // ids would be here.
    EXPECT_EQ(rows("SELECT product_id FROM products"), QStringList{"1"});
    EXPECT_TRUE(s.customerCache().empty());
    EXPECT_FALSE(s.getMeta(QStringLiteral("customers_synced_at")));
    // The deadline is set through a static function and is not tied to this service object, so it
    // has to be put back for the tests that follow.
    SyncService::setSyncDeadlineForTesting(std::nullopt);
}

// The product list is parsed while the reply arrives and its rows are made batch by batch;
// the rows are those the whole list gives, and a reply that turns out bad after its list
// keeps every row.
TEST_F(SyncPullTest, AStreamedProductListStoresWhatTheWholeListStores) {
    SyncService &s = startAtNow();
    // More than one batch, records of every kind, a repeated list whose later copy wins, and
    // the success flag after the list.
    QByteArray list = R"J([
        {"product_id": 1, "product_name": "Kue \"Lapis\" 'Legit'", "product_code": "KL-1", "category_id": 3,
         "selling_price": 15000, "purchase_price": 15000.0, "stock": null, "note": "a\u0000b\\c"},
        {"product_id": "2", "product_name": "Teh Ñandú 🍵 – ünïcödé", "product_code": null, "category_id": "7",
         "price": 1.5e3, "nested": {"a": [1, 2.0, null, "x\ny"], "e": {}}},
        {"product_id": 3, "product_name": "\uFEFFBOM di depan", "product_code": "\uFEFFX\uFEFF", "category_id": 2.5},
        {"product_id": 4, "product_name": 12345, "product_code": 678.0, "category_id": null, "flag": true,
         "variants": [{"variant_id": 41, "variant_name": "Biru", "stock": 4}]},
        {"product_id": 1, "product_name": "Kue Lapis (lagi)", "product_code": "KL-1"},
        {"product_name": "tanpa id", "x": "]},[\"\\"}, {"product_id": 0}, {"product_id": -3}, "bukan object", null, [1, [2, "]"]])J";
    // A thousand plain products, ids 10 to 1009, make the list longer than one batch.
    for (int id = 10; id < 1010; ++id) list += ",{\"product_id\":" + QByteArray::number(id) + ",\"product_name\":\"Produk " + QByteArray::number(id) + "\"}";
    list += "]";
    // The member names are read as the parser reads them ("d\u0061ta" is "data").
    const QByteArray body = R"({"d\u0061ta": {"products": [{"product_id": 99}], "sync_timestamp": "T1", "products": )" + list +
                            R"(}, "success": true})";
    server.enqueue("GET", "sync/products", FakeReply::text(body, 200, "application/json"));
    // Ids 1 to 4 and the thousand plain ones make 1004 rows. Six elements are skipped: no id, 0,
    // -3, a string, a null and an array. The second record for product 1 replaces the first and is
    // not counted as skipped.
    EXPECT_EQ(wait(s.syncProducts(true)), j(R"({"synced": 1004, "skipped": 6})"));
    EXPECT_EQ(s.cachedProductCount(), 1004);
    EXPECT_EQ(s.lastProductSync(), QStringLiteral("T1"));
    // Type and bytes are compared because plain text would hide differences: a NUL or a byte order
    // mark is hard to see, and a null, a number and its text form can print alike.
    const QString bytes = QStringLiteral("SELECT product_id, typeof(product_name) || hex(product_name), typeof(product_code) || "
                                         "hex(product_code), typeof(category_id) || hex(category_id), hex(raw_json) FROM products "
                                         "ORDER BY product_id");
    const QStringList streamed = sqlRows(dbPath(), bytes);
    // Without this, two empty results would pass the comparison below.
    ASSERT_EQ(streamed.size(), 1004);
    // The same list written whole.
    wait(s.storeProducts(Json::parse(list.toStdString()), true));
    EXPECT_EQ(sqlRows(dbPath(), bytes), streamed);

    // Replies that are no success, or whose list is not one, once the list has gone by: nothing changes.
    const QStringList stored = rows("SELECT product_id, raw_json FROM products ORDER BY product_id");
    // Product 5000 comes first in each of these, and what spoils the reply comes later: a refusal,
    // a second list or "data" that replaces the first, trailing text, a cut, or a misplaced comma
    // or bracket. Rows made while streaming must therefore not become permanent before the whole
    // reply has been accepted.
    const QByteArray bad[] = {
        R"({"data": {"products": [{"product_id": 5000}]}, "success": false, "message": "Ditolak"})",
        R"({"data": {"products": [{"product_id": 5000}]}})",
        R"({"data": {"products": [{"product_id": 5000}], "products": null}, "success": true})",
        R"({"data": {"products": [{"product_id": 5000}]}, "data": {}, "success": true})",
        R"({"data": {"products": [{"product_id": 5000}]}, "success": true} trailing)",
        R"({"data": {"products": [{"product_id": 5000}, )",
        R"({"data": {"products": [{"product_id": 5000},, {"product_id": 5001}]}, "success": true})",
        R"({"data": {"products": [{"product_id": 5000},]}, "success": true})",
        R"({"data": {"products": [, {"product_id": 5000}]}, "success": true})",
        R"({"data": {"products": [{"product_id": 5000} {"product_id": 5001}]}, "success": true})",
        R"({"data": {"products": [{"product_id": 5000}]]}, "success": true})",
    };
    for (const QByteArray &reply : bad) {
        server.enqueue("GET", "sync/products", FakeReply::text(reply, 200, "application/json"));
        const Json result = wait(s.syncProducts(true));
        EXPECT_EQ(result["synced"], 0) << reply.constData();
        EXPECT_TRUE(result.contains("error")) << reply.constData();
    }
    // Both the ids and the raw records are compared, so neither an added 5000 nor a lost or
    // altered row would pass.
    EXPECT_EQ(rows("SELECT product_id, raw_json FROM products ORDER BY product_id"), stored);
    EXPECT_EQ(s.cachedProductCount(), 1004);
    EXPECT_EQ(s.lastProductSync(), QStringLiteral("T1"));

    // The grid and the record search see the streamed rows.
    EXPECT_EQ(wait(s.searchLocalProducts(QStringLiteral("12345"))).at(0).variants.size(), 1);
    // The word occurs only in the second record of product 1, so finding it shows that the search
    // works on the later copy.
    EXPECT_EQ(json::textOf(wait(s.searchLocal(QStringLiteral("lagi"))).at(0), "product_name"), QStringLiteral("Kue Lapis (lagi)"));

    // An incremental pull into the stored rows: a changed row replaced (by the later of two
    // copies), a new one added, the others kept, in the table, the grid and the code lookup.
    server.enqueue("GET", "sync/products", FakeReply::text(R"({"success": true, "data": {"sync_timestamp": "T2", "products": [
        {"product_id": 10, "product_name": "Diganti", "product_code": "D-10"}, {"product_id": 2000, "product_name": "Baru"},
        {"product_id": 10, "product_name": "Diganti lagi", "product_code": "D-10"}]}})", 200, "application/json"));
    // Three records arrive but two of them are for product 10, so two rows are stored and nothing
    // is skipped.
    EXPECT_EQ(wait(s.syncProducts()), j(R"({"synced": 2})"));
    EXPECT_EQ(s.cachedProductCount(), 1005);
    EXPECT_EQ(s.lastProductSync(), QStringLiteral("T2"));
    // Product 11 was not in the reply and must be unchanged; it stands for all the rows an
    // incremental pull does not mention.
    EXPECT_EQ(rows("SELECT product_id, product_name, product_code FROM products WHERE product_id IN (10, 11, 2000) ORDER BY product_id"),
              (QStringList{"10|Diganti lagi|D-10", "11|Produk 11|<null>", "2000|Baru|<null>"}));
    // The search ignores case, and a single hit shows that the two copies of product 10 did not
    // become two entries.
    EXPECT_EQ(wait(s.searchLocalProducts(QStringLiteral("diganti"))).size(), 1u);
    // The code is stored as "D-10" and looked up as "d-10". The result is dereferenced, so the
    // product has to be found.
    EXPECT_EQ(json::textOf(*wait(s.getProductByCode(QStringLiteral("d-10"))), "product_name"), QStringLiteral("Diganti lagi"));
}

// Product pulls the client refuses store nothing: a record nested past the limit (the row
// writer recurses over every value), a second reply hidden after a NUL byte, and a list that
// never ends, which is given up at its cap with its memory given back. The customer pages and
// the staff list are read whole, under the same limit.
// A price the terminal could not read stays unreadable in the stored rows of a streamed pull:
// read back after a restart, it is not a sellable 0 or 5.
TEST_F(SyncPullTest, StoredProductsKeepTheirPriceVerdict) {
    SyncService &s = startAtNow();
    server.enqueue("GET", "sync/products", FakeReply::text(R"({"success": true, "data": {"products": [
        {"product_id": 1, "product_name": "Teh", "product_code": "A1", "selling_price": 5000},
        {"product_id": 2, "product_name": "Ribuan", "product_code": "A2", "selling_price": "5.000"},
        {"product_id": 3, "product_name": "Huruf", "product_code": "A3", "selling_price": "abc"},
        {"product_id": 4, "product_name": "Kosong", "product_code": "A4", "selling_price": null},
        {"product_id": 5, "product_name": "Gratis", "product_code": "A5", "selling_price": 0},
        {"product_id": 6, "product_name": "Varian", "product_code": "A6", "selling_price": 7000,
         "variants": [{"variant_id": 61, "variant_name": "M", "selling_price": "1.500.000"}]}]}})",
                                                            200, "application/json"));
    EXPECT_EQ(wait(s.syncProducts(true))["synced"], 6);
    // The new service has nothing in memory from the pull, so the prices below come from the
    // stored rows.
    SyncService &again = restart();
    const std::vector<ProductModel> stored = wait(again.searchLocalProducts(QString()));
    ASSERT_EQ(stored.size(), 6u);
    // The text "5.000", the text "abc" and null all give no price, while a real 0 stays a price of
    // 0. Comparing optionals keeps these apart; a plain number would turn "no price" into a free
    // product.
    const std::vector<std::optional<double>> sold = {5000.0, std::nullopt, std::nullopt, std::nullopt, 0.0, 7000.0};
    for (size_t i = 0; i < stored.size(); ++i) EXPECT_EQ(stored[i].salePrice(), sold[i]) << stored[i].productName.toStdString();
    ASSERT_EQ(stored[5].variants.size(), 1);
    // The variant's unreadable price gives no price at all. It does not fall back to the product's
    // 7000, which would sell the variant at a wrong price.
    EXPECT_EQ(stored[5].salePriceOf(stored[5].variants[0]), std::nullopt);
    const std::optional<Json> byCode = wait(again.getProductByCode(QStringLiteral("a2")));
    ASSERT_TRUE(byCode.has_value());
    // A lookup by code takes a different way to the record than the search does, so the same
    // verdict is checked there too.
    EXPECT_FALSE(ProductModel::fromJson(*byCode).priceReadable());
}

TEST_F(SyncPullTest, RefusedPullRepliesStoreNothing) {
    SyncService &s = startAtNow();
    // Two products and a mark are stored first; every refused reply below has to leave exactly
    // these.
    server.enqueue("GET", "sync/products", okData(Json{{"products", products({1, 2})}, {"sync_timestamp", "T1"}}));
    ASSERT_EQ(wait(s.syncProducts(true)), j(R"({"synced": 2})"));
    const QStringList stored = rows("SELECT product_id, raw_json FROM products ORDER BY product_id");
    // A limit of 4 MiB lets the list without an end be given up quickly, and gives the memory
    // check a size to measure against.
    constexpr qint64 kCap = 4 * 1024 * 1024;
    ApiService::setLimitsForTesting(std::nullopt, kCap / 4, kCap);

    // The brackets are balanced, so this is well-formed JSON and can be refused only for its
    // depth.
    const QByteArray deep = QByteArray(100000, '[') + QByteArray(100000, ']');
    const QByteArray record = R"({"product_id":7,"product_name":"Produk 7"})";
    // A valid product and a comma come first, so there is already something that could be stored
    // when the reply turns bad.
    const QByteArray listed = R"({"success":true,"data":{"products":[)" + record + ",";
    const Json invalid = j(R"({"synced": 0, "error": "Format respons tidak valid."})");
    struct Case {
        const char *name;
        const char *path;
        FakeReply reply;
        std::function<Json()> pull;
    };
    // In the second case the part before the NUL is a complete success with an empty list.
    // Accepting it would empty the table on this full pull, so the whole reply has to be refused.
    const Case cases[] = {
        {"a product nested 100,000 deep", "sync/products",
         FakeReply::text(listed + R"({"product_id":8,"variants":)" + deep + "}]}}", 200, "application/json"),
         [&] { return wait(s.syncProducts(true)); }},
        {"a second reply after a NUL", "sync/products",
         FakeReply::text(QByteArray(R"({"success":true,"data":{"products":[]}})") + '\0' + listed + record + "]}}", 200,
                         "application/json"),
         [&] { return wait(s.syncProducts(true)); }},
        {"a list that never ends", "sync/products", FakeReply::endless(listed, (record + ",").repeated(64)),
         [&] { return wait(s.syncProducts(true)); }},
        {"a customer nested 100,000 deep", "sync/customers",
         FakeReply::text(R"({"success":true,"data":{"customers":[{"id":1,"name":)" + deep + "}]}}", 200, "application/json"),
         [&] { return wait(s.syncCustomers()); }},
        {"a staff entry nested 100,000 deep", "sync/staff",
         FakeReply::text(R"({"success":true,"data":{"staff":[{"bump_user_id":1,"x":)" + deep + "}]}}", 200, "application/json"),
         [&] { return wait(s.syncStaff()); }},
    };
    wait(s.searchLocalProducts(QString())); // the terminal's copy, made once
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // Measured anew for each case, after the local copy was made, so the figure holds only
        // what the pull itself adds.
        const qint64 before = heapInUse();
        server.enqueue("GET", QString::fromLatin1(c.path), c.reply);
        EXPECT_EQ(c.pull(), invalid);
        wait(s.searchLocalProducts(QString())); // after what the pull left to the database's worker
        // Half the cap, 2 MiB, is allowed for ordinary variation. A buffer kept from the endless
        // list, which grows up to the cap, would exceed that.
        EXPECT_TRUE(heapReturnsTo(before + kCap / 2)) << heapInUse() - before;
    }
    EXPECT_EQ(rows("SELECT product_id, raw_json FROM products ORDER BY product_id"), stored);
    EXPECT_EQ(s.cachedProductCount(), 2);
    EXPECT_EQ(s.lastProductSync(), QStringLiteral("T1"));
    // No customers or staff were ever stored in this test, so anything found here would have come
    // from a refused reply.
    EXPECT_TRUE(s.customerCache().empty());
    EXPECT_TRUE(s.staffCache().empty());
    // The limits were changed through a static function and would otherwise still apply to later
    // tests.
    ApiService::setLimitsForTesting(std::nullopt, std::nullopt, std::nullopt);
}
