#pragma once
// Platform service 4: run-time permissions. On the desktop nothing is asked of the user:
// the Bluetooth permissions are granted at once.

#include <QCoroTask>

namespace platform {

enum class Permission { Bluetooth, BluetoothScan, BluetoothConnect, Location, Camera };
enum class PermissionStatus { Granted, Denied, PermanentlyDenied, Restricted };

class Permissions {
public:
    virtual ~Permissions() = default;
    virtual QCoro::Task<PermissionStatus> status(Permission permission) = 0;
    virtual QCoro::Task<PermissionStatus> request(Permission permission) = 0;
};

} // namespace platform
