#pragma once
// Run-time permissions on Linux: the desktop asks the user nothing, so every check is
// answered at once with Granted.

#include <platform/permissions.h>

namespace platform {

class LinuxPermissions : public Permissions {
public:
    QCoro::Task<PermissionStatus> status(Permission permission) override;
    QCoro::Task<PermissionStatus> request(Permission permission) override;
};

} // namespace platform
