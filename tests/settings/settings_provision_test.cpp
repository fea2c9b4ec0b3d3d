// Device provisioning: refusals that send nothing, the exact request, what is stored, and a
// run that finishes after the page has closed.

#include <QDir>
#include <QFile>

#include "settings_fixture.h"

using namespace settings_test;

namespace {

// Helpers that fill and submit the provisioning dialog, serve the pulls that follow an accepted
// run, and collect what was stored. The tests then compare three places: the requests the server
// recorded, the sync metadata, and the page's messages.
class ProvisionTest : public SettingsFixture {
protected:
    // The result is null if no dialog appears, so callers assert on it before using its fields.
    QDialog *openDialog() {
        tap("provisionRow");
        return waitForDialog("provisionDialog");
    }
    // An unknown name gives null and the callers use the result directly, so names must match the
    // dialog's object names exactly.
    static QLineEdit *field(QDialog *d, const char *name) { return d->findChild<QLineEdit *>(QString::fromLatin1(name)); }
    // Without a label the prefilled one stays. setText() would overwrite even a read-only field,
    // so the id is skipped when it is locked; that is why cashier tests can pass an empty id.
    static void fill(QDialog *d, const QString &id, const QString &pin, const QString &again,
                     const std::optional<QString> &label = std::nullopt) {
        if (label) field(d, "provisionLabelField")->setText(*label);
        if (!field(d, "provisionCashierField")->isReadOnly()) field(d, "provisionCashierField")->setText(id);
        field(d, "provisionPinField")->setText(pin);
        field(d, "provisionPinAgainField")->setText(again);
    }
    static void submit(QDialog *d) { QTest::mouseClick(d->findChild<QPushButton *>("provisionSubmitButton"), Qt::LeftButton); }

    // The morning pull of branch `branch`: one staff member, one customer, two products.
    void serveMorningPull() {
        // The staff reply carries the PIN in plain text, so searching storedBytes() for it covers
        // what the pull saves as well as what was typed.
        server.on("GET", "sync/staff", okData(j(R"({"staff": [{"bump_user_id": 12, "username": "kasir9", "pin": "93517",
                                                   "offline_pin_verifier": "$2b$04$abcdefghijklmnopqrstuv"}]})")));
        server.on("GET", "sync/customers", okData(j(R"({"customers": [{"id": 5, "name": "Ali", "owner_type": "santri"}]})")));
        // The two products here are what the page's product count must later show as "2".
        server.on("GET", "sync/products",
                  okData(j(R"({"products": [{"product_id": 1, "product_name": "Roti"}, {"product_id": 2, "product_name": "Susu"}],
                               "sync_timestamp": "2025-03-05T07:00:00"})")));
    }

    // Every byte the program keeps: the database (and its journal) and the preferences.
    QByteArray storedBytes() const {
        // Reads the files as raw bytes and not through queries, so text left outside the live rows
        // is found too.
        QByteArray all;
        for (const QString &name : QDir(dir.path()).entryList(QDir::Files)) {
            QFile f(dir.filePath(name));
            if (f.open(QIODevice::ReadOnly)) all += f.readAll();
        }
        for (auto it = preferences.values.cbegin(); it != preferences.values.cend(); ++it) all += it.value().toString().toUtf8();
        return all;
    }
};

} // namespace

TEST_F(ProvisionTest, RefusalsSendNothing) {
    // Refused before any dialog opens.
    struct Case {
        const char *user;
        QString shown;
    };
    // An offline session, a missing branch, and a branch that is not a number. Text as such is
    // allowed: the admin record's branch "3" is accepted in the next test.
    const std::vector<Case> early = {
        {R"({"user_id": 1, "branch_id": 1, "mode": "offline", "role": "Kasir"})", settings_texts::kProvisionNeedsOnline},
        {R"({"user_id": 1, "role": "Kasir"})", settings_texts::kProvisionUnknownBranch},
        {R"({"user_id": 1, "branch_id": "pusat", "role": "Kasir"})", settings_texts::kProvisionUnknownBranch},
    };
    signIn(cashier());
    SettingsScreen *screen = openSettings();
    for (const Case &c : early) {
        // Swaps the user under the open page, so the row must check the current user at each tap
        // and not the one it was built with.
        signIn(j(c.user));
        ui::hideSnackBar(window.get());
        tap("provisionRow");
        ASSERT_TRUE(waitFor([&] { return !snackText().isEmpty(); })) << c.user;
        EXPECT_EQ(snackText(), c.shown) << c.user;
        EXPECT_TRUE(snackIs(ui::SnackKind::Error)) << c.user;
        // The reason appears as a snack bar alone; no form may open that could not be sent.
        EXPECT_EQ(ui::findOpenDialog("provisionDialog"), nullptr) << c.user;
        EXPECT_FALSE(screen->isProvisioning()) << c.user;
    }

    // Refused in the dialog: it stays open with what was typed.
    signIn(admin());
    QDialog *dialog = openDialog();
    ASSERT_NE(dialog, nullptr);
    struct Typed {
        const char *id;
        const char *pin;
        const char *again;
        QString shown;
    };
    // Each row breaks one rule and keeps the others: "12a" comes with a good PIN, "123" matches
    // its repeat but is too short, and the last pair is long enough but differs.
    const std::vector<Typed> typed = {
        {"", "123456", "123456", settings_texts::kProvisionMissingInput},
        {"12", "", "", settings_texts::kProvisionMissingInput},
        {"12a", "123456", "123456", settings_texts::kProvisionIdNotNumber},
        {"12", "123", "123", settings_texts::kProvisionPinTooShort},
        {"12", "123456", "654321", settings_texts::kProvisionPinMismatch},
    };
    for (const Typed &t : typed) {
        fill(dialog, t.id, t.pin, t.again);
        submit(dialog);
        // Gives the dialog a moment to close by mistake before it is checked as still open.
        QTest::qWait(10);
        EXPECT_TRUE(dialog->isVisible()) << t.id << "/" << t.pin;
        auto *error = dialog->findChild<QLabel *>("provisionError");
        EXPECT_TRUE(error->isVisible());
        EXPECT_EQ(error->text(), t.shown) << t.id << "/" << t.pin;
        // The input must survive a refusal unchanged, so the user can correct one field and not
        // type everything again.
        EXPECT_EQ(field(dialog, "provisionCashierField")->text(), t.id);
        EXPECT_EQ(field(dialog, "provisionPinField")->text(), t.pin);
    }
    QTest::mouseClick(dialog->findChild<QPushButton *>("provisionCancelButton"), Qt::LeftButton);
    // Waits for the run to end first, so the count of zero covers all eight refusals and not a run
    // still under way.
    EXPECT_TRUE(waitFor([&] { return !screen->isProvisioning(); }));
    EXPECT_EQ(requestsTo("auth/provision-device"), 0);
    EXPECT_FALSE(sync().getMeta("provisioned"));
}

TEST_F(ProvisionTest, AdminSendsTheExactRequestAndTheDeviceIsMarkedAndFilled) {
    signIn(admin()); // branch "3" as text
    SettingsScreen *screen = openSettings();
    // Registered before the dialog is submitted, because an accepted run starts these pulls by
    // itself.
    serveMorningPull();
    server.on("POST", "auth/provision-device",
              FakeReply::json(j(R"({"success": true, "message": "Perangkat kasir siap",
                                    "data": {"credential_expires_at": "2025-04-01 00:00:00"}})")));

    QDialog *dialog = openDialog();
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(field(dialog, "provisionLabelField")->text(), "Kasir Mobile");
    // An admin gets their own id as a starting value but may change it, unlike a cashier, whose
    // field is locked.
    EXPECT_EQ(field(dialog, "provisionCashierField")->text(), "10");
    EXPECT_FALSE(field(dialog, "provisionCashierField")->isReadOnly());
    EXPECT_EQ(field(dialog, "provisionPinField")->echoMode(), QLineEdit::Password);
    EXPECT_EQ(field(dialog, "provisionPinAgainField")->echoMode(), QLineEdit::Password);
    // Spaces show how each field is treated: the id " 12 " becomes the number 12 and the label is
    // trimmed, but the PIN is sent exactly as typed, spaces included.
    fill(dialog, " 12 ", " 93517 ", " 93517 ", QStringLiteral("  Kasir Depan  "));
    submit(dialog);

    // Waits for this exact text with a longer limit than usual, and prints whatever was on screen
    // if it never comes.
    ASSERT_TRUE(waitFor([&] { return snackText() == "Perangkat kasir siap"; }, 10000)) << snackText().toStdString();
    EXPECT_TRUE(snackIs(ui::SnackKind::Success));
    const QList<RecordedRequest> sent = server.requestsTo(QStringLiteral("auth/provision-device"));
    ASSERT_EQ(sent.size(), 1);
    EXPECT_EQ(sent.first().header("Content-Type"), "application/json");
    const QString deviceId = sync().getOrCreateDeviceId();
    // Compares the raw body, so key order and types count too: the branch stored as text "3" must
    // go out as the number 3. The device id must be the one the database returns when asked again.
    EXPECT_EQ(QString::fromUtf8(sent.first().body),
              QStringLiteral(R"({"device_id":"%1","branch_id":3,"device_label":"Kasir Depan","staff":[{"bump_user_id":12,"pin":" 93517 "}]})")
                  .arg(deviceId));

    EXPECT_EQ(sync().getMeta("provisioned"), QStringLiteral("1"));
    EXPECT_EQ(sync().getMeta("branch_id"), QStringLiteral("3"));
    EXPECT_EQ(sync().getMeta("credential_expires_at"), QStringLiteral("2025-04-01 00:00:00"));
    const QList<RecordedRequest> staffPulls = server.requestsTo(QStringLiteral("sync/staff"));
    // One pull, for the branch just provisioned. The checks after it show that the pull also
    // opened today's shift and refreshed the count on the page.
    ASSERT_EQ(staffPulls.size(), 1);
    EXPECT_EQ(staffPulls.first().queryValue("branch_id"), std::optional<QString>("3"));
    EXPECT_TRUE(sync().hasOnlineShiftToday());
    EXPECT_TRUE(waitFor([&] { return text("syncProductsValue") == "2"; }));
    EXPECT_FALSE(screen->isProvisioning());

    // The PIN went to the server only: nothing the program keeps holds it.
    QTest::qWait(50);
    EXPECT_FALSE(storedBytes().contains("93517"));
}

TEST_F(ProvisionTest, CashierProvisionsOnlyThemselvesAndOnlySuccessTrueCounts) {
    signIn(cashier());
    openSettings();
    // An expiry from an earlier run. None of the replies below may change it: the refused ones
    // that carry a 2030 date must not be stored, and the accepted one brings no date.
    wait(sync().setMeta(QStringLiteral("credential_expires_at"), QStringLiteral("2025-09-09 00:00:00")));

    struct Case {
        const char *name;
        FakeReply reply;
        QString shown;
        ui::SnackKind kind;
    };
    std::vector<Case> cases;
    // Only "success": true counts as accepted. Here the server's text "OK" is still shown, but as
    // an error, because the text comes from the message and the kind from the verdict.
    cases.push_back({"status success only", FakeReply::json(j(R"({"status": "success", "message": "OK"})")),
                     QStringLiteral("OK"), ui::SnackKind::Error});
    // Without a message from the server, the page falls back to its own text.
    cases.push_back({"refused without message", FakeReply::json(j(R"({"success": false})")),
                     settings_texts::kProvisionFailed, ui::SnackKind::Error});
    cases.push_back({"refused", FakeReply::json(j(R"({"success": false, "message": "PIN ditolak"})")),
                     QStringLiteral("PIN ditolak"), ui::SnackKind::Error});
    // A device the reply names by a status that is no known good word is neither marked nor
    // given a credential.
    cases.push_back({"pending approval",
                     FakeReply::json(j(R"({"success": true, "message": "Menunggu persetujuan admin",
                                           "data": {"status": "pending", "credential_expires_at": "2030-01-01 00:00:00"}})")),
                     QStringLiteral("Menunggu persetujuan admin"), ui::SnackKind::Error});
    cases.push_back({"revoked",
                     FakeReply::json(j(R"({"success": true, "status": "revoked",
                                           "data": {"credential_expires_at": "2030-01-01 00:00:00"}})")),
                     settings_texts::kProvisionFailed, ui::SnackKind::Error});
    // Accepted without an expiry and without a message; the morning pull fails (nothing
    // serves it) and is not shown.
    cases.push_back({"accepted", FakeReply::json(j(R"({"success": true})")), settings_texts::kProvisionDone,
                     ui::SnackKind::Success});
    // The accepted case has to stay last: the marker it stores would remain and break the check
    // that refused runs leave none. The loop is not const because each reply is moved into the
    // server's queue.
    for (Case &c : cases) {
        server.enqueue("POST", "auth/provision-device", std::move(c.reply));
        QDialog *dialog = openDialog();
        ASSERT_NE(dialog, nullptr) << c.name;
        EXPECT_TRUE(field(dialog, "provisionCashierField")->isReadOnly()) << c.name;
        EXPECT_EQ(field(dialog, "provisionCashierField")->text(), "1") << c.name;
        // The id is left empty because the field is locked to the cashier's own, "1".
        fill(dialog, QString(), QStringLiteral("246810"), QStringLiteral("246810"));
        ui::hideSnackBar(window.get());
        submit(dialog);
        ASSERT_TRUE(waitFor([&] { return !snackText().isEmpty(); }, 10000)) << c.name;
        EXPECT_EQ(snackText(), c.shown) << c.name;
        EXPECT_TRUE(snackIs(c.kind)) << c.name;
        // Looks at the newest request, as earlier cases have sent theirs too. The id must go out
        // as a number taken from the signed-in user.
        EXPECT_EQ(json::dump(server.requestsTo(QStringLiteral("auth/provision-device")).last().json()["staff"]),
                  R"([{"bump_user_id":1,"pin":"246810"}])")
            << c.name;
        // The marker must exist exactly when the case is a success, so one line checks both
        // directions.
        EXPECT_EQ(sync().getMeta("provisioned").has_value(), c.kind == ui::SnackKind::Success) << c.name;
    }
    EXPECT_EQ(sync().getMeta("branch_id"), QStringLiteral("1"));
    EXPECT_EQ(sync().getMeta("credential_expires_at"), QStringLiteral("2025-09-09 00:00:00"));
}

TEST_F(ProvisionTest, OneRunAtATimeAndAnAcceptedRunFinishesAfterThePageCloses) {
    signIn(cashier());
    SettingsScreen *screen = openSettings();
    serveMorningPull();
    // The delay leaves the request unanswered while the second tap and the closing of the page
    // take place.
    server.on("POST", "auth/provision-device",
              FakeReply::json(j(R"({"success": true, "data": {"credential_expires_at": "2025-04-01 00:00:00"}})")).withDelay(400));
    QDialog *dialog = openDialog();
    ASSERT_NE(dialog, nullptr);
    fill(dialog, QString(), QStringLiteral("135790"), QStringLiteral("135790"));
    submit(dialog);
    // The page may close only once the server has the request; otherwise the test would cover a
    // run abandoned before it was sent.
    ASSERT_TRUE(waitFor([&] { return requestsTo("auth/provision-device") == 1; }));
    EXPECT_TRUE(screen->isProvisioning());
    EXPECT_TRUE(find<QWidget>("provisionRowSpinner")->isVisibleTo(screen));
    // A second tap during a run must open no dialog, and the single request counted at the end
    // confirms that nothing more was sent.
    tap("provisionRow");
    QTest::qWait(30);
    EXPECT_EQ(ui::findOpenDialog("provisionDialog"), nullptr);

    nav->pop(); // the page closes while the server answers
    // With the page closed there is no message to wait for, so the result is polled from the
    // database. The screen pointer must not be used from here on.
    ASSERT_TRUE(waitFor([&] { return sync().getMeta("credential_expires_at") == QStringLiteral("2025-04-01 00:00:00"); }));
    EXPECT_EQ(sync().getMeta("provisioned"), QStringLiteral("1"));
    // The morning pull has to finish without the page too, not just the storing of the reply.
    EXPECT_TRUE(waitFor([&] { return sync().hasOnlineShiftToday(); }));
    EXPECT_EQ(requestsTo("auth/provision-device"), 1);
}
