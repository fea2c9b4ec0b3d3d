#pragma once
// Platform service 9: the system tray icon with its context menu.
// Failures are thrown as std::runtime_error.

#include <QCoroTask>
#include <QString>
#include <functional>
#include <vector>

namespace platform {

struct TrayMenuItem {
    int id = 0;             // reported back when the item is chosen
    QString key;
    QString label;
    bool separator = false;
    bool disabled = false;
};

struct TrayEvent {
    enum Kind { LeftMouseDown, LeftMouseUp, RightMouseDown, RightMouseUp, MenuItemClick };
    Kind kind = LeftMouseDown;
    int menuItemId = 0;     // for MenuItemClick
};

class SystemTray {
public:
    virtual ~SystemTray() = default;

    // Whether the desktop offers a tray at all right now.
    virtual bool isAvailable() const = 0;
    // Icon from an image file; `size` is the edge in logical pixels. Throws when the file can't be read.
    virtual QCoro::Task<> setIcon(QString path, int size) = 0;
    virtual QCoro::Task<> setToolTip(QString toolTip) = 0;
    virtual QCoro::Task<> setContextMenu(std::vector<TrayMenuItem> items) = 0;
    // Pops the context menu up at the pointer.
    virtual QCoro::Task<> popUpContextMenu() = 0;
    // One listener; a new one replaces the previous.
    virtual void setListener(std::function<void(const TrayEvent &)> listener) = 0;
};

} // namespace platform
