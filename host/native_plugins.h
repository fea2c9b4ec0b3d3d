#pragma once
// The ten platform services the host registers for the application, in their fixed order:
// connectivity, USB serial ports, secure key store, permissions, Bluetooth printers,
// printing, screen information, SQLite, system tray, window management.

#include <QObject>
#include <QString>
#include <functional>
#include <memory>
#include <vector>

#include <platform/services.h>

class QWidget;

namespace host {

class NativePlugins {
public:
    // One service: its name and how it starts. `start` creates the service, puts it into its
    // slot of the services and hands over its ownership (null: nothing to keep).
    struct Registration {
        const char *name;
        std::function<std::shared_ptr<void>(platform::Services &services)> start;
    };

    NativePlugins();
    ~NativePlugins();

    // Creates and registers every service; the window services act on `window`.
    void registerAll(QWidget *window);
    // The ten services of this platform, in their order.
    static std::vector<Registration> platformServices(QWidget *window);
    // Registers each in turn, each under its own guard: one that fails to start writes one
    // line, keeps its slot empty and is left out of `registered`; the next is tried.
    void registerEach(const std::vector<Registration> &registrations);

    platform::Services &services() { return m_services; }

    // Where the failure lines go (standard error by default).
    void setDiagnosticSink(std::function<void(const QString &)> sink) { m_sink = std::move(sink); }

private:
    void report(const QString &line);

    platform::Services m_services;
    std::vector<std::shared_ptr<void>> m_owned;   // destroyed in reverse order of creation
    std::function<void(const QString &)> m_sink;
};

} // namespace host
