/*
 * Records each tray call by name before it can fail, and plays a user's click by sending the
 * listener an event.
 */
#include "support/fake_system_tray.h"

#include <stdexcept>

bool FakeSystemTray::chooseKey(const QString &key) {
    for (const auto &item : menu)
        if (!item.separator && item.key == key) {
            // The listener may replace `menu` while it handles the click, so the loop must not go
            // on afterwards; returning at once ensures that.
            choose(item.id);
            return true;
        }
    return false;
}

QCoro::Task<> FakeSystemTray::setIcon(QString path, int size) {
    calls << QStringLiteral("setIcon");
    if (failIcon) throw std::runtime_error("no icon for you");
    iconPath = path;
    iconSize = size;
    co_return;
}

QCoro::Task<> FakeSystemTray::setToolTip(QString text) {
    calls << QStringLiteral("setToolTip");
    if (failToolTip) throw std::runtime_error("no tooltip for you");
    toolTip = text;
    co_return;
}

QCoro::Task<> FakeSystemTray::setContextMenu(std::vector<platform::TrayMenuItem> items) {
    calls << QStringLiteral("setContextMenu");
    menu = std::move(items);
    co_return;
}

QCoro::Task<> FakeSystemTray::popUpContextMenu() {
    calls << QStringLiteral("popUpContextMenu");
    ++popUps;
    co_return;
}
