// The multi-factor screen driven through its tiles, fields and buttons.
#include <QAbstractButton>
#include <QDialog>

#include "screen_fixture.h"
#include "screens/auth/mfa_screen.h"

using namespace auth_test;

namespace {

// Drives a real MfaScreen through its widgets. Unlike the login fixture, SetUp opens no page: each
// test calls open() with its own user and methods, and screen is null until then.
class MfaScreenTest : public ScreenFixture {
protected:
    void SetUp() override {
        ScreenFixture::SetUp();
        server.on("GET", "shifts/dashboard", FakeReply::json(j(R"({"success":true,"data":{}})")));
    }
    // Rebuilds the constructor's values from the route arguments. Missing or non-array methods
    // become an empty list, and a missing user becomes an empty object. "/login" gets nullptr
    // here, so the page below the MFA screen is no real LoginScreen.
    QWidget *buildPage(const QString &name, const Json &arguments) override {
        if (name != QLatin1String("/mfa")) return nullptr;
        QStringList methods;
        if (const Json *list = json::member(arguments, "methods"); list && list->is_array())
            for (const Json &m : *list) methods << json::text(m);
        const Json *user = json::member(arguments, "user");
        return new MfaScreen(&provider, user ? *user : Json::object(), methods);
    }
    // Builds the stack a sign-in leaves behind, with "/login" at the bottom and "/mfa" above it.
    // The user must be valid JSON text. It can be called several times in one test, and each call
    // replaces the previous screen.
    MfaScreen *open(const char *user, QStringList methods) {
        Json list = Json::array();
        for (const QString &m : methods) list.push_back(m.toStdString());
        nav->pushAndRemoveAll(QStringLiteral("/login"));
        // An object released with deleteLater stays alive until this event is delivered. Without
        // it, findChild could still find widgets of the old screen, such as an email tile from the
        // previous case when only rfid is offered now.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete); // the previous screen goes
        (void)nav->push(QStringLiteral("/mfa"), Json{{"user", j(user)}, {"methods", list}});
        screen = qobject_cast<MfaScreen *>(nav->currentPage());
        return screen;
    }
    // Returns null when there is no such tile, which the tests use to check that a method is not
    // offered. The key "email" looks up "mfaTile_email".
    QAbstractButton *tile(const char *key) const {
        return window.findChild<QAbstractButton *>(QStringLiteral("mfaTile_") + QString::fromUtf8(key));
    }
    // Waits until the running request has ended or the screen is gone. It returns at once on an
    // idle screen, so the request must have started before the call.
    bool settle() {
        return spinUntil([this] { return !screen || !screen->isBusy(); });
    }
    QPointer<MfaScreen> screen;
};

} // namespace

// Checks which tiles appear for a given list of methods, reopening the screen for every case.
TEST_F(MfaScreenTest, TheOfferedMethodsDecideTheTiles) {
    struct Case {
        QStringList methods;
        bool rfid, email, phone, noMethods;
    };
    // Method names match in any letter case, so "EMAIL" gives the email tile. Unknown names such
    // as "sms" give no tile, but the notice about missing methods appears only when the list
    // itself is empty.
    const Case cases[] = {
        {{"EMAIL", "Phone"}, false, true, true, false},
        {{"rfid"}, true, false, false, false},
        {{"sms", "push"}, false, false, false, false},
        {{}, false, false, false, true},
    };
    for (const Case &c : cases) {
        open(R"({})", c.methods);
        ASSERT_NE(screen, nullptr);
        EXPECT_EQ(tile("rfid") != nullptr, c.rfid) << c.methods.join(',').toStdString();
        EXPECT_EQ(tile("email") != nullptr, c.email);
        EXPECT_EQ(tile("phone") != nullptr, c.phone);
        auto *noMethods = window.findChild<QWidget *>(QStringLiteral("mfaNoMethods"));
        EXPECT_EQ(noMethods != nullptr, c.noMethods);
        // The code section may be missing or hidden at this point. Only a visible one is wrong,
        // since no code has been requested.
        if (auto *section = window.findChild<QWidget *>(QStringLiteral("mfaOtpSection"))) EXPECT_FALSE(section->isVisible());
    }
    // Relies on the empty list being the last case, because only that screen has the notice.
    EXPECT_EQ(window.findChild<QLabel *>(QStringLiteral("mfaNoMethodsTitle"))->text(), "Tidak Ada Metode Verifikasi");
    EXPECT_EQ(window.findChild<QLabel *>(QStringLiteral("mfaNoMethodsHelp"))->text(),
              "Silakan hubungi manajer toko atau administrator POS Anda untuk mereset data MFA.");
}

// The first name present wins, in the order name, full_name, username, and without any of them the
// greeting says "User". Each case drops the field that won before it.
TEST_F(MfaScreenTest, TheGreetingNamesThePendingUser) {
    const std::pair<const char *, const char *> cases[] = {
        {R"({"name":"Nama","full_name":"Lengkap","username":"u"})", "Nama"},
        {R"({"full_name":"Lengkap","username":"u"})", "Lengkap"},
        {R"({"username":"u"})", "u"},
        {R"({})", "User"},
    };
    for (const auto &[user, name] : cases) {
        open(user, {QStringLiteral("email")});
        EXPECT_EQ(window.findChild<QLabel *>(QStringLiteral("mfaGreeting"))->text(),
                  QStringLiteral("Halo %1, silakan verifikasi identitas Anda untuk melanjutkan login.").arg(name));
    }
}

// Follows one screen through a first request, a resend by the same method and a switch to another
// method.
TEST_F(MfaScreenTest, ACodeRequestShowsTheCodeSectionAndCountsTheCooldownDown) {
    open(R"({"user_id":3})", {QStringLiteral("email"), QStringLiteral("phone")});
    // The cooldown comes as the string "2" and must still count as two seconds. The delay keeps
    // the screen busy for the checks after the click.
    server.enqueue("POST", "auth/send-otp", FakeReply::json(j(R"({"status":"success","cooldown":"2"})")).withDelay(150));
    QTest::mouseClick(tile("email"), Qt::LeftButton);
    EXPECT_TRUE(screen->isBusy());
    EXPECT_FALSE(tile("phone")->isEnabled()); // no tile reacts while a request runs
    ASSERT_TRUE(settle());
    EXPECT_EQ(server.lastRequest().body, "method=email");
    EXPECT_EQ(snackText(), "Kode OTP telah dikirim.");
    EXPECT_TRUE(snackIs(ui::SnackKind::Success));
    EXPECT_TRUE(find<QWidget>("mfaOtpSection")->isVisible());
    EXPECT_EQ(find<QLabel>("mfaOtpPrompt")->text(), "Masukkan kode OTP yang telah dikirim ke Email Anda.");
    auto *resend = find<QPushButton>("mfaResendButton");
    // Read right after the reply, before the countdown has taken its first step.
    EXPECT_EQ(resend->text(), "Kirim ulang (2 d)");
    EXPECT_FALSE(resend->isEnabled());
    EXPECT_TRUE(tile("phone")->isEnabled()); // the tiles do not wait for the cooldown
    // Two seconds of countdown need a longer limit here, and 4000 ms leaves room for a slow
    // machine.
    ASSERT_TRUE(spinUntil([&] { return resend->isEnabled(); }, 4000));
    EXPECT_EQ(resend->text(), "Kirim Ulang");
    EXPECT_EQ(screen->cooldown(), 0);

    // The same method keeps the typed code, another one clears it until its reply.
    QTest::keyClicks(find<QLineEdit>("mfaOtpField"), QStringLiteral("12"));
    server.enqueue("POST", "auth/send-otp", FakeReply::json(j(R"({"status":"success","message":"Terkirim lagi"})")));
    QTest::mouseClick(resend, Qt::LeftButton);
    ASSERT_TRUE(settle());
    EXPECT_EQ(server.lastRequest().body, "method=email");
    EXPECT_EQ(find<QLineEdit>("mfaOtpField")->text(), "12");
    EXPECT_EQ(snackText(), "Terkirim lagi");
    EXPECT_EQ(screen->cooldown(), 60); // no cooldown in the reply: 60 seconds

    server.enqueue("POST", "auth/send-otp", FakeReply::json(j(R"({"status":"success"})")).withDelay(200));
    // The 60 second cooldown of the resend is still running, and it holds back only the resend
    // button, not this tile.
    QTest::mouseClick(tile("phone"), Qt::LeftButton);
    // Checked while the reply is still 200 ms away: the section is hidden and the code cleared at
    // the click, so a code for the email cannot be sent with the phone method.
    EXPECT_FALSE(find<QWidget>("mfaOtpSection")->isVisible());
    EXPECT_EQ(find<QLineEdit>("mfaOtpField")->text(), "");
    ASSERT_TRUE(settle());
    EXPECT_EQ(find<QLabel>("mfaOtpPrompt")->text(), "Masukkan kode OTP yang telah dikirim ke WhatsApp Anda.");
}

// A refusal can carry a cooldown as well. It is taken over although no code was sent, so
// isCodeSent() stays false.
TEST_F(MfaScreenTest, ARefusedCodeRequestWithACooldownStillCountsDown) {
    open(R"({})", {QStringLiteral("phone")});
    server.enqueue("POST", "auth/send-otp",
                   FakeReply::json(j(R"({"status":"error","message":"Tunggu dulu","cooldown":45})")));
    QTest::mouseClick(tile("phone"), Qt::LeftButton);
    ASSERT_TRUE(settle());
    EXPECT_EQ(snackText(), "Tunggu dulu");
    EXPECT_TRUE(snackIs(ui::SnackKind::Error));
    EXPECT_EQ(screen->cooldown(), 45);
    EXPECT_FALSE(screen->isCodeSent());

    // The tile still sends during the 45 second cooldown. This refusal has no message, so the
    // general text appears.
    server.enqueue("POST", "auth/send-otp", FakeReply::json(j(R"({"status":"error"})")));
    QTest::mouseClick(tile("phone"), Qt::LeftButton);
    ASSERT_TRUE(settle());
    EXPECT_EQ(snackText(), "Gagal mengirim OTP.");
}

// Takes a code from typing to sign-in: first an incomplete one, then a refused one, then the same
// code accepted.
TEST_F(MfaScreenTest, TheCodeMustHaveSixDigitsAndACheckSignsIn) {
    // The password step left its pending user with the sign-in state.
    server.enqueue("POST", "auth/login", FakeReply::json(j(R"({"status":"mfa_required","user":{"user_id":3}})")));
    // Goes straight to the provider, since no login page is needed to bring it into the pending
    // state. This has to happen before the final check, which ends with the provider signed in.
    wait(provider.login(QStringLiteral("manager"), QStringLiteral("pw")));
    open(R"({"user_id":3})", {QStringLiteral("email")});
    server.enqueue("POST", "auth/send-otp", FakeReply::json(j(R"({"status":"success","cooldown":30})")));
    QTest::mouseClick(tile("email"), Qt::LeftButton);
    ASSERT_TRUE(settle());
    auto *field = find<QLineEdit>("mfaOtpField");
    // The letter and the dash are dropped as they are typed, which leaves five digits, one short
    // of a valid code.
    QTest::keyClicks(field, QStringLiteral("12a3-45"));
    EXPECT_EQ(field->text(), "12345"); // digits only
    // With five digits the check stops at the message, before a verify request is made.
    QTest::keyClick(field, Qt::Key_Return);
    EXPECT_EQ(snackText(), "Masukkan kode OTP 6 digit.");
    // The 6 fills the last place and the 7 is dropped.
    QTest::keyClicks(field, QStringLiteral("67"));
    EXPECT_EQ(field->text(), "123456"); // no seventh digit

    server.enqueue("POST", "auth/verify-mfa", FakeReply::json(j(R"({"status":"error"})")));
    QTest::mouseClick(find<QPushButton>("mfaVerifyButton"), Qt::LeftButton);
    ASSERT_TRUE(settle());
    // The body is compared as a whole, so it must hold the code and the method of the last code
    // request, in this order and nothing else.
    EXPECT_EQ(server.lastRequest().body, "otp_code=123456&otp_method=email");
    EXPECT_EQ(snackText(), "Kode salah.");
    EXPECT_EQ(field->text(), "123456");

    server.enqueue("POST", "auth/verify-mfa",
                   FakeReply::json(j(R"({"status":"success","token":"tok","user":{"name":"M"}})")));
    // The refused code is still in the field, so Return sends it again without new typing.
    QTest::keyClick(field, Qt::Key_Return);
    ASSERT_TRUE(spinUntil([this] { return nav->currentName() == QLatin1String("/home"); }));
    EXPECT_EQ(nav->depth(), 1);
    EXPECT_TRUE(provider.isAuthenticated());
}

// Opens the card dialog three times: cancelled, confirmed with spaces only, and confirmed with a
// real token. Only the third may reach the server.
TEST_F(MfaScreenTest, TheCardDialogHidesTheTokenAndChecksItTrimmed) {
    open(R"({})", {QStringLiteral("rfid"), QStringLiteral("email")});
    QTest::mouseClick(tile("rfid"), Qt::LeftButton);
    QDialog *dialog = nullptr;
    ASSERT_TRUE(spinUntil([&] { return (dialog = ui::findOpenDialog(QStringLiteral("mfaRfidDialog"))) != nullptr; }));
    auto *token = dialog->findChild<QLineEdit *>(QStringLiteral("mfaRfidTokenField"));
    EXPECT_EQ(token->echoMode(), QLineEdit::Password);
    EXPECT_EQ(token->placeholderText(), "Masukkan token kartu RFID");

    // "Batal" sends nothing; an empty token sends nothing.
    dialog->findChild<QPushButton *>(QStringLiteral("dialogCancel"))->click();
    ASSERT_TRUE(spinUntil([] { return ui::findOpenDialog(QStringLiteral("mfaRfidDialog")) == nullptr; }));
    QTest::mouseClick(tile("rfid"), Qt::LeftButton);
    ASSERT_TRUE(spinUntil([&] { return (dialog = ui::findOpenDialog(QStringLiteral("mfaRfidDialog"))) != nullptr; }));
    // Spaces trim to nothing, so even "dialogOk" must not send a request.
    QTest::keyClicks(dialog->findChild<QLineEdit *>(QStringLiteral("mfaRfidTokenField")), QStringLiteral("   "));
    dialog->findChild<QPushButton *>(QStringLiteral("dialogOk"))->click();
    // There is no event to wait for when nothing should happen, so a short pause gives an unwanted
    // request time to show up.
    QTest::qWait(50);
    EXPECT_EQ(server.requestCount(), 0);

    server.enqueue("POST", "auth/verify-mfa", FakeReply::json(j(R"({"status":"error"})")));
    QTest::mouseClick(tile("rfid"), Qt::LeftButton);
    ASSERT_TRUE(spinUntil([&] { return (dialog = ui::findOpenDialog(QStringLiteral("mfaRfidDialog"))) != nullptr; }));
    // Looked up again because this is a newly opened dialog, and the pointer from the first one
    // must not be reused.
    auto *field = dialog->findChild<QLineEdit *>(QStringLiteral("mfaRfidTokenField"));
    EXPECT_EQ(field->text(), ""); // emptied for every dialog
    QTest::keyClicks(field, QStringLiteral(" CARD-9 "));
    QTest::keyClick(field, Qt::Key_Return);
    // Waits for the request first, because settle() alone would return at once if the dialog had
    // not yet made the screen busy.
    ASSERT_TRUE(server.waitForRequests(1));
    ASSERT_TRUE(settle());
    EXPECT_EQ(server.lastRequest().body, "rfid_token=CARD-9");
    // The same bare error reply gives "Kode salah." for a typed code and this text for a card, so
    // the fallback depends on the kind of check.
    EXPECT_EQ(snackText(), "Verifikasi gagal.");
    EXPECT_EQ(nav->currentName(), "/mfa");
}

// The back button is disabled while the code request runs. Afterwards it removes only the MFA page
// and uncovers the login below it.
TEST_F(MfaScreenTest, BackToLoginClosesTheScreenButNotWhileBusy) {
    open(R"({})", {QStringLiteral("email")});
    server.enqueue("POST", "auth/send-otp", FakeReply::json(j(R"({"status":"success"})")).withDelay(200));
    QTest::mouseClick(tile("email"), Qt::LeftButton);
    auto *back = find<QPushButton>("mfaBackButton");
    EXPECT_EQ(back->text(), "Kembali ke Login");
    EXPECT_FALSE(back->isEnabled());
    ASSERT_TRUE(settle());
    QTest::mouseClick(back, Qt::LeftButton);
    EXPECT_EQ(nav->currentName(), "/login");
    EXPECT_EQ(nav->depth(), 1);
}

// Calls the static function directly, so no fixture or screen is needed. Whole numbers count as
// numbers or as text. A missing, non-numeric or fractional value gives the default of 60, and a
// negative one becomes 0, so -5 means no wait.
TEST(MfaCooldown, IsReadFromTheReply) {
    const std::pair<const char *, int> cases[] = {{R"({"cooldown":30})", 30},  {R"({"cooldown":"30"})", 30},
                                                  {R"({})", 60},               {R"({"cooldown":"abc"})", 60},
                                                  {R"({"cooldown":30.5})", 60}, {R"({"cooldown":-5})", 0}};
    for (const auto &[reply, seconds] : cases) EXPECT_EQ(MfaScreen::cooldownOf(Json::parse(reply)), seconds) << reply;
}
