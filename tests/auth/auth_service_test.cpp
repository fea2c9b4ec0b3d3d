// AuthService: request bodies as sent and what each sign-in stores.
#include "auth_fixture.h"
#include "services/auth_service.h"

using namespace auth_test;

namespace {

// Runs the sign-in service against a fake server and checks the request it recorded, the Json the
// caller gets, and what is left in the fake secure store and preferences. Network tests queue a
// reply, wait on the call, then read the stores back through the helpers here. Three roads are
// covered, password, card with PIN and second factor, along with the offline session, device
// provisioning and logout. The token and session id belong in the secure store, the user record in
// the preference `user_data`. Tests that can leave something stored clear both stores before the
// next round, or an old value would decide the check.
class AuthServiceTest : public ApiFixture {
protected:
    AuthService &auth() { return AuthService::instance(); }
    // A missing key comes back as nullopt, which is how the tests state that nothing was stored.
    std::optional<QString> pref(const QString &key) { return wait(StorageService::read(key)); }
    // Takes no key: this is the sign-in token alone. The session id has its own reader, so a reply
    // can leave a session stored while this still gives nullopt.
    std::optional<QString> secret() { return wait(StorageService::secureRead()); }
};

// Builds a list and not a map, so a comparison with the recorded form also checks the order of the
// fields.
QList<std::pair<QString, std::optional<QString>>> form(std::initializer_list<std::pair<const char *, const char *>> items) {
    QList<std::pair<QString, std::optional<QString>>> out;
    for (const auto &[k, v] : items) out.append({QString::fromUtf8(k), QString::fromUtf8(v)});
    return out;
}

} // namespace

TEST_F(AuthServiceTest, PasswordSignInSendsTheFormAndStoresTokenUserAndSession) {
    server.enqueue("POST", "auth/login",
                   FakeReply::json(j(R"({"status":"success","token":"tok-1","session_id":"s-77",
                                        "user":{"user_id":4,"full_name":"Ani","permissions":["bump.terminal"]}})")));
    const Json reply = wait(auth().login(QStringLiteral("ani@x.id"), QStringLiteral("rahasia 1")));

    const RecordedRequest r = server.lastRequest();
    EXPECT_EQ(r.method, "POST");
    EXPECT_EQ(r.apiPath(), "auth/login");
    EXPECT_EQ(r.header("Content-Type"), "application/x-www-form-urlencoded");
    EXPECT_EQ(r.formItems(), form({{"identifier", "ani@x.id"}, {"password", "rahasia 1"},
                                   {"device_name", "Brevolan POS Desktop (Linux)"}}));
    // The raw body pins the encoding, which the decoded items above cannot show: `@` goes out as
    // %40, a blank as `+`, and the brackets of the device name as %28 and %29.
    EXPECT_EQ(r.body, "identifier=ani%40x.id&password=rahasia+1&device_name=Brevolan+POS+Desktop+%28Linux%29");

    EXPECT_EQ(reply["token"], "tok-1");
    EXPECT_EQ(secret(), QStringLiteral("tok-1"));
    // Looks the entry up by name in the fake store itself, since reading through the service would
    // not show which store holds the session id.
    EXPECT_EQ(secureStore.entries.value(QStringLiteral("ci_session")), QStringLiteral("s-77"));
    EXPECT_EQ(pref("ci_session"), std::nullopt);  // never in the plain preferences
    // The password road stores the user as the server sent it, with the same keys in the same
    // order. The card road adds ids and names first.
    EXPECT_EQ(pref("user_data"), QStringLiteral(R"({"user_id":4,"full_name":"Ani","permissions":["bump.terminal"]})"));
}

// The password road goes by `status`: the second reply has `success` true, a token and a user, yet
// stores neither token nor user because it has no status. All three replies reach the caller
// unchanged. The session id is kept even from a refusal, and later requests send it back as a
// cookie.
TEST_F(AuthServiceTest, PasswordRepliesOtherThanASuccessStoreOnlyTheSession) {
    const char *replies[] = {
        R"({"status":"mfa_required","user":{"user_id":4},"methods":["email"],"session_id":"s-1"})",
        R"({"success":true,"token":"tok","user":{"user_id":4},"session_id":"s-1"})",
        R"({"status":"error","message":"Salah","session_id":"s-1"})",
    };
    for (const char *text : replies) {
        // Each reply carries the same session id, so without clearing, the value from the first
        // round would satisfy the check in the next ones.
        preferences.values.clear();
        secureStore.entries.clear();
        server.enqueue("POST", "auth/login", FakeReply::json(j(text)));
        const Json reply = wait(auth().login(QStringLiteral("a"), QStringLiteral("b")));
        EXPECT_EQ(reply, j(text)) << text;
        EXPECT_EQ(wait(StorageService::sessionRead()), QStringLiteral("s-1")) << text;
        EXPECT_EQ(pref("user_data"), std::nullopt) << text;
        EXPECT_EQ(secret(), std::nullopt) << text;
    }
    // A session id that is no id is not stored, as the server client would not store it.
    secureStore.entries.clear();
    server.enqueue("POST", "auth/login", FakeReply::json(j(R"({"status":"mfa_required","session_id":{"a":1}})")));
    wait(auth().login(QStringLiteral("a"), QStringLiteral("b")));
    EXPECT_EQ(wait(StorageService::sessionRead()), std::nullopt);
}

// A success that names no usable token or no user is a failed sign-in on every road: the
// clear message, and nothing stored (token, user record, session id).
TEST_F(AuthServiceTest, ASuccessWithoutATokenOrAUserIdSignsNobodyIn) {
    // The entire reply expected from the password and second factor roads. Comparing whole maps
    // shows that the server's own cheerful message and its session id do not leak through.
    const Json refused = Json{{"status", "error"}, {"message", AuthService::kSignInIncomplete.toStdString()}};
    // One character over the bound and made of plain letters, so that only its length can be the
    // reason for refusal.
    const std::string longToken(AuthService::kMaxTokenChars + 1, 'a');
    // One faulty sign-in, sent over all three roads. Apart from the first row, a row spoils either
    // the token or the user and keeps the other sound, so a pass shows that this one fault is
    // enough.
    struct Case {
        const char *name;
        Json token; // discarded: the key is left out
        Json user;
    };
    // A mark for "leave the key out", kept apart from a JSON null, which the first row sends as a
    // real value.
    const Json discarded = Json::value_t::discarded;
    // Ids must not be bent into shape: 4.5 is not cut to 4, and true is not read as 1. The last
    // number is 2 to the power 64, one more than the largest unsigned 64-bit value.
    const Case cases[] = {
        {"everything null", nullptr, j(R"({"user_id":null,"id":null,"bump_user_id":null,"full_name":null,"role":null})")},
        {"no token", discarded, j(R"({"user_id":4})")},
        {"empty token", "", j(R"({"user_id":4})")},
        {"a number for a token", 12345, j(R"({"user_id":4})")},
        {"a token with a blank", "tok en", j(R"({"user_id":4})")},
        {"a token that breaks the header", "tok\r\nX-Evil: 1", j(R"({"user_id":4})")},
        {"a token past its bound", longToken, j(R"({"user_id":4})")},
        {"no user", "tok", discarded},
        {"a user that is no map", "tok", j("[4]")},
        {"a user without an id", "tok", j(R"({"full_name":"Ani"})")},
        {"user id 0", "tok", j(R"({"user_id":0})")},
        {"user id -3", "tok", j(R"({"user_id":-3})")},
        {"user id 4.5", "tok", j(R"({"user_id":4.5})")},
        {"user id true", "tok", j(R"({"user_id":true})")},
        {"user id blank", "tok", j(R"({"user_id":"  "})")},
        {"user id the text 0", "tok", j(R"({"user_id":"0"})")},
        {"user id past 64 bits", "tok", j(R"({"id":18446744073709551616})")},
    };
    // The three roads share the same stores, so this runs before each call; otherwise a leak on
    // one road would be reported on the next.
    const auto clean = [this] {
        preferences.values.clear();
        secureStore.entries.clear();
    };
    // Checks the session id too: a success that is refused keeps none, unlike the plain refusals
    // and pending sign-ins of the test before.
    const auto nothingStored = [this](const char *road, const char *name) {
        EXPECT_EQ(secret(), std::nullopt) << road << ": " << name;
        EXPECT_EQ(pref("user_data"), std::nullopt) << road << ": " << name;
        EXPECT_EQ(wait(StorageService::sessionRead()), std::nullopt) << road << ": " << name;
    };
    for (const Case &c : cases) {
        // Password.
        Json login{{"status", "success"}, {"message", "Login berhasil"}, {"session_id", "s-9"}};
        if (!c.token.is_discarded()) login["token"] = c.token;
        if (!c.user.is_discarded()) login["user"] = c.user;
        clean();
        server.enqueue("POST", "auth/login", FakeReply::json(login));
        EXPECT_EQ(wait(auth().login(QStringLiteral("a"), QStringLiteral("b"))), refused) << c.name;
        nothingStored("password", c.name);

        // Card and PIN.
        Json data = Json::object();
        if (!c.token.is_discarded()) data["token"] = c.token;
        if (!c.user.is_discarded()) data["user"] = c.user;
        clean();
        // The card road finds token and user under `data`, while the session id stays at the top
        // level.
        server.enqueue("POST", "auth/login-rfid",
                       FakeReply::json(Json{{"success", true}, {"message", "Login RFID berhasil"}, {"data", data}, {"session_id", "s-9"}}));
        // The card road adds `offline_error` to its error map. It is false here because the server
        // did answer.
        Json card = refused;
        card["offline_error"] = false;
        EXPECT_EQ(wait(auth().loginRfid(QStringLiteral("d"), QStringLiteral("1"), QStringLiteral("c"))), card) << c.name;
        nothingStored("card", c.name);

        // Second factor, after a pending sign-in whose record names nobody either.
        Json verify{{"status", "success"}, {"message", "Verifikasi berhasil"}, {"session_id", "s-9"}};
        if (!c.token.is_discarded()) verify["token"] = c.token;
        if (!c.user.is_discarded()) verify["user"] = c.user;
        clean();
        server.enqueue("POST", "auth/verify-mfa", FakeReply::json(verify));
        // The pending record must lack an id here. With one, the rows that only lack a user id
        // could succeed, as the record with `user_id` 5 does at the end of this test.
        EXPECT_EQ(wait(auth().verifyMfa(j(R"({"otp_code":"123456"})"), j(R"({"full_name":"Ani"})"))), refused) << c.name;
        nothingStored("second factor", c.name);
    }

    // Ids as texts are ids; a second factor may take the id from the pending record.
    for (const char *user : {R"({"user_id":"u-7"})", R"({"bump_user_id":"12"})", R"({"id":9})"}) {
        clean();
        // Each of the three id keys is enough alone, and `u-7` shows that a text need not be a
        // number. Only a blank text and the text 0 were refused above.
        server.enqueue("POST", "auth/login", FakeReply::json(Json{{"status", "success"}, {"token", "tok"}, {"user", j(user)}}));
        EXPECT_EQ(wait(auth().login(QStringLiteral("a"), QStringLiteral("b")))["status"], "success") << user;
        EXPECT_EQ(secret(), QStringLiteral("tok")) << user;
    }
    clean();
    server.enqueue("POST", "auth/verify-mfa", FakeReply::json(j(R"({"status":"success","token":"t-m","user":{"name":"M"}})")));
    EXPECT_EQ(wait(auth().verifyMfa(j(R"({"otp_code":"123456"})"), j(R"({"user_id":5})")))["status"], "success");
    EXPECT_EQ(secret(), QStringLiteral("t-m"));
}

TEST_F(AuthServiceTest, CardSignInSendsJsonAndStoresTheNormalisedUser) {
    server.enqueue("POST", "auth/login-rfid",
                   FakeReply::json(j(R"({"success":true,"message":"Halo",
                       "data":{"token":"tok-r","credential_expires_at":"2025-03-10 00:00:00",
                               "user":{"bump_user_id":9,"full_name":"Budi","branch_id":2}}})")));
    // The arguments are device, PIN, card, but the body below puts the card before the PIN. The
    // PIN stays a text, so 0042 keeps its leading zeros.
    const Json reply = wait(auth().loginRfid(QStringLiteral("dev-1"), QStringLiteral("0042"), QStringLiteral("CARD-9")));

    const RecordedRequest r = server.lastRequest();
    EXPECT_EQ(r.apiPath(), "auth/login-rfid");
    EXPECT_TRUE(r.header("Content-Type").startsWith("application/json"));
    EXPECT_EQ(r.body, R"({"device_id":"dev-1","rfid":"CARD-9","pin":"0042"})");

    // `bump_user_id` 9 fills `id` and `user_id`, and `full_name` fills `name` and `display_name`.
    // The added keys come after those the server sent.
    const Json user = j(R"({"bump_user_id":9,"full_name":"Budi","branch_id":2,"id":9,"user_id":9,
                           "name":"Budi","display_name":"Budi"})");
    // The nested reply is flattened into the shape of the password road, with `success` true
    // turned into `status` success. Comparing the dumped texts checks the order of the keys as
    // well.
    EXPECT_EQ(dumped(reply), dumped(Json{{"status", "success"}, {"token", "tok-r"}, {"user", user},
                                         {"credential_expires_at", "2025-03-10 00:00:00"}, {"message", "Halo"}}));
    EXPECT_EQ(secret(), QStringLiteral("tok-r"));
    EXPECT_EQ(pref("user_data"), QString::fromStdString(user.dump()));

    // A status that is no known good word signs in, but renews no offline credential.
    server.enqueue("POST", "auth/login-rfid",
                   FakeReply::json(j(R"({"success":true,"data":{"status":"pending","token":"tok-p",
                       "credential_expires_at":"2030-01-01 00:00:00","user":{"bump_user_id":9}}})")));
    const Json pending = wait(auth().loginRfid(QStringLiteral("dev-1"), QStringLiteral("0042"), QStringLiteral("CARD-9")));
    EXPECT_EQ(pending["status"], "success");
    // The date the server sent is withheld. The key must still be there holding null, since a
    // const Json may not be indexed by a key it lacks.
    EXPECT_TRUE(pending["credential_expires_at"].is_null());
}

TEST_F(AuthServiceTest, CardSignInFailuresBecomeItsOwnErrorMapAndStoreNothing) {
    struct Case {
        FakeReply reply;
        const char *expected;
    };
    // The server's message is passed on when there is one, otherwise a fixed text stands in. The
    // fourth reply fails because this road wants `success` true and `status` alone will not do,
    // the reverse of the password road. The barred replies carry a token and a user id, so their
    // status is what refuses them, even when written with a capital.
    const Case cases[] = {
        {FakeReply::json(j(R"({"success":true,"message":"x","data":[1]})")),
         R"({"status":"error","message":"x","offline_error":false})"},
        {FakeReply::json(j(R"({"success":true,"data":null})")),
         R"({"status":"error","message":"Login RFID gagal","offline_error":false})"},
        {FakeReply::json(j(R"({"success":false,"message":"Kartu diblokir"})")),
         R"({"status":"error","message":"Kartu diblokir","offline_error":false})"},
        {FakeReply::json(j(R"({"status":"success","data":{"token":"t","user":{"id":1}}})")),
         R"({"status":"error","message":"Login RFID gagal","offline_error":false})"},
        // A status that bars the card or the device, at either level.
        {FakeReply::json(j(R"({"success":true,"data":{"status":"revoked","token":"t","user":{"id":1},
                                                         "credential_expires_at":"2030-01-01 00:00:00"}})")),
         R"({"status":"error","message":"Login RFID gagal","offline_error":false})"},
        {FakeReply::json(j(R"({"success":true,"status":"Suspended","message":"Kartu ditangguhkan",
                               "data":{"token":"t","user":{"id":1}}})")),
         R"({"status":"error","message":"Kartu ditangguhkan","offline_error":false})"},
    };
    // The stores are not cleared between rounds: no round may store anything, so a leak fails its
    // own round and those after it.
    for (const Case &c : cases) {
        server.enqueue("POST", "auth/login-rfid", c.reply);
        const Json reply = wait(auth().loginRfid(QStringLiteral("d"), QStringLiteral("1"), QStringLiteral("c")));
        EXPECT_EQ(dumped(reply), c.expected);
        EXPECT_EQ(secret(), std::nullopt);
        EXPECT_EQ(pref("user_data"), std::nullopt);
    }
}

// A sign-in reply whose markers disagree (a success by one, a failure by another) signs nobody
// in, on every road, and stores no token or user record.
TEST_F(AuthServiceTest, ASignInThatAlsoSaysFailureSignsNobodyIn) {
    // `run` is a function so that the request starts only after its reply has been queued.
    // `expected` is either the dumped reply or the mark SIGNIN_INCOMPLETE, which is exchanged
    // below for the map with the service's own message.
    struct Road {
        const char *path;
        const char *reply;
        std::function<Json()> run;
        const char *expected;
    };
    // The card road passes on the server's message, while the other two replace it with the fixed
    // one. In the last row the text "false" counts as a failure just as the boolean does.
    const Road roads[] = {
        {"auth/login", R"({"status":"success","success":false,"message":"Akun dikunci","token":"t","user":{"user_id":4}})",
         [&] { return wait(auth().login(QStringLiteral("a"), QStringLiteral("b"))); },
         "SIGNIN_INCOMPLETE"},
        {"auth/login-rfid", R"({"success":true,"status":"error","message":"Kartu diblokir","data":{"token":"t","user":{"id":1}}})",
         [&] { return wait(auth().loginRfid(QStringLiteral("d"), QStringLiteral("1"), QStringLiteral("c"))); },
         R"({"status":"error","message":"Kartu diblokir","offline_error":false})"},
        {"auth/verify-mfa", R"({"status":"success","success":"false","message":"OTP salah","token":"t","user":{"id":2}})",
         [&] { return wait(auth().verifyMfa(j(R"({"otp_code":"1"})"), j(R"({"user_id":2})"))); },
         "SIGNIN_INCOMPLETE"},
    };
    for (const Road &road : roads) {
        preferences.values.clear();
        secureStore.entries.clear();
        server.enqueue("POST", QString::fromLatin1(road.path), FakeReply::json(j(road.reply)));
        const std::string expected = std::string(road.expected) == "SIGNIN_INCOMPLETE"
                                         ? dumped(Json{{"status", "error"}, {"message", json::str(AuthService::kSignInIncomplete)}})
                                         : std::string(road.expected);
        EXPECT_EQ(dumped(road.run()), expected) << road.path;
        EXPECT_EQ(secret(), std::nullopt) << road.path;
        EXPECT_EQ(pref("user_data"), std::nullopt) << road.path;
    }
}

TEST_F(AuthServiceTest, CardSignInPassesATimeOutOnUnchanged) {
    ApiService::setTimeoutsForTesting(1000, std::nullopt);
    // The reply is held back for 4000 against a limit of 1000, so the call gives up before the
    // success can arrive.
    server.enqueue("POST", "auth/login-rfid", FakeReply::json(j(R"({"success":true})")).withDelay(4000));
    // `offline_error` is true here, where refusals by the server have it false. The card road must
    // not rebuild this map as it does for refusals, or both that flag and `_unknown` would be
    // lost.
    const Json reply = wait(auth().loginRfid(QStringLiteral("d"), QStringLiteral("1"), QStringLiteral("c")));
    // (Marked as a write that may have arrived.)
    EXPECT_EQ(dumped(reply), R"({"status":"error","message":"Koneksi timeout. Periksa jaringan Anda.","offline_error":true,)"
                             R"("_unknown":"no_answer"})");
}

// In the last case the null `id` takes 5 from `user_id` and not B3 from `bump_user_id`. Ids that
// are present stay as they are, even when they disagree with one another.
TEST_F(AuthServiceTest, NormalizeUserFillsIdsAndNamesFromOneAnother) {
    EXPECT_EQ(dumped(AuthService::normalizeUser(j(R"({"user_id":7,"full_name":"Sari"})"))),
              R"({"user_id":7,"full_name":"Sari","id":7,"bump_user_id":7,"name":"Sari","display_name":"Sari"})");
    // With nothing to copy from, ids become null but names become empty texts, so all six keys
    // exist whatever was sent.
    EXPECT_EQ(dumped(AuthService::normalizeUser(j(R"({"role":"kasir"})"))),
              R"({"role":"kasir","id":null,"user_id":null,"bump_user_id":null,"name":"","full_name":"","display_name":""})");
    // Present values win in the order of their keys; null counts as absent.
    EXPECT_EQ(dumped(AuthService::normalizeUser(
                  j(R"({"id":null,"bump_user_id":"B3","user_id":5,"display_name":"D","name":null})"))),
              R"({"id":5,"bump_user_id":"B3","user_id":5,"display_name":"D","name":"D","full_name":"D"})");
}

TEST_F(AuthServiceTest, OfflineSessionStoresTheMarkerTokenAndAnOfflineUser) {
    wait(auth().storeOfflineSession(j(R"({"id":3,"full_name":"Rina"})")));
    // A fixed word fills the place of a server token, so a stored token does not by itself mean
    // that the server signed anyone in.
    EXPECT_EQ(secret(), QStringLiteral("offline"));
    const Json saved = Json::parse(pref("user_data").value_or(QString()).toStdString());
    EXPECT_EQ(saved["mode"], "offline");
    // Only `id` and `full_name` were given, so this and the display name show that the offline
    // user gets its missing ids and names filled in too.
    EXPECT_EQ(saved["user_id"], 3);
    EXPECT_EQ(saved["display_name"], "Rina");
}

TEST_F(AuthServiceTest, SecondFactorStoresTheTokenAndTheUserOnlyWhenSent) {
    server.enqueue("POST", "auth/verify-mfa", FakeReply::json(j(R"({"status":"success","token":"t-m"})")));
    wait(auth().verifyMfa(j(R"({"otp_code":"123456","otp_method":"email"})"), j(R"({"user_id":2})")));
    // The given map goes out as a form, with its fields in the order of the map.
    EXPECT_EQ(server.lastRequest().body, "otp_code=123456&otp_method=email");
    EXPECT_EQ(secret(), QStringLiteral("t-m"));
    // The pending record served to prove who is signing in, but it is not stored in place of the
    // user the reply left out.
    EXPECT_EQ(pref("user_data"), std::nullopt);

    server.enqueue("POST", "auth/verify-mfa", FakeReply::json(j(R"({"status":"success","token":"t-n","user":{"id":2}})")));
    // Without a pending record, the id in the reply has to be enough.
    wait(auth().verifyMfa(j(R"({"rfid_token":"CARD"})")));
    EXPECT_EQ(server.lastRequest().body, "rfid_token=CARD");
    EXPECT_EQ(secret(), QStringLiteral("t-n"));
    // Stored as sent, without the extra ids and names that the card road adds.
    EXPECT_EQ(pref("user_data"), QStringLiteral(R"({"id":2})"));

    server.enqueue("POST", "auth/send-otp", FakeReply::json(j(R"({"status":"success","cooldown":30})")));
    EXPECT_EQ(wait(auth().sendMfaOtp(QStringLiteral("phone")))["cooldown"], 30);
    EXPECT_EQ(server.lastRequest().body, "method=phone");
}

TEST_F(AuthServiceTest, ProvisioningSendsJsonInItsKeyOrder) {
    server.enqueue("POST", "auth/provision-device", FakeReply::json(j(R"({"success":true,"message":"ok"})")));
    const Json reply = wait(auth().provisionDevice(3, QStringLiteral("dev-9"), QStringLiteral("Kasir Mobile"),
                                                   j(R"([{"bump_user_id":4,"pin":"1111"}])")));
    EXPECT_EQ(reply["message"], "ok");
    // The branch is the first argument but the second key of the body; comparing the raw text pins
    // that order.
    EXPECT_EQ(server.lastRequest().body,
              R"({"device_id":"dev-9","branch_id":3,"device_label":"Kasir Mobile","staff":[{"bump_user_id":4,"pin":"1111"}]})");
}

TEST_F(AuthServiceTest, LogoutTellsTheServerThenDeletesTheSignInEvenWithoutAServer) {
    // The session id is seeded in the plain preferences, and the cookie checked below still
    // carries it, so logout has to clear it from there as well as from the secure store.
    preferences.values = {{"ci_session", "s-1"}, {"user_data", "{}"}, {"active_shift", "{}"}, {"dark_mode", true}};
    secureStore.entries = {{"auth_token", "tok"}};
    server.enqueue("POST", "auth/logout", FakeReply::json(j(R"({"status":"success"})")));
    wait(auth().logout());
    const RecordedRequest r = server.lastRequest();
    EXPECT_EQ(r.apiPath(), "auth/logout");
    EXPECT_EQ(r.header("Cookie"), "ci_session=s-1");
    // Cookie and token on the recorded request show the order of steps: had the deletions run
    // first, there would have been nothing left to send.
    EXPECT_EQ(r.header("Authorization"), "Bearer tok");
    EXPECT_TRUE(secureStore.entries.isEmpty());
    // The open shift goes with the sign-in, while a setting such as `dark_mode` outlives it.
    EXPECT_EQ(preferences.values.keys(), QStringList{QStringLiteral("dark_mode")});

    // No server at all: the local deletions still run.
    preferences.values = {{"ci_session", "s-2"}, {"user_data", "{}"}, {"active_shift", "{}"}};
    secureStore.entries = {{"auth_token", "tok"}};
    server.stop();
    // The failed request must neither escape from logout nor end it early, or the token would stay
    // on the device.
    wait(auth().logout());
    EXPECT_TRUE(secureStore.entries.isEmpty());
    EXPECT_TRUE(preferences.values.isEmpty());
}
