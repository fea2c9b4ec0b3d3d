// The notification centre: loading both feeds, filters and counts, read flags and markings.
#include <QPushButton>
#include <QStackedWidget>
#include <QToolButton>
#include <limits>

#include "core/ui/pill.h"
#include "core/ui/shown_text.h"
#include "core/ui/widgets.h"
#include "profile_fixture.h"
#include "screens/notification/notification_screen.h"

using namespace profile_test;

namespace {

// Opens the notification screen on scripted replies and checks what it shows, counts and sends.
// The fixture signs in one user, and its helpers script both feeds, open the screen and read
// labels and cards back from the window. Replies must be scripted before the screen is opened,
// because opening it starts the load. The unread count first comes from the server and is replaced
// by the screen's own count after a successful marking, so several tests serve a number that
// differs from what the records would give.
class NotificationScreenTest : public ScreenFixture {
protected:
    void SetUp() override {
        ScreenFixture::SetUp();
        // Both ids are 7, but it is bump_user_id that the screen sends: a later case with user_id
        // alone makes no request.
        signIn(j(R"({"user_id": 7, "bump_user_id": 7, "username": "kasir1", "full_name": "Siti Aminah"})"));
    }

    // Persistent notifications of every kind and alerts of the four types.
    void serveFeeds(int unreadCount = 80) {
        // The read flag comes in four forms: number 0, number 1, absent, and "0" as text. Id 1
        // appears twice to test marking by id. The default count of 80 fits no tally of these five
        // records, so seeing it proves that the server's number is shown.
        server.on("GET", "notifications/list", FakeReply::json(Json{{"success", true},
                                                                    {"data", Json{{"notifications", j(R"([
            {"notification_id": 1, "type": "shift", "severity": "danger", "title": "Shift belum ditutup", "message": "Tutup shift", "is_read": 0},
            {"notification_id": 2, "type": "low_stock", "severity": "warning", "title": "Stok", "message": "Sudah dibaca", "is_read": 1},
            {"notification_id": 3, "title": "Tanpa tingkat", "message": "m"},
            {"notification_id": 4, "severity": "critical", "title": "Lain", "message": "m", "is_read": "0"},
            {"notification_id": 1, "severity": "danger", "title": "Kembar", "message": "m", "is_read": 0}])")},
                                                                                  {"unread_count", unreadCount}}}}));
        // Amounts come as a number, as numeric text and as text that is no number. The low stock
        // alert carries one too, to show that its card leaves it out.
        server.on("GET", "notifications", FakeReply::json(Json{{"success", true}, {"count", 4}, {"alerts", j(R"([
            {"type": "low_stock", "severity": "warning", "title": "Keripik", "message": "Stok 3", "amount": 5000},
            {"type": "consignment", "severity": "info", "title": "Konsinyasi", "message": "m", "amount": 150000},
            {"type": "settlement", "severity": "danger", "title": "Settlement", "message": "m", "amount": "25000"},
            {"type": "settlement", "title": "Settlement rusak", "message": "m", "amount": "abc"}])")}}));
    }

    NotificationScreen *openScreen() {
        auto *screen = open<NotificationScreen>([this] { return new NotificationScreen(auth.get()); });
        // EXPECT and not ASSERT, because ASSERT returns without a value and cannot be used in a
        // function that returns a pointer.
        EXPECT_TRUE(waitFor([&] { return !screen->isLoading(); }));
        return screen;
    }

    QStringList titlesShown() const {
        QStringList out;
        // Cards that are hidden, for example by a filter, are skipped. The list follows the order
        // of the widget tree, which lets tests compare order as well as content.
        for (QLabel *l : window->findChildren<QLabel *>(QStringLiteral("cardTitle")))
            if (l->isVisibleTo(window.get())) out << l->text();
        return out;
    }
    QString tabCount(const char *key) const {
        return find<QLabel>(QStringLiteral("filterCount_") + QString::fromLatin1(key))->text();
    }
    QString summary() const { return find<QLabel>(QStringLiteral("notificationSummary"))->text(); }
    // The card with this title.
    QFrame *card(const QString &title) const {
        // The card is the title label's direct parent. The first visible match wins, so titles
        // must differ within a test; without a match the result is null, which the other helpers
        // do not accept.
        for (QLabel *l : window->findChildren<QLabel *>(QStringLiteral("cardTitle")))
            if (l->isVisibleTo(window.get()) && l->text() == title) return qobject_cast<QFrame *>(l->parentWidget());
        return nullptr;
    }
    static QString chip(QFrame *card) { return card->findChild<ui::Pill *>(QStringLiteral("cardSeverity"))->text(); }
    static QString amount(QFrame *card) {
        auto *label = card->findChild<QLabel *>(QStringLiteral("cardAmount"));
        // A card without an amount label gives a null string, which compares equal to "" in the
        // expected values.
        return label ? label->text() : QString();
    }
    // The point is worked out from the frame's current size, so the card has to be laid out and
    // visible before it is tapped.
    void tap(QFrame *frame) {
        QTest::mouseClick(frame, Qt::LeftButton, {}, QPoint(frame->width() / 2, frame->height() / 2));
    }
};

} // namespace

TEST_F(NotificationScreenTest, LoadsBothFeedsAndShowsTheRulesOfEachCard) {
    serveFeeds();
    openScreen();
    QStringList requests;
    // The two requests may go out in either order, so they are sorted before comparing.
    // "notifications/list" comes before "notifications?" because "/" has a lower character code
    // than "?".
    for (const RecordedRequest &r : server.requests()) requests << r.apiPath() + QStringLiteral("?") + QString::fromUtf8(r.query);
    requests.sort();
    EXPECT_EQ(requests, (QStringList{"notifications/list?user_id=7&page=1&limit=50", "notifications?username=kasir1"}));

    // The 9 is five persistent records plus four alerts; the repeated id 1 counts twice.
    EXPECT_EQ(summary(), QStringLiteral("9 pemberitahuan (80 belum dibaca)"));  // the server's unread count until a marking
    EXPECT_TRUE(find<QToolButton>(QStringLiteral("markAllReadButton"))->isVisible());
    // Persistent first, then alerts, each in the reply's order.
    EXPECT_EQ(titlesShown(), (QStringList{"Shift belum ditutup", "Stok", "Tanpa tingkat", "Lain", "Kembar", "Keripik",
                                          "Konsinyasi", "Settlement", "Settlement rusak"}));
    // The chip is not the filter key: a missing severity gets the INFORMASI chip, yet such a card
    // is not listed under the "info" tab. Amounts are grouped with dots, so 150000 reads "Rp
    // 150.000", and the text "25000" is formatted like a number.
    const struct { const char *title; const char *chip; bool read; const char *amount; } cards[] = {
        {"Shift belum ditutup", "KRITIS", false, ""},
        {"Stok", "PERINGATAN", true, ""},
        {"Tanpa tingkat", "INFORMASI", false, ""},   // absent severity
        {"Lain", "UMUM", false, ""},                 // unknown severity; "0" as text shows unread
        {"Keripik", "PERINGATAN", false, ""},        // low stock: no amount
        {"Konsinyasi", "INFORMASI", false, "Rp 150.000"},
        {"Settlement", "KRITIS", false, "Rp 25.000"},
        {"Settlement rusak", "INFORMASI", false, "—"}, // an amount that is no number
    };
    for (const auto &c : cards) {
        QFrame *f = card(QString::fromUtf8(c.title));
        ASSERT_NE(f, nullptr) << c.title;
        EXPECT_EQ(chip(f), QString::fromLatin1(c.chip)) << c.title;
        // The dash is outside Latin-1, so this column is read as UTF-8.
        EXPECT_EQ(amount(f), QString::fromUtf8(c.amount)) << c.title;
        // Only persistent cards are checked for the dot, which must be missing exactly when the
        // record is read. For alerts the read column is not used.
        if (f->objectName() == QLatin1String("persistentCard"))
            EXPECT_EQ(f->findChild<QLabel *>(QStringLiteral("cardUnreadDot")) == nullptr, c.read) << c.title;
    }
}

// A long title ends in "…" before its severity chip, a long message after two whole lines, each
// with its whole text as tooltip.
TEST_F(NotificationScreenTest, ALongTitleAndMessageEndInAnEllipsis) {
    // Each copy ends in a space, so the joined text is trimmed to have no trailing one when it is
    // compared with the tooltip.
    const QString title = QStringLiteral("Pemeliharaan server pusat koperasi dan sinkronisasi data cabang ").repeated(3).trimmed();
    const QString message = QStringLiteral("Server diperbarui Minggu pukul 22.00, transaksi offline tetap tersimpan. ").repeated(12).trimmed();
    server.on("GET", "notifications/list",
              FakeReply::json(Json{{"success", true},
                                   {"data", Json{{"notifications", Json::array({Json{{"notification_id", 1}, {"title", title.toStdString()},
                                                                                     {"message", message.toStdString()}, {"is_read", 0}}})},
                                                 {"unread_count", 1}}}}));
    server.on("GET", "notifications", FakeReply::json(Json{{"success", true}, {"count", 0}, {"alerts", Json::array()}}));
    openScreen();
    // Finding the card by the whole title works because the label's text stays uncut; only its
    // display is shortened.
    QFrame *f = card(title);
    ASSERT_NE(f, nullptr);
    // Lets pending layout events run, since the geometry read below is meaningful only once the
    // sizes are settled.
    QApplication::processEvents();
    auto *label = f->findChild<QLabel *>(QStringLiteral("cardTitle"));
    auto *pill = f->findChild<ui::Pill *>(QStringLiteral("cardSeverity"));
    EXPECT_TRUE(label->property(ui::kElidesTextProperty).toBool()) << "cut mid-letter without \"…\"";
    EXPECT_LE(label->geometry().right(), pill->geometry().left());
    EXPECT_EQ(label->toolTip(), title);
    auto *text = dynamic_cast<ui::ClampedLabel *>(f->findChild<QLabel *>(QStringLiteral("cardMessage")));
    ASSERT_NE(text, nullptr) << "a message held to a height cuts its last line through its letters";
    // The lines are computed for the label's actual width. Exactly two may remain, the second
    // ending in U+2026, and the height check below makes sure that both fit without being clipped.
    const QStringList lines = text->shownLines(text->width());
    ASSERT_EQ(lines.size(), 2);
    EXPECT_TRUE(lines.last().endsWith(QChar(0x2026)));
    EXPECT_GE(text->height(), text->heightForWidth(text->width()));
    // The expected text goes through ui::shownText as well, unlike the title's, which is compared
    // as it was sent.
    EXPECT_EQ(text->toolTip(), ui::shownText(message));
}

TEST_F(NotificationScreenTest, TabsFilterByTheSeverityTextAndCountBothFeeds) {
    serveFeeds();
    openScreen();
    // Counts add both feeds: danger is two persistent records plus one alert, warning one plus
    // one, info one alert. That makes 6 of 9; "Tanpa tingkat", "Lain" and "Settlement rusak" have
    // no matching severity and appear under "all" only.
    const struct { const char *key; const char *count; QStringList titles; } tabs[] = {
        {"danger", "3", {"Shift belum ditutup", "Kembar", "Settlement"}},
        {"warning", "2", {"Stok", "Keripik"}},
        {"info", "1", {"Konsinyasi"}},  // an absent severity is listed under "Semua" only
        {"all", "9", {}},
    };
    for (const auto &t : tabs) {
        EXPECT_EQ(tabCount(t.key), QString::fromLatin1(t.count)) << t.key;
        QTest::mouseClick(find<QPushButton>(QStringLiteral("filterTab_") + QString::fromLatin1(t.key)), Qt::LeftButton);
        // "all" has no title list and is skipped here. It must stay the last entry, because the
        // check after the loop counts the cards with that tab selected.
        if (!t.titles.isEmpty()) EXPECT_EQ(titlesShown(), t.titles) << t.key;
    }
    EXPECT_EQ(titlesShown().size(), 9);

    // A severity with nothing in it.
    server.clearScript();
    // The new replies hold a single info record, so the danger tab will have nothing to list after
    // the refresh.
    server.on("GET", "notifications/list", FakeReply::json(j(R"({"success": true, "data": {"notifications": [
        {"notification_id": 9, "severity": "info", "title": "Info", "message": "m", "is_read": 0}], "unread_count": 1}})")));
    server.on("GET", "notifications", FakeReply::json(j(R"({"success": true, "count": 0, "alerts": []})")));
    QTest::mouseClick(find<QToolButton>(QStringLiteral("refreshNotificationsButton")), Qt::LeftButton);
    auto *screen = qobject_cast<NotificationScreen *>(nav->currentPage());
    // Not loading is not enough, as that could also be true before the refresh has begun. The size
    // changes from five to one only when the new reply is in.
    ASSERT_TRUE(waitFor([&] { return !screen->isLoading() && screen->persistentItems().size() == 1; }));
    QTest::mouseClick(find<QPushButton>(QStringLiteral("filterTab_danger")), Qt::LeftButton);
    EXPECT_TRUE(find<QWidget>(QStringLiteral("notificationsEmpty"))->isVisible());
    // This text belongs to a filter without matches; a screen with no notifications at all shows a
    // different one.
    EXPECT_EQ(find<QLabel>(QStringLiteral("notificationsEmptyText"))->text(), QStringLiteral("Tidak ada notifikasi untuk filter ini."));
}

TEST_F(NotificationScreenTest, MarkingOneMarksEveryCopyAndRecountsOnlyNumberZero) {
    serveFeeds();
    server.on("POST", "notifications/read", FakeReply::json(j(R"({"success": true})")));
    auto *screen = openScreen();
    tap(card(QStringLiteral("Tanpa tingkat")));  // is_read absent: unread, left out of the recount
    // The card is looked up anew on each try, so the check still works if marking rebuilds the
    // cards.
    ASSERT_TRUE(waitFor([&] { return card(QStringLiteral("Tanpa tingkat"))->property("isRead").toBool(); }));
    EXPECT_EQ(server.lastRequest().body, "user_id=7&notification_id=3");
    // The server's 80 is dropped and the records are counted: id 3 is now read, id 2 was read
    // already, and the "0" of id 4 is text and not the number zero. That leaves the two records
    // with id 1.
    EXPECT_EQ(screen->unreadTotal(), 2);  // the two copies of id 1
    EXPECT_EQ(summary(), QStringLiteral("9 pemberitahuan (2 belum dibaca)"));

    tap(card(QStringLiteral("Shift belum ditutup")));
    // One tap takes the count from 2 straight to 0, because the mark is applied to each record
    // with id 1, "Kembar" included.
    ASSERT_TRUE(waitFor([&] { return screen->unreadTotal() == 0; }));
    EXPECT_TRUE(card(QStringLiteral("Kembar"))->property("isRead").toBool());
    EXPECT_EQ(summary(), QStringLiteral("9 pemberitahuan"));
    EXPECT_FALSE(find<QToolButton>(QStringLiteral("markAllReadButton"))->isVisible());
    // Tab counts go by severity alone, so reading a notification does not lower them.
    EXPECT_EQ(tabCount("danger"), QStringLiteral("3"));
    const int posts = int(server.requestsTo(QStringLiteral("notifications/read")).size());
    tap(card(QStringLiteral("Stok")));  // already read: nothing
    // There is no event to wait for when nothing should happen, so a request gets a fixed time to
    // appear before the counts are compared.
    QTest::qWait(100);
    EXPECT_EQ(int(server.requestsTo(QStringLiteral("notifications/read")).size()), posts);
}

TEST_F(NotificationScreenTest, ARefusedMarkingMarksNothingAndSaysSo) {
    // The records would give 2 if counted locally, so a count that stays at 3 shows that a refused
    // marking does not even start a recount.
    serveFeeds(3);
    // Refusal is tested in two forms, a reply with success false and one with HTTP status 500.
    // Both must lead to the same message.
    server.on("POST", "notifications/read", FakeReply::json(j(R"({"success": false, "message": "no"})")));
    server.on("POST", "notifications/read-all", FakeReply::json(j(R"({"status": "error"})"), 500));
    auto *screen = openScreen();
    tap(card(QStringLiteral("Shift belum ditutup")));
    ASSERT_TRUE(waitFor([&] { return snackText() == NotificationScreen::kMarkFailed; }));
    EXPECT_TRUE(snackIs(ui::SnackKind::Error));
    EXPECT_FALSE(card(QStringLiteral("Shift belum ditutup"))->property("isRead").toBool());
    EXPECT_EQ(screen->unreadTotal(), 3);

    // The second failure shows the same text, so the first message has to go or the next wait
    // would be satisfied by it at once.
    ui::hideSnackBar(window.get());
    QTest::mouseClick(find<QToolButton>(QStringLiteral("markAllReadButton")), Qt::LeftButton);
    ASSERT_TRUE(waitFor([&] { return snackText() == NotificationScreen::kMarkFailed; }));
    EXPECT_EQ(screen->unreadTotal(), 3);
    EXPECT_TRUE(find<QToolButton>(QStringLiteral("markAllReadButton"))->isVisible());
}

TEST_F(NotificationScreenTest, MarkAllKeepsTheCountsAndDropsTheUnreadPart) {
    serveFeeds(3);
    server.on("POST", "notifications/read-all", FakeReply::json(j(R"({"success": true})")));
    auto *screen = openScreen();
    QTest::mouseClick(find<QToolButton>(QStringLiteral("markAllReadButton")), Qt::LeftButton);
    ASSERT_TRUE(waitFor([&] { return screen->unreadTotal() == 0; }));
    // Marking all sends only the user, with no notification ids.
    EXPECT_EQ(server.lastRequest().body, "user_id=7");
    EXPECT_EQ(summary(), QStringLiteral("9 pemberitahuan"));
    EXPECT_FALSE(find<QToolButton>(QStringLiteral("markAllReadButton"))->isVisible());
    EXPECT_EQ(tabCount("all"), QStringLiteral("9"));
    // Each record must now hold the number 1, including the one that had no flag and the one with
    // "0" as text.
    for (const Json &n : screen->persistentItems()) EXPECT_EQ(n["is_read"], Json(1));
}

TEST_F(NotificationScreenTest, RecordsWithoutIdOrNameAskOnlyForWhatTheyHave) {
    // No user name: persistent notifications only; neither: nothing asked, the empty state; both
    // requests failing: the empty state as well.
    const struct { const char *user; bool served; QStringList paths; int shown; } cases[] = {
        {R"({"bump_user_id": 7})", true, {"notifications/list"}, 5},
        {R"({"user_id": 7})", true, {}, 0},
        {R"({"bump_user_id": 18446744073709551615})", true, {}, 0}, // past 64 bits: no id, not a wrapped one
        {R"({"bump_user_id": 7, "username": "kasir1"})", false, {"notifications", "notifications/list"}, 0},
    };
    for (const auto &c : cases) {
        // The given record has to replace the former one entirely: the first case relies on the
        // username from SetUp being gone.
        wait(auth->updateUser(j(c.user)));
        // Clearing comes after the user update and before the screen opens, so only this screen's
        // own requests are compared.
        server.clearRequests();
        server.clearScript();
        // With the script cleared and nothing served, the requests still go out but fail, which is
        // what the last case needs.
        if (c.served) serveFeeds();
        auto *screen = openScreen();
        QStringList paths;
        for (const RecordedRequest &r : server.requests()) paths << r.apiPath();
        paths.sort();
        EXPECT_EQ(paths, c.paths) << c.user;
        EXPECT_EQ(titlesShown().size(), c.shown) << c.user;
        // Searched within this screen and not the whole window, so that an earlier case's page
        // cannot be found instead.
        EXPECT_EQ(screen->findChild<QWidget *>(QStringLiteral("notificationsEmpty"))->isVisible(), c.shown == 0) << c.user;
        if (c.shown == 0)
            EXPECT_EQ(screen->findChild<QLabel *>(QStringLiteral("notificationsEmptyText"))->text(),
                      QStringLiteral("Semua aman! Tidak ada notifikasi saat ini."));
        nav->pop();
        // Delivers pending deleteLater calls now. Otherwise the popped page could still be in the
        // window when the next case looks for cards.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
}

TEST_F(NotificationScreenTest, AReplyOfAnotherFormEndsTheLoadKeepingWhatWasRead) {
    // The count is text where a number is expected, and the load breaks off at that point.
    server.on("GET", "notifications/list", FakeReply::json(j(R"({"success": true, "data": {"notifications": [
        {"notification_id": 1, "severity": "info", "title": "A", "message": "m", "is_read": 0}], "unread_count": "lots"}})")));
    server.on("GET", "notifications", FakeReply::json(j(R"({"success": true, "alerts": [{"title": "B"}]})")));
    auto *screen = openScreen();
    // The records are stored before the count is read, so "A" survives while the count stays 0.
    // The alerts come after the count and are therefore left empty, although a reply was scripted
    // for them.
    EXPECT_EQ(screen->persistentItems().size(), 1u);
    EXPECT_EQ(screen->unreadTotal(), 0);
    EXPECT_EQ(screen->alertItems().size(), 0u);  // not reached
    EXPECT_EQ(titlesShown(), QStringList{QStringLiteral("A")});
}

// Numbers past 64 bits name nothing: a notification with such an id is shown but marks nothing
// (no wrapped id goes out), and an unread count that large is held at the largest one shown.
TEST_F(NotificationScreenTest, NumbersPast64BitsNameNothing) {
    // This number is 2^64 - 1; forced into a signed 64-bit id it would become -1, which must not
    // be sent.
    server.on("GET", "notifications/list", FakeReply::json(j(R"({"success": true, "data": {"notifications": [
        {"notification_id": 18446744073709551615, "severity": "info", "title": "Lebar", "message": "m", "is_read": 0},
        {"notification_id": 5, "severity": "info", "title": "Biasa", "message": "m", "is_read": 0}],
        "unread_count": 18446744073709551615}})")));
    server.on("GET", "notifications", FakeReply::json(j(R"({"success": true, "count": 0, "alerts": []})")));
    server.on("POST", "notifications/read", FakeReply::json(j(R"({"success": true})")));
    auto *screen = openScreen();
    // The count is cut down to the largest int, 2147483647 where int has 32 bits, instead of
    // wrapping to a negative number.
    EXPECT_EQ(screen->unreadTotal(), std::numeric_limits<int>::max());
    tap(card(QStringLiteral("Lebar")));
    // This ordinary record is the counterpart: its request proves that tapping works, so the
    // silence of the wide id is not just a missed click.
    tap(card(QStringLiteral("Biasa")));
    ASSERT_TRUE(waitFor([&] { return !server.requestsTo(QStringLiteral("notifications/read")).isEmpty(); }));
    // Leaves time for a stray second request. Checking right after the first one arrived could
    // miss it.
    QTest::qWait(50);
    const QList<RecordedRequest> marks = server.requestsTo(QStringLiteral("notifications/read"));
    ASSERT_EQ(marks.size(), 1);
    EXPECT_EQ(marks[0].body, "user_id=7&notification_id=5");
}
