#pragma once
// The connectivity probe of the selling road: one check of the active network kinds.

#include <QCoroTask>

namespace sell {

// True when the platform reports no network ("none" among the kinds). A program without a
// connectivity service counts as online: the server client then reports what happens.
QCoro::Task<bool> probeOffline();

} // namespace sell
