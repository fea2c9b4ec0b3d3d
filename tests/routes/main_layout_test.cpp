// The shell: navigation and page identity, widths, the bottom bar, refresh, the drawer, the
// leave dialog and the launch update check.
#include <QLineEdit>
#include <QMenu>
#include <QProgressBar>
#include <QPushButton>
#include <QSignalSpy>
#include <QStackedWidget>
#include <QToolButton>

#include "screens/profile/profile_screen.h"
#include "screens/shift/shift_screen.h"
#include "services/update_service.h"
#include "shell_fixture.h"
#include "widgets/layout/drawer_menu.h"
#include "widgets/layout/footer.h"
#include "widgets/layout/side_nav_bar.h"
#include "widgets/layout/top_navbar.h"

using namespace shell_test;

namespace {

// Each test starts signed in as an administrator, because SetUp() does this before any shell is
// opened.
class MainLayoutTest : public ShellFixture {
protected:
    void SetUp() override {
        ShellFixture::SetUp();
        signIn(adminUser());
    }
    QString title() const { return find<QLabel>(QStringLiteral("pageTitle"))->text(); }
    bool titleShown() const { return find<QLabel>(QStringLiteral("pageTitle"))->isVisible(); }
    // Lets pages disposed by a navigation go.
    static void settle() {
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QTest::qWait(5);
    }
};

} // namespace

TEST_F(MainLayoutTest, NavigationBuildsOnFirstVisitAndAfreshOnEveryVisit) {
    MainLayout *s = openShell(1280);
    EXPECT_EQ(s->currentIndex(), 0);
    EXPECT_EQ(s->visitedPages(), QSet<int>{0});
    for (int i = 1; i < MainLayout::kPageCount; ++i) EXPECT_EQ(s->pageWidget(i), nullptr) << i;  // never built

    // The nearest values outside the valid range on either side, since 33 is accepted right below.
    // Both must leave the current page and the visited set as they were.
    for (int bad : {-1, 34}) {
        s->_handleNavigate(bad);
        EXPECT_EQ(s->currentIndex(), 0);
        EXPECT_EQ(s->visitedPages(), QSet<int>{0});
    }
    s->_handleNavigate(33);
    EXPECT_EQ(title(), QStringLiteral("Hutang Cashless"));
    EXPECT_NE(s->findChild<QWidget *>(QStringLiteral("customerDebtScreen")), nullptr);

    // 4 -> 5 -> 4: page 4 twice, page 5 alive and hidden.
    s->_handleNavigate(4);
    // A QPointer becomes null when its object is destroyed. An address comparison would not do,
    // because the new page may be placed in the same memory.
    QPointer<QWidget> firstCashbook = s->currentPage();
    s->_handleNavigate(5);
    QPointer<QWidget> expenses = s->currentPage();
    s->_handleNavigate(4);
    // The hidden instance is gone before its successor is built, which reuses its memory.
    EXPECT_TRUE(firstCashbook.isNull());
    settle();
    ASSERT_FALSE(expenses.isNull());
    // Leaving a page only hides it. It is replaced when it is visited again, not when it is left.
    EXPECT_FALSE(expenses->isVisible());
    EXPECT_EQ(s->pageRebuildCount(4), 2);
    EXPECT_EQ(s->pageRebuildCount(5), 1);
    // The key is made of the page's index and its build count, so the second build of page 4 is
    // page_4_2. This gives each instance its own identity.
    EXPECT_EQ(s->currentPage()->property("pageKey").toString(), QStringLiteral("page_4_2"));

    // The page shown, chosen again: a fresh instance with a fresh load.
    s->_handleNavigate(2);
    QPointer<QWidget> shift = s->currentPage();
    ASSERT_NE(qobject_cast<ShiftScreen *>(shift.data()), nullptr);
    s->_handleNavigate(2);
    // The events are flushed before this check, so unlike above it also allows the old page to be
    // deleted a little later.
    settle();
    EXPECT_TRUE(shift.isNull());
    EXPECT_NE(qobject_cast<ShiftScreen *>(s->currentPage()), nullptr);
    // The set collects the pages opened so far, page 33 from the start of the test included.
    // Repeated visits add nothing, and the rejected indexes are absent.
    EXPECT_EQ(s->visitedPages(), (QSet<int>{0, 2, 4, 5, 33}));
    EXPECT_EQ(expenses->property("pageKey").toString(), QStringLiteral("page_5_1"));  // untouched
}

TEST_F(MainLayoutTest, TitleRowFollowsThePageTableExceptOnProductsAndProfile) {
    MainLayout *s = openShell(1280);
    const struct { int page; bool shown; const char *title; } cases[] = {
        {0, true, "Dashboard"}, {7, false, ""}, {16, false, ""}, {11, true, "Promo & Diskon"}, {17, true, "Pengaturan Aplikasi"}};
    for (const auto &c : cases) {
        s->_handleNavigate(c.page);
        EXPECT_EQ(titleShown(), c.shown) << c.page;
        // The text is compared only where the row is shown. For a hidden row it is left open.
        if (c.shown) EXPECT_EQ(title(), QString::fromUtf8(c.title)) << c.page;
    }
    s->_handleNavigate(16);
    EXPECT_NE(qobject_cast<ProfileScreen *>(s->currentPage()), nullptr);
}

TEST_F(MainLayoutTest, WidthRulesPickTheLayoutAndTheFirstFrameSetsTheMenuOnce) {
    // Each pair of widths sits on both sides of a limit: narrow up to 599, a menu of 70 pixels
    // from 600 to 1199, and an open menu of 300 pixels from 1200 on.
    const struct { int width; bool narrow; bool expanded; int menuWidth; } cases[] = {
        {599, true, false, 0}, {600, false, false, 70}, {1199, false, false, 70}, {1200, false, true, 300}};
    for (const auto &c : cases) {
        // A new shell is opened for each width, because the menu state is decided once at the
        // first frame and resizing one shell would not decide it again.
        MainLayout *s = openShell(c.width);
        ASSERT_TRUE(waitFor([&] { return s->isSidebarExpanded() == c.expanded; })) << c.width;
        EXPECT_EQ(s->isNarrow(), c.narrow) << c.width;
        EXPECT_EQ(s->footer() != nullptr, !c.narrow) << c.width;
        EXPECT_EQ(find<QWidget>(QStringLiteral("bottomBar"))->isVisible(), c.narrow) << c.width;
        EXPECT_EQ(s->sideNavBar()->targetWidth(), c.menuWidth) << c.width;
        // targetWidth() holds the final value at once, while the real width may take time to get
        // there, so it is polled for up to two seconds.
        EXPECT_TRUE(waitFor([&] { return s->sideNavBar()->width() == c.menuWidth; }, 2000)) << c.width;
    }
    // The flag is set once: a later resize leaves it.
    MainLayout *s = openShell(1280);
    ASSERT_TRUE(waitFor([&] { return s->isSidebarExpanded(); }));
    // A shell opened at 900 pixels would start with the small menu, as the table above shows, so
    // this proves that a resize does not apply the rule again.
    window->resize(900, 800);
    QTest::qWait(10);
    EXPECT_TRUE(s->isSidebarExpanded());
    // The menu button flips it on wide windows.
    QTest::mouseClick(find<QToolButton>(QStringLiteral("menuButton")), Qt::LeftButton);
    EXPECT_FALSE(s->isSidebarExpanded());
    EXPECT_EQ(s->sideNavBar()->targetWidth(), 70);
}

TEST_F(MainLayoutTest, CrossingSixHundredPixelsMovesPagesWithoutRebuildingThem) {
    MainLayout *s = openShell(1280);
    s->_handleNavigate(2);  // the shift page: its opening-cash field
    QPointer<QWidget> shift = s->currentPage();
    QPointer<QLineEdit> typed = shift->findChild<QLineEdit *>();
    ASSERT_FALSE(typed.isNull());
    // The typed text serves as a witness: a page that was rebuilt would come back without it, even
    // if it looked the same.
    typed->setText(QStringLiteral("150000"));
    // Starting from 1280, each of these widths crosses the 600 pixel limit, so the page is moved
    // three times and in both directions.
    for (int width : {500, 1000, 550}) {
        window->resize(width, 800);
        QTest::qWait(10);
        // Flushes pending deletions first, so that a page merely scheduled for deletion would
        // already show up as null in the next checks.
        settle();
        EXPECT_EQ(s->isNarrow(), width < 600);
        ASSERT_FALSE(shift.isNull()) << width;
        EXPECT_EQ(s->currentPage(), shift.data());
        EXPECT_EQ(s->pageRebuildCount(2), 1);
        ASSERT_FALSE(typed.isNull());
        EXPECT_EQ(typed->text(), QStringLiteral("150000"));
    }
}

TEST_F(MainLayoutTest, BottomBarMarksItsItemAndNavigates) {
    MainLayout *s = openShell(480);
    // Returns the texts of all marked items and not just the first. Comparing with a list of one
    // therefore also proves that no second item is marked.
    auto marked = [&] {
        QStringList out;
        for (int page : {0, 1, 2, 16})
            if (find<QToolButton>(QStringLiteral("bottomNav_%1").arg(page))->property("current").toBool())
                out << find<QToolButton>(QStringLiteral("bottomNav_%1").arg(page))->text();
        return out;
    };
    // Page 5 has no item in the bar and marks Dashboard instead. The last case returns to page 0
    // after Shift, so its mark has to move back.
    const struct { int page; const char *item; } cases[] = {{5, "Dashboard"}, {16, "Profil"}, {2, "Shift"}, {0, "Dashboard"}};
    for (const auto &c : cases) {
        s->_handleNavigate(c.page);
        EXPECT_EQ(marked(), QStringList{QString::fromUtf8(c.item)}) << c.page;
    }
    QTest::mouseClick(find<QToolButton>(QStringLiteral("bottomNav_16")), Qt::LeftButton);
    EXPECT_EQ(s->currentIndex(), 16);
    QTest::mouseClick(find<QToolButton>(QStringLiteral("bottomNav_2")), Qt::LeftButton);
    EXPECT_EQ(s->currentIndex(), 2);
}

TEST_F(MainLayoutTest, RefreshOnNarrowWindowsRebuildsThePageAndEndsTheIndicatorLater) {
    MainLayout *s = openShell(480);
    s->_handleNavigate(16);  // the profile has no refresh of its own
    QPointer<QWidget> before = s->currentPage();
    auto *button = find<QToolButton>(QStringLiteral("shellRefreshButton"));
    ASSERT_TRUE(button->isVisible());
    auto *indicator = find<QProgressBar>(QStringLiteral("shellRefreshIndicator"));
    auto *indicatorEnd = s->findChild<QTimer *>(QStringLiteral("shellRefreshEnd"));
    ASSERT_NE(indicatorEnd, nullptr);
    // The spy is connected before the click, so the timer's signal cannot be missed, however
    // slowly the rebuild runs.
    QSignalSpy ended(indicatorEnd, &QTimer::timeout);
    QTest::mouseClick(button, Qt::LeftButton);
    // The indicator shows until its timer of 600 ms has run out, whatever the page does meanwhile.
    EXPECT_TRUE(indicator->isVisible());
    EXPECT_TRUE(indicatorEnd->isActive());
    EXPECT_EQ(indicatorEnd->interval(), 600);
    settle();
    EXPECT_TRUE(before.isNull());
    EXPECT_EQ(s->pageRebuildCount(16), 2);
    // On a slow machine the 600 ms may already be over here. The indicator is therefore compared
    // with whether the timer has fired, not with a fixed state.
    EXPECT_EQ(indicator->isVisible(), ended.isEmpty());
    // ended.wait() only returns true for a new signal, so it must be skipped if the timer has
    // already fired.
    EXPECT_TRUE(!ended.isEmpty() || ended.wait(5000));
    EXPECT_FALSE(indicator->isVisible());

    // F5 does the same on a page without a refresh of its own.
    s->currentPage()->setFocus();
    QTest::keyClick(s->currentPage(), Qt::Key_F5);
    EXPECT_EQ(s->pageRebuildCount(16), 3);
    // Wide windows have no such refresh.
    window->resize(1000, 800);
    QTest::qWait(10);
    EXPECT_FALSE(find<QToolButton>(QStringLiteral("shellRefreshButton"))->isVisible());
}

TEST_F(MainLayoutTest, DrawerShowsAFreshMenuAndClosesOnTheScrimOrAChoice) {
    MainLayout *s = openShell(480);
    s->_handleNavigate(24);
    QTest::mouseClick(find<QToolButton>(QStringLiteral("menuButton")), Qt::LeftButton);
    // The drawer is created when the menu button is clicked, so it can only be looked up from here
    // on.
    auto *drawer = find<DrawerMenu>(QStringLiteral("drawerMenu"));
    ASSERT_NE(drawer, nullptr);
    // The drawer covers the whole window and only its panel shows the menu. The remaining area is
    // the scrim that takes the closing click.
    EXPECT_EQ(drawer->geometry(), window->rect());
    EXPECT_EQ(drawer->findChild<QWidget *>(QStringLiteral("drawerPanel"))->width(), DrawerMenu::kPanelWidth);
    SideNavBar *menu = drawer->menu();
    EXPECT_EQ(menu->objectName(), QStringLiteral("drawer_admin"));
    EXPECT_EQ(menu->expandedGroups(), QSet<QString>{QStringLiteral("Laporan")});  // the page's group opens
    EXPECT_EQ(menu->findChild<QToolButton *>(QStringLiteral("sideNavClose")), nullptr);
    EXPECT_FALSE(s->isSidebarExpanded() && s->sideNavBar()->width() > 0);

    // The scrim closes it and leaves the page.
    QTest::mouseClick(drawer, Qt::LeftButton, {}, QPoint(window->width() - 20, 300));
    EXPECT_TRUE(waitFor([&] { return find<DrawerMenu>(QStringLiteral("drawerMenu")) == nullptr; }));
    EXPECT_EQ(s->currentIndex(), 24);

    // A choice navigates and closes it.
    QTest::mouseClick(find<QToolButton>(QStringLiteral("menuButton")), Qt::LeftButton);
    // The earlier pointer belongs to the drawer that was closed, so the new one has to be looked
    // up again before use.
    drawer = find<DrawerMenu>(QStringLiteral("drawerMenu"));
    ASSERT_NE(drawer, nullptr);
    auto *entry = drawer->findChild<QPushButton *>(QStringLiteral("menuItem_26"));
    ASSERT_NE(entry, nullptr);
    QTest::mouseClick(entry, Qt::LeftButton);
    // The page changes within the click itself, while the drawer may take a moment to disappear
    // and is waited for.
    EXPECT_EQ(s->currentIndex(), 26);
    EXPECT_TRUE(waitFor([&] { return find<DrawerMenu>(QStringLiteral("drawerMenu")) == nullptr; }));
}

TEST_F(MainLayoutTest, BackActionAsksAndOnlyKeluarEndsTheProgram) {
    MainLayout *s = openShell(1280);
    // The back keys are handled by the shell, so it takes the focus before the key is sent.
    s->setFocus();
    QTest::keyClick(s, Qt::Key_Escape);
    QDialog *dialog = waitForDialog(QStringLiteral("confirmDialog"));
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(dialog->findChild<QLabel *>(QStringLiteral("dialogTitle"))->text(), QStringLiteral("Keluar Aplikasi?"));
    EXPECT_EQ(dialog->findChild<QLabel *>(QStringLiteral("dialogMessage"))->text(),
              QStringLiteral("Apakah Anda ingin menutup aplikasi?"));
    QTest::mouseClick(dialog->findChild<QPushButton *>(QStringLiteral("dialogCancel")), Qt::LeftButton);
    // Leaves time for a close started by mistake to show up before the two checks.
    QTest::qWait(20);
    EXPECT_FALSE(windowManager.closed);
    EXPECT_EQ(nav->currentPage(), s);

    // Alt+Left is the second way to go back and must ask the same question as Escape.
    QTest::keyClick(s, Qt::Key_Left, Qt::AltModifier);
    dialog = waitForDialog(QStringLiteral("confirmDialog"));
    ASSERT_NE(dialog, nullptr);
    // Switched on by hand, so that the check below can see the exit path turn it off.
    windowManager.preventClose = true;
    QTest::mouseClick(dialog->findChild<QPushButton *>(QStringLiteral("dialogOk")), Qt::LeftButton);
    // The tray's exit path: prevent-close off, then the window closes (the program ends with 0).
    ASSERT_TRUE(waitFor([&] { return windowManager.closed; }));
    EXPECT_FALSE(windowManager.preventClose);
    // The order matters because a window that still prevents closing would turn the close into an
    // event. A missing first call would give -1 and pass this comparison, but the check of
    // preventClose above rules that out.
    EXPECT_LT(windowManager.calls.indexOf(QStringLiteral("setPreventClose:0")), windowManager.calls.indexOf(QStringLiteral("close")));
}

TEST_F(MainLayoutTest, UpdateAnswerAfterTheShellIsGoneOpensNothing) {
    auto &updates = UpdateService::instance();
    updates.resetNetworkForTesting();
    // Pins the running version well below the offered 9.0.0, so the answer surely counts as an
    // update and only the missing shell can keep the dialog away.
    updates.setRunningVersionForTesting(std::make_pair(QStringLiteral("0.1.0-alpha"), qint64(1)));
    const Json offer = j(R"({"status": "success", "data": {"version": "9.0.0", "build_number": "99",
                            "download_url": "https://example.test/setup.bin", "file_name": "setup.bin"}})");
    MainLayout::setUpdateCheckDelayForTesting(0);
    // The gate holds the reply back until it is opened. The request can thus leave while the shell
    // exists, and its answer can arrive after the shell has been removed.
    const auto answered = std::make_shared<ReplyGate>();
    server.enqueue("GET", "/api/v2/app/latest-version", FakeReply::json(offer).heldBy(answered));
    openShell(1280);
    ASSERT_TRUE(waitFor([&] { return server.requestsTo(QStringLiteral("/api/v2/app/latest-version")).size() == 1; }));
    nav->pushAndRemoveAll(QStringLiteral("/login"));  // signed out meanwhile
    answered->open();
    QTest::qWait(300); // the answer arrives
    // Looks both among the window's children and among the open dialogs, so a dialog with another
    // parent would be noticed too.
    EXPECT_EQ(window->findChild<QDialog *>(QStringLiteral("updateDialog")), nullptr);
    EXPECT_EQ(ui::findOpenDialog(QStringLiteral("updateDialog")), nullptr);

    // With the shell still there the offer opens the dialog.
    server.enqueue("GET", "/api/v2/app/latest-version", FakeReply::json(offer));
    nav->pushAndRemoveAll(QStringLiteral("/home"));
    EXPECT_TRUE(waitFor([&] { return window->findChild<QDialog *>(QStringLiteral("updateDialog")) != nullptr; }));
    // The update service is a shared instance, so the pinned version is removed again for the
    // tests that follow.
    updates.setRunningVersionForTesting(std::nullopt);
}
