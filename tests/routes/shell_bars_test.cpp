// The shell's side menu, top bar and footer.
#include <QAction>
#include <QApplication>
#include <QImage>
#include <QMenu>
#include <QPushButton>
#include <QToolButton>

#include "core/ui/shown_text.h"
#include "core/constants/app_constants.h"
#include "screens/notification/notification_screen.h"
#include "services/print/bluetooth_print_service.h"
#include "services/sync/sync_service.h"
#include "shell_fixture.h"
#include "support/fake_bluetooth_link.h"
#include "widgets/common/user_avatar.h"
#include "widgets/layout/footer.h"
#include "widgets/layout/side_nav_bar.h"
#include "widgets/layout/top_navbar.h"

using namespace shell_test;

namespace {

// "Group: page page ..." per group, in order.
QStringList outline(const QList<MenuGroup> &groups) {
    // Captions are left out, so a wrong caption does not show here. A group with pages 1 and 2
    // becomes "Operasional: 1 2"; a group left without entries would still add a line ending in ":
    // ", so the comparison catches it.
    QStringList out;
    for (const MenuGroup &g : groups) {
        QStringList pages;
        for (const MenuItem &i : g.menuItems) pages << QString::number(i.pageIndex);
        out << g.title + QStringLiteral(": ") + pages.join(QLatin1Char(' '));
    }
    return out;
}

// Keeps the order of the literals, which matters because the results are compared with lists of
// tiles and of requests in sequence.
QStringList keys(std::initializer_list<const char *> list) {
    QStringList out;
    for (const char *k : list) out << QString::fromLatin1(k);
    return out;
}

} // namespace

// An empty permission list is not the same as a list without a known key: the first gives
// Dashboard, Operasional and Pengaturan, the second only Dashboard. One key can reach into several
// groups: "bump_report.view" opens page 20 in Operasional as well as the whole Laporan group.
TEST(SideNavBarFilter, KeepsTheEntriesOfHeldKeysAndDropsEmptyGroups) {
    QStringList all;
    for (const Json &k : allPermissions()) all << json::text(k);
    const struct { QStringList permissions; QStringList groups; } cases[] = {
        {{}, {"Dashboard: 0", "Operasional: 1 2", "Pengaturan: 17"}},
        {keys({"bump_unknown.view"}), {"Dashboard: 0"}},
        {keys({"bump_report.view"}),
         {"Dashboard: 0", "Operasional: 20", "Laporan: 32 24 3 25 26 27 28 29 30 33"}},
        {all,
         {"Dashboard: 0", "Master Data: 18 7 19", "Operasional: 1 2 20 11", "Pembelian: 13 14", "Inventori: 8 10 9 21 31",
          "Keuangan: 4 6 5 22", "Konsinyasi: 15 23", "Laporan: 32 24 3 25 26 27 28 29 30 33", "Pengaturan: 12 17"}},
    };
    for (const auto &c : cases) EXPECT_EQ(outline(SideNavBar::_filterForRole(c.permissions)), c.groups) << c.permissions.join(',').toStdString();
    // Captions are the page titles.
    EXPECT_EQ(SideNavBar::_filterForRole(all)[2].menuItems[3].caption, QStringLiteral("Promo & Diskon"));
}

// Tests the menu on its own, outside the shell. A chosen page is only recorded in chosen, so a
// click does not change the selected page that was given to make().
class SideNavBarTest : public ShellFixture {
protected:
    std::unique_ptr<SideNavBar> make(int selected, bool collapsed) {
        // The callback writes into the fixture, so the bar must not outlive it. The tests call
        // signIn() first, so that the bar is built from a user's permissions.
        auto bar = std::make_unique<SideNavBar>(auth.get(), selected, [this](int p) { chosen << p; }, collapsed, false,
                                                nullptr);
        bar->resize(300, 800);
        bar->show();
        return bar;
    }
    static void click(QWidget *bar, const QString &name) {
        auto *button = bar->findChild<QPushButton *>(name);
        // A failed ASSERT leaves click() but not the calling test, which then goes on to its own
        // checks.
        ASSERT_NE(button, nullptr) << name.toStdString();
        QTest::mouseClick(button, Qt::LeftButton);
        // Carries out pending deleteLater calls now. Without it, tiles that the click has replaced
        // could still turn up in findChild, and a check for a missing entry would fail.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    QList<int> chosen;
};

TEST_F(SideNavBarTest, ExpandedGroupsOpenOneAtATimeAndSingleEntriesNavigate) {
    signIn(adminUser());
    auto bar = make(24, false);
    // Page 24 belongs to Laporan, so the group of the selected page starts open.
    EXPECT_EQ(bar->expandedGroups(), QSet<QString>{QStringLiteral("Laporan")});
    EXPECT_NE(bar->findChild<QPushButton *>(QStringLiteral("menuItem_24")), nullptr);

    // Opening one group closes the other, and the entries of the closed group leave the widget
    // tree instead of just being hidden: menuItem_24 can no longer be found.
    click(bar.get(), QStringLiteral("menuGroup_Inventori"));
    EXPECT_EQ(bar->expandedGroups(), QSet<QString>{QStringLiteral("Inventori")});
    EXPECT_EQ(bar->findChild<QPushButton *>(QStringLiteral("menuItem_24")), nullptr);
    click(bar.get(), QStringLiteral("menuGroup_Inventori"));
    EXPECT_TRUE(bar->expandedGroups().isEmpty());
    // Three clicks on tiles of groups with several entries have not been needed to prove it:
    // opening and closing such a group reports no page.
    EXPECT_TRUE(chosen.isEmpty());

    click(bar.get(), QStringLiteral("menuGroup_Keuangan"));
    click(bar.get(), QStringLiteral("menuItem_22"));
    EXPECT_EQ(chosen, QList<int>{22});
    // Choosing an entry leaves its group open.
    EXPECT_EQ(bar->expandedGroups(), QSet<QString>{QStringLiteral("Keuangan")});

    // Dashboard holds the single page 0, so its tile navigates at once instead of opening, and it
    // closes the group that was open.
    click(bar.get(), QStringLiteral("menuGroup_Dashboard"));
    EXPECT_EQ(chosen, (QList<int>{22, 0}));
    EXPECT_TRUE(bar->expandedGroups().isEmpty());
}

TEST_F(SideNavBarTest, TilesKeepTheirOwnFaceUnderTheApplicationStyleWhateverTheGroupName) {
    // The application styles push buttons as filled primary buttons; a tile's own face wins,
    // also for a group whose name holds a space.
    qApp->setStyleSheet(QStringLiteral("QPushButton { background-color: #00ff00; }"));
    signIn(adminUser());
    auto bar = make(0, false);
    for (const char *name : {"menuGroup_Master Data", "menuGroup_Inventori"}) {
        auto *tile = bar->findChild<QPushButton *>(QString::fromLatin1(name));
        ASSERT_NE(tile, nullptr) << name;
        // The tile is rendered to an image because the style that wins shows only in the painted
        // result. One pixel away from the right edge, at half height, is compared with the pure
        // green of the application style; any other colour passes.
        const QImage face = tile->grab().toImage();
        EXPECT_NE(face.pixelColor(face.width() - 40, face.height() / 2), QColor(0, 255, 0)) << name;
    }
    // The style sheet sits on the application object, which the following tests share.
    qApp->setStyleSheet(QString());
}

TEST_F(SideNavBarTest, EmptyListShowsTheCashierPagesAndOneEntryGroupsOpenAtOnce) {
    Json user = adminUser();
    user["permissions"] = Json::array();
    signIn(user);
    auto bar = make(0, false);
    QStringList tiles;
    // mid(10) cuts off the ten characters of "menuGroup_" and leaves the group's name.
    for (auto *b : bar->findChildren<QPushButton *>())
        if (b->objectName().startsWith(QStringLiteral("menuGroup_"))) tiles << b->objectName().mid(10);
    EXPECT_EQ(tiles, keys({"Dashboard", "Operasional", "Pengaturan"}));
    // Whether a tile navigates depends on the entries left after filtering: here Pengaturan holds
    // only page 17, while with all permissions it holds 12 and 17 and would open as a group.
    click(bar.get(), QStringLiteral("menuGroup_Pengaturan"));
    EXPECT_EQ(chosen, QList<int>{17});

    // A list that cannot be read is no empty list: it opens the first page only.
    for (const char *unreadable : {R"("bump.terminal")", R"({"0":"bump.terminal","x":"bump.shifts"})", "1"}) {
        // The three values are a plain text, an object in place of an array, and a number. Each
        // must give less than the empty array does, so a damaged record does not gain the cashier
        // pages.
        user["permissions"] = j(unreadable);
        auth_test::wait(auth->updateUser(user));
        // The bar is built anew for each record, so the tiles come from a fresh start and not from
        // an update of the previous bar.
        bar = make(0, false);
        tiles.clear();
        for (auto *b : bar->findChildren<QPushButton *>())
            if (b->objectName().startsWith(QStringLiteral("menuGroup_"))) tiles << b->objectName().mid(10);
        EXPECT_EQ(tiles, keys({"Dashboard"})) << unreadable;
    }
}

TEST_F(SideNavBarTest, CollapsedMenuShowsIconsAndOpensGroupsInAPopup) {
    signIn(adminUser());
    auto bar = make(3, true);
    // make() resizes the bar to 300, so the collapsed width is read from targetWidth() and not
    // from the widget's actual width.
    EXPECT_EQ(bar->targetWidth(), 70);
    // Titles, product name and entries must not exist at all in the collapsed menu; a hidden label
    // would still be found and fail here. The group's name moves to the tooltip.
    EXPECT_EQ(bar->findChild<QLabel *>(QStringLiteral("menuGroupTitle")), nullptr);
    EXPECT_EQ(bar->findChild<QLabel *>(QStringLiteral("sideNavProduct")), nullptr);
    EXPECT_EQ(bar->findChild<QPushButton *>(QStringLiteral("menuItem_3")), nullptr);
    EXPECT_EQ(bar->findChild<QPushButton *>(QStringLiteral("menuGroup_Laporan"))->toolTip(), QStringLiteral("Laporan"));

    click(bar.get(), QStringLiteral("menuGroup_Laporan"));
    QMenu *popup = nullptr;
    // The condition also assigns popup, so the pointer is valid once the wait succeeds. It looks
    // for a visible menu, since finding the object alone would not show that it has opened.
    ASSERT_TRUE(waitFor([&] { return (popup = bar->findChild<QMenu *>(QStringLiteral("collapsedGroupMenu"))) && popup->isVisible(); }));
    QStringList captions;
    for (QAction *a : popup->actions()) captions << a->text();
    EXPECT_EQ(captions.size(), 10);
    // Qt reads a single & in an action's text as the mark of a shortcut key, so the one in the
    // caption has to be doubled.
    EXPECT_EQ(captions[1], QStringLiteral("Penjualan && Profit"));  // shown as "Penjualan & Profit"
    EXPECT_TRUE(chosen.isEmpty());
    // The popup keeps the order of the group, 32 24 3 25 and so on, so index 3 is page 25.
    popup->actions()[3]->trigger();
    EXPECT_EQ(chosen, QList<int>{25});
    // Laporan is expanded because it holds the selected page 3; using the popup does not change
    // that.
    EXPECT_EQ(bar->expandedGroups(), QSet<QString>{QStringLiteral("Laporan")});
    popup->close();

    click(bar.get(), QStringLiteral("menuGroup_Dashboard"));
    EXPECT_EQ(chosen, (QList<int>{25, 0}));
}

TEST_F(SideNavBarTest, ARoleChangeMakesAFreshMenuInTheShell) {
    signIn(adminUser());
    MainLayout *s = openShell(1280);
    // Kept only to compare addresses. The old bar may be deleted after the role change, so it must
    // not be dereferenced then.
    SideNavBar *first = s->sideNavBar();
    Json cashier = adminUser();
    cashier["role"] = "Kasir";
    cashier["permissions"] = j(R"(["bump.terminal", "bump.shifts"])");
    auth_test::wait(auth->updateUser(cashier));
    // Gives the event loop time to swap the menu.
    QTest::qWait(10);
    EXPECT_NE(s->sideNavBar(), first);
    QStringList tiles;
    for (auto *b : s->sideNavBar()->findChildren<QPushButton *>())
        if (b->objectName().startsWith(QStringLiteral("menuGroup_")) && b->isVisible()) tiles << b->objectName().mid(10);
    // Pengaturan is missing here although the empty list shows it: the two keys held open
    // Operasional, and the special choice for an empty list does not apply.
    EXPECT_EQ(tiles, keys({"Dashboard", "Operasional"}));
}

// ---- top bar -------------------------------------------------------------------------

class TopNavbarTest : public ShellFixture {
protected:
    // The two replies carry their number in different places: unread_count lies inside data, count
    // at the top level. Both arrays stay empty, so a badge computed from their length instead of
    // from the numbers would show 0.
    void answerCounts(int unread, int alerts) {
        server.on("GET", "notifications/list",
                  FakeReply::json(Json{{"success", true}, {"data", Json{{"notifications", Json::array()}, {"unread_count", unread}}}}));
        server.on("GET", "notifications", FakeReply::json(Json{{"success", true}, {"count", alerts}, {"alerts", Json::array()}}));
    }
    QStringList bellRequests() const {
        QStringList out;
        // Both addresses start with "notifications", so one prefix catches them in the order
        // received and leaves out other traffic. The query is included because it shows which user
        // the request was made for.
        for (const RecordedRequest &r : server.requests())
            if (r.apiPath().startsWith(QStringLiteral("notifications"))) out << r.apiPath() + QStringLiteral("?") + QString::fromUtf8(r.query);
        return out;
    }
    std::unique_ptr<TopNavbar> make() {
        // Page numbers passed to the last callback are collected in navigated; nothing is opened.
        auto bar = std::make_unique<TopNavbar>(auth.get(), darkMode.get(), [] {}, [this](int p) { navigated << p; });
        bar->resize(800, 56);
        bar->show();
        return bar;
    }
    QList<int> navigated;
};

// 99 is the last count shown exactly; from 100 on the text stays "99+", and 0 gives an empty text.
TEST(TopNavbarBadge, ShowsTheCountUpToNinetyNine) {
    const struct { int count; const char *text; } cases[] = {{0, ""}, {1, "1"}, {99, "99"}, {100, "99+"}, {250, "99+"}};
    for (const auto &c : cases) EXPECT_EQ(TopNavbar::badgeText(c.count), QString::fromLatin1(c.text)) << c.count;
}

TEST_F(TopNavbarTest, BellRequestsFollowTheUserRecordAndTheBadgeTheSum) {
    answerCounts(3, 4);
    signIn(adminUser());
    // Drops what signing in has sent, so that the list below starts with the bar's requests.
    server.clearRequests();
    auto bar = make();
    // The sum of 3 unread messages and 4 alerts.
    ASSERT_TRUE(waitFor([&] { return bar->notificationCount() == 7; }));
    // One after the other, in this order (the application's activation may fetch once more).
    QStringList sent = bellRequests();
    // Keeps the first occurrence of each request, so a repeated fetch does no harm while the order
    // can still be checked.
    sent.removeDuplicates();
    EXPECT_EQ(sent, keys({"notifications/list?user_id=10&page=1&limit=50", "notifications?username=admin"}));
    QTest::qWait(50);
    auto *badge = bar->findChild<QLabel *>(QStringLiteral("notificationBadge"));
    EXPECT_TRUE(badge->isVisible());
    EXPECT_EQ(badge->text(), QStringLiteral("7"));

    // Each record: the requests it sends, and the count afterwards (from 7).
    const struct { const char *user; QStringList requests; int count; } cases[] = {
        {R"({"username": "kasir1"})", keys({"notifications?username=kasir1"}), 4},
        {R"({"bump_user_id": 5, "username": ""})", keys({"notifications/list?user_id=5&page=1&limit=50"}), 3},
        {R"({"full_name": "Tanpa Id"})", {}, 3},                           // neither: nothing, unchanged
        {R"({"bump_user_id": "5", "username": "kasir1"})", {}, 3},         // not an integer: unchanged
        {R"({"bump_user_id": 18446744073709551615, "username": "kasir1"})", {}, 3}, // past 64 bits: unchanged
    };
    // The rows build on one another, so their order matters. A name alone asks for alerts and
    // gives 4; an id alone asks for messages and gives 3; the remaining three send nothing and
    // keep that 3. An id that is present but unusable also stops the request by username, although
    // the name is there.
    for (const auto &c : cases) {
        server.clearRequests();
        auth_test::wait(auth->updateUser(j(c.user)));
        // Awaited, so both the requests and the count are settled before the checks. Unlike above,
        // repeats are not removed, so the list has to match exactly.
        auth_test::wait(bar->_fetchNotificationCount());
        EXPECT_EQ(bellRequests(), c.requests) << c.user;
        EXPECT_EQ(bar->notificationCount(), c.count) << c.user;
    }

    // Failed requests count 0: the badge goes.
    server.clearScript();
    auth_test::wait(auth->updateUser(adminUser()));
    auth_test::wait(bar->_fetchNotificationCount());
    // A failed request is worth 0 and replaces the old count of 3, whereas a record without a
    // usable id left it unchanged.
    EXPECT_EQ(bar->notificationCount(), 0);
    EXPECT_FALSE(badge->isVisible());
    // A count of another kind leaves it unchanged.
    answerCounts(2, 1);
    auth_test::wait(bar->_fetchNotificationCount());
    EXPECT_EQ(bar->notificationCount(), 3);
    server.clearScript();
    // The number arrives as text. Only this address has an answer now, so reading it as 5 would
    // show 5 and treating it as a failure would show 0; the expected 3 tells both apart from
    // leaving the count alone.
    server.on("GET", "notifications/list", FakeReply::json(j(R"({"success": true, "data": {"unread_count": "5"}})")));
    auth_test::wait(bar->_fetchNotificationCount());
    EXPECT_EQ(bar->notificationCount(), 3);
    EXPECT_EQ(badge->text(), QStringLiteral("3"));
}

TEST_F(TopNavbarTest, ClosingTheNotificationCentreFetchesTheCountAgain) {
    answerCounts(0, 0);
    signIn(adminUser());
    openShell(1280);
    TopNavbar *bar = shell()->topNavbar();
    // The first fetch has to be under way before the centre opens; otherwise its answer could be
    // taken for the later one.
    ASSERT_TRUE(waitFor([&] { return server.requestsTo(QStringLiteral("notifications")).size() >= 1; }));
    QTest::mouseClick(find<QToolButton>(QStringLiteral("notificationButton")), Qt::LeftButton);
    ASSERT_TRUE(waitFor([&] { return qobject_cast<NotificationScreen *>(nav->currentPage()) != nullptr; }));
    // The answer changes while the centre is open, so a count of 2 proves a fetch made after this
    // point.
    answerCounts(2, 0);
    QTest::qWait(50);
    QTest::mouseClick(find<QToolButton>(QStringLiteral("backButton")), Qt::LeftButton);
    EXPECT_TRUE(waitFor([&] { return bar->notificationCount() == 2; }));
    // The same shell object is back on top, not a newly built one.
    EXPECT_EQ(nav->currentPage(), shell());
}

TEST_F(TopNavbarTest, DarkModeSwitchFlipsTheStateAndItsTooltip) {
    signIn(adminUser());
    auto bar = make();
    auto *button = bar->findChild<QToolButton *>(QStringLiteral("darkModeButton"));
    // The tooltip names the mode a click leads to, not the current one: "Mode Gelap" (dark mode)
    // while the light mode is on.
    EXPECT_EQ(button->toolTip(), QStringLiteral("Mode Gelap"));
    QTest::mouseClick(button, Qt::LeftButton);
    EXPECT_TRUE(darkMode->isDarkMode());
    EXPECT_EQ(button->toolTip(), QStringLiteral("Mode Terang"));
}

// A long name and role end in "…" with the whole text (as shown) as tooltip; the menu keeps its width.
TEST_F(TopNavbarTest, AccountMenuKeepsItsWidthForLongNames) {
    Json user = adminUser();
    // W is a wide letter, so these texts need far more room than the 320 pixels the menu may take.
    const QString name = QStringLiteral("Siti Aminah ") + QString(110, QLatin1Char('W'));
    const QString role = QStringLiteral("Admin ") + QString(2000, QLatin1Char('W'));
    user["full_name"] = name.toStdString();
    user["role"] = role.toStdString();
    signIn(user);
    auto bar = make();
    QTest::mouseClick(bar->findChild<QToolButton *>(QStringLiteral("accountButton")), Qt::LeftButton);
    ASSERT_NE(bar->accountMenu(), nullptr);
    QWidget *menu = bar->accountMenu();
    // Lets pending layout events run, so that the widths measured below are final.
    QApplication::processEvents();
    EXPECT_LE(menu->width(), 320);
    for (const auto &[key, whole] : {std::pair{"accountName", name}, std::pair{"accountDetail", ui::shownText(role)}}) {
        auto *label = menu->findChild<QLabel *>(QString::fromLatin1(key));
        ASSERT_NE(label, nullptr) << key;
        // Maps the label's right edge into the menu's coordinates. The menu's width alone would
        // not reveal a label that runs past its border.
        EXPECT_LE(label->mapTo(menu, QPoint(label->width(), 0)).x(), menu->width()) << key;
        EXPECT_EQ(label->toolTip(), whole) << key;
    }
    menu->close();
}

TEST_F(TopNavbarTest, AccountMenuLeadsToTheProfileAndShowsRoleElseEmail) {
    Json user = adminUser();
    signIn(user);
    auto bar = make();
    QTest::mouseClick(bar->findChild<QToolButton *>(QStringLiteral("accountButton")), Qt::LeftButton);
    ASSERT_NE(bar->accountMenu(), nullptr);
    EXPECT_EQ(bar->accountMenu()->findChild<QLabel *>(QStringLiteral("accountName"))->text(), QStringLiteral("Admin Demo"));
    EXPECT_EQ(bar->accountMenu()->findChild<QLabel *>(QStringLiteral("accountDetail"))->text(), QStringLiteral("Admin"));
    QTest::mouseClick(bar->accountMenu()->findChild<QPushButton *>(QStringLiteral("accountProfile")), Qt::LeftButton);
    // The profile entry reports page 16 through the navigation callback.
    EXPECT_EQ(navigated, QList<int>{16});

    user.erase("role");
    auth_test::wait(auth->updateUser(user));
    // A changed user record closes the open menu. The next click has to wait for that, so that it
    // opens a new menu built from the new record.
    ASSERT_TRUE(waitFor([&] { return bar->accountMenu() == nullptr; }));
    QTest::mouseClick(bar->findChild<QToolButton *>(QStringLiteral("accountButton")), Qt::LeftButton);
    EXPECT_EQ(bar->accountMenu()->findChild<QLabel *>(QStringLiteral("accountDetail"))->text(), QStringLiteral("admin@demo.test"));
    bar->accountMenu()->close();

    // Without a photo or a name: the letter U.
    auth_test::wait(auth->updateUser(j(R"({"user_id": 3})")));
    // A record with neither name nor photo falls back to the name "User", whose first letter is
    // the U.
    auto *avatar = bar->findChild<UserAvatar *>(QStringLiteral("accountAvatar"));
    EXPECT_EQ(avatar->name(), QStringLiteral("User"));
    EXPECT_FALSE(avatar->imageUrl().has_value());
}

TEST_F(TopNavbarTest, PhotoAddressCarriesTheIdAndAStableNumber) {
    const Json user = j(R"({"user_id": 5, "profile_photo": "p.png", "updated_date": "2025-01-02 03:04:05"})");
    const auto url = UserAvatar::photoUrl(user, QStringLiteral("tok"));
    ASSERT_TRUE(url);
    EXPECT_TRUE(url->startsWith(server.apiBaseUrl() + QStringLiteral("staff/photo/5?t="))) << url->toStdString();
    // The same record must give the same address again, while one second's difference in
    // updated_date gives another. The number therefore follows the record and not the time of the
    // call.
    EXPECT_EQ(url, UserAvatar::photoUrl(user, QStringLiteral("tok")));
    Json changed = user;
    changed["updated_date"] = "2025-01-02 03:04:06";
    EXPECT_NE(url, UserAvatar::photoUrl(changed, QStringLiteral("tok")));
    Json noDate = user;
    noDate.erase("updated_date");
    // Without a date the number is the hash of the photo's file name. The full comparison also
    // shows that the token is required but does not appear in the address.
    EXPECT_EQ(*UserAvatar::photoUrl(noDate, QStringLiteral("tok")),
              server.apiBaseUrl() + QStringLiteral("staff/photo/5?t=") + QString::number(UserAvatar::stableHash(QStringLiteral("p.png"))));
    // No photo, no token, or no id: no address.
    EXPECT_FALSE(UserAvatar::photoUrl(j(R"({"user_id": 5, "profile_photo": ""})"), QStringLiteral("tok")));
    // The record itself would do; the empty token alone prevents the address.
    EXPECT_FALSE(UserAvatar::photoUrl(user, QStringLiteral("")));
    EXPECT_FALSE(UserAvatar::photoUrl(j(R"({"profile_photo": "p.png"})"), QStringLiteral("tok")));
    // An id that is not a plain number cannot leave the photo path.
    EXPECT_TRUE(UserAvatar::photoUrl(j(R"({"user_id": "../../x?y", "profile_photo": "p"})"), QStringLiteral("t"))
                    ->startsWith(server.apiBaseUrl() + QStringLiteral("staff/photo/..%2F..%2Fx%3Fy?t=")));
}

TEST_F(TopNavbarTest, BearerGoesOnlyToThePhotoUnderTheApiBaseAndNotAfterARedirect) {
    // The redirect leads to the same server but out of the API path, so the header has to be
    // dropped even though the host stays the same.
    server.enqueue("GET", "staff/photo/5", FakeReply::redirect(server.baseUrl() + QStringLiteral("files/p.png")));
    // The body is no picture despite its type. Loading must still come to an end, since the test
    // waits for isLoading() to turn false.
    server.enqueue("GET", "/files/p.png", FakeReply::text("not an image", 200, "image/png"));
    UserAvatar moved(QStringLiteral("Rina"), server.apiBaseUrl() + QStringLiteral("staff/photo/5?t=1"),
                     UserAvatar::photoHeaders(QStringLiteral("tok")));
    ASSERT_TRUE(waitFor([&] { return !moved.isLoading(); }));
    ASSERT_EQ(server.requestCount(), 2);
    EXPECT_EQ(server.requests()[0].header("Authorization"), "Bearer tok");
    EXPECT_FALSE(server.requests()[1].hasHeader("Authorization"));

    server.clearRequests();
    server.enqueue("GET", "/elsewhere/photo.png", FakeReply::text("x", 200, "image/png"));
    // The same headers are handed over as before, but the address lies outside the API base from
    // the start, so the avatar itself must hold the header back.
    UserAvatar outside(QStringLiteral("Rina"), server.baseUrl() + QStringLiteral("elsewhere/photo.png"),
                       UserAvatar::photoHeaders(QStringLiteral("tok")));
    ASSERT_TRUE(waitFor([&] { return !outside.isLoading(); }));
    ASSERT_EQ(server.requestCount(), 1);
    EXPECT_FALSE(server.lastRequest().hasHeader("Authorization"));
}

TEST_F(TopNavbarTest, LogoutAsksFirstThenLeavesOnlyTheLoginAndKeepsPrintersAndOutbox) {
    signIn(adminUser());
    server.on("POST", "auth/logout", FakeReply::json(j(R"({"status": "success"})")));
    FakeBluetoothLink link;
    // The service gets a pointer to a local object, so the connection has to be ended before this
    // test returns.
    services.bluetooth = &link;
    auth_test::wait(BluetoothPrintService::instance().connect({QStringLiteral("Printer"), QStringLiteral("AA:BB:CC:DD:EE:01")}));
    ASSERT_TRUE(BluetoothPrintService::instance().connectedDevice().has_value());
    auth_test::wait(sync().saveOfflineTransaction(j(R"({"total": 5000, "items": []})")));
    // One sale is waiting before the logout, so the same count afterwards shows that it was kept.
    ASSERT_EQ(sync().pendingCount(), 1);
    openShell(1280);

    // Goes the user's way through the account menu to the question and presses the named button. A
    // failed ASSERT inside leaves only this lambda.
    auto logoutVia = [&](const char *button) {
        QTest::mouseClick(find<QToolButton>(QStringLiteral("accountButton")), Qt::LeftButton);
        QWidget *menu = shell()->topNavbar()->accountMenu();
        ASSERT_NE(menu, nullptr);
        QTest::mouseClick(menu->findChild<QPushButton *>(QStringLiteral("accountLogout")), Qt::LeftButton);
        QDialog *dialog = waitForDialog(QStringLiteral("confirmDialog"));
        ASSERT_NE(dialog, nullptr);
        EXPECT_EQ(dialog->findChild<QLabel *>(QStringLiteral("dialogTitle"))->text(), QStringLiteral("Konfirmasi"));
        EXPECT_EQ(dialog->findChild<QLabel *>(QStringLiteral("dialogMessage"))->text(),
                  QStringLiteral("Apakah Anda yakin ingin keluar dari sistem?"));
        QTest::mouseClick(dialog->findChild<QPushButton *>(QString::fromLatin1(button)), Qt::LeftButton);
    };
    logoutVia("dialogCancel");
    // Gives a logout started by mistake time to show before the state is checked.
    QTest::qWait(30);
    EXPECT_TRUE(auth->isAuthenticated());
    EXPECT_EQ(nav->routeNames(), QStringList{QStringLiteral("/home")});

    logoutVia("dialogOk");
    // The login route must replace the shell; together with canPop() being false, this means that
    // no signed-in page is left to go back to.
    ASSERT_TRUE(waitFor([&] { return nav->routeNames() == QStringList{QStringLiteral("/login")}; }));
    EXPECT_FALSE(auth->isAuthenticated());
    EXPECT_FALSE(nav->canPop());
    EXPECT_TRUE(BluetoothPrintService::instance().connectedDevice().has_value());
    EXPECT_EQ(sync().pendingCount(), 1);
    // Done while the local fake link still exists.
    auth_test::wait(BluetoothPrintService::instance().disconnect());
}

// ---- footer --------------------------------------------------------------------------

class FooterTest : public ShellFixture {};

TEST_F(FooterTest, ShowsStatePendingSalesAndVersion) {
    auto footer = std::make_unique<Footer>();
    footer->show();
    // The labels are read only after the footer has made its first connectivity check.
    ASSERT_TRUE(waitFor([&] { return connectivity.checks >= 1; }));
    auto text = [&](const char *name) { return footer->findChild<QLabel *>(QString::fromLatin1(name)); };
    EXPECT_EQ(text("footerOnline")->text(), QStringLiteral("Online"));
    EXPECT_FALSE(text("footerSeparator")->isVisible());
    EXPECT_FALSE(text("footerPending")->isVisible());
    EXPECT_EQ(text("footerVersion")->text(), AppConstants::fullVersion());
    // The text stops before the build number, so a new build does not break this line, while a new
    // version does.
    EXPECT_TRUE(text("footerVersion")->text().startsWith(QStringLiteral("Brevolan v0.1.0-alpha (Build ")));
    EXPECT_EQ(text("footerBrand")->text(), QStringLiteral("VELMOR Terintegrasi"));

    for (int i = 0; i < 12; ++i) auth_test::wait(sync().saveOfflineTransaction(Json{{"total", 1000 + i}}));
    // Refreshes directly, so the test need not wait for the footer to do so by itself.
    auth_test::wait(footer->_refresh());
    EXPECT_TRUE(text("footerSeparator")->isVisible());
    EXPECT_EQ(text("footerPending")->text(), QStringLiteral("12 menunggu sinkron"));
}

TEST_F(FooterTest, ConnectivityChangesShowAtOnceAndOnlineRereadsThePendingCount) {
    auto footer = std::make_unique<Footer>();
    footer->show();
    ASSERT_TRUE(waitFor([&] { return connectivity.checks == 1; }));
    // Saved after the footer's first check and without a refresh, so the footer still shows 0
    // until something makes it read again.
    auth_test::wait(sync().saveOfflineTransaction(Json{{"total", 1000}}));
    const int checks = connectivity.checks;

    connectivity.setKinds({QStringLiteral("none")});  // no tick, no query
    EXPECT_FALSE(footer->isOnline());
    EXPECT_EQ(footer->findChild<QLabel *>(QStringLiteral("footerOnline"))->text(), QStringLiteral("Offline"));
    // Going offline changes the label but does not read the outbox: the saved sale is not counted
    // yet.
    EXPECT_EQ(footer->pendingCount(), 0);
    EXPECT_EQ(connectivity.checks, checks);

    connectivity.setKinds({QStringLiteral("ethernet")});
    EXPECT_TRUE(footer->isOnline());
    ASSERT_TRUE(waitFor([&] { return footer->pendingCount() == 1; }));
    // Coming back online costs exactly one further check, and the pending count is reread with it.
    EXPECT_EQ(connectivity.checks, checks + 1);
    footer.reset();
    // A listener left behind would be called for a footer that no longer exists.
    EXPECT_EQ(connectivity.listenerCount(), 0u);
}
