/*
 * Turns each noted write into one row, keyed by user, kind and fingerprint, and reads the rows
 * back for the in-memory list. put creates the table when needed, while load and remove first
 * check that it exists and otherwise do nothing. put and remove queue their statement and return
 * without waiting for it; only load is awaited. keepUnknownWritesIn connects such a store to the
 * shared memory.
 */
#include "services/sync/unknown_writes_table.h"

#include "core/database/local_database.h"

namespace sync_store {

namespace {

using Entry = writes::UnknownWrites::Entry;

// An identifier cannot be a bound parameter, so the quoted name is placed into the SQL text.
// tableExists binds the unquoted name, since there it is a value to compare.
QString table() { return db::quoteIdentifier(QString::fromLatin1(UnknownWritesTable::kTable)); }

// The three-column primary key is what the ON CONFLICT clause in put relies on; the two must name
// the same columns.
QString createStatement() {
    return QStringLiteral("CREATE TABLE IF NOT EXISTS %1 (\"user_id\" TEXT NOT NULL, \"kind\" TEXT NOT NULL, "
                          "\"fingerprint\" TEXT NOT NULL, \"noted_at\" INTEGER NOT NULL, "
                          "PRIMARY KEY (\"user_id\", \"kind\", \"fingerprint\"))")
        .arg(table());
}

bool tableExists(db::SqlExecutor &ex) {
    return ex.queryInt(QStringLiteral("SELECT count(*) FROM sqlite_master WHERE type = 'table' AND name = ?"),
                       {QString::fromLatin1(UnknownWritesTable::kTable)}) > 0;
}

} // namespace

// Returns the newest rows first, so when there are more than kMostRead the oldest are left out.
// arg() fills the lowest marker first: kMostRead goes to the LIMIT and kMaxUserChars to the length
// test, although %3 stands earlier in the text.
QCoro::Task<std::vector<Entry>> UnknownWritesTable::load() {
    std::function<std::vector<Entry>(db::SqlExecutor &)> work = [](db::SqlExecutor &ex) {
        std::vector<Entry> rows;
        if (!tableExists(ex)) return rows;
        // Only rows of the sizes this program writes are read (a row of another kind, in a file
        // changed by hand, is never read whole).
        const QString sql = QStringLiteral("SELECT \"user_id\", \"kind\", \"fingerprint\", \"noted_at\" FROM %1 "
                                           "WHERE length(\"user_id\") <= %3 AND length(\"kind\") <= 64 "
                                           "AND length(\"fingerprint\") = 64 AND typeof(\"noted_at\") = 'integer' "
                                           "ORDER BY \"noted_at\" DESC LIMIT %2")
                                .arg(table())
                                .arg(kMostRead)
                                .arg(writes::UnknownWrites::kMaxUserChars);
        ex.forEachRow(sql, {}, [&rows](const db::StatementRow &row) {
            if (row.isNull(0) || row.isNull(1) || row.isNull(2) || row.isNull(3)) return true;
            rows.push_back(Entry{row.text(0), row.text(1), row.utf8(2), row.integer(3)});
            return true;
        });
        return rows;
    };
    co_return co_await m_database.run<std::vector<Entry>>(std::move(work));
}

// The entry is captured by copy because the work runs after this call has returned. Noting the
// same write at 100 and again at 200 leaves one row, with noted_at 200.
void UnknownWritesTable::put(const Entry &entry) {
    m_database.runDetached([entry](db::SqlExecutor &ex) {
        ex.execute(createStatement());
        ex.execute(QStringLiteral("INSERT INTO %1 (\"user_id\", \"kind\", \"fingerprint\", \"noted_at\") VALUES (?, ?, ?, ?) "
                                  "ON CONFLICT (\"user_id\", \"kind\", \"fingerprint\") DO UPDATE SET \"noted_at\" = excluded.\"noted_at\"")
                       .arg(table()),
                   {entry.user, entry.kind, QString::fromLatin1(entry.fingerprint), QVariant::fromValue<qlonglong>(entry.notedAt)});
    });
}

// Matches on the key columns only, so the row goes whatever its noted_at is. The fingerprint is
// converted just as in put; otherwise the comparison would not match.
void UnknownWritesTable::remove(const Entry &entry) {
    m_database.runDetached([entry](db::SqlExecutor &ex) {
        if (!tableExists(ex)) return;
        ex.execute(QStringLiteral("DELETE FROM %1 WHERE \"user_id\" = ? AND \"kind\" = ? AND \"fingerprint\" = ?").arg(table()),
                   {entry.user, entry.kind, QString::fromLatin1(entry.fingerprint)});
    });
}

void keepUnknownWritesIn(db::LocalDatabase &database) {
    writes::UnknownWrites::shared().setStore(std::make_shared<UnknownWritesTable>(database));
}

} // namespace sync_store
