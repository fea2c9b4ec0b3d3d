// The login screen driven through its widgets with QTest keys and clicks.
#include "screen_fixture.h"
#include "screens/auth/login_screen.h"
#include "services/auth_service.h"

using namespace auth_test;

namespace {

// Drives a real LoginScreen through its widgets, which are looked up by object name, and reads the
// outcome from three places: the snack text, the current route and the requests the fake server
// recorded. Every test starts with the login page as the only page on the navigator.
class LoginScreenTest : public ScreenFixture {
protected:
    void SetUp() override {
        ScreenFixture::SetUp();
        // These replies are set up before the page exists. The tests that sign in queue only the
        // auth reply themselves, so a request to either path on the way to "/home" is answered
        // from here.
        server.on("GET", "shifts/dashboard", FakeReply::json(j(R"({"success":true,"data":{}})")));
        server.on("GET", "sync/staff", FakeReply::json(j(R"({"success":false})")));
        // Leaves the login alone on the stack, so a depth of 2 later means one page above it and a
        // depth of 1 at "/home" means the login was replaced.
        nav->pushAndRemoveAll(QStringLiteral("/login"));
        screen = qobject_cast<LoginScreen *>(nav->currentPage());
        // The cast gives null when the current page is not a LoginScreen. A fatal failure in SetUp
        // makes GoogleTest skip the test body, so the tests can use screen unchecked.
        ASSERT_NE(screen, nullptr);
    }
    // Any route other than "/login" yields nullptr here, so tests check "/home", "/mfa" and
    // "/elsewhere" by route name, depth and arguments, not by their widgets.
    QWidget *buildPage(const QString &name, const Json &) override {
        return name == QLatin1String("/login") ? new LoginScreen(&provider) : nullptr;
    }

    // Replaces the field's content instead of adding to it, so an empty text simply empties the
    // field. The text goes in as single key events, which pass through the same input handling as
    // a user's typing.
    void type(const char *field, const QString &text) {
        auto *f = find<QLineEdit>(field);
        f->clear();
        QTest::keyClicks(f, text);
    }
    void enterIn(const char *field) { QTest::keyClick(find<QLineEdit>(field), Qt::Key_Return); }
    void click(const char *button) { QTest::mouseClick(find<QPushButton>(button), Qt::LeftButton); }
    // Waits for the running request to end. A screen that has been destroyed counts as settled
    // too. An idle screen satisfies it at once, so call it only after the action that makes the
    // screen busy.
    bool settle() {
        return spinUntil([this] { return !screen || !screen->isBusy(); });
    }

    // QPointer turns null when the page is destroyed, which lets settle() test it instead of
    // reading a dead object.
    QPointer<LoginScreen> screen;
};

} // namespace

// Covers what each mode shows and its check for missing input. Four incomplete attempts are made,
// two per mode, and the request count at the end covers them all.
TEST_F(LoginScreenTest, BothModesShowTheirFieldsAndCheckThemWithoutARequest) {
    // Password mode.
    EXPECT_EQ(screen->mode(), LoginScreen::kModePassword);
    EXPECT_EQ(find<QPushButton>("loginSubmit")->text(), "MASUK KE SISTEM");
    EXPECT_TRUE(find<QPushButton>("loginForgotPassword")->isVisible());
    EXPECT_TRUE(find<QLineEdit>("loginIdentifier")->isVisible());
    EXPECT_EQ(find<QLineEdit>("loginIdentifier")->placeholderText(), "ID / Email / Nomor Induk");
    EXPECT_EQ(find<QLineEdit>("loginPassword")->placeholderText(), "Masukkan password");
    EXPECT_EQ(find<QLineEdit>("loginPassword")->echoMode(), QLineEdit::Password);
    EXPECT_FALSE(find<QLineEdit>("loginRfidToken")->isVisible());

    type("loginIdentifier", QStringLiteral("admin"));
    // The identifier is filled and the password is still empty, so Return from the first field
    // already runs the check.
    enterIn("loginIdentifier");
    EXPECT_EQ(snackText(), "ID dan Password wajib diisi.");
    EXPECT_TRUE(snackIs(ui::SnackKind::Normal));
    clearSnack();
    type("loginPassword", QStringLiteral("rahasia"));
    // Now the other way round: the password is present and the identifier is emptied, this time
    // sent with the button.
    type("loginIdentifier", QString());
    click("loginSubmit");
    EXPECT_EQ(snackText(), "ID dan Password wajib diisi.");

    // Card mode: the texts typed so far stay.
    click("loginModeRfid");
    EXPECT_EQ(screen->mode(), LoginScreen::kModeRfid);
    EXPECT_EQ(find<QPushButton>("loginSubmit")->text(), "MASUK DENGAN RFID");
    EXPECT_FALSE(find<QPushButton>("loginForgotPassword")->isVisible());
    EXPECT_TRUE(find<QLineEdit>("loginRfidToken")->isVisible());
    EXPECT_EQ(find<QLineEdit>("loginRfidToken")->placeholderText(), "Scan kartu kasir");
    EXPECT_EQ(find<QLineEdit>("loginPin")->placeholderText(), "****");
    // The card token is never shown, whatever the eye button says.
    EXPECT_EQ(find<QLineEdit>("loginRfidToken")->echoMode(), QLineEdit::Password);

    clearSnack();
    // Three spaces pass as typed text but count as an empty token, because the token is trimmed
    // before the check. The PIN is filled, so only the token can cause the refusal.
    type("loginRfidToken", QStringLiteral("   "));
    type("loginPin", QStringLiteral("1234"));
    enterIn("loginPin");
    EXPECT_EQ(snackText(), "RFID kasir dan PIN wajib diisi.");
    clearSnack();
    // The token is valid now and the PIN is empty. The same message must appear, with Return
    // pressed in the token field.
    type("loginRfidToken", QStringLiteral("CARD"));
    type("loginPin", QString());
    enterIn("loginRfidToken");
    EXPECT_EQ(snackText(), "RFID kasir dan PIN wajib diisi.");

    click("loginModePassword");
    EXPECT_EQ(find<QLineEdit>("loginPassword")->text(), "rahasia");
    EXPECT_EQ(server.requestCount(), 0);
}

// Both eye actions work on one shared state: the first trigger comes from the password field, the
// second from the PIN field, and each one changes both fields. The card token stays masked
// throughout.
TEST_F(LoginScreenTest, TheEyeShowsAndHidesPasswordAndPinTogether) {
    window.findChild<QAction *>(QStringLiteral("loginPasswordVisibility"))->trigger();
    EXPECT_FALSE(screen->isObscured());
    EXPECT_EQ(find<QLineEdit>("loginPassword")->echoMode(), QLineEdit::Normal);
    EXPECT_EQ(find<QLineEdit>("loginPin")->echoMode(), QLineEdit::Normal);
    EXPECT_EQ(find<QLineEdit>("loginRfidToken")->echoMode(), QLineEdit::Password);
    window.findChild<QAction *>(QStringLiteral("loginPinVisibility"))->trigger();
    EXPECT_EQ(find<QLineEdit>("loginPassword")->echoMode(), QLineEdit::Password);
    EXPECT_EQ(find<QLineEdit>("loginPin")->echoMode(), QLineEdit::Password);
}

// In password mode nothing is trimmed: an identifier of two spaces passes the required check and
// goes out unchanged, unlike a card token made of spaces.
TEST_F(LoginScreenTest, APasswordSignInSendsTheTextsAsTypedAndOpensHome) {
    // The 200 ms delay holds the request open long enough for the busy state to be checked below.
    server.enqueue("POST", "auth/login",
                   FakeReply::json(j(R"({"status":"success","token":"t","user":{"user_id":1}})")).withDelay(200));
    type("loginIdentifier", QStringLiteral("  "));
    type("loginPassword", QStringLiteral(" pw "));
    enterIn("loginPassword");
    EXPECT_TRUE(screen->isBusy());
    EXPECT_FALSE(find<QPushButton>("loginSubmit")->isEnabled());
    EXPECT_TRUE(find<QWidget>("busyIndicator")->isVisible());
    // A second submit here would show up as a second entry in requests, which must hold exactly
    // one.
    enterIn("loginPassword"); // ignored while busy
    ASSERT_TRUE(spinUntil([this] { return nav->currentName() == QLatin1String("/home"); }));
    EXPECT_EQ(nav->depth(), 1);
    const auto requests = server.requestsTo(QStringLiteral("auth/login"));
    // Fatal on purpose, since the next lines index requests[0].
    ASSERT_EQ(requests.size(), 1);
    EXPECT_EQ(requests[0].formValue(QStringLiteral("identifier")), QStringLiteral("  "));
    EXPECT_EQ(requests[0].formValue(QStringLiteral("password")), QStringLiteral(" pw "));
    EXPECT_TRUE(provider.isAuthenticated());
}

// The MFA page is pushed on top of the login instead of replacing it, so going back finds the
// login idle with its identifier still filled in.
TEST_F(LoginScreenTest, ASecondFactorOpensTheMfaRouteAboveTheLogin) {
    server.enqueue("POST", "auth/login",
                   FakeReply::json(j(R"({"status":"mfa_required","user":{"user_id":3},"session_id":"s-9"})")));
    type("loginIdentifier", QStringLiteral("manager"));
    type("loginPassword", QStringLiteral("pw"));
    click("loginSubmit");
    ASSERT_TRUE(spinUntil([this] { return nav->currentName() == QLatin1String("/mfa"); }));
    EXPECT_EQ(nav->depth(), 2);
    // The reply has no "methods", yet the route receives an empty list under that key. The
    // comparison is on the dumped text, so the order of the keys counts as well.
    EXPECT_EQ(dumped(lastArguments), R"({"user":{"user_id":3},"methods":[],"session_id":"s-9"})");
    nav->pop();
    EXPECT_EQ(find<QLineEdit>("loginIdentifier")->text(), "manager");
    EXPECT_FALSE(screen->isBusy());
}

// All the replies run against one screen. The fields are typed once before the loop, so every
// click submits the same texts again, which works only because a refusal leaves them in place.
TEST_F(LoginScreenTest, RefusalsShowTheMessageInRedAndKeepTheFields) {
    struct Case {
        FakeReply reply;
        const char *shown;
    };
    // A message from the server is shown even with status 401. A missing message and an empty one
    // both fall back to the general text, and a body that is not JSON gets its own text even with
    // status 200.
    const Case cases[] = {
        {FakeReply::json(j(R"({"status":"error","message":"Password salah"})"), 401), "Password salah"},
        {FakeReply::json(j(R"({"status":"error"})")), "Gagal masuk ke sistem."},
        {FakeReply::json(j(R"({"status":"error","message":""})")), "Gagal masuk ke sistem."},
        {FakeReply::text("<html>oops</html>", 200, "text/html"), "Format respons tidak valid."},
    };
    type("loginIdentifier", QStringLiteral("admin"));
    type("loginPassword", QStringLiteral("salah"));
    for (const Case &c : cases) {
        // Two neighbouring cases expect the same text, so a message left over from the case before
        // would make the second one pass without showing anything.
        clearSnack();
        server.enqueue("POST", "auth/login", c.reply);
        click("loginSubmit");
        ASSERT_TRUE(settle());
        EXPECT_EQ(snackText(), c.shown);
        EXPECT_TRUE(snackIs(ui::SnackKind::Error));
        EXPECT_TRUE(find<QPushButton>("loginSubmit")->isEnabled());
        EXPECT_EQ(find<QLineEdit>("loginPassword")->text(), "salah");
    }
    EXPECT_EQ(nav->currentName(), "/login");
}

TEST_F(LoginScreenTest, AnUnexpectedReplyShapeShowsTheErrorAndLeavesTheScreenUsable) {
    // The status says success, but "user" is a string where an object is needed, so this must end
    // as a failed sign-in.
    server.enqueue("POST", "auth/login", FakeReply::json(j(R"({"status":"success","token":"t","user":"admin"})")));
    type("loginIdentifier", QStringLiteral("admin"));
    type("loginPassword", QStringLiteral("pw"));
    click("loginSubmit");
    ASSERT_TRUE(settle());
    EXPECT_EQ(snackText(), AuthService::kSignInIncomplete);
    EXPECT_TRUE(snackIs(ui::SnackKind::Error));
    EXPECT_TRUE(find<QPushButton>("loginSubmit")->isEnabled());
    EXPECT_EQ(find<QPushButton>("loginSubmit")->text(), "MASUK KE SISTEM");
    EXPECT_EQ(nav->currentName(), "/login");

    // And the next attempt goes through.
    server.enqueue("POST", "auth/login", FakeReply::json(j(R"({"status":"success","token":"t","user":{"user_id":1}})")));
    click("loginSubmit");
    ASSERT_TRUE(spinUntil([this] { return nav->currentName() == QLatin1String("/home"); }));
}

// Only the token is trimmed: "  CARD-1 " is sent as CARD-1, while the PIN " 12" keeps its leading
// space.
TEST_F(LoginScreenTest, ACardSignInSendsTheTrimmedTokenAndShowsItsRefusal) {
    click("loginModeRfid");
    server.enqueue("POST", "auth/login-rfid", FakeReply::json(j(R"({"success":false,"message":"Kartu diblokir"})")));
    type("loginRfidToken", QStringLiteral("  CARD-1 "));
    type("loginPin", QStringLiteral(" 12"));
    enterIn("loginPin");
    ASSERT_TRUE(settle());
    // This endpoint receives a JSON body, whereas the password sign-in is read as form values. The
    // dumped value is JSON text, so the quotes belong to the expected string.
    EXPECT_EQ(dumped(server.lastRequest().json()["rfid"]), R"("CARD-1")");
    EXPECT_EQ(dumped(server.lastRequest().json()["pin"]), R"(" 12")");
    EXPECT_EQ(snackText(), "Kartu diblokir");
    EXPECT_TRUE(snackIs(ui::SnackKind::Error));

    // The card endpoint reports through "success" and nests token and user under "data". Nothing
    // is typed again before the click, so the refused attempt must have left both fields filled.
    server.enqueue("POST", "auth/login-rfid",
                   FakeReply::json(j(R"({"success":true,"data":{"token":"t","user":{"bump_user_id":5}}})")));
    click("loginSubmit");
    ASSERT_TRUE(spinUntil([this] { return nav->currentName() == QLatin1String("/home"); }));
    EXPECT_EQ(nav->depth(), 1);
}

// The server is stopped before the click, so no reply can supply the message. The text shown has
// to be the provider's own.
TEST_F(LoginScreenTest, AnOfflineRefusalArrivesWithItsOwnText) {
    click("loginModeRfid");
    server.stop();
    type("loginRfidToken", QStringLiteral("CARD-1"));
    type("loginPin", QStringLiteral("1234"));
    click("loginSubmit");
    ASSERT_TRUE(settle());
    EXPECT_EQ(snackText(), AuthProvider::kCredentialExpiredLogin);
}

// The page is replaced while its request is still running. The late refusal must neither show a
// message nor move the user off the new route.
TEST_F(LoginScreenTest, ASignInThatEndsAfterTheScreenClosedChangesNothing) {
    server.enqueue("POST", "auth/login",
                   FakeReply::json(j(R"({"status":"error","message":"Password salah"})")).withDelay(300));
    type("loginIdentifier", QStringLiteral("a"));
    type("loginPassword", QStringLiteral("b"));
    click("loginSubmit");
    nav->pushAndRemoveAll(QStringLiteral("/elsewhere"));
    // Makes sure the request really went out. Without this the test would also pass if nothing had
    // been sent.
    ASSERT_TRUE(server.waitForRequests(1));
    // Longer than the 300 ms delay of the reply, so the refusal has had time to arrive before the
    // checks.
    QTest::qWait(500);
    EXPECT_EQ(snackText(), QString());
    EXPECT_EQ(nav->currentName(), "/elsewhere");
}

TEST_F(LoginScreenTest, ForgotPasswordExplainsWhomToAsk) {
    click("loginForgotPassword");
    QDialog *dialog = nullptr;
    // The predicate stores the dialog it finds, so the pointer is set once the wait succeeds.
    ASSERT_TRUE(spinUntil([&] { return (dialog = ui::findOpenDialog(QStringLiteral("messageDialog"))) != nullptr; }));
    EXPECT_EQ(dialog->findChild<QLabel *>(QStringLiteral("dialogTitle"))->text(), "Lupa Password");
    EXPECT_EQ(dialog->findChild<QLabel *>(QStringLiteral("dialogMessage"))->text(),
              "Silakan hubungi admin atau manager untuk melakukan reset password akun Anda.");
    auto *close = dialog->findChild<QPushButton *>(QStringLiteral("dialogOk"));
    EXPECT_EQ(close->text(), "Tutup");
    close->click();
    // Looks the dialog up anew instead of using the old pointer, which may no longer be valid
    // after closing.
    EXPECT_TRUE(spinUntil([] { return ui::findOpenDialog(QStringLiteral("messageDialog")) == nullptr; }));
    EXPECT_EQ(server.requestCount(), 0);
}
