// Observer (connectivity changes and the periodic tick), the merged sync status,
// the pending card-debt list and the device status.
#include "sync_fixture.h"

#include <QSet>

using namespace sync_test;

namespace {

// A fixed time lets the stamps the service writes be compared as exact text, here
// "2026-12-14T07:00:00.000". The credential dates used further down, 2026-12-20 and 2030-01-31,
// both lie after it, so a stored credential with either date counts as valid.
const QDateTime kObserverNow(QDate(2026, 12, 14), QTime(7, 0, 0, 0));

class SyncObserverTest : public SyncNetFixture {
protected:
    // The service has to exist before it can be given a clock, so start() itself runs without the
    // fixed time; the tests call this helper before they save or fetch anything.
    SyncService &startAtNow() {
        SyncService &s = start();
        s.setClock([] { return kObserverNow; });
        return s;
    }
    // Handlers set with on() keep answering, so repeated rounds of traffic need no further script.
    // The lists are empty and the push reply names no transaction: these tests watch which
    // requests are sent, not what is stored.
    void serveEverything() {
        server.on("POST", "sync/push", okData(Json{{"details", Json::array()}}));
        server.on("GET", "sync/products", okData(Json{{"products", Json::array()}}));
        server.on("GET", "sync/customers", okData(Json{{"customers", Json::array()}}));
    }
    // A set drops order and repeats, because the push and the pulls may reach the server in any
    // order. How many requests came has to be checked apart from this, with requestCount().
    QSet<QString> paths() const {
        QSet<QString> out;
        for (const RecordedRequest &r : server.requests()) out.insert(r.apiPath());
        return out;
    }
};

// A negative debt means that the key is left out altogether, while zero would still be written:
// card() has no "debt_amount", card(2500) has 2500. The list of pending debts has to recognise a
// card sale in both forms.
Json card(double debt = -1) {
    Json sale = cashSale(20000);
    sale["payment_method"] = "rfid";
    sale["payment_method_id"] = 2;
    sale["customer_id"] = 9;
    if (debt >= 0) sale["debt_amount"] = debt;
    return sale;
}

} // namespace

// The sale is saved before the observer starts, so the first change to online has something to
// push. The test then goes through offline, online, the same network reported again and a second
// network, counting requests after each step.
TEST_F(SyncObserverTest, ConnectivityComingBackStartsPushAndPulls) {
    SyncService &s = startAtNow();
    wait(s.saveOfflineTransaction(cashSale()));
    serveEverything();
    s.startSyncObserver();
    s.startSyncObserver(); // started once only
    // With a second listener, one change of network would be handled twice.
    EXPECT_EQ(connectivity.listenerCount(), 1u);

    connectivity.setKinds({QStringLiteral("none")});
    // Absence can only be shown by giving the event loop time: a request started by mistake gets
    // 200 ms to arrive before the count is read.
    spin(200);
    EXPECT_EQ(server.requestCount(), 0);

    connectivity.setKinds({QStringLiteral("wifi")});
    ASSERT_TRUE(server.waitForRequests(3, 5000));
    EXPECT_EQ(paths(), (QSet<QString>{"sync/push", "sync/products", "sync/customers"}));
    // Waiting for three requests says nothing about a fourth. Once the service is idle, the exact
    // count below also rules out extra ones.
    wait(s.waitUntilSyncIdle());
    EXPECT_EQ(server.requestCount(), 3);

    // The same list again starts nothing, even from a platform that repeats itself.
    connectivity.deliver({QStringLiteral("wifi")});
    spin(200);
    EXPECT_EQ(server.requestCount(), 3);

    // Another network while online is a change, reported: a push and both pulls again.
    connectivity.deliver({QStringLiteral("wifi"), QStringLiteral("ethernet")});
    // Three requests were already recorded, so five means that at least two more came. The totals
    // of two product pulls and two customer pulls are what prove the second round; the number of
    // pushes is left open.
    ASSERT_TRUE(server.waitForRequests(5, 5000));
    wait(s.waitUntilSyncIdle());
    EXPECT_EQ(server.requestsTo(QStringLiteral("sync/products")).size(), 2);
    EXPECT_EQ(server.requestsTo(QStringLiteral("sync/customers")).size(), 2);
}

TEST_F(SyncObserverTest, TickOnlyProbesWhileOfflineAndPushesAndPullsCustomersWhenOnline) {
    SyncService &s = startAtNow();
    wait(s.saveOfflineTransaction(cashSale()));
    serveEverything();
    // Assigning the field changes what a connectivity check reads without telling any listener,
    // unlike setKinds() and deliver() in the test above. Whatever happens next is therefore the
    // work of the tick.
    connectivity.kinds = {QStringLiteral("none")};
    s.setObserverIntervalForTesting(80);
    s.startSyncObserver();

    // About three ticks of 80 ms fit into 300 ms. Asking for only two checks leaves room for a
    // slow machine, and the absence of requests shows that an offline tick looks at the network
    // and sends nothing.
    spin(300);
    EXPECT_GE(connectivity.checks, 2);
    EXPECT_EQ(server.requestCount(), 0);

    connectivity.kinds = {QStringLiteral("ethernet")}; // no change event: only the tick sees it
    // Polls for at most 100 rounds of 20 ms, about two seconds, and leaves as soon as both
    // requests are seen. Products are not part of the condition because the tick must not ask for
    // them.
    for (int i = 0; i < 100 && (server.requestsTo(QStringLiteral("sync/push")).isEmpty() ||
                                server.requestsTo(QStringLiteral("sync/customers")).isEmpty());
         ++i)
        spin(20);
    EXPECT_FALSE(server.requestsTo(QStringLiteral("sync/push")).isEmpty());
    EXPECT_FALSE(server.requestsTo(QStringLiteral("sync/customers")).isEmpty());
    EXPECT_TRUE(server.requestsTo(QStringLiteral("sync/products")).isEmpty());
    // Going offline keeps later ticks from sending, and 100 ms is longer than one interval, so
    // work already begun has time to end before the test returns.
    connectivity.kinds = {QStringLiteral("none")};
    spin(100);
}

TEST_F(SyncObserverTest, MergedStatusPrefersLocalCountsAboveZero) {
    SyncService &s = startAtNow();
    wait(s.saveOfflineTransaction(cashSale()));
    wait(s.saveOfflineTransaction(cashSale()));

    server.enqueue("GET", "sync/status",
                   okData(j(R"({"pending_count": 7, "conflict_count": "3", "failed_count": 4.9, "last_sync_at": "2026-12-01 10:00:00"})")));
    const Json merged = wait(s.getMergedSyncStatus());
    // Each count is the local one when that is above zero, otherwise the server's: 2 local pending
    // beat 7. Where local is 0, the text "3" is not read as a number and gives 0, and 4.9 is cut
    // to 4. The "server_" fields keep the values just as they were sent.
    EXPECT_EQ(merged, j(R"({"pending_count": 2, "conflict_count": 0, "failed_count": 4,
        "last_sync_at": "2026-12-01 10:00:00", "last_product_sync": null, "cached_products": 0,
        "local_pending": 2, "local_conflict": 0, "local_failed": 0,
        "server_pending": 7, "server_conflict": "3", "server_failed": 4.9})"));
    // The expected query is built from the id the request itself carried, so this proves that
    // "client_id" is the only parameter. The next check is needed because an empty id would
    // satisfy the comparison too.
    EXPECT_EQ(server.lastRequest().query, "client_id=" + server.lastRequest().queryValue("client_id").value_or("").toUtf8());
    EXPECT_FALSE(server.lastRequest().queryValue("client_id").value_or("").isEmpty());

    // The local time of the last push wins over the server's.
    wait(s.setMeta(QStringLiteral("last_transaction_sync"), SyncService::isoTimestamp(kObserverNow)));
    server.enqueue("GET", "sync/status", okData(j(R"({"pending_count": 3})")));
    wait(s.setMeta(QStringLiteral("last_product_sync"), QStringLiteral("t1")));
    const Json second = wait(s.getMergedSyncStatus());
    EXPECT_EQ(second["pending_count"], 2);
    EXPECT_EQ(second["last_sync_at"], "2026-12-14T07:00:00.000");
    EXPECT_EQ(second["last_product_sync"], "t1");

    // Server unreachable: its side is the local fallback.
    server.enqueue("GET", "sync/status", FakeReply::json(Json{{"message", "mati"}}, 503));
    // A 503 does not throw: the caller gets the local counts in the shape of a server reply, with
    // the server's message added.
    const Json local = wait(s.getServerSyncStatus());
    EXPECT_EQ(local, j(R"({"pending_count": 2, "conflict_count": 0, "failed_count": 0,
        "last_sync_at": "2026-12-14T07:00:00.000", "message": "mati"})"));
    server.enqueue("GET", "sync/status", FakeReply::dropConnection());
    const Json fallback = wait(s.getMergedSyncStatus());
    // Equal values on both sides, checked against the known 2, show that the server side was
    // filled from the local counts and not with zeros.
    EXPECT_EQ(fallback["server_pending"], fallback["local_pending"]);
    EXPECT_EQ(fallback["server_pending"], 2);
}

// Nothing is saved, so every local count is 0 and the server's values pass through, even -1: only
// the local side is tested for being above zero. A count the server leaves out becomes 0, and a
// missing time becomes null.
TEST_F(SyncObserverTest, MergedStatusTakesTheServerCountWhenLocalIsZero) {
    SyncService &s = startAtNow();
    server.enqueue("GET", "sync/status", okData(j(R"({"pending_count": 3, "conflict_count": -1})")));
    const Json merged = wait(s.getMergedSyncStatus());
    EXPECT_EQ(merged["pending_count"], 3);
    EXPECT_EQ(merged["conflict_count"], -1);
    EXPECT_EQ(merged["failed_count"], 0);
    EXPECT_EQ(merged["server_failed"], 0);
    EXPECT_EQ(merged["last_sync_at"], nullptr);
}

// Four sales are saved: plain cash, cash with a debt of 5000, a card sale without a debt, and a
// card sale owing 2500 which the server then puts in conflict. Only the second and third may
// remain in the list.
TEST_F(SyncObserverTest, PendingDebtListHoldsUnsentCardSalesAndDebtsOnly) {
    SyncService &s = startAtNow();
    Json plain = cashSale();
    // The two debt markers are present but say no. A test for the mere presence of the keys would
    // list this sale.
    plain["rfid_offline"] = false;
    plain["debt_amount"] = 0;
    const QString cash = json::textOf(wait(s.saveOfflineTransaction(plain)), "uuid");
    Json owing = cashSale();
    owing["debt_amount"] = 5000;
    const QString debt = json::textOf(wait(s.saveOfflineTransaction(owing)), "uuid");
    const QString rfid = json::textOf(wait(s.saveOfflineTransaction(card())), "uuid");
    const QString disputed = json::textOf(wait(s.saveOfflineTransaction(card(2500))), "uuid");
    // The verdict covers one sale only. The others were pushed but got no answer, so they still
    // count as unsent and stay in the list.
    server.enqueue("POST", "sync/push",
                   pushVerdicts({Json{{"transaction_uuid", disputed.toStdString()}, {"sync_status", "conflict"}}}));
    wait(s.syncTransactions());

    QStringList listed;
    for (const Json &entry : s.getPendingDebtTransactions()) listed << json::textOf(entry, "uuid");
    EXPECT_EQ(listed, (QStringList{debt, rfid}));
    EXPECT_FALSE(listed.contains(cash));
}

// The replies are applied one after another to the same store, so each expectation also depends on
// what the earlier replies left there.
TEST_F(SyncObserverTest, DeviceStatusStoresWhatTheServerGrantsAndNeverWithdrawsIt) {
    SyncService &s = startAtNow();
    server.enqueue("GET", "sync/device-status", okData(j(R"({"provisioned": 1, "credential_expires_at": "2030-01-31"})")));
    EXPECT_EQ(wait(s.fetchDeviceStatus()), j(R"({"provisioned": 1, "credential_expires_at": "2030-01-31"})"));
    EXPECT_EQ(server.lastRequest().query, "device_id=" + s.getOrCreateDeviceId().toUtf8());
    // The number 1 is not the boolean true, so nothing is stored as provisioned, although the
    // expiry from the same reply is. The caller still gets the 1 as it was sent.
    EXPECT_FALSE(s.getMeta(QStringLiteral("provisioned")));
    EXPECT_EQ(s.getMeta(QStringLiteral("credential_expires_at")), QStringLiteral("2030-01-31"));
    EXPECT_EQ(s.getMeta(QStringLiteral("device_status_checked_at")), QStringLiteral("2026-12-14T07:00:00.000"));
    EXPECT_TRUE(s.isCredentialValid());

    server.enqueue("GET", "sync/device-status", okData(j(R"({"provisioned": true})")));
    wait(s.fetchDeviceStatus());
    EXPECT_EQ(s.getMeta(QStringLiteral("provisioned")), QStringLiteral("1"));

    server.enqueue("GET", "sync/device-status", okData(j(R"({"provisioned": false, "credential_expires_at": null})")));
    wait(s.fetchDeviceStatus());
    // A well-formed success with false and null leaves both stored values alone.
    EXPECT_EQ(s.getMeta(QStringLiteral("provisioned")), QStringLiteral("1"));
    EXPECT_EQ(s.getMeta(QStringLiteral("credential_expires_at")), QStringLiteral("2030-01-31"));

    server.enqueue("GET", "sync/device-status", FakeReply::json(Json{{"message", "Perangkat tidak dikenal"}}, 404));
    // The reply has no "provisioned" of its own; the true comes from the "1" stored two replies
    // earlier.
    EXPECT_EQ(wait(s.fetchDeviceStatus()), j(R"({"provisioned": true, "error": "Perangkat tidak dikenal"})"));
}

// A device status that is no clear yes throughout marks nothing. One that says anywhere, at any
// depth, that the device or its user may not work (a barring word, a failure word beside the
// server's own markers, a revoked or inactive flag, a revocation time, a message that says so),
// or is answered 403 or 410, also ends the offline credential now; one with a word it does not
// know leaves it as it was, and so does a failure of the server client's own (status "error" and
// a message alone), a 401 that says nothing of the device, and a 5xx or 408 whatever its body.
TEST_F(SyncObserverTest, ADeviceStatusThatIsNoClearYesMarksNothing) {
    SyncService &s = startAtNow();
    // This date is still ahead of the test clock, so the credential is valid when a case begins.
    // It also differs from the 2030-01-31 the replies offer, so a renewal made by mistake would
    // show as another date.
    const QString before = QStringLiteral("2026-12-20 00:00:00");
    const char *grant = R"({"provisioned":true,"credential_expires_at":"2030-01-31"})";
    // "ends" says whether the stored expiry must be gone afterwards. The HTTP status defaults to
    // 200, so a row names it only when the status itself matters.
    struct Case {
        const char *reply;
        bool ends;
        int httpStatus = 200;
    };
    // Neighbouring rows mark the limits. "revoked" ends the credential but "pending" does not; a
    // null "is_active" ends it but a null "revoked" does not. A bare 401 keeps it, while a 401
    // whose body says revoked ends it, and a body saying "active" under 500 renews nothing.
    const Case cases[] = {
        {R"({"success":true,"status":"error","message":"Perangkat diblokir","data":GRANT})", true},
        {R"({"success":true,"status":"DENIED","data":GRANT})", true},
        {R"({"success":true,"status":"revoked","data":GRANT})", true},
        {R"({"success":true,"data":{"status":"Suspended","provisioned":true,"credential_expires_at":"2030-01-31"}})", true},
        {R"({"success":false,"status":"revoked","message":"Perangkat dicabut"})", true},
        {R"({"success":true,"data":{"status":"gagal"}})", true},
        {R"({"success":true,"data":{"status":"pending","provisioned":true,"credential_expires_at":"2030-01-31"}})", false},
        {R"({"success":true,"status":"maintenance","data":GRANT})", false},
        {R"({"success":true,"data":{"status":["active"],"provisioned":true,"credential_expires_at":"2030-01-31"}})", false},
        {R"({"message":"Gateway"})", false, 502},
        // Whatever marks the device or its user out, at any depth, ends the credential; what is
        // no clear yes there renews nothing.
        {R"({"success":true,"data":{"revoked":true,"provisioned":true,"credential_expires_at":"2030-01-31"}})", true},
        {R"({"success":true,"data":{"device":{"status":"revoked"},"provisioned":true,"credential_expires_at":"2030-01-31"}})", true},
        {R"({"success":true,"data":{"is_active":false,"provisioned":true,"credential_expires_at":"2030-01-31"}})", true},
        {R"({"success":true,"data":{"provisioned":true,"credential_expires_at":"2030-01-31","devices":[{"status":"Tidak Aktif"}]}})",
         true},
        {R"({"success":true,"data":{"provisioned":true,"credential_expires_at":"2030-01-31","revoked_at":1764547200}})", true},
        {R"({"success":true,"data":{"is_active":null,"provisioned":true,"credential_expires_at":"2030-01-31"}})", true},
        {R"({"success":true,"data":{"revoked":null,"provisioned":true,"credential_expires_at":"2030-01-31"}})", false},
        {R"({"success":true,"data":{"provisioned":true,"credential_expires_at":"2030-01-31","user":{"status":"pending"}}})", false},
        {R"({"success":true,"data":{"provisioned":true,"credential_expires_at":"2030-01-31","checks":[{"success":false}]}})", false},
        {R"({"status":"revoked","message":"Perangkat dicabut"})", true, 403},
        {R"({"status":"revoked","message":"Perangkat dicabut"})", true, 401},
        {R"({"status":"revoked","message":"Perangkat dicabut"})", true, 410},
        {R"({"message":"Unauthenticated."})", false, 401},
        {R"({"message":"Forbidden"})", true, 403},
        {R"({"message":"Gone"})", true, 410},
        {R"({"success":true,"data":{"status":"active","provisioned":true,"credential_expires_at":"2030-01-31"}})", false, 500},
        {R"({"success":true,"data":{"status":"active","provisioned":true,"credential_expires_at":"2030-01-31"}})", false, 408},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.reply);
        // An earlier case may have removed the expiry, so it is set again each time. The other two
        // keys are never reset, because no case is allowed to write them.
        wait(s.setMeta(QStringLiteral("credential_expires_at"), before));
        QString text = QString::fromLatin1(c.reply);
        // The placeholder stands unquoted where a JSON value belongs, so it has to be replaced in
        // the text before the reply is parsed.
        text.replace(QStringLiteral("GRANT"), QString::fromLatin1(grant));
        server.enqueue("GET", "sync/device-status", FakeReply::json(j(text.toUtf8().constData()), c.httpStatus));
        const Json result = wait(s.fetchDeviceStatus());
        EXPECT_EQ(result["provisioned"], false);
        EXPECT_TRUE(result.contains("error"));
        EXPECT_FALSE(s.getMeta(QStringLiteral("provisioned")));
        EXPECT_FALSE(s.getMeta(QStringLiteral("device_status_checked_at")));
        // When the credential survives, the date must be exactly the old one, which rules out both
        // removal and renewal.
        EXPECT_EQ(s.getMeta(QStringLiteral("credential_expires_at")), c.ends ? std::nullopt : std::optional<QString>(before));
        EXPECT_EQ(s.isCredentialValid(), !c.ends);
    }
}
