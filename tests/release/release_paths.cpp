/*
 * Hands out paths fixed at compile time; the build must define each macro as a string literal,
 * which QStringLiteral requires.
 */
#include "release_paths.h"

namespace release_paths {

QString program() { return QStringLiteral(BREVOLAN_PROGRAM); }
QString dataDir() { return QStringLiteral(BREVOLAN_DATA_DIR); }
QString updateTestApp() { return QStringLiteral(UPDATE_TEST_APP); }
QString updateTestKey() { return QStringLiteral(UPDATE_TEST_KEY); }
QString updateTestPublicKey() { return QStringLiteral(UPDATE_TEST_PUBLIC_KEY); }

} // namespace release_paths
