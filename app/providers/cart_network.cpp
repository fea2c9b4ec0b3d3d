/*
 * Makes a single check per call; an empty list of kinds, like a missing service, gives false, so
 * the sale is posted.
 */
#include "providers/cart_network.h"

#include <QStringList>
#include <platform/connectivity.h>

#include "core/platform_access.h"

namespace sell {

QCoro::Task<bool> probeOffline() {
    platform::Connectivity *connectivity = platform::services().connectivity;
    if (!connectivity) co_return false;
    const QStringList kinds = co_await connectivity->check();
    co_return kinds.contains(QStringLiteral("none"));
}

} // namespace sell
