/*
 * Carries out window commands on a QWidget that the class does not own, and reports that widget's
 * events to a single listener. Methods that touch the widget fetch it through window(), which
 * throws once it is gone. State commands read the current flags, change only the bits they mean
 * and write the result back, so the other bits survive. The tasks never suspend: the work is done
 * within the call, and changes are reported separately through eventFilter().
 */
#include "window_manager_linux.h"

#include <QCloseEvent>
#include <QGuiApplication>
#include <QPalette>
#include <QScreen>
#include <QWindowStateChangeEvent>
#include <stdexcept>

namespace platform {

LinuxWindowManager::LinuxWindowManager(QWidget *window, QObject *parent) : QObject(parent), m_window(window) {
    if (window) window->installEventFilter(this);
}

LinuxWindowManager::~LinuxWindowManager() {
    // The pointer is null here if the window was destroyed first.
    if (m_window) m_window->removeEventFilter(this);
}

QWidget &LinuxWindowManager::window() {
    if (!m_window) throw std::runtime_error("The window no longer exists.");
    return *m_window;
}

void LinuxWindowManager::notify(WindowEvent event) {
    if (m_listener) m_listener(event);
}

void LinuxWindowManager::setState(Qt::WindowStates state) {
    // A hidden window keeps the state until it is shown.
    window().setWindowState(state);
}

// Returning false lets the widget handle the event as usual; only a held-back close returns true
// and ends there.
bool LinuxWindowManager::eventFilter(QObject *watched, QEvent *event) {
    if (watched != m_window) return false;
    switch (event->type()) {
    case QEvent::Close:
        if (m_preventClose) {
            // ignore() marks the close as refused. The listener is then told, and can turn
            // prevent-close off and call close() again.
            event->ignore();
            notify(WindowEvent::Close);
            return true;
        }
        break;
    case QEvent::WindowStateChange: {
        // The event carries only the old state, so the new one is read from the widget. Comparing
        // bit by bit reports just what changed: going from maximized to maximized and minimized
        // sends Minimize alone, and the way back sends Restore alone.
        const auto before = static_cast<QWindowStateChangeEvent *>(event)->oldState();
        const auto now = m_window->windowState();
        auto changed = [&](Qt::WindowState s) { return bool(before & s) != bool(now & s); };
        if (changed(Qt::WindowMaximized)) notify(now & Qt::WindowMaximized ? WindowEvent::Maximize : WindowEvent::Unmaximize);
        if (changed(Qt::WindowMinimized)) notify(now & Qt::WindowMinimized ? WindowEvent::Minimize : WindowEvent::Restore);
        if (changed(Qt::WindowFullScreen))
            notify(now & Qt::WindowFullScreen ? WindowEvent::EnterFullScreen : WindowEvent::LeaveFullScreen);
        break;
    }
    case QEvent::Resize: notify(WindowEvent::Resize); break;
    case QEvent::Move: notify(WindowEvent::Move); break;
    case QEvent::WindowActivate: notify(WindowEvent::Focus); break;
    case QEvent::WindowDeactivate: notify(WindowEvent::Blur); break;
    default: break;
    }
    return false;
}

QCoro::Task<> LinuxWindowManager::ensureInitialized() {
    // The constructor has already installed the event filter, so all that is left is to throw if
    // the window is gone.
    window();
    co_return;
}

void LinuxWindowManager::setListener(std::function<void(WindowEvent)> listener) { m_listener = std::move(listener); }

QCoro::Task<> LinuxWindowManager::waitUntilReadyToShow() {
    // The host creates the window before it loads the application, so it is ready at once.
    window();
    co_return;
}

QCoro::Task<> LinuxWindowManager::setTitleBarStyle(TitleBarStyle style, bool windowButtonsVisible) {
    QWidget &w = window();
    Qt::WindowFlags flags = w.windowFlags();
    const Qt::WindowFlags custom = Qt::FramelessWindowHint | Qt::CustomizeWindowHint;
    // A hidden title bar takes the whole frame away, so windowButtonsVisible plays no part here.
    if (style == TitleBarStyle::Hidden) {
        flags |= Qt::FramelessWindowHint;
    } else if (windowButtonsVisible) {
        flags &= ~custom;   // the desktop's normal decorations
    } else {
        // CustomizeWindowHint turns off the default title bar hints, so the title has to be asked
        // for by name.
        flags = (flags & ~Qt::FramelessWindowHint) | Qt::CustomizeWindowHint | Qt::WindowTitleHint;
    }
    // Changing the flags recreates the native window, so only when they really change.
    if (flags != w.windowFlags()) {
        // Read before the flags change, so that a window that was already hidden is not shown by a
        // change of style.
        const bool wasVisible = w.isVisible();
        w.setWindowFlags(flags);   // hides the window
        if (wasVisible) w.show();
    }
    co_return;
}

QCoro::Task<bool> LinuxWindowManager::isFullScreen() { co_return bool(window().windowState() & Qt::WindowFullScreen); }

QCoro::Task<> LinuxWindowManager::setFullScreen(bool fullScreen) {
    auto s = window().windowState();
    // Only the full-screen bit changes, so a maximized window that enters and leaves full screen
    // is still maximized.
    setState(fullScreen ? (s | Qt::WindowFullScreen) : (s & ~Qt::WindowFullScreen));
    co_return;
}

QCoro::Task<bool> LinuxWindowManager::isMaximized() { co_return bool(window().windowState() & Qt::WindowMaximized); }

QCoro::Task<> LinuxWindowManager::maximize() {
    // The minimized bit is cleared in the same step; left set, it would keep the window minimized
    // despite the maximized bit.
    setState((window().windowState() & ~Qt::WindowMinimized) | Qt::WindowMaximized);
    co_return;
}

QCoro::Task<> LinuxWindowManager::unmaximize() {
    setState(window().windowState() & ~Qt::WindowMaximized);
    co_return;
}

QCoro::Task<bool> LinuxWindowManager::isMinimized() { co_return bool(window().windowState() & Qt::WindowMinimized); }

QCoro::Task<> LinuxWindowManager::restore() {
    // Undoes minimizing only: a window that was maximized before comes back maximized.
    setState(window().windowState() & ~Qt::WindowMinimized);
    co_return;
}

QCoro::Task<> LinuxWindowManager::setSize(QSizeF size) {
    // toSize() rounds to whole pixels, so a width of 800.6 becomes 801.
    window().resize(size.toSize());
    co_return;
}

QCoro::Task<> LinuxWindowManager::center() {
    QWidget &w = window();
    QScreen *screen = w.screen() ? w.screen() : QGuiApplication::primaryScreen();
    if (screen) {
        QRect r(QPoint(), w.size());
        // The available geometry leaves out panels and docks. With 1920x1040 available at 0,0 and
        // an 800x600 window, the top left corner lands at 560,220. Without a screen the window
        // stays where it is.
        r.moveCenter(screen->availableGeometry().center());
        w.move(r.topLeft());
    }
    co_return;
}

QCoro::Task<> LinuxWindowManager::setMinimumSize(QSizeF size) {
    window().setMinimumSize(size.toSize());
    co_return;
}

QCoro::Task<> LinuxWindowManager::setBackgroundColor(QColor color) {
    // The application's view fills the window; the colour shows only where it doesn't.
    QWidget &w = window();
    QPalette p = w.palette();
    p.setColor(QPalette::Window, color);
    w.setPalette(p);
    co_return;
}

QCoro::Task<> LinuxWindowManager::setSkipTaskbar(bool skip) {
    QWidget &w = window();
    if (bool(w.windowFlags() & Qt::Tool) == skip) co_return;
    const bool wasVisible = w.isVisible();
    w.setWindowFlag(Qt::Tool, skip);
    if (wasVisible) w.show();
    co_return;
}

QCoro::Task<bool> LinuxWindowManager::isVisible() { co_return window().isVisible(); }

QCoro::Task<> LinuxWindowManager::setTitle(QString title) {
    window().setWindowTitle(title);
    co_return;
}

QCoro::Task<> LinuxWindowManager::show() {
    QWidget &w = window();
    // show() alone would leave a minimized window minimized.
    w.setWindowState(w.windowState() & ~Qt::WindowMinimized);
    w.show();
    w.raise();
    co_return;
}

QCoro::Task<> LinuxWindowManager::hide() {
    window().hide();
    co_return;
}

QCoro::Task<> LinuxWindowManager::focus() {
    QWidget &w = window();
    w.raise();
    // raise() only changes the stacking order; this asks for the keyboard focus.
    w.activateWindow();
    co_return;
}

QCoro::Task<> LinuxWindowManager::setPreventClose(bool preventClose) {
    m_preventClose = preventClose;
    co_return;
}

QCoro::Task<bool> LinuxWindowManager::isPreventClose() { co_return m_preventClose; }

QCoro::Task<> LinuxWindowManager::close() {
    // Sends the same Close event as the user's own request, so prevent-close holds this call back
    // too.
    window().close();
    co_return;
}

} // namespace platform
