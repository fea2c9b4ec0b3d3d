#pragma once
// The ten platform services the host registers for the application, in their fixed order:
// connectivity, USB serial ports, secure key store, permissions, Bluetooth printers,
// printing, screen information, SQLite, system tray, window management.

#include <QObject>
#include <memory>
#include <vector>

#include <platform/services.h>

class QWidget;

namespace host {

class NativePlugins {
public:
    NativePlugins();
    ~NativePlugins();

    // Creates and registers every service; the window services act on `window`.
    void registerAll(QWidget *window);
    platform::Services &services() { return m_services; }

private:
    template <class T>
    T *keep(std::unique_ptr<T> service);

    platform::Services m_services;
    std::vector<std::shared_ptr<void>> m_owned;   // destroyed in reverse order of creation
};

} // namespace host
