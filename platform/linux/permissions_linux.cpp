/*
 * Answers both calls with Granted without suspending; which permission is asked for makes no
 * difference.
 */
#include "permissions_linux.h"

namespace platform {

QCoro::Task<PermissionStatus> LinuxPermissions::status(Permission) { co_return PermissionStatus::Granted; }
QCoro::Task<PermissionStatus> LinuxPermissions::request(Permission) { co_return PermissionStatus::Granted; }

} // namespace platform
