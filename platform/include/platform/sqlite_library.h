#pragma once
// Platform service 8: the SQLite library the local database runs on.

#include <QString>

namespace platform {

class SqliteLibrary {
public:
    virtual ~SqliteLibrary() = default;
    // Version text of the loaded library, e.g. "3.40.1".
    virtual QString version() const = 0;
    // Whether the library may be used from a worker thread.
    virtual bool threadSafe() const = 0;
};

} // namespace platform
