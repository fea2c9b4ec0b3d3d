// The conflict dialog on real outbox rows: the cards, confirmations before the server
// actions, busy cards, and what each action does to the outbox and the card's figures.

#include "core/app_theme.h"
#include "settings_fixture.h"
#include "support/app_look_guard.h"

using namespace settings_test;

namespace {

// Works on the open dialog through its cards, which are looked up by the sale's uuid on each call.
// No test has to rely on a card's position or keep a pointer to it after an action changes the
// list.
class ConflictTest : public SettingsFixture {
protected:
    void SetUp() override {
        SettingsFixture::SetUp();
        signIn(cashier());
    }

    // findChildren() also returns hidden widgets, so the visibility check keeps cards that are no
    // longer shown out of the counts.
    static QList<QFrame *> cards(QDialog *d) {
        QList<QFrame *> shown;
        for (QFrame *card : d->findChildren<QFrame *>("conflictCard"))
            if (card->isVisibleTo(d)) shown << card;
        return shown;
    }
    // Searches only the cards on show and gives null when the sale has no such card.
    static QPushButton *button(QDialog *d, const QString &uuid, const char *name) {
        for (QFrame *card : cards(d))
            if (card->property("uuid").toString() == uuid) return card->findChild<QPushButton *>(QString::fromLatin1(name));
        return nullptr;
    }
    // Answers the confirmation that opens next.
    static void answer(bool yes) {
        QDialog *confirm = waitForDialog("confirmDialog");
        ASSERT_NE(confirm, nullptr);
        QTest::mouseClick(confirm->findChild<QPushButton *>(yes ? "dialogOk" : "dialogCancel"), Qt::LeftButton);
    }
    // Clicks one action and returns the snackbar text it leads to. The last argument has three
    // states: true accepts the confirmation, false cancels it and returns an empty string, and
    // nullopt means that the action asks nothing.
    QString runAction(QDialog *d, const QString &uuid, const char *name, std::optional<bool> confirmWith) {
        // An older message would satisfy the wait below before the action had finished.
        ui::hideSnackBar(window.get());
        QPushButton *b = button(d, uuid, name);
        // A readable marker makes the caller's comparison fail with a clear text instead of
        // clicking on a null button.
        if (!b) return QStringLiteral("<no button>");
        QTest::mouseClick(b, Qt::LeftButton);
        // The click has to return while the confirmation is open, so a dialog that blocked inside
        // the click handler would never get its answer here.
        if (confirmWith) answer(*confirmWith);
        // True only when the optional holds false. An empty optional compares unequal, so a retry
        // goes on to wait for its message.
        if (confirmWith == false) return QString();
        EXPECT_TRUE(waitFor([&] { return !snackText().isEmpty(); }));
        return snackText();
    }
};

} // namespace

TEST_F(ConflictTest, ActionsOnRealRows) {
    // Different amounts and names tell the three cards apart.
    const QString a = queue(sale(10000, "Budi")), b = queue(sale(20000, "Citra")), c = queue(sale(30000, "Dewi"));
    pushAs({a, b, c}, "conflict");
    ASSERT_EQ(sync().conflictCount(), 3);
    openSettings();
    EXPECT_EQ(text("syncConflictsValue"), "3");
    EXPECT_EQ(text("conflictBannerText"), "Ada 3 transaksi konflik yang memerlukan penyelesaian.");

    tap("conflictReviewButton");
    QDialog *dialog = waitForDialog("conflictDialog");
    ASSERT_NE(dialog, nullptr);
    ASSERT_EQ(cards(dialog).size(), 3);
    QFrame *first = cards(dialog).first();
    // The sale queued first is expected on the first card.
    EXPECT_EQ(first->property("uuid").toString(), a);
    EXPECT_EQ(first->findChild<QLabel *>("conflictUuid")->text(), "UUID: " + a.left(8) + "...");
    EXPECT_EQ(first->findChild<QLabel *>("conflictAmount")->text(), "Rp 10.000");
    EXPECT_EQ(first->findChild<QLabel *>("conflictDetails")->text(), "Budi • 2 item • 4 Mar 2025, 07:30");
    EXPECT_EQ(first->findChild<QLabel *>("conflictReason")->text(), "Alasan: Stok tidak cukup");

    // A cancelled confirmation sends nothing.
    EXPECT_EQ(runAction(dialog, a, "conflictForceButton", false), QString());
    // Gives a request sent by mistake a moment to arrive before the count is checked.
    QTest::qWait(30);
    EXPECT_EQ(requestsTo("sync/resolve-conflict"), 0);
    EXPECT_EQ(cards(dialog).size(), 3);

    // Forced through by the server.
    server.enqueue("POST", "sync/resolve-conflict", FakeReply::json(j(R"({"success": true, "data": {"booked": 1}})")));
    EXPECT_EQ(runAction(dialog, c, "conflictForceButton", true), "Transaksi berhasil diproses paksa oleh server");
    EXPECT_TRUE(snackIs(ui::SnackKind::Success));
    // The forced sale was the last of three cards, so its uuid in the request shows that the
    // action follows the clicked card and not the list order.
    const RecordedRequest forced = server.requestsTo(QStringLiteral("sync/resolve-conflict")).last();
    EXPECT_EQ(forced.formValue("transaction_uuid"), std::optional<QString>(c));
    EXPECT_EQ(forced.formValue("action"), std::optional<QString>("force_process"));

    // Discarded; the server no longer knows it. The card's buttons wait while it runs.
    server.enqueue("POST", "sync/resolve-conflict",
                   FakeReply::json(j(R"({"success": false, "message": "Transaction not found"})")).withDelay(300));
    // Done by hand instead of with runAction(), because the buttons must be checked between the
    // confirmation and the reply, which the 300 ms delay holds back.
    QTest::mouseClick(button(dialog, a, "conflictDiscardButton"), Qt::LeftButton);
    QDialog *confirm = waitForDialog("confirmDialog");
    ASSERT_NE(confirm, nullptr);
    EXPECT_EQ(confirm->findChild<QLabel *>("dialogMessage")->text(),
              "Buang transaksi ini? Transaksi tidak akan dikirim ke server.");
    ui::hideSnackBar(window.get());
    QTest::mouseClick(confirm->findChild<QPushButton *>("dialogOk"), Qt::LeftButton);
    // The forced sale made the first request and this discard makes the second; the cancelled one
    // added none.
    ASSERT_TRUE(waitFor([&] { return requestsTo("sync/resolve-conflict") == 2; }));
    // Only the card at work is locked, so the other sale's buttons must stay usable.
    for (const char *name : {"conflictDiscardButton", "conflictRetryButton", "conflictForceButton"}) {
        EXPECT_FALSE(button(dialog, a, name)->isEnabled()) << name;
        EXPECT_TRUE(button(dialog, b, name)->isEnabled()) << name;
    }
    ASSERT_TRUE(waitFor([&] { return !snackText().isEmpty(); }));
    // The reply says success false, but a sale unknown to the server still counts as discarded and
    // leaves the outbox.
    EXPECT_EQ(snackText(), "Transaksi dibuang dari outbox lokal");
    EXPECT_TRUE(snackIs(ui::SnackKind::Success));
    // Three cards less one forced and one discarded leaves the card of the second sale.
    ASSERT_EQ(cards(dialog).size(), 1);
    EXPECT_TRUE(waitFor([&] { return text("syncConflictsValue") == "1"; }));

    // Without the server: forcing is refused with the client's message, a retry works.
    server.stop();
    ApiService::resetNetworkForTesting();
    EXPECT_EQ(runAction(dialog, b, "conflictForceButton", true), "Tidak ada koneksi internet.");
    EXPECT_TRUE(snackIs(ui::SnackKind::Error));
    // A failed action keeps its card, so the sale can still be retried.
    ASSERT_EQ(cards(dialog).size(), 1);

    // Passes with the server stopped because a retry only puts the row back in the local queue. It
    // asks for no confirmation, hence nullopt.
    EXPECT_EQ(runAction(dialog, b, "conflictRetryButton", std::nullopt), "Transaksi dikembalikan ke antrean pending");
    EXPECT_TRUE(snackIs(ui::SnackKind::Success));
    EXPECT_TRUE(dialog->isVisible());
    // Resolving the last conflict leaves the dialog open with its empty text.
    EXPECT_TRUE(cards(dialog).isEmpty());
    EXPECT_TRUE(dialog->findChild<QLabel *>("conflictEmptyText")->isVisibleTo(dialog));
    // The sale moves from one figure to the other: conflicts go from 1 to 0 and pending becomes 1.
    EXPECT_TRUE(waitFor([&] { return text("syncConflictsValue") == "0" && text("syncPendingValue") == "1"; }));
    EXPECT_EQ(sync().pendingCount(), 1);
    QTest::mouseClick(dialog->findChild<QPushButton *>("conflictCloseButton"), Qt::LeftButton);
    EXPECT_TRUE(waitFor([] { return ui::findOpenDialog("conflictDialog") == nullptr; }));
}

// While a card's action runs its "Kirim Paksa" waits: pale mint in the light theme, the theme's
// disabled fill in the dark one, not a mint block on the dark card.
TEST_F(ConflictTest, AWaitingButtonTakesTheDarkThemesDisabledFill) {
    const test_support::AppLookGuard look;
    const ThemeData &dark = AppTheme::darkTheme();
    // Applied before the page and the dialog are opened, so both are built under the dark theme.
    AppTheme::apply(dark, qApp);
    const QString a = queue(sale(10000, "Budi"));
    pushAs({a}, "conflict");
    openSettings();
    tap("conflictReviewButton");
    QDialog *dialog = waitForDialog("conflictDialog");
    ASSERT_NE(dialog, nullptr);
    // The delayed reply to the discard keeps the whole card waiting while the colour of its force
    // button is read.
    server.enqueue("POST", "sync/resolve-conflict",
                   FakeReply::json(j(R"({"success": false, "message": "Transaction not found"})")).withDelay(300));
    QTest::mouseClick(button(dialog, a, "conflictDiscardButton"), Qt::LeftButton);
    answer(true);
    ASSERT_TRUE(waitFor([&] { return requestsTo("sync/resolve-conflict") == 1; }));
    QPushButton *force = button(dialog, a, "conflictForceButton");
    ASSERT_FALSE(force->isEnabled());
    // A point 6 pixels in from the left edge at half height, so a button 40 high is sampled at (6,
    // 20). It is mapped to the dialog because the picture is taken of the dialog.
    const QPoint at = force->mapTo(dialog, QPoint(6, force->height() / 2));
    // Reads the painted pixel, which shows what the style really drew. The names compare as
    // #rrggbb, without alpha.
    EXPECT_EQ(dialog->grab(QRect(at, QSize(1, 1))).toImage().pixelColor(0, 0).name(), dark.disabledFill.name());
    // Lets the discard finish before the test and its dialog go away.
    ASSERT_TRUE(waitFor([&] { return !snackText().isEmpty(); }));
}
