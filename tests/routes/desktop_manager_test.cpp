/*
 * Drives DesktopManager through a fake window and a fake tray, then runs the whole start-up with
 * its outside services replaced by doubles. The fakes record calls and keep state such as visible,
 * preventClose and the tray menu, and the tests compare these after init() and after simulated
 * user events. Events start coroutines, so settle() has to run between an event and the check of
 * its effect. The start-up test works on process-wide singletons and callbacks, which it sets
 * before startup::run() and takes down again at the end.
 */
#include "core/constants/app_constants.h"
#include "core/platform_access.h"
#include "core/ui/assets.h"
#include "core/utils/diagnostics.h"
#include "routes/app_startup.h"
#include "routes/velmor_app.h"
#include "core/ui/navigator.h"
#include "services/desktop_manager.h"
#include "support/fake_system_tray.h"
#include "support/fake_window_manager.h"
#include "support/source_tree.h"

#include <QTest>
#include <gtest/gtest.h>
#include <QFileInfo>
#include <QTemporaryDir>

#include "core/database/local_database.h"
#include "core/unknown_writes.h"
#include "services/sync/sync_service.h"
#include "support/api_fixture.h"
#include "support/fake_connectivity.h"

namespace {

// The manager receives plain pointers to the two fakes and does not own them. It is declared last
// so that it is built after them and destroyed before them.
struct DesktopTest : ::testing::Test {
    FakeWindowManager window;
    FakeSystemTray tray;
    DesktopManager manager{&window, &tray};

    // waitFor() spins an event loop until the coroutine has finished, so the calls made by init()
    // are complete when this returns.
    void init() { QCoro::waitFor(manager.init()); }
    // Events start asynchronous work; let it finish.
    void settle() { QTest::qWait(5); }
};

} // namespace

TEST_F(DesktopTest, HiddenWindowGetsOptionsThenReadyAction) {
    init();
    settle();
    // The comparison is exact, so an added, dropped or moved call fails it. The answer to
    // isVisible selects this longer path, and the three state queries are all false here, so no
    // call to leave full screen, unmaximize or restore follows them. The window is maximized
    // before it is shown, and prevent-close comes last, once the tray has been dealt with.
    const QStringList expected = {
        "ensureInitialized", "isVisible", "waitUntilReadyToShow", "setTitleBarStyle:normal:buttons", "isFullScreen",
        "isMaximized", "isMinimized", "setSize:1280x800", "center", "setMinimumSize:1024x768",
        "setBackgroundColor:#00000000", "setSkipTaskbar:0",
        // the ready action, then the rest of init
        "setTitle:Brevolan", "maximize", "show", "focus", "setPreventClose:1"};
    EXPECT_EQ(window.calls, expected);
    EXPECT_TRUE(window.visible && window.maximized && window.focused && window.preventClose);
    EXPECT_EQ(tray.iconPath, DesktopManager::trayIconPath());
    EXPECT_TRUE(tray.iconPath.endsWith(QStringLiteral("data/assets/img/app_icon.ico")) ||
                tray.iconPath.endsWith(QStringLiteral("assets/img/app_icon.ico")));
    EXPECT_EQ(tray.iconSize, 18);
    EXPECT_EQ(tray.toolTip, QStringLiteral("Brevolan POS"));
    // The keys matter as much as the labels, because the later tests choose entries by key.
    ASSERT_EQ(tray.menu.size(), 4u);
    EXPECT_EQ(tray.menu[0].key, QStringLiteral("show_window"));
    EXPECT_EQ(tray.menu[0].label, QStringLiteral("Tampilkan Aplikasi"));
    EXPECT_EQ(tray.menu[1].key, QStringLiteral("hide_window"));
    EXPECT_EQ(tray.menu[1].label, QStringLiteral("Sembunyikan"));
    EXPECT_TRUE(tray.menu[2].separator && tray.menu[2].disabled);
    EXPECT_EQ(tray.menu[3].key, QStringLiteral("exit_app"));
    EXPECT_EQ(tray.menu[3].label, QStringLiteral("Keluar"));
    // Without both listeners neither a tray click nor the close button would reach the manager.
    EXPECT_TRUE(tray.hasListener());
    EXPECT_TRUE(window.hasListener());
}

TEST_F(DesktopTest, LeavesFullScreenUnmaximizesAndRestoresFirst) {
    // Sets all three states at once, so each of the three queries in init() leads to its
    // corrective call.
    window.fullScreen = window.maximized = window.minimized = true;
    init();
    EXPECT_TRUE(window.calls.contains(QStringLiteral("setFullScreen:0")));
    EXPECT_TRUE(window.calls.contains(QStringLiteral("unmaximize")));
    EXPECT_TRUE(window.calls.contains(QStringLiteral("restore")));
    EXPECT_LT(window.calls.indexOf(QStringLiteral("unmaximize")), window.calls.indexOf(QStringLiteral("restore")));
}

TEST_F(DesktopTest, VisibleWindowIsMaximizedOnlyWhenItIsNot) {
    // A window that is already visible takes the short path: no size, position or other options,
    // and no show or focus either.
    window.visible = true;
    init();
    EXPECT_EQ(window.calls, (QStringList{"ensureInitialized", "isVisible", "setTitle:Brevolan", "isMaximized", "maximize",
                                         "setPreventClose:1"}));
    window.calls.clear();
    window.maximized = true;
    // A second manager runs init() on the same window, now maximized. It is local to the test and
    // so goes before the fakes it points to.
    DesktopManager again(&window, &tray);
    QCoro::waitFor(again.init());
    EXPECT_FALSE(window.calls.contains(QStringLiteral("maximize")));
}

TEST_F(DesktopTest, CloseButtonHidesAndTrayBringsBack) {
    init();
    // With prevent-close on, the button only raises an event, and the manager answers it by hiding
    // the window. That is why closed has to stay false.
    window.pressCloseButton();
    settle();
    EXPECT_FALSE(window.visible);
    EXPECT_FALSE(window.closed);
    tray.press(platform::TrayEvent::LeftMouseDown);
    settle();
    EXPECT_TRUE(window.visible && window.focused);
    window.pressCloseButton();
    settle();
    ASSERT_TRUE(tray.chooseKey(QStringLiteral("show_window")));
    settle();
    EXPECT_TRUE(window.visible && window.focused);
    ASSERT_TRUE(tray.chooseKey(QStringLiteral("hide_window")));
    settle();
    EXPECT_FALSE(window.visible);
}

TEST_F(DesktopTest, RightClickPopsUpTheMenuAndReleasesDoNothing) {
    init();
    // Drops the calls made by init(), so that the empty list at the end speaks only for the tray
    // events.
    window.calls.clear();
    tray.press(platform::TrayEvent::RightMouseDown);
    tray.press(platform::TrayEvent::LeftMouseUp);
    tray.press(platform::TrayEvent::RightMouseUp);
    tray.choose(99);   // not in the menu
    tray.choose(3);    // the separator
    settle();
    // Only the right press opens the menu. If the releases counted as well, this would be more
    // than 1.
    EXPECT_EQ(tray.popUps, 1);
    EXPECT_TRUE(window.calls.isEmpty());
}

TEST_F(DesktopTest, KeluarEndsTheProgramOnceEvenWhenHidden) {
    init();
    window.pressCloseButton();
    settle();
    ASSERT_FALSE(window.visible);
    ASSERT_TRUE(tray.chooseKey(QStringLiteral("exit_app")));
    settle();
    // The exit entry has to turn prevent-close off before it closes the window, or the close would
    // be caught again and merely hide it. A count of 1 shows that the resulting close event does
    // not start a second one.
    EXPECT_TRUE(window.closed);
    EXPECT_EQ(window.closeCount, 1);
    EXPECT_FALSE(window.preventClose);
}

TEST_F(DesktopTest, FailingIconIsReportedAndTheMenuIsStillSet) {
    QStringList lines;
    // The sink is global and holds a reference to the local list, so it must be taken out again
    // before the list goes out of scope.
    diagnostics::setSink([&](const QString &l) { lines << l; });
    tray.failIcon = true;
    init();
    diagnostics::setSink({});
    ASSERT_EQ(lines.size(), 1);
    EXPECT_TRUE(lines[0].startsWith(QStringLiteral("Failed to set tray icon: ")));
    EXPECT_TRUE(lines[0].contains(QStringLiteral("no icon for you")));
    // The tooltip is skipped after the icon fails, yet the menu is still set with its four
    // entries.
    EXPECT_TRUE(tray.toolTip.isEmpty());
    EXPECT_EQ(tray.menu.size(), 4u);
}

TEST_F(DesktopTest, WithoutATrayTheCloseButtonQuits) {
    // Hiding the window is only useful while a tray icon can bring it back. Without a tray a
    // hidden window could not be reached, so the close button ends the program.
    tray.available = false;
    init();
    window.pressCloseButton();
    settle();
    EXPECT_TRUE(window.closed);
    EXPECT_EQ(window.closeCount, 1);
}

TEST_F(DesktopTest, WithoutAnIconTheCloseButtonQuits) {
    // The tray exists here but has no icon to click, so the same rule applies. The sink just
    // swallows the expected report.
    tray.failIcon = true;
    diagnostics::setSink([](const QString &) {});
    init();
    diagnostics::setSink({});
    window.pressCloseButton();
    settle();
    EXPECT_TRUE(window.closed);
}

TEST_F(DesktopTest, WindowServiceFailureReachesTheCaller) {
    // setMinimumSize belongs to the options of a hidden window, so init() fails well before it
    // reaches setPreventClose.
    window.failing.insert(QStringLiteral("setMinimumSize"));
    QString error;
    // (QCoro::waitFor never returns on a task that fails before its first suspension.)
    QCoro::waitFor([&]() -> QCoro::Task<> {
        try {
            co_await manager.init();
        } catch (const std::runtime_error &e) {
            error = QString::fromUtf8(e.what());
        }
    }());
    EXPECT_EQ(error, QStringLiteral("window manager failed: setMinimumSize"));
    // init() stopped at the failing call, so its last step did not run.
    EXPECT_FALSE(window.preventClose);
}

TEST(StartupWithDoubles, TheStepsRunInTheirOrderThenTheRootOpensTheSplash) {
    ui::setAssetRoot(test_support::sourceDir());
    // Preferences, token store and server are doubles; the local database lives in a
    // private folder.
    ApiTestEnvironment env;
    ASSERT_TRUE(env.install());
    QTemporaryDir folder;
    const QString database = folder.filePath(QStringLiteral("brevolan_local.db"));
    // The service is dropped before the path is set, so an instance left by an earlier test is not
    // used with its old database.
    SyncService::resetInstanceForTesting();
    SyncService::setDatabasePathForTesting(database);
    FakeWindowManager window;
    FakeSystemTray tray;
    FakeConnectivity connectivity;
    connectivity.kinds = QStringList{QStringLiteral("none")};
    env.services.windowManager = &window;
    env.services.tray = &tray;
    env.services.connectivity = &connectivity;
    env.preferences.values.insert(QStringLiteral("server_base_url"), QStringLiteral("https://elsewhere.example/"));
    env.preferences.values.insert(QStringLiteral("dark_mode"), true);
    // The token and the stored user together form the sign-in that start-up restores. The user id
    // of 7 is looked up again in the database query at the end.
    env.secureStore.entries.insert(QStringLiteral("auth_token"), QStringLiteral("tok-1"));
    env.preferences.values.insert(QStringLiteral("user_data"), QStringLiteral(R"({"user_id":7,"full_name":"Siti"})"));

    // Every double writes into one journal; the local database shows up as its file.
    QStringList journal;
    // Adds " [db]" to an entry if the database file exists at that moment. This places the opening
    // of the database among the other steps without a double for the database itself.
    auto note = [&](const QString &entry) {
        journal << entry + (QFileInfo::exists(database) ? QStringLiteral(" [db]") : QString());
    };
    AppConstants::setProductVersionReader([&] {
        note(QStringLiteral("package info"));
        return QStringLiteral("0.1.0-alpha+18");
    });
    window.journal = note;
    env.preferences.journal = note;
    env.secureStore.journal = note;
    connectivity.journal = note;

    VelmorApp root;
    QString failure;
    bool failed = false;
    QCoro::waitFor(startup::run(&root, [&](const QString &why) {
        failed = true;
        failure = why;
    }));
    EXPECT_FALSE(failed) << failure.toStdString();

    // The first sign of each step, in order: the version, the window (from its first call to
    // prevent-close, its last), the preferences store, the stale server address, the local
    // database (present from the observer's subscription on), the restored sign-in.
    const QStringList steps = {
        "package info",
        "window.ensureInitialized",
        "window.setPreventClose:1",
        "preferences.open",
        "preferences.remove server_base_url",
        "connectivity.listen [db]",
        "preferences.get user_data [db]",
    };
    // Keeps only the first occurrence of each expected step and ignores other entries. A step that
    // is missing or out of order makes the two lists differ, and the whole journal is then
    // printed.
    QStringList seen;
    for (const QString &entry : journal)
        if (steps.contains(entry) && !seen.contains(entry)) seen << entry;
    EXPECT_EQ(seen, steps) << journal.join(QStringLiteral("\n")).toStdString();
    // Nothing of the later steps ran before the window was set up or the database opened.
    const qsizetype windowDone = journal.indexOf(QStringLiteral("window.setPreventClose:1"));
    for (qsizetype i = 0; i < windowDone; ++i) EXPECT_TRUE(journal[i].startsWith(QStringLiteral("window.")) || journal[i] == "package info") << journal[i].toStdString();
    // No entry up to and including this removal may carry the mark, so the database is not opened
    // before the stale address is gone.
    const qsizetype removed = journal.indexOf(QStringLiteral("preferences.remove server_base_url"));
    for (qsizetype i = 0; i <= removed; ++i) EXPECT_FALSE(journal[i].endsWith(QStringLiteral("[db]"))) << journal[i].toStdString();

    EXPECT_EQ(root.navigator()->currentName(), QStringLiteral("/"));
    EXPECT_TRUE(window.visible && window.maximized && window.preventClose);
    // The stale server address is removed at every start.
    EXPECT_FALSE(env.preferences.values.contains(QStringLiteral("server_base_url")));
    // The stored dark-mode choice is applied from the first screen on.
    EXPECT_TRUE(root.isDarkMode());
    EXPECT_EQ(QApplication::palette().color(QPalette::Window), QColor(0xFF0D1117));
    // The palette belongs to the whole application, so dark mode is switched off again to keep it
    // out of later tests.
    root.setDarkMode(false, false);
    // The reader's text is split at the plus sign: "0.1.0-alpha" is the version and 18 the build.
    EXPECT_EQ(AppConstants::versionWithBuild(), QStringLiteral("v0.1.0-alpha (Build 18)"));

    // A write whose outcome is unknown is kept in the local database from the start on, so a
    // restart still asks before it goes again.
    writes::UnknownWrites::shared().note(QStringLiteral("expense"), Json{{"amount", 5000}, {"name", "Listrik"}});
    // Selecting from a missing table would be an SQL error, so sqlite_master is asked first and
    // the answer is then a plain 0. The filter on user 7 also shows that the write was noted under
    // the restored user.
    std::function<qint64(db::SqlExecutor &)> count = [](db::SqlExecutor &ex) -> qint64 {
        if (ex.queryInt(QStringLiteral("SELECT count(*) FROM sqlite_master WHERE type = 'table' AND name = 'unknown_writes'")) == 0)
            return 0;
        return ex.queryInt(QStringLiteral("SELECT count(*) FROM unknown_writes WHERE user_id = '7' AND kind = 'expense'"));
    };
    EXPECT_EQ(QCoro::waitFor(SyncService::instance().database().run<qint64>(std::move(count))), 1);
    writes::UnknownWrites::shared().reset();

    AppConstants::setProductVersionReader({});
    AppConstants::resetBuildNumber();
    // These doubles were created before the journal and outlive it, and their callbacks hold a
    // reference to it, so they are cleared before it is destroyed.
    env.preferences.journal = nullptr;
    env.secureStore.journal = nullptr;
    // The product pull started by the start-up ends before its service goes.
    QCoro::waitFor(SyncService::instance().waitUntilSyncIdle());
    // The service goes while the temporary folder still exists. QTemporaryDir deletes the folder
    // when the test returns.
    SyncService::resetInstanceForTesting();
}
