#pragma once
// The ten native services the host registers, in registration order.
// The application reaches them through platform::services() (app/core/platform_access.h).

#include <string>
#include <vector>

namespace platform {

class Connectivity;      // 1 network connectivity
class UsbSerial;         // 2 USB serial ports
class SecureStore;       // 3 secure key store
class Permissions;       // 4 permissions
class BluetoothLink;     // 5 Bluetooth thermal printers
class PrintDialog;       // 6 printing (PDF print dialog)
class ScreenInfo;        // 7 screen information
class SqliteLibrary;     // 8 the SQLite library
class SystemTray;        // 9 system tray
class WindowManager;     // 10 window management

struct Services {
    Connectivity *connectivity = nullptr;
    UsbSerial *usbSerial = nullptr;
    SecureStore *secureStore = nullptr;
    Permissions *permissions = nullptr;
    BluetoothLink *bluetooth = nullptr;
    PrintDialog *printing = nullptr;
    ScreenInfo *screen = nullptr;
    SqliteLibrary *sqlite = nullptr;
    SystemTray *tray = nullptr;
    WindowManager *windowManager = nullptr;

    // Names of the plug-ins in the order they were registered.
    std::vector<std::string> registered;
};

} // namespace platform
