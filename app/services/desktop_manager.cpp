/*
 * Runs the main window's lifecycle over the platform's window and tray services, as coroutines.
 * init settles the services, attaches the window listener, brings the window to its starting
 * state, turns on prevent-close and sets up the tray. Events then enter through onWindowEvent and
 * onTrayEvent, which start a coroutine without waiting for it. m_trayIconSet links the two sides,
 * since it helps decide whether closing hides the window or ends the program.
 */
#include "services/desktop_manager.h"

#include <QCoreApplication>
#include <stdexcept>

#include "core/platform_access.h"
#include "core/ui/assets.h"
#include "core/utils/diagnostics.h"

namespace {

const QString kTitle = QStringLiteral("Brevolan");

// Rethrows the stored exception to recover its type; a null pointer or something not derived from
// std::exception gives the fallback text.
QString errorText(const std::exception_ptr &e) {
    try {
        if (e) std::rethrow_exception(e);
    } catch (const std::exception &ex) {
        return QString::fromUtf8(ex.what());
    } catch (...) {
    }
    return QStringLiteral("unknown error");
}

} // namespace

DesktopManager &DesktopManager::instance() {
    // Built on first use and never deleted. The flag leaves the lookup of the services to init, so
    // instance() can be called before they are registered.
    static DesktopManager *manager = [] {
        auto *m = new DesktopManager(nullptr, nullptr);
        m->m_useRegistered = true;
        return m;
    }();
    return *manager;
}

DesktopManager::DesktopManager(platform::WindowManager *windowManager, platform::SystemTray *tray, QObject *parent)
    : QObject(parent), m_window(windowManager), m_tray(tray) {}

QString DesktopManager::trayIconPath() { return ui::assetPath(QStringLiteral("assets/img/app_icon.ico")); }

QCoro::Task<> DesktopManager::init() {
    if (m_useRegistered) {
        m_window = platform::services().windowManager;
        m_tray = platform::services().tray;
    }
    if (!m_window) throw std::runtime_error("Window management is not available.");
    co_await m_window->ensureInitialized();
    m_window->setListener([this](platform::WindowEvent e) { onWindowEvent(e); });

    // Each awaited answer is named before it is tested: this compiler leaks the frame of a
    // coroutine that awaits inside an if condition.
    const bool visible = co_await m_window->isVisible();
    if (visible) {
        co_await m_window->setTitle(kTitle);
        const bool maximized = co_await m_window->isMaximized();
        if (!maximized) co_await m_window->maximize();
    } else {
        co_await m_window->waitUntilReadyToShow();
        co_await m_window->setTitleBarStyle(platform::TitleBarStyle::Normal, true);
        // Full screen, maximized and minimized are undone before sizing, so that 1280 by 800
        // applies to a normal window; readyAction maximizes it afterwards.
        const bool fullScreen = co_await m_window->isFullScreen();
        if (fullScreen) co_await m_window->setFullScreen(false);
        const bool maximized = co_await m_window->isMaximized();
        if (maximized) co_await m_window->unmaximize();
        const bool minimized = co_await m_window->isMinimized();
        if (minimized) co_await m_window->restore();
        co_await m_window->setSize(QSizeF(1280, 800));
        co_await m_window->center();
        co_await m_window->setMinimumSize(QSizeF(kMinimumWidth, kMinimumHeight));
        co_await m_window->setBackgroundColor(QColor(0, 0, 0, 0));
        co_await m_window->setSkipTaskbar(false);
        // Runs alongside the rest of the start-up.
        readyAction();
    }

    // Turned on before the tray is ready: a close arriving while initTray still waits for the icon
    // finds trayUsable false and ends the program instead of hiding the window.
    co_await m_window->setPreventClose(true);
    co_await initTray();
}

QCoro::Task<> DesktopManager::readyAction() {
    co_await m_window->setTitle(kTitle);
    co_await m_window->maximize();
    co_await m_window->show();
    co_await m_window->focus();
}

QCoro::Task<> DesktopManager::initTray() {
    if (!m_tray) co_return;
    std::exception_ptr failure;
    try {
        co_await m_tray->setIcon(trayIconPath(), 18);
        // Set between the two calls, so a failing tooltip is logged but still lets the close
        // button hide the window.
        m_trayIconSet = true;
        co_await m_tray->setToolTip(QStringLiteral("Brevolan POS"));
    } catch (...) {
        failure = std::current_exception();
    }
    if (failure) diagnostics::line(QStringLiteral("Failed to set tray icon: ") + errorText(failure));

    // onTrayEvent finds an entry by its id and picks the action by its key, so a key changed here
    // must change there too. The menu is set even when the icon failed.
    m_menu = {
        {1, QStringLiteral("show_window"), QStringLiteral("Tampilkan Aplikasi"), false, false},
        {2, QStringLiteral("hide_window"), QStringLiteral("Sembunyikan"), false, false},
        {3, QString(), QString(), true, true},
        {4, QStringLiteral("exit_app"), QStringLiteral("Keluar"), false, false},
    };
    co_await m_tray->setContextMenu(m_menu);
    m_tray->setListener([this](const platform::TrayEvent &e) { onTrayEvent(e); });
}

bool DesktopManager::trayUsable() const { return m_tray && m_trayIconSet && m_tray->isAvailable(); }

void DesktopManager::onWindowEvent(platform::WindowEvent event) {
    if (event == platform::WindowEvent::Close) handleClose();
}

QCoro::Task<> DesktopManager::handleClose() {
    const bool preventClose = co_await m_window->isPreventClose();
    if (preventClose) {
        // Hidden to the tray, unless there is no tray to bring it back from: then the
        // close button ends the program, so it can never become unreachable.
        if (trayUsable()) {
            co_await m_window->hide();
        } else {
            // With prevent-close still on, close() would be held back. A close event that follows
            // finds it off and skips this branch.
            co_await m_window->setPreventClose(false);
            co_await m_window->close();
        }
    }
    emit eventHandled();
}

void DesktopManager::onTrayEvent(const platform::TrayEvent &event) {
    switch (event.kind) {
    case platform::TrayEvent::LeftMouseDown: showAndFocus(); return;
    case platform::TrayEvent::RightMouseDown:
        // self is a parameter because the coroutine frame keeps parameters, while a capture would
        // live in the lambda object, which is gone once this statement ends.
        [](DesktopManager *self) -> QCoro::Task<> {
            co_await self->m_tray->popUpContextMenu();
            emit self->eventHandled();
        }(this);
        return;
    case platform::TrayEvent::MenuItemClick: break;
    default: return;
    }
    for (const auto &item : m_menu) {
        if (item.id != event.menuItemId || item.separator) continue;
        if (item.key == QLatin1String("show_window")) showAndFocus();
        else if (item.key == QLatin1String("hide_window")) hideWindow();
        else if (item.key == QLatin1String("exit_app")) exitApp();
        return;
    }
}

QCoro::Task<> DesktopManager::showAndFocus() {
    co_await m_window->show();
    co_await m_window->focus();
    emit eventHandled();
}

QCoro::Task<> DesktopManager::hideWindow() {
    co_await m_window->hide();
    emit eventHandled();
}

QCoro::Task<> DesktopManager::exitApp() {
    // Looked up again because exitApp can be called when init has not run.
    if (m_useRegistered) m_window = platform::services().windowManager;
    if (!m_window) {
        QCoreApplication::exit(0);
        emit eventHandled();
        co_return;
    }
    co_await m_window->setPreventClose(false);
    co_await m_window->close();
    emit eventHandled();
}
