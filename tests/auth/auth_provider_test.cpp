// AuthProvider: the sign-ins with what they store, the offline sign-in against the local
// staff copy, restore, logout and the derived values.
#include <QSignalSpy>

#include "auth_fixture.h"
#include "providers/auth_provider.h"
#include "services/auth_service.h"

using namespace auth_test;

namespace {

// Takes the task by value, so the coroutine owns it until it ends. QCoro tasks start at once, so
// the wrapped call has already run to its first suspension when this returns. The bool behind
// `done` must outlive the task, so callers spin until it is true before their locals go. If the
// task throws, the flag stays false.
QCoro::Task<> flagWhenDone(QCoro::Task<> task, bool *done) {
    co_await std::move(task);
    *done = true;
}

// A successful answer with no open shift, so the refresh after a sign-in completes and leaves the
// provider without one.
const char *kDashboardNoShift = R"({"success":true,"data":{"active_shift":null,"shift_history":[]}})";

class AuthProviderTest : public AuthFixture {
protected:
    // The base set-up comes first, then the standing replies are added. A test that needs another
    // answer registers its own for the same path, as the logout test does for shifts/dashboard.
    void SetUp() override {
        AuthFixture::SetUp();
        // Background requests the sign-ins make; failures of these are ignored by design.
        server.on("GET", "shifts/dashboard", FakeReply::json(j(kDashboardNoShift)));
        // A refused pull brings in no staff, so the entry a test has stored is still the one a
        // later offline sign-in is checked against.
        server.on("GET", "sync/staff", FakeReply::json(j(R"({"success":false,"message":"nope"})")));
        server.on("GET", "sync/device-status", FakeReply::json(j(R"({"success":false,"message":"nope"})")));
    }

    // Builds one staff entry whose two verifiers are bcrypt hashes of the arguments; the plain
    // "pin" field stays "2468" whatever is passed. The id is 7 each time, so cashier("CARD-8") is
    // the same person with another card. The branch "B-2" is deliberately no number, which lets a
    // test tell it from a branch taken from the local meta values.
    Json cashier(const char *card = "CARD-7", const char *pin = "2468") {
        return Json{{"bump_user_id", 7},
                    {"username", "rina"},
                    {"full_name", "Rina Kasir"},
                    {"role", "Kasir"},
                    {"branch_id", "B-2"},
                    {"pin", "2468"},
                    {"offline_enrolled", true},
                    {"rfid_token_verifier", bcryptHash(QString::fromUtf8(card)).toStdString()},
                    {"offline_pin_verifier", bcryptHash(QString::fromUtf8(pin)).toStdString()}};
    }

    // Built with the fixture, before SetUp runs. The callback writes to two members that are
    // declared below and so initialised later: it may run only once construction has finished,
    // which holds as long as nothing but a logout calls it.
    AuthProvider provider{[this] {
        ++logoutCalls;
        journal << QStringLiteral("onLogout");
    }};
    int logoutCalls = 0;
    QStringList journal; // what the logout changed, in order (see the logout test)
};

} // namespace

// Follows one password sign-in through what it leaves behind: the user and token in the provider,
// the refresh sent with that token, and the operator and branch in the local store.
TEST_F(AuthProviderTest, PasswordSignInHoldsTheUserReadsTheTokenBackAndWritesTheSessionContext) {
    server.enqueue("POST", "auth/login",
                   FakeReply::json(j(R"({"status":"success","token":"tok-1","session_id":"s-1",
                       "user":{"user_id":12,"branch_id":4,"role":"Admin","permissions":["bump.terminal",5]}})")));
    QSignalSpy changed(&provider, &AuthProvider::changed);
    const Json reply = wait(provider.login(QStringLiteral("admin"), QStringLiteral("pw")));

    EXPECT_EQ(reply["status"], "success");
    EXPECT_TRUE(provider.isAuthenticated());
    EXPECT_EQ(provider.currentUser()["user_id"], 12);
    EXPECT_EQ(provider.authToken(), QStringLiteral("tok-1"));
    // The role is compared in lower case: the server's "Admin" is read as "admin".
    EXPECT_EQ(provider.role(), QStringLiteral("admin"));
    // Entries of a permission array that are not text are turned into it, so the number 5 becomes
    // "5" instead of being dropped.
    EXPECT_EQ(provider.permissions(), (QStringList{QStringLiteral("bump.terminal"), QStringLiteral("5")}));
    EXPECT_TRUE(provider.hasPermission(QStringLiteral("bump.terminal")));
    EXPECT_FALSE(provider.hasPermission(QStringLiteral("bump.shifts")));
    // Only a lower bound, because the refresh that belongs to the sign-in may notify as well.
    EXPECT_GE(changed.count(), 1);

    const auto refresh = server.requestsTo(QStringLiteral("shifts/dashboard"));
    // Has to be an ASSERT: the lines below index the first request and must not run on an empty
    // list.
    ASSERT_EQ(refresh.size(), 1);
    EXPECT_EQ(refresh[0].query, "user_id=12");
    // The refresh already carries the new token, so the token has to be in place before the
    // refresh is sent.
    EXPECT_EQ(refresh[0].header("Authorization"), "Bearer tok-1");
    // Meta values are text: the ids 12 and 4 from the reply come back as "12" and "4".
    EXPECT_EQ(sync().getMeta(QStringLiteral("operator_user_id")), QStringLiteral("12"));
    EXPECT_EQ(sync().getMeta(QStringLiteral("branch_id")), QStringLiteral("4"));
}

TEST_F(AuthProviderTest, ASecondFactorRequestHoldsTheUserWithoutSigningInOrNotifying) {
    server.enqueue("POST", "auth/login",
                   FakeReply::json(j(R"({"status":"mfa_required","user":{"user_id":3,"name":"Old"},"methods":["email"]})")));
    QSignalSpy changed(&provider, &AuthProvider::changed);
    wait(provider.login(QStringLiteral("m"), QStringLiteral("pw")));
    EXPECT_FALSE(provider.isAuthenticated());
    // The pending user is readable although isAuthenticated() is false, so currentUser() alone
    // does not tell whether somebody is signed in.
    EXPECT_EQ(provider.currentUser()["user_id"], 3);
    EXPECT_EQ(changed.count(), 0);
    EXPECT_TRUE(server.requestsTo(QStringLiteral("shifts/dashboard")).isEmpty());

    // Completion merges the reply's user over the pending one.
    server.enqueue("POST", "auth/verify-mfa",
                   FakeReply::json(j(R"({"status":"success","token":"tok-m","user":{"name":"New","email":"n@x"}})")));
    const Json reply = wait(provider.completeMfa(j(R"({"otp_code":"123456","otp_method":"email"})")));
    EXPECT_EQ(reply["status"], "success");
    EXPECT_TRUE(provider.isAuthenticated());
    // The pending {user_id 3, name Old} and the reply's {name New, email} give user_id 3, name New
    // and the added email. The comparison is on the dumped text, so it fixes the order of the keys
    // too.
    EXPECT_EQ(dumped(provider.currentUser()), R"({"user_id":3,"name":"New","email":"n@x"})");
    EXPECT_EQ(provider.authToken(), QStringLiteral("tok-m"));
    EXPECT_EQ(server.requestsTo(QStringLiteral("shifts/dashboard")).size(), 1);
    // The verify reply has no id, so this 3 can only come from the user held since the first step.
    EXPECT_EQ(sync().getMeta(QStringLiteral("operator_user_id")), QStringLiteral("3"));
}

// Calls completeMfa with no login before it, so there is no pending user either. The server's
// message must reach the caller unchanged, and no token may be stored.
TEST_F(AuthProviderTest, ARefusedSecondFactorChangesNothing) {
    server.enqueue("POST", "auth/verify-mfa", FakeReply::json(j(R"({"status":"error","message":"Kode salah"})")));
    const Json reply = wait(provider.completeMfa(j(R"({"rfid_token":"X"})")));
    EXPECT_EQ(reply["message"], "Kode salah");
    EXPECT_FALSE(provider.isAuthenticated());
    EXPECT_EQ(secret(), std::nullopt);
}

// A "success" without a usable token or user id opens nothing on any road: the state stays
// signed out, nobody is told, no shift is asked for, and the card road does not fall back to
// the offline sign-in.
TEST_F(AuthProviderTest, ASuccessWithoutATokenOrAUserIdSignsNobodyIn) {
    // These three lines meet every condition of the offline sign-in: a credential good for two
    // more days, an online shift today and an entry matching CARD-7 with 2468. A fallback would
    // therefore succeed, and show up below as a signed-in provider.
    wait(sync().setMeta(QStringLiteral("credential_expires_at"), now.addDays(2).toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"))));
    wait(sync().setMeta(QStringLiteral("last_online_shift_date"), now.date().toString(QStringLiteral("yyyy-MM-dd"))));
    wait(sync().storeStaff(Json::array({cashier()})));
    // Every key is there but null, which is a different input from a missing key; the "card, no
    // id" row covers the latter.
    const char *nulls = R"({"user_id":null,"id":null,"bump_user_id":null,"name":null,"role":null})";
    struct Case {
        const char *road;
        const char *path;
        Json reply;
    };
    // Each row lacks one thing or several. The second and fourth have a token but no usable id,
    // the last has an id but no token, so neither half is enough alone. The card replies say
    // "success":true where the other two say "status":"success".
    const Case cases[] = {
        {"password, all null", "auth/login",
         Json{{"status", "success"}, {"token", nullptr}, {"session_id", nullptr}, {"user", j(nulls)}}},
        {"password, a user that is no map", "auth/login", j(R"({"status":"success","token":"t","user":[1,2]})")},
        {"card, all null", "auth/login-rfid",
         Json{{"success", true}, {"data", Json{{"token", nullptr}, {"user", j(nulls)}}}}},
        {"card, no id", "auth/login-rfid", j(R"({"success":true,"data":{"token":"t","user":{"full_name":"X"}}})")},
        {"second factor, no token", "auth/verify-mfa", j(R"({"status":"success","user":{"user_id":3}})")},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.road);
        // The request log and the stored token are reset for each row, since the count and the
        // secret checked at the end must belong to this sign-in alone.
        server.clearRequests();
        secureStore.entries.remove(QStringLiteral("auth_token"));
        server.enqueue("POST", QString::fromUtf8(c.path), FakeReply::json(c.reply));
        AuthProvider fresh;
        QSignalSpy changed(&fresh, &AuthProvider::changed);
        Json reply;
        // The path picks the method to call. The QByteArray makes it a comparison of the text; two
        // plain char pointers would be compared by address.
        if (QByteArray(c.path) == "auth/login") reply = wait(fresh.login(QStringLiteral("a"), QStringLiteral("b")));
        else if (QByteArray(c.path) == "auth/login-rfid") reply = wait(fresh.loginRfid(QStringLiteral("CARD-7"), QStringLiteral("2468")));
        else reply = wait(fresh.completeMfa(j(R"({"otp_code":"123456"})")));
        // The server said success in every row, yet the caller gets an error with one common
        // message, whichever road was taken.
        EXPECT_EQ(reply["status"], "error");
        EXPECT_EQ(reply["message"], AuthService::kSignInIncomplete.toStdString());
        EXPECT_FALSE(fresh.isAuthenticated());
        EXPECT_EQ(changed.count(), 0);
        EXPECT_EQ(secret(), std::nullopt);
        // The one request is the sign-in itself.
        EXPECT_EQ(server.requestCount(), 1) << "a shift or staff request went out";
    }
}

// The card reply nests token, expiry and user under "data" and marks success with a boolean; the
// provider answers in the same "status" form as the password road.
TEST_F(AuthProviderTest, OnlineCardSignInStoresTheCredentialAndPullsTheStaff) {
    server.enqueue("POST", "auth/login-rfid",
                   FakeReply::json(j(R"({"success":true,"message":"ok","data":{"token":"tok-r",
                       "credential_expires_at":"2025-03-11 00:00:00","user":{"bump_user_id":7,"branch_id":2}}})")));
    QSignalSpy changed(&provider, &AuthProvider::changed);
    const Json reply = wait(provider.loginRfid(QStringLiteral("CARD-7"), QStringLiteral("2468")));

    EXPECT_EQ(reply["status"], "success");
    EXPECT_TRUE(provider.isAuthenticated());
    // The reply names the person only by bump_user_id, so user_id is filled in from it.
    EXPECT_EQ(provider.currentUser()["user_id"], 7);
    EXPECT_EQ(provider.authToken(), QStringLiteral("tok-r"));
    const Json body = server.requestsTo(QStringLiteral("auth/login-rfid")).first().json();
    // Fixes the whole request body, not only some fields: the device id from the local store, the
    // card and the PIN, and nothing else.
    EXPECT_EQ(dumped(body), dumped(Json{{"device_id", sync().getOrCreateDeviceId().toStdString()},
                                        {"rfid", "CARD-7"},
                                        {"pin", "2468"}}));
    // The expiry is kept as the text the server sent. The offline sign-in later reads this same
    // meta value.
    EXPECT_EQ(sync().getMeta(QStringLiteral("credential_expires_at")), QStringLiteral("2025-03-11 00:00:00"));
    const auto staffPull = server.requestsTo(QStringLiteral("sync/staff"));
    ASSERT_EQ(staffPull.size(), 1);
    // The branch of the user just signed in goes into the staff query, the number 2 as the text
    // "2".
    EXPECT_EQ(staffPull[0].queryValue(QStringLiteral("branch_id")), QStringLiteral("2"));
    EXPECT_EQ(sync().getMeta(QStringLiteral("branch_id")), QStringLiteral("2"));
    EXPECT_GE(changed.count(), 2); // the refresh, then the end of the sign-in
}

// The local copy is prepared so that an offline attempt would succeed. The fallback is for a
// server that cannot be reached; one that answers with a no has decided, and offline_error false
// tells the caller so.
TEST_F(AuthProviderTest, AServerRefusalOfACardIsReturnedWithoutTryingOffline) {
    prepareOffline(Json::array({cashier()}));
    server.enqueue("POST", "auth/login-rfid", FakeReply::json(j(R"({"success":false,"message":"Kartu diblokir"})")));
    const Json reply = wait(provider.loginRfid(QStringLiteral("CARD-7"), QStringLiteral("2468")));
    EXPECT_EQ(dumped(reply), R"({"status":"error","message":"Kartu diblokir","offline_error":false})");
    EXPECT_FALSE(provider.isAuthenticated());
}

// A card sign-in renews the device's offline credential only from a reply that says yes
// throughout; one that marks the device or the person out anywhere signs nobody in and ends the
// credential, so the offline sign-in after it is refused. A refusal never shows a success's words.
TEST_F(AuthProviderTest, ACardSignInRenewsTheCredentialOnlyOnAWholeYesAndEndsItWhenAnythingMarksOut) {
    // Both dates must lie after the fixture's `now`: in the Renewed and Kept rows the offline
    // sign-in at the end of the loop has to find a credential that is still valid.
    const QString before = now.addDays(1).toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
    const QString granted = QStringLiteral("2025-03-11 00:00:00");
    // Renewed expects the reply's expiry in the store, Kept the one set before the sign-in, and
    // Ended no value at all.
    enum class After { Renewed, Kept, Ended };
    struct Case {
        const char *reply;
        bool signedIn;
        After credential;
        QString message = {}; // a refusal's
    };
    const QString failed = AuthService::kRfidLoginFailed;
    // The mark can sit in the data itself, in its device, in the user or in a status beside
    // "success":false, and each place ends the credential. The message follows another rule:
    // "Login berhasil" on a refusal gives way to the general failure text, while "Perangkat
    // dicabut" is passed on. A plain refusal such as "PIN salah" marks nobody out and leaves the
    // credential alone.
    const Case cases[] = {
        {R"({"success":true,"message":"Login berhasil","data":{"token":"tok-r","credential_expires_at":"2025-03-11 00:00:00",
            "user":{"bump_user_id":7,"is_active":true}}})", true, After::Renewed},
        {R"({"success":true,"message":"Login berhasil","data":{"token":"tok-r","credential_expires_at":"2025-03-11 00:00:00",
            "user":{"bump_user_id":7,"is_active":false}}})", false, After::Ended, failed},
        {R"({"success":true,"data":{"revoked":true,"token":"tok-r","credential_expires_at":"2025-03-11 00:00:00",
            "user":{"bump_user_id":7}}})", false, After::Ended, failed},
        {R"({"success":true,"data":{"device":{"status":"revoked"},"token":"tok-r",
            "credential_expires_at":"2025-03-11 00:00:00","user":{"bump_user_id":7}}})", false, After::Ended, failed},
        {R"({"success":true,"data":{"token":"tok-r","credential_expires_at":"2025-03-11 00:00:00",
            "user":{"bump_user_id":7,"revoked":true}}})", false, After::Ended, failed},
        {R"({"success":false,"message":"Login berhasil","data":{"status":"revoked"}})", false, After::Ended, failed},
        {R"({"success":false,"message":"Perangkat dicabut","data":{"status":"revoked"}})", false, After::Ended,
         QStringLiteral("Perangkat dicabut")},
        // A word it does not know signs in but renews nothing.
        {R"({"success":true,"data":{"token":"tok-r","credential_expires_at":"2025-03-11 00:00:00",
            "user":{"bump_user_id":7,"status":"pending"}}})", true, After::Kept},
        {R"({"success":false,"message":"PIN salah"})", false, After::Kept, QStringLiteral("PIN salah")},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.reply);
        prepareOffline(Json::array({cashier()}));
        // Comes after prepareOffline, so that `before` is the expiry that stands when the reply
        // arrives and Kept can be told from Renewed.
        wait(sync().setMeta(QStringLiteral("credential_expires_at"), before));
        server.enqueue("POST", "auth/login-rfid", FakeReply::json(j(c.reply)));
        AuthProvider fresh;
        const Json reply = wait(fresh.loginRfid(QStringLiteral("CARD-7"), QStringLiteral("2468")));
        EXPECT_EQ(fresh.isAuthenticated(), c.signedIn);
        // Only refusals are compared as a whole; the rows that sign in leave `message` empty and
        // are judged by the flag above and the expiry below.
        if (!c.signedIn) EXPECT_EQ(dumped(reply), dumped(Json{{"status", "error"}, {"message", c.message.toStdString()},
                                                              {"offline_error", false}}));
        const std::optional<QString> expires = sync().getMeta(QStringLiteral("credential_expires_at"));
        switch (c.credential) {
        case After::Renewed: EXPECT_EQ(expires, granted); break;
        case After::Kept: EXPECT_EQ(expires, before); break;
        case After::Ended: EXPECT_EQ(expires, std::nullopt); break;
        }
        // The offline sign-in after it takes the credential as it now stands.
        AuthProvider offline;
        const Json local = wait(offline.loginRfidOffline(QStringLiteral("CARD-7"), QStringLiteral("2468")));
        // A successful offline reply has no message, so an empty text here means the sign-in went
        // through. Only an ended credential may stop it, and then with the expiry message, not
        // with the one for a wrong card or PIN.
        EXPECT_EQ(json::textOf(local, "message"), c.credential == After::Ended ? AuthProvider::kCredentialExpiredLogin : QString());
    }
}

TEST_F(AuthProviderTest, ACardSignInWithoutTheServerFallsBackToTheLocalStaffCopy) {
    prepareOffline(Json::array({cashier()}));
    server.stop(); // no connection
    // Same call as online; the failed connection alone leads to the local check. The reply's
    // "offline" flag and the user's "mode" are how a caller can tell the two apart.
    const Json reply = wait(provider.loginRfid(QStringLiteral("CARD-7"), QStringLiteral("2468")));
    EXPECT_EQ(reply["status"], "success");
    EXPECT_EQ(reply["offline"], true);
    EXPECT_TRUE(provider.isAuthenticated());
    EXPECT_EQ(provider.currentUser()["mode"], "offline");
    EXPECT_EQ(provider.authToken(), std::nullopt); // the offline sign-in leaves it alone
    // The secure store gets the word "offline" in place of a server token, while the provider's
    // own token stays unset. The two must not be taken for the same value.
    EXPECT_EQ(secret(), QStringLiteral("offline"));
}

// The order is credential expiry, then the day of the last online shift, then card and PIN against
// the staff entries. The message of the first failing check is the reply, and whatever fails in
// the last one gives the same refusal, be it the PIN, a revoked entry or a missing enrolment.
TEST_F(AuthProviderTest, OfflineCardSignInFollowsItsChecksInOrder) {
    const QString future = now.addDays(2).toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
    const QString past = now.addSecs(-60).toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
    const QString today = now.date().toString(QStringLiteral("yyyy-MM-dd"));
    const QString yesterday = now.date().addDays(-1).toString(QStringLiteral("yyyy-MM-dd"));
    Json revoked = cashier();
    revoked["revoked"] = true;
    Json notEnrolled = cashier();
    notEnrolled["offline_enrolled"] = false;
    // This entry matches CARD-7 and the PIN but has no id to sign in with. The row pairs it with a
    // usable entry for CARD-8, which must not be taken in its place.
    Json nameless = cashier();
    nameless.erase("bump_user_id");

    struct Case {
        const char *what;
        QString expires;
        QString shiftDay;
        Json staff;
        QString card;
        QString pin;
        QString message; // empty: success
    };
    // The single-fault rows show that each check works, the later ones that the order holds. With
    // a past expiry, yesterday's shift and a wrong card together, for example, the expiry message
    // is the one returned. The blanks around " CARD-7 " are ignored, but a card of nothing but
    // blanks is refused.
    const std::vector<Case> cases = {
        {"expired credential, even with a matching card", past, today, Json::array({cashier()}), "CARD-7", "2468",
         AuthProvider::kCredentialExpiredLogin},
        {"no credential at all", QString(), today, Json::array({cashier()}), "CARD-7", "2468",
         AuthProvider::kCredentialExpiredLogin},
        {"no online shift today", future, yesterday, Json::array({cashier()}), "CARD-7", "2468",
         AuthProvider::kNoOnlineShiftToday},
        {"wrong PIN", future, today, Json::array({cashier()}), "CARD-7", "1111", AuthProvider::kOfflineLoginRefused},
        {"card of blanks", future, today, Json::array({cashier()}), "   ", "2468", AuthProvider::kOfflineLoginRefused},
        {"revoked staff", future, today, Json::array({revoked}), "CARD-7", "2468", AuthProvider::kOfflineLoginRefused},
        {"not enrolled", future, today, Json::array({notEnrolled}), "CARD-7", "2468", AuthProvider::kOfflineLoginRefused},
        {"card with blanks around it", future, today, Json::array({cashier()}), " CARD-7 ", "2468", QString()},
        {"an entry that names no cashier", future, today, Json::array({nameless, cashier("CARD-8")}), "CARD-7", "2468",
         AuthProvider::kOfflineLoginRefused},
        // Two or three checks fail at once: the first in the order speaks.
        {"expired credential and no online shift today", past, yesterday, Json::array({cashier()}), "CARD-7", "2468",
         AuthProvider::kCredentialExpiredLogin},
        {"expired credential and a wrong PIN", past, today, Json::array({cashier()}), "CARD-7", "1111",
         AuthProvider::kCredentialExpiredLogin},
        {"no online shift today and a wrong PIN", future, yesterday, Json::array({cashier()}), "CARD-7", "1111",
         AuthProvider::kNoOnlineShiftToday},
        {"no online shift today and a revoked card", future, yesterday, Json::array({revoked}), "CARD-7", "2468",
         AuthProvider::kNoOnlineShiftToday},
        {"every check fails", past, yesterday, Json::array({notEnrolled}), "CARD-9", "1111",
         AuthProvider::kCredentialExpiredLogin},
    };
    for (const Case &c : cases) {
        // An empty `expires` stands for no value at all. It has to be deleted, because the store
        // is shared by all rows and would still hold the previous one's.
        if (c.expires.isEmpty())
            wait(sync().deleteMeta(QStringLiteral("credential_expires_at")));
        else
            wait(sync().setMeta(QStringLiteral("credential_expires_at"), c.expires));
        wait(sync().setMeta(QStringLiteral("last_online_shift_date"), c.shiftDay));
        // The list must take the place of the previous row's: a valid CARD-7 entry left over would
        // let the revoked or unenrolled row in.
        wait(sync().storeStaff(c.staff));
        AuthProvider fresh;
        const Json reply = wait(fresh.loginRfidOffline(c.card, c.pin));
        if (c.message.isEmpty()) {
            EXPECT_EQ(reply["status"], "success") << c.what;
            EXPECT_TRUE(fresh.isAuthenticated()) << c.what;
        } else {
            // The whole reply is compared: called directly, the offline sign-in refuses with two
            // keys and no offline_error, unlike loginRfid.
            EXPECT_EQ(dumped(reply), dumped(Json{{"status", "error"}, {"message", c.message.toStdString()}})) << c.what;
            EXPECT_FALSE(fresh.isAuthenticated()) << c.what;
        }
    }
}

// The offline user is built from the staff entry key by key. The id appears three times and the
// full name three times, while the entry's PIN and verifiers must not get into the user or its
// saved copy.
TEST_F(AuthProviderTest, TheOfflineUserHasExactlyItsTenKeys) {
    prepareOffline(Json::array({cashier()}));
    // The device's own branch wins over the entry's "B-2", and the text "12" becomes the number 12
    // in the user.
    wait(sync().setMeta(QStringLiteral("branch_id"), QStringLiteral("12")));
    QSignalSpy changed(&provider, &AuthProvider::changed);
    const Json reply = wait(provider.loginRfidOffline(QStringLiteral("CARD-7"), QStringLiteral("2468")));

    const std::string user = R"({"id":7,"user_id":7,"bump_user_id":7,"full_name":"Rina Kasir","name":"Rina Kasir",)"
                             R"("display_name":"Rina Kasir","username":"rina","branch_id":12,"role":"Kasir","mode":"offline"})";
    EXPECT_EQ(dumped(reply), R"({"status":"success","user":)" + user + R"(,"offline":true})");
    EXPECT_EQ(dumped(provider.currentUser()), user);
    // Exactly one here, where the online card sign-in notifies at least twice, because no refresh
    // takes part.
    EXPECT_EQ(changed.count(), 1);
    EXPECT_EQ(provider.role(), QStringLiteral("kasir"));
    EXPECT_TRUE(provider.permissions().isEmpty());
    EXPECT_FALSE(provider.hasPermission(QStringLiteral("bump.terminal")));
    EXPECT_EQ(secret(), QStringLiteral("offline"));
    // Falling back to the text "null" keeps the parser on valid JSON if nothing was saved.
    const Json saved = Json::parse(pref(QStringLiteral("user_data")).value_or(QStringLiteral("null")).toStdString());
    EXPECT_EQ(saved["mode"], "offline");
    EXPECT_EQ(saved["branch_id"], 12);
    // Neither a refresh nor a session context.
    EXPECT_EQ(server.requestCount(), 0);
    EXPECT_EQ(sync().getMeta(QStringLiteral("operator_user_id")), std::nullopt);

    // A meta branch that is not a decimal integer leaves the entry's own branch.
    wait(sync().setMeta(QStringLiteral("branch_id"), QStringLiteral("cabang-2")));
    AuthProvider other;
    wait(other.loginRfidOffline(QStringLiteral("CARD-7"), QStringLiteral("2468")));
    EXPECT_EQ(other.currentUser()["branch_id"], "B-2");
}

TEST_F(AuthProviderTest, RestoreSignsInFromTheStoredTokenAndUser) {
    // Assigning the whole map drops whatever else the store held. The provider was built before
    // this, so it has to read the record when restoreSession is called.
    secureStore.entries = {{"auth_token", "tok-s"}};
    preferences.values = {{"user_data", R"({"user_id":5,"mode":"offline"})"}};
    QSignalSpy changed(&provider, &AuthProvider::changed);
    wait(provider.restoreSession());
    EXPECT_TRUE(provider.isAuthenticated());
    EXPECT_EQ(provider.authToken(), QStringLiteral("tok-s"));
    EXPECT_EQ(provider.currentUser()["mode"], "offline");
    EXPECT_GE(changed.count(), 2);
    // The refresh and the device check go out although the saved user says "offline"; that mode
    // does not keep a restored session from the server.
    EXPECT_EQ(server.requestsTo(QStringLiteral("shifts/dashboard")).size(), 1);
    EXPECT_EQ(server.requestsTo(QStringLiteral("sync/device-status")).size(), 1);
}

TEST_F(AuthProviderTest, RestoreStaysSignedOutWithoutAUsableRecord) {
    struct Case {
        const char *what;
        std::optional<QString> token;
        std::optional<QString> user;
    };
    // An absent optional means the entry does not exist, while QString() stores an empty one, so
    // "no token" and "empty token" are separate inputs. The token ends up in the Authorization
    // header, where a line break would end the field. An id of 0 counts as no id.
    const Case cases[] = {
        {"no token", std::nullopt, QStringLiteral(R"({"user_id":5})")},
        {"empty token", QString(), QStringLiteral(R"({"user_id":5})")},
        {"token without user", QStringLiteral("t"), std::nullopt},
        {"user is not an object", QStringLiteral("t"), QStringLiteral("[1,2]")},
        {"user is not JSON", QStringLiteral("t"), QStringLiteral("{broken")},
        {"a token with a blank", QStringLiteral("t t"), QStringLiteral(R"({"user_id":5})")},
        {"a token with a line break", QStringLiteral("t\r\nX: 1"), QStringLiteral(R"({"user_id":5})")},
        {"a user without an id", QStringLiteral("t"), QStringLiteral(R"({"user_id":null,"full_name":"Ani"})")},
        {"a user whose id is 0", QStringLiteral("t"), QStringLiteral(R"({"user_id":0})")},
    };
    for (const Case &c : cases) {
        secureStore.entries.clear();
        preferences.values.clear();
        if (c.token) secureStore.entries.insert(QStringLiteral("auth_token"), *c.token);
        if (c.user) preferences.values.insert(QStringLiteral("user_data"), *c.user);
        AuthProvider fresh;
        wait(fresh.restoreSession());
        EXPECT_FALSE(fresh.isAuthenticated()) << c.what;
        // Also in the rows where the stored user itself is fine: without a usable token it is not
        // even held.
        EXPECT_TRUE(fresh.currentUser().is_null()) << c.what;
    }
    EXPECT_EQ(server.requestCount(), 0);
}

TEST_F(AuthProviderTest, LogoutClearsTheSignInButKeepsTheLocalStore) {
    // Every field the provider keeps from a refresh is filled here, so that the checks for empty
    // values after the logout cannot pass simply because nothing was ever loaded.
    server.on("GET", "shifts/dashboard",
              FakeReply::json(j(R"({"success":true,"data":{"active_shift":{"shift_id":9,"branch_id":4},
                  "shift_summary":{"total_sales":1},"shift_trx_count":3,"recent_sales":[{}],"low_stock_items":[{}],
                  "shift_history":[{}]}})")));
    server.on("GET", "reports/dashboard", FakeReply::json(j(R"({"success":true,"data":{"summary":{}}})")));
    server.enqueue("POST", "auth/login",
                   FakeReply::json(j(R"({"status":"success","token":"tok-1","session_id":"s-1","user":{"user_id":12}})")));
    wait(provider.login(QStringLiteral("admin"), QStringLiteral("pw")));
    wait(provider.loadAdminDashboard(QStringLiteral("2025-03-01"), QStringLiteral("2025-03-04")));
    ASSERT_TRUE(provider.hasActiveShift());
    ASSERT_FALSE(provider.adminDashboardData().is_null());
    // Kept for the comparison after the logout: getOrCreateDeviceId would make a new id if the old
    // one were lost, so only equality proves that it survived.
    const QString deviceId = sync().getOrCreateDeviceId();
    wait(sync().setMeta(QStringLiteral("client_id"), QStringLiteral("c-1")));
    const Json queued = wait(sync().saveOfflineTransaction(j(R"({"items":[],"total_amount":5000})")));
    // This entry has nothing to do with the sign-in and is not removed by name, so its absence
    // later shows that the whole store was cleared.
    preferences.values.insert(QStringLiteral("dark_mode"), true);
    preferences.values.insert(QStringLiteral("active_shift"), QStringLiteral("{}"));

    // Every change in order, marked while the session context (operator and branch in the
    // local store) is still there.
    auto note = [this](const QString &entry) {
        if (entry.startsWith(QLatin1String("preferences.get")) || entry.startsWith(QLatin1String("secure.read")) ||
            entry == QLatin1String("preferences.open"))
            return;
        // The store is asked at the moment of each change, so the suffix dates the change against
        // the clearing of the context. In the expected list it is last seen on active_shift and
        // gone at preferences.clear, which puts the clearing between the two.
        journal << entry + (sync().getMeta(QStringLiteral("operator_user_id")) ? QStringLiteral(" +context") : QString());
    };
    // Hooked up only after the sign-in and the preparation, so the journal holds the changes of
    // the logout and no others. The server handler writes to the same journal, which puts the
    // request in one sequence with the store changes.
    preferences.journal = note;
    secureStore.journal = note;
    server.on("POST", "auth/logout", [note](const RecordedRequest &) {
        note(QStringLiteral("POST auth/logout"));
        return FakeReply::json(j(R"({"status":"success"})"));
    });
    ASSERT_TRUE(sync().getMeta(QStringLiteral("operator_user_id")));
    QSignalSpy changed(&provider, &AuthProvider::changed);
    wait(provider.logout());
    preferences.journal = nullptr;
    secureStore.journal = nullptr;

    // The server hears of it first; then the sign-in's own entries one by one, the session
    // context, both stores wholly, and last the cart.
    // (The session id lives in the secure store; an older copy among the preferences goes too.)
    const QStringList expected = {"POST auth/logout +context",
                                  "preferences.remove ci_session +context",
                                  "secure.remove ci_session +context",
                                  "secure.remove auth_token +context",
                                  "preferences.remove user_data +context",
                                  "preferences.remove active_shift +context",
                                  "preferences.clear",
                                  "secure.removeAll",
                                  "onLogout"};
    // Joined into one text so that googletest prints a difference by lines when a step is missing
    // or out of place.
    EXPECT_EQ(journal.join(QLatin1Char('\n')).toStdString(), expected.join(QLatin1Char('\n')).toStdString());

    const RecordedRequest out = server.requestsTo(QStringLiteral("auth/logout")).first();
    EXPECT_EQ(out.header("Authorization"), "Bearer tok-1"); // sent before anything was deleted
    EXPECT_EQ(out.header("Cookie"), "ci_session=s-1");
    EXPECT_TRUE(preferences.values.isEmpty()); // dark_mode included
    EXPECT_TRUE(secureStore.entries.isEmpty());
    EXPECT_EQ(sync().getMeta(QStringLiteral("operator_user_id")), std::nullopt);
    EXPECT_EQ(sync().getMeta(QStringLiteral("branch_id")), std::nullopt);
    // What stays: device identity, client id, the outbox.
    EXPECT_EQ(sync().getOrCreateDeviceId(), deviceId);
    EXPECT_EQ(sync().getMeta(QStringLiteral("client_id")), QStringLiteral("c-1"));
    EXPECT_EQ(sync().pendingCount(), 1);
    EXPECT_FALSE(json::textOf(queued, "uuid").isEmpty());

    EXPECT_FALSE(provider.isAuthenticated());
    EXPECT_TRUE(provider.currentUser().is_null());
    EXPECT_EQ(provider.authToken(), std::nullopt);
    EXPECT_FALSE(provider.hasActiveShift());
    EXPECT_TRUE(provider.activeShift().is_null());
    EXPECT_TRUE(provider.shiftSummary().is_null());
    EXPECT_TRUE(provider.shiftHistory().empty());
    EXPECT_EQ(provider.shiftTrxCount(), 0);
    EXPECT_TRUE(provider.recentSales().empty());
    EXPECT_TRUE(provider.lowStockItems().empty());
    EXPECT_TRUE(provider.adminDashboardData().is_null());
    EXPECT_EQ(logoutCalls, 1);
    // One notification for the whole logout, however many values it resets.
    EXPECT_EQ(changed.count(), 1);
}

TEST_F(AuthProviderTest, LateShiftAndDashboardResultsNeverRepopulateASignedOutState) {
    server.enqueue("POST", "auth/login",
                   FakeReply::json(j(R"({"status":"success","token":"tok-1","user":{"user_id":12,"branch_id":4}})")));
    wait(provider.login(QStringLiteral("admin"), QStringLiteral("pw")));
    // Removes what the sign-in wrote, so an operator or branch found at the end must have been
    // written after this line.
    wait(sync().clearSessionContext());

    // The refresh and the dashboard load are answered only after the logout has finished.
    server.clearScript();
    server.on("GET", "shifts/dashboard",
              FakeReply::json(j(R"({"success":true,"data":{"active_shift":{"shift_id":9,"branch_id":4},
                  "shift_trx_count":3,"recent_sales":[{}],"shift_history":[{}]}})")).withDelay(600));
    server.on("GET", "reports/dashboard", FakeReply::json(j(R"({"success":true,"data":{"summary":{}}})")).withDelay(600));
    server.on("POST", "auth/logout", FakeReply::json(j(R"({"status":"success"})")));
    bool refreshDone = false, dashboardDone = false;
    // Neither task is awaited here. Both run up to their request and stay pending, which is why
    // the loading flags are already set on the next lines.
    auto refresh = flagWhenDone(provider.checkActiveShift(), &refreshDone);
    auto dashboard = flagWhenDone(
        provider.loadAdminDashboard(QStringLiteral("2025-03-01"), QStringLiteral("2025-03-04")), &dashboardDone);
    EXPECT_TRUE(provider.isShiftLoading());
    EXPECT_TRUE(provider.isDashboardLoading());

    wait(provider.logout());
    // The logout itself ends the loading state; it does not wait for the two answers still on
    // their way.
    EXPECT_FALSE(provider.isShiftLoading());
    EXPECT_FALSE(provider.isDashboardLoading());
    // Without this wait the checks below would run before the late answers arrive and would prove
    // nothing.
    ASSERT_TRUE(spinUntil([&] { return refreshDone && dashboardDone; }));

    EXPECT_FALSE(provider.isAuthenticated());
    EXPECT_FALSE(provider.hasActiveShift());
    EXPECT_TRUE(provider.activeShift().is_null());
    EXPECT_EQ(provider.shiftTrxCount(), 0);
    EXPECT_TRUE(provider.shiftHistory().empty());
    EXPECT_TRUE(provider.adminDashboardData().is_null());
    EXPECT_FALSE(provider.isShiftLoading());
    EXPECT_FALSE(provider.isDashboardLoading());
    EXPECT_EQ(sync().getMeta(QStringLiteral("operator_user_id")), std::nullopt);
    EXPECT_EQ(sync().getMeta(QStringLiteral("branch_id")), std::nullopt);
}

TEST_F(AuthProviderTest, ALogoutWhoseStoresFailKeepsTheUserAndEndsTheLoadingFlags) {
    server.enqueue("POST", "auth/login", FakeReply::json(j(R"({"status":"success","token":"t","user":{"user_id":1}})")));
    wait(provider.login(QStringLiteral("a"), QStringLiteral("b")));
    server.on("GET", "reports/dashboard", FakeReply::json(j(R"({"success":true,"data":{}})")).withDelay(400));
    server.on("POST", "auth/logout", FakeReply::json(j(R"({"status":"success"})")));
    bool loaded = false;
    auto load = flagWhenDone(provider.loadAdminDashboard(QStringLiteral("2025-03-01"), QStringLiteral("2025-03-02")), &loaded);
    // Set only now, because the sign-in above has to be able to store its token.
    secureStore.failWrites = true;
    // The failure must reach the caller as an exception. The user stays signed in and the logout
    // callback is not called, but the loading flag is dropped all the same.
    EXPECT_FALSE(thrownBy(provider.logout()).isEmpty());
    EXPECT_TRUE(provider.isAuthenticated());
    EXPECT_FALSE(provider.isDashboardLoading());
    EXPECT_EQ(logoutCalls, 0);
    // Lets the delayed load finish while `loaded` still exists, then checks that its end does not
    // turn the flag on again.
    ASSERT_TRUE(spinUntil([&] { return loaded; }));
    EXPECT_FALSE(provider.isDashboardLoading());
}

TEST_F(AuthProviderTest, UpdateUserSavesAndNotifies) {
    QSignalSpy changed(&provider, &AuthProvider::changed);
    wait(provider.updateUser(j(R"({"user_id":1,"full_name":"Baru"})")));
    EXPECT_EQ(provider.currentUser()["full_name"], "Baru");
    // The saved text is compared exactly, so the user is written as it was passed, with no keys
    // added.
    EXPECT_EQ(pref(QStringLiteral("user_data")), QStringLiteral(R"({"user_id":1,"full_name":"Baru"})"));
    EXPECT_EQ(changed.count(), 1);
}

TEST_F(AuthProviderTest, RoleAndPermissionsAreReadFromTheUser) {
    struct Case {
        const char *user;
        std::optional<QString> role;
        QStringList permissions;
    };
    // A role that is missing or null gives way to the portal, but one that is empty or blank does
    // not: it hides the portal and leaves no role. For an object of permissions the keys are
    // ordered as numbers, so 2, 0, 10 is read as 0, 2, 10, where text order would put 10 before 2.
    // An object is also stricter than an array: a 5 among its values makes the whole list empty.
    const Case cases[] = {
        {R"({"role":"Kasir"})", QStringLiteral("kasir"), {}},
        {R"({"portal":"BUMP"})", QStringLiteral("bump"), {}},
        {R"({"role":null,"portal":"BUMP"})", QStringLiteral("bump"), {}},
        {R"({"role":"","portal":"BUMP"})", std::nullopt, {}},
        {R"({"role":7})", QStringLiteral("7"), {}},
        {R"({})", std::nullopt, {}},
        {R"({"permissions":["bump.terminal",5]})", std::nullopt, {QStringLiteral("bump.terminal"), QStringLiteral("5")}},
        {R"({"permissions":"bump.terminal"})", std::nullopt, {}},
        {R"({"role":"  Kasir "})", QStringLiteral("kasir"), {}},
        {R"({"role":" ","portal":"BUMP"})", std::nullopt, {}},
        // A list with holes, as a PHP server sends it: in the order of its keys.
        {R"({"permissions":{"2":"bump.shifts","0":"bump.terminal","10":"bump.reports"}})", std::nullopt,
         {QStringLiteral("bump.terminal"), QStringLiteral("bump.shifts"), QStringLiteral("bump.reports")}},
        {R"({"permissions":{}})", std::nullopt, {}},
        // Any other object is no list.
        {R"({"permissions":{"0":"bump.terminal","a":"bump.shifts"}})", std::nullopt, {}},
        {R"({"permissions":{"0":"bump.terminal","1":5}})", std::nullopt, {}},
        {R"({"permissions":{"-1":"bump.terminal"}})", std::nullopt, {}},
        {R"({"permissions":{"1.5":"bump.terminal"}})", std::nullopt, {}},
        {R"({"permissions":{"0":["bump.terminal"]}})", std::nullopt, {}},
    };
    for (const Case &c : cases) {
        // Each user replaces the one before completely, so a single provider can serve all rows;
        // the `{}` row would otherwise still show the role "7".
        wait(provider.updateUser(j(c.user)));
        EXPECT_EQ(provider.role(), c.role) << c.user;
        EXPECT_EQ(provider.permissions(), c.permissions) << c.user;
    }
    AuthProvider nobody;
    EXPECT_EQ(nobody.role(), std::nullopt);
    EXPECT_TRUE(nobody.permissions().isEmpty());
    // With nobody signed in, even an empty permission name is not granted.
    EXPECT_FALSE(nobody.hasPermission(QString()));
}
