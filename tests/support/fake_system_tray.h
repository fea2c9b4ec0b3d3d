#pragma once
// System-tray double: records what was set and lets a test click the icon or the menu.

#include <QStringList>

#include <platform/system_tray.h>

class FakeSystemTray : public platform::SystemTray {
public:
    bool available = true;
    bool failIcon = false;      // setIcon throws
    bool failToolTip = false;   // setToolTip throws
    QString iconPath;
    int iconSize = 0;
    QString toolTip;
    std::vector<platform::TrayMenuItem> menu;
    int popUps = 0;
    QStringList calls;

    void press(platform::TrayEvent::Kind kind) { emitEvent({kind, 0}); }
    void choose(int menuItemId) { emitEvent({platform::TrayEvent::MenuItemClick, menuItemId}); }
    // Chooses the item with `key`; false when there is none.
    bool chooseKey(const QString &key);
    void emitEvent(const platform::TrayEvent &e) {
        if (m_listener) m_listener(e);
    }
    bool hasListener() const { return bool(m_listener); }

    bool isAvailable() const override { return available; }
    QCoro::Task<> setIcon(QString path, int size) override;
    QCoro::Task<> setToolTip(QString text) override;
    QCoro::Task<> setContextMenu(std::vector<platform::TrayMenuItem> items) override;
    QCoro::Task<> popUpContextMenu() override;
    void setListener(std::function<void(const platform::TrayEvent &)> listener) override { m_listener = std::move(listener); }

private:
    std::function<void(const platform::TrayEvent &)> m_listener;
};
