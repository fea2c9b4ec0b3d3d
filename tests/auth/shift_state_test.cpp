// AuthProvider: active-shift refresh, opening online and without the server, closing, and
// the admin dashboard.
#include <QSignalSpy>
#include <climits>

#include "core/write_verdict.h"
#include "auth_fixture.h"
#include "providers/auth_provider.h"

using namespace auth_test;

namespace {

class ShiftStateTest : public AuthFixture {
protected:
    // Signs a user in through a restore (no shift refresh reply needed beyond the first).
    void signIn(const char *user = R"({"user_id":12,"branch_id":4})") {
        // A restore needs both halves: the token from the secure store and the user from the
        // preferences. Both are replaced whole, so nothing from the fixture's setup mixes in.
        secureStore.entries = {{"auth_token", "tok"}};
        preferences.values = {{"user_data", QString::fromUtf8(user)}};
        server.enqueue("GET", "shifts/dashboard", FakeReply::json(j(R"({"success":true,"data":{}})")));
        server.on("GET", "sync/device-status", FakeReply::json(j(R"({"success":false})")));
        wait(provider.restoreSession());
        // A failed ASSERT leaves this helper only; the calling test goes on with its next line.
        ASSERT_TRUE(provider.isAuthenticated());
        // Forgets the restore's own requests, so later counts and `lastRequest` speak of the step
        // under test.
        server.clearRequests();
    }

    // Queues one reply and spends it on one refresh, so replies cannot shift from one step to the
    // next.
    void refreshWith(const char *reply) {
        server.enqueue("GET", "shifts/dashboard", FakeReply::json(j(reply)));
        wait(provider.checkActiveShift());
    }

    // Gathers the shift fields in one object, so a single comparison also catches a field that
    // should not have changed. Tests compare the dumped text, so the order of the keys here
    // matters.
    Json shiftState() {
        return Json{{"has", provider.hasActiveShift()},   {"active", provider.activeShift()},
                    {"summary", provider.shiftSummary()}, {"history", provider.shiftHistory()},
                    {"count", provider.shiftTrxCount()},  {"recent", provider.recentSales()},
                    {"low", provider.lowStockItems()}};
    }

    // Declared in the derived class, so it is destroyed before the server and the stores of the
    // base fixture.
    AuthProvider provider;
};

// Each field differs from its empty value, so a later reply shows which fields it reset and which
// it left alone. Branch 6 differs from the signed-in user's 4, which makes the source of the
// stored branch visible.
const char *kOpenShiftReply = R"({"success":true,"data":{"active_shift":{"shift_id":9,"shift_code":"S-9","branch_id":6},
    "shift_summary":{"total_sales":50000},"shift_trx_count":3,"recent_sales":[{"sale_code":"A"}],
    "low_stock_items":[{"name":"Roti"}],"shift_history":[{"shift_code":"S-8"}]}})";

} // namespace

TEST_F(ShiftStateTest, ARefreshWithoutAUserMakesNoRequest) {
    QSignalSpy changed(&provider, &AuthProvider::changed);
    wait(provider.checkActiveShift());
    EXPECT_FALSE(provider.hasActiveShift());
    // Listeners are told once even though nothing was fetched.
    EXPECT_EQ(changed.count(), 1);
    EXPECT_EQ(server.requestCount(), 0);
}

TEST_F(ShiftStateTest, ARefreshTakesTheShiftSummaryAndListsAndWritesTheSessionContext) {
    signIn();
    refreshWith(kOpenShiftReply);
    EXPECT_EQ(server.lastRequest().query, "user_id=12");
    EXPECT_EQ(dumped(shiftState()),
              R"({"has":true,"active":{"shift_id":9,"shift_code":"S-9","branch_id":6},"summary":{"total_sales":50000},)"
              R"("history":[{"shift_code":"S-8"}],"count":3,"recent":[{"sale_code":"A"}],"low":[{"name":"Roti"}]})");
    EXPECT_FALSE(provider.isShiftLoading());
    // The shift's branch wins over the user's.
    EXPECT_EQ(sync().getMeta(QStringLiteral("branch_id")), QStringLiteral("6"));
    EXPECT_EQ(sync().getMeta(QStringLiteral("operator_user_id")), QStringLiteral("12"));

    // No active shift: the six shift fields reset, the history is taken.
    refreshWith(R"({"success":true,"data":{"shift_history":[{"shift_code":"S-9"}]}})");
    EXPECT_EQ(dumped(shiftState()), R"({"has":false,"active":null,"summary":null,"history":[{"shift_code":"S-9"}],)"
                                    R"("count":0,"recent":[],"low":[]})");
}

TEST_F(ShiftStateTest, AFailedRefreshRemovesTheShiftButKeepsCountAndLists) {
    signIn();
    // A yes needs `success` true, no marker against it and a map under `data`.
    // `"status":"success"` without `success` is not enough, even with a shift in the data.
    const char *failures[] = {
        R"({"success":false,"message":"x"})",
        R"({"success":true})",
        R"({"success":true,"data":[1]})",
        R"({"status":"success","data":{"active_shift":{"shift_id":1}}})",
        // Markers that disagree: any that says failure wins.
        R"({"success":true,"status":"error","data":{"active_shift":{"shift_id":1}}})",
        R"({"success":true,"status":" Failed ","data":{"active_shift":{"shift_id":1}}})",
        R"({"success":true,"data":{"status":"error","active_shift":{"shift_id":1}}})",
    };
    for (const char *failure : failures) {
        // The failure before this one removed the shift, so each row starts again from the full
        // reply. Without that, later rows would pass on a shift that was already gone.
        refreshWith(kOpenShiftReply);
        ASSERT_TRUE(provider.hasActiveShift());
        refreshWith(failure);
        // Unlike a good reply without a shift, a failure leaves the count at 3 and both lists as
        // they were, while the shift, its summary and the history go.
        EXPECT_EQ(dumped(shiftState()), R"({"has":false,"active":null,"summary":null,"history":[],)"
                                        R"("count":3,"recent":[{"sale_code":"A"}],"low":[{"name":"Roti"}]})")
            << failure;
        EXPECT_FALSE(provider.isShiftLoading());
    }
}

TEST_F(ShiftStateTest, ARefreshThatCannotReachTheServerKeepsTheShift) {
    signIn();
    refreshWith(kOpenShiftReply);
    const Json before = shiftState();
    // The client gives up after 1000 ms while the reply takes 4000 ms. Had that reply arrived, its
    // missing `data` would have removed the shift, so an unchanged state shows that the time-out
    // was not treated as an answer.
    ApiService::setTimeoutsForTesting(1000, std::nullopt);
    server.enqueue("GET", "shifts/dashboard", FakeReply::json(j(R"({"success":true})")).withDelay(4000));
    wait(provider.checkActiveShift());  // a time-out
    EXPECT_EQ(dumped(shiftState()), dumped(before));
    EXPECT_FALSE(provider.isShiftLoading());
    server.stop();
    wait(provider.checkActiveShift());  // no connection
    EXPECT_EQ(dumped(shiftState()), dumped(before));
}

TEST_F(ShiftStateTest, AShiftOpenedOfflineSurvivesAnOfflineRefresh) {
    signIn(R"({"user_id":7,"mode":"offline"})");
    prepareOffline(Json::array({Json{{"bump_user_id", 7}}}));
    ASSERT_EQ(wait(provider.openShift(50000))["success"], true);
    server.stop();
    wait(provider.checkActiveShift());
    EXPECT_TRUE(provider.hasActiveShift());
    // The id is built from the fixture's day, so it tells the locally opened shift from one
    // numbered by the server.
    EXPECT_EQ(provider.activeShift()["shift_id"], "offline-2025-03-04");
}

TEST_F(ShiftStateTest, TheSaleCountAndAShiftThatIsNotAMapAreReadLikeTheServerMeansThem) {
    signIn();
    // A count past what a whole number holds is held at the largest, not wrapped below 0.
    const std::pair<const char *, int> counts[] = {{R"("7")", 7}, {R"("x")", 0}, {"7.0", 0}, {"7", 7}, {"null", 0},
                                                   {"4294967296", INT_MAX}, {"18446744073709551615", INT_MAX},
                                                   {R"("4294967297")", INT_MAX}};
    // The values are pasted into the JSON as they stand, so `"7"` in quotes is a text and 7 a
    // number. Both give 7, but 7.0 gives 0. In 32 bits 4294967296 would wrap to 0, 4294967297 to 1
    // and 18446744073709551615 to -1; all three must come out as `INT_MAX`.
    for (const auto &[value, expected] : counts) {
        refreshWith((std::string(R"({"success":true,"data":{"active_shift":{"shift_id":1},"shift_trx_count":)") + value + "}}")
                        .c_str());
        EXPECT_EQ(provider.shiftTrxCount(), expected) << value;
    }
    // Having a shift and holding its map are separate answers: a text under `active_shift` counts
    // as an open shift, yet there is no map to give out. A summary or sales list of the wrong type
    // is dropped rather than kept as it came.
    refreshWith(R"({"success":true,"data":{"active_shift":"open","shift_summary":[1],"recent_sales":{}}})");
    EXPECT_TRUE(provider.hasActiveShift());
    EXPECT_TRUE(provider.activeShift().is_null());
    EXPECT_TRUE(provider.shiftSummary().is_null());
    EXPECT_TRUE(provider.recentSales().empty());
}

TEST_F(ShiftStateTest, AnOnlineOpeningPostsTheFormAndRunsTheMorningPull) {
    signIn();
    server.enqueue("POST", "shifts/open",
                   FakeReply::json(j(R"({"success":true,"message":"Shift dibuka","data":{"shift":{"shift_id":31,"branch_id":8}}})")));
    const Json reply = wait(provider.openShift(150000));
    EXPECT_EQ(reply["message"], "Shift dibuka");
    // Looked up by path because the morning pull sends further requests after the opening, so the
    // last request is not the one wanted.
    const RecordedRequest open = server.requestsTo(QStringLiteral("shifts/open")).first();
    // The amount goes out as a floating-point number, so 150000 is written with its `.0`.
    EXPECT_EQ(open.body, "user_id=12&starting_balance=150000.0&device_id=" + sync().getOrCreateDeviceId().toUtf8());
    EXPECT_TRUE(provider.hasActiveShift());
    EXPECT_EQ(provider.activeShift()["shift_id"], 31);
    // Two branches are in play: the opened shift's 8 becomes the stored context, while the pull
    // below still asks for the user's 4.
    EXPECT_EQ(sync().getMeta(QStringLiteral("branch_id")), QStringLiteral("8"));
    // The morning pull of the user's branch ran (its failure is ignored).
    EXPECT_EQ(server.requestsTo(QStringLiteral("sync/staff")).first().queryValue(QStringLiteral("branch_id")),
              QStringLiteral("4"));
    EXPECT_EQ(connectivity.checks, 1);
}

TEST_F(ShiftStateTest, AnOfflineUserOpensWithoutTheServerEvenWithANetwork) {
    signIn(R"({"user_id":7,"mode":"offline"})");
    prepareOffline(Json::array({Json{{"bump_user_id", 7}}}));
    // Created after the sign-in, so the signals of the restore are not counted.
    QSignalSpy changed(&provider, &AuthProvider::changed);
    const Json reply = wait(provider.openShift(50000));

    // One text serves three checks: the shift in the reply, the one the provider holds and the
    // record in the local store must be identical.
    const std::string shift =
        R"({"shift_id":"offline-2025-03-04","shift_code":"OFFLINE-2025-03-04","opening_cash":50000.0,"offline":true})";
    EXPECT_EQ(dumped(reply), R"x({"success":true,"message":"Shift offline aktif (cache pagi sudah ada)","data":{"shift":)x" +
                                 shift + R"(},"offline":true})");
    EXPECT_EQ(server.requestCount(), 0);
    EXPECT_EQ(connectivity.checks, 1);
    EXPECT_TRUE(provider.hasActiveShift());
    EXPECT_EQ(dumped(provider.activeShift()), shift);
    EXPECT_EQ(sync().getMeta(QStringLiteral("offline_shift")), QString::fromStdString(shift));
    EXPECT_EQ(changed.count(), 1);

    // Again the same day: the same id, the record rewritten.
    wait(provider.openShift(75000));
    // The day alone makes the id, so a second opening does not create a second shift. The new cash
    // of 75000 replaces the 50000 in the stored record.
    EXPECT_EQ(provider.activeShift()["shift_id"], "offline-2025-03-04");
    EXPECT_EQ(json::parse(*sync().getMeta(QStringLiteral("offline_shift")))->at("opening_cash"), 75000.0);

    // A refresh removes a shift the server does not know.
    refreshWith(R"({"success":true,"data":{"active_shift":null}})");
    EXPECT_FALSE(provider.hasActiveShift());
}

TEST_F(ShiftStateTest, TheOpeningFallsBackToOfflineWithoutNetworkOrOnAnOfflineReply) {
    signIn();
    prepareOffline(Json::array({Json{{"bump_user_id", 12}}}));
    // With no network the opening goes straight to the local path, without a post that would have
    // to time out first.
    connectivity.kinds = {QStringLiteral("none")};
    EXPECT_EQ(wait(provider.openShift(1000))["offline"], true);
    EXPECT_EQ(server.requestCount(), 0);

    connectivity.kinds = {QStringLiteral("wifi")};
    ApiService::setTimeoutsForTesting(1000, std::nullopt);
    // Here the post does go out and is counted below, but its answer takes 4000 ms against a limit
    // of 1000 ms. Getting no answer leads to the offline opening just as having no network does.
    server.enqueue("POST", "shifts/open", FakeReply::json(j(R"({"success":true})")).withDelay(4000));
    const Json reply = wait(provider.openShift(1000));
    EXPECT_EQ(server.requestsTo(QStringLiteral("shifts/open")).size(), 1);
    EXPECT_EQ(reply["offline"], true);
    EXPECT_EQ(provider.activeShift()["shift_code"], "OFFLINE-2025-03-04");

    // A refusal by the server is passed on and changes nothing.
    ApiService::setTimeoutsForTesting(std::nullopt, std::nullopt);
    // Clears the offline shift opened above. Otherwise the last check could not tell whether the
    // refusal had left things alone.
    refreshWith(R"({"success":true,"data":{}})");
    server.enqueue("POST", "shifts/open", FakeReply::json(j(R"({"success":false,"message":"Shift masih terbuka."})")));
    EXPECT_EQ(dumped(wait(provider.openShift(1000))), R"({"success":false,"message":"Shift masih terbuka."})");
    EXPECT_FALSE(provider.hasActiveShift());
}

TEST_F(ShiftStateTest, TheOfflineOpeningRefusesInTheOrderOfItsConditions) {
    signIn(R"({"user_id":7,"mode":"offline"})");
    const QString today = now.date().toString(QStringLiteral("yyyy-MM-dd"));
    const QString future = now.addDays(1).toString(Qt::ISODate);
    struct Case {
        QString expires, shiftDay;
        bool caches;
        QString message;
    };
    // Each row breaks one condition and meets the others, so the message names the one that
    // failed: no expiry, an expiry one second in the past, a last online shift on the day before
    // the fixture's 4 March, and missing caches.
    const Case cases[] = {
        {QString(), today, true, AuthProvider::kCredentialExpiredShift},
        {now.addSecs(-1).toString(Qt::ISODate), today, true, AuthProvider::kCredentialExpiredShift},
        {future, QStringLiteral("2025-03-03"), true, AuthProvider::kNoOnlineShiftToday},
        {future, today, false, AuthProvider::kSyncRequired},
    };
    for (const Case &c : cases) {
        // Each row needs an empty database, or the caches prepared for an earlier row would still
        // be there for the last one. The instance is reset before its file is removed, and the new
        // instance needs the test clock again because the old one took its clock with it.
        SyncService::resetInstanceForTesting();
        QFile::remove(dir.filePath(QStringLiteral("brevolan_local.db")));
        wait(SyncService::init());
        sync().setClock([this] { return now; });
        if (c.caches) prepareOffline(Json::array({Json{{"bump_user_id", 7}}}));
        // Written after `prepareOffline`, so the row's own expiry and shift day are the values
        // that stand when the opening is tried.
        if (c.expires.isEmpty())
            wait(sync().deleteMeta(QStringLiteral("credential_expires_at")));
        else
            wait(sync().setMeta(QStringLiteral("credential_expires_at"), c.expires));
        wait(sync().setMeta(QStringLiteral("last_online_shift_date"), c.shiftDay));
        const Json reply = wait(provider.openShift(1000));
        // The whole reply is compared, so a refusal may carry these two fields and nothing else,
        // in particular no `offline` marker.
        EXPECT_EQ(dumped(reply), dumped(Json{{"success", false}, {"message", c.message.toStdString()}}));
        EXPECT_FALSE(provider.hasActiveShift());
        EXPECT_EQ(sync().getMeta(QStringLiteral("offline_shift")), std::nullopt);
    }
}

// A shift the server opened without an id of its own, or with a marker that says failure,
// opens nothing: no sale could be booked under it. An answer that could not be read is no
// reason to open the shift without the server either, though the device is ready for it.
TEST_F(ShiftStateTest, AnOpeningWithoutAUsableShiftIdOrWithAFailureMarkerOpensNothing) {
    signIn();
    prepareOffline(Json::array({Json{{"bump_user_id", 12}}}));
    struct Case {
        const char *reply;
        QString message;
    };
    // An id must be a positive number or its digits: a missing id, 0, -4 and the offline form are
    // turned down, although the server said yes. Where the server gave its own reason, as in
    // `Shift ditolak`, that text is kept instead of the provider's message. An empty `message`
    // here means the text is not checked for that row.
    const QList<Case> cases = {
        {R"({"success":true,"data":{}})", AuthProvider::kNoShiftId},
        {R"({"success":true,"data":{"shift":{"shift_code":"S-1"}}})", AuthProvider::kNoShiftId},
        {R"({"success":true,"data":{"shift":{"shift_id":0}}})", AuthProvider::kNoShiftId},
        {R"({"success":true,"data":{"shift":{"shift_id":-4}}})", AuthProvider::kNoShiftId},
        {R"({"success":true,"data":{"shift":{"shift_id":"offline-2025-03-04","offline":true}}})", AuthProvider::kNoShiftId},
        {R"({"success":true,"status":"error","message":"Shift ditolak","data":{"shift":{"shift_id":5}}})",
         QStringLiteral("Shift ditolak")},
        {R"([{"success":true,"data":{"shift":{"shift_id":5}}}])", QString()},
        {R"({"success":true,"data":[]})", AuthProvider::kNoShiftId},
        {R"({"success":true,"data":"ok"})", AuthProvider::kNoShiftId},
        {R"({"success":true,"data":{"shift":[5]}})", AuthProvider::kNoShiftId},
        {R"({"success":true})", AuthProvider::kNoShiftId},
        {R"({"success":true,"data":null})", AuthProvider::kNoShiftId},
        {R"({"status":"success","data":{"shift":{"shift_id":5}}})", AuthProvider::kNoShiftId},
        // No yes at all: the reply as it came.
        {R"({"message":"OK"})", QStringLiteral("OK")},
    };
    for (const Case &c : cases) {
        // The checks below carry no message of their own, so the trace names the reply they belong
        // to.
        SCOPED_TRACE(c.reply);
        server.enqueue("POST", "shifts/open", FakeReply::json(j(c.reply)));
        const Json reply = wait(provider.openShift(1000));
        EXPECT_FALSE(AuthProvider::openVerdict(reply).done());
        if (!c.message.isEmpty()) EXPECT_EQ(json::textOf(reply, "message"), c.message);
        EXPECT_FALSE(provider.hasActiveShift());
        EXPECT_TRUE(provider.activeShift().is_null());
        // The local caches would have allowed an offline opening, so a missing `offline` marker
        // shows that no such attempt replaced the server's answer.
        EXPECT_FALSE(json::member(reply, "offline"));
        EXPECT_EQ(sync().getMeta(QStringLiteral("offline_shift")), std::nullopt);
    }
    // An answer that says nothing readable (a gateway's failure without the server's words, a
    // body that is no JSON) leaves the opening unknown: the server may have opened the shift.
    for (const FakeReply &answer : {FakeReply::text("<html>504 Gateway Time-out</html>", 504, "text/html"),
                                    FakeReply::text("<html>Shift dibuka</html>", 200, "text/html")}) {
        SCOPED_TRACE(answer.status);
        server.enqueue("POST", "shifts/open", answer);
        const Json reply = wait(provider.openShift(1000));
        // Unknown is kept apart from refused: a caller told of a refusal could simply open again,
        // although the first opening may have gone through.
        EXPECT_TRUE(writes::verdictOf(reply).unknown());
        EXPECT_FALSE(provider.hasActiveShift());
        EXPECT_FALSE(json::member(reply, "offline"));
        EXPECT_EQ(sync().getMeta(QStringLiteral("offline_shift")), std::nullopt);
    }
    // A shift id as its digits is the server's.
    server.enqueue("POST", "shifts/open", FakeReply::json(j(R"({"success":true,"data":{"shift":{"shift_id":"41"}}})")));
    EXPECT_TRUE(writes::verdictOf(wait(provider.openShift(1000))).done());
    // The id keeps the type it arrived in: the text `41` comes back as text, not as the number 41.
    EXPECT_EQ(AuthProvider::usableShiftId(provider.activeShift()), Json("41"));
}

TEST_F(ShiftStateTest, AClosingWhoseMarkersDisagreeKeepsTheShift) {
    signIn();
    refreshWith(kOpenShiftReply);
    // The contradiction is tried both ways round, so neither `success` nor `status` can win by
    // being read first. One opening refresh is enough for both rows, because a closing that is not
    // accepted leaves the shift in place.
    for (const char *reply : {R"({"success":true,"status":"error","message":"Shift masih dipakai"})",
                              R"({"success":false,"status":"success","message":"Shift masih dipakai"})"}) {
        server.enqueue("POST", "shifts/close", FakeReply::json(j(reply)));
        EXPECT_EQ(wait(provider.closeShift(1000))["message"], "Shift masih dipakai");
        EXPECT_TRUE(provider.hasActiveShift());
    }
}

TEST_F(ShiftStateTest, ClosingNeedsAnActiveShiftAndRefreshesAfterASuccess) {
    signIn();
    // Without a shift there is no id to send, so the refusal is made locally.
    EXPECT_EQ(dumped(wait(provider.closeShift(1000))), R"({"success":false,"message":"Tidak ada shift aktif."})");
    EXPECT_EQ(server.requestCount(), 0);

    refreshWith(kOpenShiftReply);
    server.enqueue("POST", "shifts/close", FakeReply::json(j(R"({"success":false,"message":"Saldo tidak cocok"})")));
    EXPECT_EQ(wait(provider.closeShift(20000.5))["message"], "Saldo tidak cocok");
    // The closing is still the last request, so a refused closing is not followed by a refresh.
    // Its `shift_id` comes from the held shift, not from the caller.
    EXPECT_EQ(server.lastRequest().body, "shift_id=9&ending_balance=20000.5");
    EXPECT_TRUE(provider.hasActiveShift());

    server.enqueue("POST", "shifts/close", FakeReply::json(j(R"({"success":true,"message":"Ditutup"})")));
    // A successful closing triggers a refresh by itself, so two replies must be queued. The
    // history of one entry comes from this second reply and shows that it was taken in.
    server.enqueue("GET", "shifts/dashboard", FakeReply::json(j(R"({"success":true,"data":{"shift_history":[{}]}})")));
    EXPECT_EQ(wait(provider.closeShift(20000))["message"], "Ditutup");
    EXPECT_FALSE(provider.hasActiveShift());
    EXPECT_TRUE(provider.activeShift().is_null());
    EXPECT_EQ(provider.shiftHistory().size(), 1u);
    EXPECT_EQ(server.lastRequest().apiPath(), "shifts/dashboard");

    // Without a connection the failure reply comes back and the shift stays.
    refreshWith(kOpenShiftReply);
    server.stop();
    const Json offline = wait(provider.closeShift(1));
    // This marker separates a closing that never reached the server from one the server refused.
    EXPECT_EQ(offline["offline_error"], true);
    EXPECT_TRUE(provider.hasActiveShift());
}

TEST_F(ShiftStateTest, TheDashboardHoldsOnlyADataMap) {
    server.enqueue("GET", "reports/dashboard", FakeReply::json(j(R"({"success":true,"data":{"summary":{"total_revenue":5}}})")));
    QSignalSpy changed(&provider, &AuthProvider::changed);
    wait(provider.loadAdminDashboard(QStringLiteral("2025-03-01"), QStringLiteral("2025-03-04")));
    EXPECT_EQ(server.lastRequest().query, "start_date=2025-03-01&end_date=2025-03-04");
    EXPECT_EQ(provider.adminDashboardData()["summary"]["total_revenue"], 5);
    // One load notifies twice, so a listener must expect a signal before the final data is in
    // place as well as after.
    EXPECT_EQ(changed.count(), 2);

    // The first row starts with the data loaded above, so a null result shows that an unusable
    // reply clears the old figures instead of leaving them on show. As with the shift refresh,
    // `status` alone is not a yes.
    for (const char *reply : {R"({"success":true})", R"({"success":true,"data":[1]})", R"({"status":"success","data":{}})"}) {
        server.enqueue("GET", "reports/dashboard", FakeReply::json(j(reply)));
        wait(provider.loadAdminDashboard(QStringLiteral("2025-03-01"), QStringLiteral("2025-03-04")));
        EXPECT_TRUE(provider.adminDashboardData().is_null()) << reply;
        EXPECT_FALSE(provider.isDashboardLoading());
    }
}
