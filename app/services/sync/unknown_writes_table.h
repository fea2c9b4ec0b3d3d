#pragma once
// The memory of writes whose outcome is unknown (writes::UnknownWrites), kept in the local
// database so that a restart keeps it: the table "unknown_writes" (user, kind of write, the
// write's fingerprint, when it was last sent). The table is made by the first write that needs
// it; a file without it holds no such write. Every statement runs on the database's worker, in
// the order the memory issued it.

#include <memory>

#include "core/unknown_writes.h"

namespace db {
class LocalDatabase;
}

namespace sync_store {

class UnknownWritesTable : public writes::UnknownWrites::Store {
public:
    static constexpr const char *kTable = "unknown_writes";
    // At most this many rows are read back.
    static constexpr int kMostRead = 4 * writes::UnknownWrites::kMostInAll;

    // `database` outlives the table.
    explicit UnknownWritesTable(db::LocalDatabase &database) : m_database(database) {}

    QCoro::Task<std::vector<writes::UnknownWrites::Entry>> load() override;
    void put(const writes::UnknownWrites::Entry &entry) override;
    void remove(const writes::UnknownWrites::Entry &entry) override;

private:
    db::LocalDatabase &m_database;
};

// The process's memory (writes::UnknownWrites::shared()) kept in `database` from now on: what
// earlier runs left there is read first.
void keepUnknownWritesIn(db::LocalDatabase &database);

} // namespace sync_store
