#pragma once
// The desktop behaviour of the main window: size rules, title and maximized start; the
// close button hides the window to the tray; the tray shows, hides or ends the program.

#include <QCoroTask>
#include <QObject>
#include <QString>
#include <vector>

#include <platform/system_tray.h>
#include <platform/window_manager.h>

class DesktopManager : public QObject {
    Q_OBJECT
public:
    // The one manager of the process; it takes the registered window and tray services
    // when init runs.
    static DesktopManager &instance();

    // The smallest window the program allows.
    static constexpr int kMinimumWidth = 1024;
    static constexpr int kMinimumHeight = 768;

    DesktopManager(platform::WindowManager *windowManager, platform::SystemTray *tray, QObject *parent = nullptr);

    // Window options, title, maximize, prevent-close, then the tray.
    QCoro::Task<> init();

    // The tray menu as set (tests read the keys and ids).
    const std::vector<platform::TrayMenuItem> &menu() const { return m_menu; }
    static QString trayIconPath();

    // Events from the platform (public so the services' listeners and tests reach them).
    void onWindowEvent(platform::WindowEvent event);
    void onTrayEvent(const platform::TrayEvent &event);

    // The ready action that follows the window options; finishes on its own.
    QCoro::Task<> readyAction();

    // Ends the program: the tray's "Keluar" and the shell's leave dialog. Prevent-close is
    // switched off and the window closed, which ends the program with exit code 0; without a
    // window manager the application quits with 0 at once.
    QCoro::Task<> exitApp();

signals:
    // After each handled event has finished its work (tests wait for this).
    void eventHandled();

private:
    QCoro::Task<> initTray();
    QCoro::Task<> showAndFocus();
    QCoro::Task<> hideWindow();
    QCoro::Task<> handleClose();
    bool trayUsable() const;

    platform::WindowManager *m_window = nullptr;
    platform::SystemTray *m_tray = nullptr;
    std::vector<platform::TrayMenuItem> m_menu;
    bool m_trayIconSet = false;
    bool m_useRegistered = false;
};
