#pragma once
// The system tray on Linux: a QSystemTrayIcon (StatusNotifierItem or XEmbed tray) with a
// menu of our own that is popped up on request, so a right click reaches the listener first.

#include <QObject>
#include <memory>

#include <platform/system_tray.h>

class QMenu;
class QSystemTrayIcon;

namespace platform {

class LinuxSystemTray : public QObject, public SystemTray {
public:
    explicit LinuxSystemTray(QObject *parent = nullptr);
    ~LinuxSystemTray() override;

    bool isAvailable() const override;
    QCoro::Task<> setIcon(QString path, int size) override;
    QCoro::Task<> setToolTip(QString toolTip) override;
    QCoro::Task<> setContextMenu(std::vector<TrayMenuItem> items) override;
    QCoro::Task<> popUpContextMenu() override;
    void setListener(std::function<void(const TrayEvent &)> listener) override;

    // For tests: the menu as built, and the icon widget.
    QMenu *menu() const { return m_menu.get(); }
    QSystemTrayIcon *icon() const { return m_icon; }

private:
    void emitEvent(const TrayEvent &event);

    QSystemTrayIcon *m_icon = nullptr;
    std::unique_ptr<QMenu> m_menu;
    std::function<void(const TrayEvent &)> m_listener;
};

} // namespace platform
