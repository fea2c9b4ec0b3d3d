#include "native_plugins.h"

#include <QWidget>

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

NativePlugins::NativePlugins() = default;

NativePlugins::~NativePlugins() {
    m_services = platform::Services{};
    while (!m_owned.empty()) m_owned.pop_back();
}

template <class T>
T *NativePlugins::keep(std::unique_ptr<T> service) {
    T *raw = service.get();
    m_owned.push_back(std::shared_ptr<T>(std::move(service)));
    return raw;
}

void NativePlugins::registerAll(QWidget *window) {
    auto &s = m_services;
    auto record = [&s](const char *name) { s.registered.emplace_back(name); };

    s.connectivity = keep(std::make_unique<platform::LinuxConnectivity>());
    record("connectivity");
#ifdef BREVOLAN_HAS_USB_SERIAL
    s.usbSerial = keep(std::make_unique<platform::LinuxUsbSerial>());
#endif
    record("usb_serial");
    s.secureStore = keep(std::make_unique<platform::LinuxSecureStore>());
    record("secure_store");
    s.permissions = keep(std::make_unique<platform::LinuxPermissions>());
    record("permissions");
    s.bluetooth = keep(std::make_unique<platform::LinuxBluetoothLink>());
    record("bluetooth_printer");
    s.printing = keep(std::make_unique<platform::LinuxPrintDialog>());
    record("printing");
    s.screen = keep(std::make_unique<platform::LinuxScreenInfo>());
    record("screen_info");
    s.sqlite = keep(std::make_unique<platform::LinuxSqliteLibrary>());
    record("sqlite3");
    s.tray = keep(std::make_unique<platform::LinuxSystemTray>());
    record("system_tray");
    s.windowManager = keep(std::make_unique<platform::LinuxWindowManager>(window));
    record("window_manager");
}

} // namespace host
