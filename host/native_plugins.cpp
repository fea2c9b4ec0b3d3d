/*
 * Starts the platform services one after another and gathers them in one Services table, whose
 * slots are plain pointers, while m_owned holds the shared pointers that keep the objects alive.
 * registerAll builds the list of registrations for a window and passes it to registerEach, which
 * runs a start function on a copy of the table and takes the copy over only when nothing was
 * thrown. A failure goes to report, and the loop moves on to the next service.
 */
#include "native_plugins.h"

#include <QWidget>
#include <cstdio>

#include "bluetooth_link_linux.h"
#include "connectivity_linux.h"
#include "permissions_linux.h"
#include "print_dialog_linux.h"
#include "screen_info_linux.h"
#include "secure_store_linux.h"
#include "sqlite_library_linux.h"
#include "system_tray_linux.h"
#include "window_manager_linux.h"
// The USB serial service lives in a library of its own, seen here once it is linked in.
#if __has_include("usb_serial_linux.h")
#include "usb_serial_linux.h"
#define BREVOLAN_HAS_USB_SERIAL 1
#endif

namespace host {

namespace {

// Creates a service of type T, puts it into `slot` and hands it over for keeping.
template <class T, class Slot, class... Args>
std::shared_ptr<void> startService(Slot *&slot, Args &&...args) {
    // If the constructor throws, the slot is never written. The shared_ptr<void> still runs T's
    // destructor, because make_shared recorded the type; the caller must keep it, or the slot is
    // left dangling.
    auto service = std::make_shared<T>(std::forward<Args>(args)...);
    slot = service.get();
    return service;
}

} // namespace

NativePlugins::NativePlugins() = default;

NativePlugins::~NativePlugins() {
    // The table is emptied first, so its slots don't point at services already destroyed. Popping
    // from the back then fixes the reverse order, which the vector's own destructor doesn't
    // promise.
    m_services = platform::Services{};
    while (!m_owned.empty()) m_owned.pop_back();
}

std::vector<NativePlugins::Registration> NativePlugins::platformServices(QWidget *window) {
    using S = platform::Services;
    return {
        {"connectivity", [](S &s) { return startService<platform::LinuxConnectivity>(s.connectivity); }},
        {"usb_serial",
         [](S &s) -> std::shared_ptr<void> {
#ifdef BREVOLAN_HAS_USB_SERIAL
             return startService<platform::LinuxUsbSerial>(s.usbSerial);
#else
             (void)s;
             // Null is not a failure: registerEach keeps nothing, but still adds the name to
             // registered.
             return nullptr;
#endif
         }},
        {"secure_store", [](S &s) { return startService<platform::LinuxSecureStore>(s.secureStore); }},
        {"permissions", [](S &s) { return startService<platform::LinuxPermissions>(s.permissions); }},
        {"bluetooth_printer", [](S &s) { return startService<platform::LinuxBluetoothLink>(s.bluetooth); }},
        {"printing", [](S &s) { return startService<platform::LinuxPrintDialog>(s.printing); }},
        {"screen_info", [](S &s) { return startService<platform::LinuxScreenInfo>(s.screen); }},
        {"sqlite3", [](S &s) { return startService<platform::LinuxSqliteLibrary>(s.sqlite); }},
        {"system_tray", [](S &s) { return startService<platform::LinuxSystemTray>(s.tray); }},
        {"window_manager",
         [window](S &s) { return startService<platform::LinuxWindowManager>(s.windowManager, window); }},
    };
}

void NativePlugins::registerAll(QWidget *window) { registerEach(platformServices(window)); }

void NativePlugins::registerEach(const std::vector<Registration> &registrations) {
    for (const Registration &r : registrations) {
        // A failed start leaves the slot as it was: empty.
        platform::Services attempt = m_services;
        try {
            std::shared_ptr<void> owned = r.start ? r.start(attempt) : nullptr;
            // Ownership is stored before the table is taken over; the other way round, a throwing
            // push_back would leave m_services pointing at a destroyed service.
            if (owned) m_owned.push_back(std::move(owned));
            m_services = attempt;
            m_services.registered.emplace_back(r.name);
        } catch (const std::exception &e) {
            report(QStringLiteral("Failed to register the %1 plug-in: %2").arg(QLatin1String(r.name), QString::fromUtf8(e.what())));
        } catch (...) {
            report(QStringLiteral("Failed to register the %1 plug-in: unknown error").arg(QLatin1String(r.name)));
        }
    }
}

void NativePlugins::report(const QString &line) {
    if (m_sink) {
        m_sink(line);
        return;
    }
    std::fprintf(stderr, "%s\n", line.toLocal8Bit().constData());
    std::fflush(stderr);
}

} // namespace host
