/*
 * Asks the loaded SQLite for its version and whether its mutex code was compiled in.
 */
#include "sqlite_library_linux.h"

#include <sqlite3.h>

namespace platform {

QString LinuxSqliteLibrary::version() const { return QString::fromLatin1(sqlite3_libversion()); }
bool LinuxSqliteLibrary::threadSafe() const { return sqlite3_threadsafe() != 0; }

} // namespace platform
