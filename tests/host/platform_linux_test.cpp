// The Linux implementations of the window, tray and connectivity services.
#include "connectivity_linux.h"
#include "system_tray_linux.h"
#include "window_manager_linux.h"
#include "support/source_tree.h"

#include <QAction>
#include <QCoroTask>
#include <QMenu>
#include <QSystemTrayIcon>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>

namespace {

// The failure text of a task, "" when it succeeds. (QCoro::waitFor never returns on a task
// that fails before its first suspension, so the task is awaited inside another.)
template <class T>
QString failureOf(QCoro::Task<T> task) {
    // The inner coroutine writes here through a pointer. That works with a local because waitFor
    // returns only once the coroutine has ended.
    QString error;
    QCoro::waitFor([](QCoro::Task<T> t, QString *out) -> QCoro::Task<> {
        try {
            co_await std::move(t);
        } catch (const std::exception &e) {
            *out = QString::fromUtf8(e.what());
        }
    }(std::move(task), &error));
    return error;
}

} // namespace

// Covers both ways to close: the widget's own close() while closing is prevented, and the
// manager's close() after that is lifted.
TEST(LinuxWindowManager, PreventCloseTurnsTheCloseIntoAnEvent) {
    QWidget window;
    platform::LinuxWindowManager wm(&window);
    std::vector<platform::WindowEvent> events;
    wm.setListener([&](platform::WindowEvent e) { events.push_back(e); });
    QCoro::waitFor(wm.setPreventClose(true));
    QCoro::waitFor(wm.show());
    EXPECT_TRUE(window.isVisible());
    // QWidget::close() returns false when the close event is refused, so this shows the window
    // itself was asked and stayed.
    EXPECT_FALSE(window.close());                   // the close button's path
    EXPECT_TRUE(window.isVisible());
    // Counts only Close events, so other events, such as one from showing the window, don't
    // disturb the result.
    EXPECT_EQ(std::count(events.begin(), events.end(), platform::WindowEvent::Close), 1);
    EXPECT_TRUE(QCoro::waitFor(wm.isPreventClose()));
    // Must come before the next close, which would otherwise be held back too and leave the window
    // visible.
    QCoro::waitFor(wm.setPreventClose(false));
    QCoro::waitFor(wm.close());
    EXPECT_FALSE(window.isVisible());
}

TEST(LinuxWindowManager, SizesTitleAndStates) {
    QWidget window;
    platform::LinuxWindowManager wm(&window);
    QCoro::waitFor(wm.setMinimumSize(QSizeF(1024, 768)));
    // The 800 by 600 request is raised to the minimum in both directions, giving 1024 by 768.
    QCoro::waitFor(wm.setSize(QSizeF(800, 600)));   // below the minimum: not possible
    EXPECT_EQ(window.size(), QSize(1024, 768));
    QCoro::waitFor(wm.setTitle(QStringLiteral("Brevolan")));
    EXPECT_EQ(window.windowTitle(), QStringLiteral("Brevolan"));
    EXPECT_FALSE(QCoro::waitFor(wm.isVisible()));
    // The window is still hidden. Maximizing only sets the state: isMaximized() already says true
    // while nothing appears on screen, and show() then opens the window maximized.
    QCoro::waitFor(wm.maximize());                  // kept until shown
    EXPECT_TRUE(QCoro::waitFor(wm.isMaximized()));
    EXPECT_FALSE(window.isVisible());
    QCoro::waitFor(wm.show());
    EXPECT_TRUE(window.isMaximized());
    QCoro::waitFor(wm.unmaximize());
    EXPECT_FALSE(QCoro::waitFor(wm.isMaximized()));
    QCoro::waitFor(wm.hide());
    EXPECT_FALSE(QCoro::waitFor(wm.isVisible()));
}

TEST(LinuxWindowManager, GoneWindowFailsClearly) {
    // On the heap so that it can be destroyed while the manager still refers to it, as happens
    // when the window goes first.
    auto *window = new QWidget;
    platform::LinuxWindowManager wm(window);
    delete window;
    // The failure comes out of the awaited task as an exception with this exact text, instead of a
    // call on a deleted widget.
    EXPECT_EQ(failureOf(wm.show()), QStringLiteral("The window no longer exists."));
}

TEST(LinuxSystemTray, IconMenuAndEvents) {
    platform::LinuxSystemTray tray;
    // Only the start of the message is compared, so the rest of the text may vary.
    EXPECT_TRUE(failureOf(tray.setIcon(QStringLiteral("/nonexistent/app_icon.ico"), 18)).startsWith(QStringLiteral("Icon file not found")));
    QTemporaryDir dir;
    const QString notAnImage = dir.filePath(QStringLiteral("x.ico"));
    QFile f(notAnImage);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("not an icon");
    // Writes the bytes out before setIcon reads the file. The file now exists but holds no image,
    // which separates this failure from the missing file above.
    f.close();
    EXPECT_TRUE(failureOf(tray.setIcon(notAnImage, 18)).startsWith(QStringLiteral("Icon file can't be read")));
    // The two failed attempts must not keep a later good file from being set.
    QCoro::waitFor(tray.setIcon(test_support::sourceDir() + QStringLiteral("/assets/img/app_icon.ico"), 18));
    EXPECT_FALSE(tray.icon()->icon().isNull());
    // Every size the file offers, and the asked one.
    const QList<QSize> sizes = tray.icon()->icon().availableSizes();
    for (int edge : {16, 18, 24, 32, 48, 64, 128, 256}) EXPECT_TRUE(sizes.contains(QSize(edge, edge))) << edge;

    std::vector<platform::TrayEvent> events;
    tray.setListener([&](const platform::TrayEvent &e) { events.push_back(e); });
    // Item 3 has neither key nor label and comes back as the separator, so the menu holds three
    // actions in the order given.
    QCoro::waitFor(tray.setContextMenu({{1, "show_window", "Tampilkan Aplikasi"},
                                        {3, {}, {}, true, true},
                                        {4, "exit_app", "Keluar"}}));
    ASSERT_NE(tray.menu(), nullptr);
    const auto actions = tray.menu()->actions();
    // The actions are indexed below, so a wrong count has to end the test here.
    ASSERT_EQ(actions.size(), 3);
    EXPECT_TRUE(actions[1]->isSeparator());
    EXPECT_EQ(actions[2]->text(), QStringLiteral("Keluar"));
    actions[2]->trigger();
    // Emitting the icon's signal plays the click without a real tray: Trigger must arrive as the
    // left button and Context as the right one.
    emit tray.icon()->activated(QSystemTrayIcon::Trigger);
    emit tray.icon()->activated(QSystemTrayIcon::Context);
    ASSERT_EQ(events.size(), 3u);
    EXPECT_EQ(events[0].kind, platform::TrayEvent::MenuItemClick);
    // The event carries the item's own id, 4, not its position in the menu, which is 2.
    EXPECT_EQ(events[0].menuItemId, 4);
    EXPECT_EQ(events[1].kind, platform::TrayEvent::LeftMouseDown);
    EXPECT_EQ(events[2].kind, platform::TrayEvent::RightMouseDown);
}

TEST(LinuxConnectivity, ReportsChangesOnlyAndToEveryListener) {
    QStringList now{QStringLiteral("wifi")};
    // The probe reads the local list by reference, so assigning to it changes what the next poll
    // sees.
    platform::LinuxConnectivity c([&] { return now; }, 10000);
    // This first reading is what the later polls are compared with, so the poll that still finds
    // wifi reports nothing.
    EXPECT_EQ(QCoro::waitFor(c.check()), QStringList{QStringLiteral("wifi")});
    std::vector<QStringList> a, b;
    const int ida = c.onChanged([&](QStringList l) { a.push_back(l); });
    c.onChanged([&](QStringList l) { b.push_back(l); });
    c.poll();                                   // same as before: nothing
    now = {QStringLiteral("none")};
    c.poll();
    c.poll();                                   // no repeat
    // Removed between two changes: the first listener ends with one report and the second with
    // two, which shows that removal touches only the given id.
    c.removeListener(ida);
    now = {QStringLiteral("ethernet"), QStringLiteral("wifi")};
    c.poll();
    EXPECT_EQ(a, (std::vector<QStringList>{{QStringLiteral("none")}}));
    EXPECT_EQ(b, (std::vector<QStringList>{{QStringLiteral("none")}, {QStringLiteral("ethernet"), QStringLiteral("wifi")}}));
    // The machine's real interfaces are unknown to the test, so it checks only the rules: the list
    // is never empty, and "none" never stands beside another kind.
    const QStringList real = platform::LinuxConnectivity::probeInterfaces();
    EXPECT_FALSE(real.isEmpty());
    EXPECT_FALSE(real.contains(QStringLiteral("none")) && real.size() > 1);
}

#include "support/fake_connectivity.h"

TEST(FakeConnectivity, AnswersEveryCheckAndReportsRealChangesOnly) {
    FakeConnectivity c;
    EXPECT_EQ(QCoro::waitFor(c.check()), QStringList{QStringLiteral("wifi")});
    EXPECT_EQ(QCoro::waitFor(c.check()), QStringList{QStringLiteral("wifi")});
    int calls = 0;
    c.onChanged([&](QStringList) { ++calls; });
    // Setting the kind it already has must stay silent; only the step to "none" is a change, hence
    // one call in all.
    c.setKinds({QStringLiteral("wifi")});
    c.setKinds({QStringLiteral("none")});
    EXPECT_EQ(calls, 1);
    EXPECT_FALSE(c.isOnline());
}
