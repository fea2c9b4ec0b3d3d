#pragma once
// The system's SQLite library (libsqlite3).

#include <platform/sqlite_library.h>

namespace platform {

class LinuxSqliteLibrary : public SqliteLibrary {
public:
    QString version() const override;
    bool threadSafe() const override;
};

} // namespace platform
