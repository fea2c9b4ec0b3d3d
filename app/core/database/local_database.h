#pragma once
// The local SQLite database "brevolan_local.db": schema version 1, five tables,
// one connection on a worker thread of its own. The file opens on the first
// statement; statements run one at a time in the order they were issued, and
// their results come back to the event loop as awaitable tasks.
//
// Only SyncService uses this class.
//
// Note for callers (GCC 12): never write a lambda expression inside a co_await
// expression, as in `co_await db.run<int>([text](SqlExecutor &ex) {...})`: the
// closure is destroyed twice (a double free when it captures a QString, Json,
// shared_ptr, ...). Bind it to a named std::function first and co_await with
// std::move(work).

#include "core/database/tables.h"

#include <QCoroFuture>
#include <QCoroTask>
#include <QFuture>
#include <QPromise>
#include <QString>
#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string_view>
#include <vector>

struct sqlite3;
struct sqlite3_stmt;

namespace db {

class LocalDatabase;
class PreparedStatement;
class RowWriter;

// A read-only view of the current row of a running SELECT (worker side).
class StatementRow {
public:
    explicit StatementRow(sqlite3_stmt *statement) : m_statement(statement) {}
    int columnCount() const;
    bool isNull(int column) const;
    qint64 integer(int column) const;
    QString text(int column) const;
    QByteArray utf8(int column) const; // the raw UTF-8 text, without a QString conversion
    // The raw UTF-8 text without a copy; valid until the statement moves on.
    std::string_view utf8View(int column) const;
    SqlValue value(int column) const;

private:
    sqlite3_stmt *m_statement;
};

// The synchronous statement API, used only on the database's worker thread
// (inside LocalDatabase::run and LocalDatabase::transaction). Every value is a
// bound parameter; names are quoted identifiers. Failures throw DatabaseError.
class SqlExecutor {
public:
    SqlExecutor(sqlite3 *handle, LocalDatabase *owner) : m_db(handle), m_owner(owner) {}

    // Low level: one statement with bound parameters.
    void execute(const QString &sql, const QVariantList &args = {});
    std::vector<ResultRow> query(const QString &sql, const QVariantList &args = {});
    // Streams the rows of a SELECT; return false from `onRow` to stop early.
    void forEachRow(const QString &sql, const QVariantList &args, const std::function<bool(const StatementRow &)> &onRow);
    qint64 queryInt(const QString &sql, const QVariantList &args = {});
    qint64 lastInsertRowId() const;
    int changes() const;
    // Ends the open transaction, ignoring errors (a failed COMMIT may have ended it already).
    void rollbackQuietly() noexcept;

    // Typed statements over a table descriptor.
    template <class Table>
    std::vector<typename Table::Row> selectAll(const Table &table) {
        std::vector<typename Table::Row> rows;
        for (const ResultRow &r : query(selectAllSql(table))) rows.push_back(table.map(r));
        return rows;
    }

    // At most one row whose column (or lower(column)) equals the value; more than one is an error.
    template <class Table>
    std::optional<typename Table::Row> selectSingleWhere(const Table &table, const QString &column, const SqlValue &value,
                                                         Match match = Match::Exact) {
        const std::vector<ResultRow> rows = query(selectWhereSql(table, column, match), {value});
        if (rows.empty()) return std::nullopt;
        if (rows.size() > 1) throw tooManyRows(table, column);
        return table.map(rows.front());
    }

    // Inserts one row; gives its row id. The record is checked first.
    template <class Table>
    qint64 insert(const Table &table, const typename Table::Companion &record) {
        throwIfInvalid(table.validateIntegrity(record, true));
        return insertColumns(table, record.toColumns(), false);
    }

    // Inserts, or when a row with the same primary key exists, sets only the
    // columns present in the record.
    template <class Table>
    qint64 insertOnConflictUpdate(const Table &table, const typename Table::Companion &record) {
        throwIfInvalid(table.validateIntegrity(record, true));
        return insertColumns(table, record.toColumns(), true);
    }

    int deleteAll(const TableInfo &table);
    int deleteWhere(const TableInfo &table, const QString &column, const SqlValue &value);

    static QString selectAllSql(const TableInfo &table);
    static QString selectWhereSql(const TableInfo &table, const QString &column, Match match);
    // INSERT INTO table (columns) VALUES (?, ...) [ON CONFLICT(key) DO UPDATE SET c = excluded.c, ...]
    // (the table of an attached database when a schema is given)
    static QString insertSql(const TableInfo &table, const QStringList &columns, bool upsert, const QString &schema = {});

    // A scratch copy of a table: an empty table of the same columns and key in a database of
    // its own in a temporary file (a few pages of it in memory), attached under `schema` (one
    // left from before is dropped first).
    // Rows written there (RowWriter with the schema) touch nothing of the file; not inside a
    // transaction.
    void attachScratch(const TableInfo &table, const QString &schema);
    // Drops the scratch database (nothing happens when none is attached).
    void detachScratch(const QString &schema) noexcept;
    // Inside the caller's transaction: every row of the scratch table into the table, inserted
    // or, where its key exists, updated (into an empty table the stored rows are copied as
    // they are).
    void copyFromScratch(const TableInfo &table, const QString &schema);

    // Gives memory back to the system after large work: `dropTransient` frees the caller's
    // transient data, then the connection's page cache goes (nothing dirty is dropped), then
    // the free heap pages of every thread's allocator.
    void giveBackMemory(const std::function<void()> &dropTransient = {});

private:
    friend class RowWriter;
    qint64 insertColumns(const TableInfo &table, const Columns &columns, bool upsert);
    static QString conflictClause(const TableInfo &table, const QStringList &updates);
    static void throwIfInvalid(const VerificationResult &result);
    static DatabaseError tooManyRows(const TableInfo &table, const QString &column);
    void touched(const TableInfo &table);

    sqlite3 *m_db;
    LocalDatabase *m_owner;
};

// Writes many rows of one table through one insert (or insert-or-update) over a fixed
// column set: the statement is prepared once (and kept for the next writer of the same
// columns), each row binds its values in column order and runs it. Texts are bound from
// their UTF-8 bytes as they are, without a copy; they must stay alive until write().
// The checks of a typed insert hold: the set names known columns and every required one
// (checked once), a NULL goes only to a column that allows it and a value only to a
// column of its kind (checked per row). Failures throw DatabaseError (InvalidDataError
// for the checks). Worker side only, like SqlExecutor.
class RowWriter {
public:
    // With a schema, the rows go to the table's scratch copy attached under that name.
    RowWriter(SqlExecutor &ex, const TableInfo &table, const QStringList &columns, bool upsert = true,
              const QString &schema = {});
    ~RowWriter();
    RowWriter(const RowWriter &) = delete;
    RowWriter &operator=(const RowWriter &) = delete;

    RowWriter &integer(qint64 value);
    RowWriter &text(std::string_view utf8);
    RowWriter &null();
    RowWriter &integer(const std::optional<qint64> &value) { return value ? integer(*value) : null(); }
    // Runs the statement for the values bound since the last row; all columns must be bound.
    void write();
    int rowsWritten() const { return m_rows; }

private:
    struct Column {
        QString name;
        QString field;
        bool integer = false;
        bool nullable = false;
    };
    const Column &next();
    [[noreturn]] void fail(int rc) const;

    SqlExecutor &m_ex;
    const TableInfo &m_table;
    QString m_sql;
    std::unique_ptr<PreparedStatement> m_statement;
    std::vector<Column> m_columns;
    int m_bound = 0;
    int m_rows = 0;
    bool m_products = false;
};

// What a worker-side copy of the products table is checked against: writes made through
// this connection and commits of other connections (PRAGMA data_version).
struct ProductsVersion {
    qint64 dataVersion = -1;
    quint64 ownWrites = 0;
    bool operator==(const ProductsVersion &) const = default;
};

class LocalDatabase {
public:
    static constexpr int schemaVersion = 1;
    static constexpr const char *fileName = "brevolan_local.db";
    struct Worker; // the worker thread and its connection (internal)

    // Builds the object over the lazy connection; no file is touched until the
    // first statement. `path` replaces the documents-folder location (tests, tools).
    explicit LocalDatabase(QString path = {});
    ~LocalDatabase(); // finishes the queued statements, then closes the file
    LocalDatabase(const LocalDatabase &) = delete;
    LocalDatabase &operator=(const LocalDatabase &) = delete;

    const ProductsTable &products() const { return m_products; }
    const OutboxTable &outbox() const { return m_outbox; }
    const MetaTable &meta() const { return m_meta; }
    const StaffTable &staff() const { return m_staff; }
    const CustomersTable &customers() const { return m_customers; }
    // The tables in creation order.
    std::vector<const TableInfo *> allSchemaEntities() const;

    // Where the file lives: the override, else the documents folder joined with the file name
    // (empty while the documents folder was not looked up yet).
    QString path() const;

    // Runs `work` as one job on the worker; the result comes back to the event loop.
    template <class R>
    QCoro::Task<R> run(std::function<R(SqlExecutor &)> work) {
        auto outcome = co_await submit<R>(std::move(work));
        if (outcome->error) std::rethrow_exception(outcome->error);
        co_return std::move(*outcome->value);
    }
    QCoro::Task<> run(std::function<void(SqlExecutor &)> work);
    // run() in two halves: start() queues the job from any thread, finish() waits for its
    // answer on the event loop (the job's failure, or the file's, is thrown there).
    template <class R>
    struct Outcome {
        std::optional<R> value;
        std::exception_ptr error;
    };
    template <class R>
    using Started = QFuture<std::shared_ptr<Outcome<R>>>;
    template <class R>
    Started<R> start(std::function<R(SqlExecutor &)> work) {
        return submit<R>(std::move(work));
    }
    template <class R>
    static QCoro::Task<R> finish(Started<R> started) {
        auto outcome = co_await started;
        if (outcome->error) std::rethrow_exception(outcome->error);
        co_return std::move(*outcome->value);
    }
    // Queues `work` as one job without waiting for it; callable from any thread. A failure of
    // the job (or of the file's opening, which skips it) is dropped.
    void runDetached(std::function<void(SqlExecutor &)> work);
    // How many jobs were queued so far, from any thread (equal counts: none was queued between).
    quint64 jobsQueued() const { return m_jobsQueued.load(std::memory_order_acquire); }

    // Runs `work` inside BEGIN ... COMMIT; any failure rolls everything back.
    // Statements issued meanwhile wait until it ends.
    QCoro::Task<> transaction(std::function<void(SqlExecutor &)> work);

    template <class Table>
    QCoro::Task<std::vector<typename Table::Row>> select(const Table &table) {
        const Table *t = &table;
        std::function<std::vector<typename Table::Row>(SqlExecutor &)> work = [t](SqlExecutor &ex) { return ex.selectAll(*t); };
        co_return co_await run<std::vector<typename Table::Row>>(std::move(work));
    }

    template <class Table>
    QCoro::Task<std::optional<typename Table::Row>> selectSingleWhere(const Table &table, QString column, SqlValue value,
                                                                      Match match = Match::Exact) {
        const Table *t = &table;
        std::function<std::optional<typename Table::Row>(SqlExecutor &)> work = [t, column, value, match](SqlExecutor &ex) {
            return ex.selectSingleWhere(*t, column, value, match);
        };
        co_return co_await run<std::optional<typename Table::Row>>(std::move(work));
    }

    template <class Table>
    QCoro::Task<qint64> insert(const Table &table, typename Table::Companion record) {
        const Table *t = &table;
        std::function<qint64(SqlExecutor &)> work = [t, record](SqlExecutor &ex) { return ex.insert(*t, record); };
        co_return co_await run<qint64>(std::move(work));
    }

    template <class Table>
    QCoro::Task<qint64> insertOnConflictUpdate(const Table &table, typename Table::Companion record) {
        const Table *t = &table;
        std::function<qint64(SqlExecutor &)> work = [t, record](SqlExecutor &ex) { return ex.insertOnConflictUpdate(*t, record); };
        co_return co_await run<qint64>(std::move(work));
    }

    QCoro::Task<int> deleteAll(const TableInfo &table);
    QCoro::Task<int> deleteWhere(const TableInfo &table, QString column, SqlValue value);

    // Worker-side lookup of product ids by lower(product_code) = code, kept in
    // memory between product writes so a code lookup does not scan the table.
    std::vector<qint64> productIdsForLowerCode(SqlExecutor &ex, const QString &lowerCode);
    // Worker side: the state of the products table now; equal values mean no change between.
    ProductsVersion productsVersion(SqlExecutor &ex);

private:
    template <class R>
    QFuture<std::shared_ptr<Outcome<R>>> submit(std::function<R(SqlExecutor &)> work) {
        auto promise = std::make_shared<QPromise<std::shared_ptr<Outcome<R>>>>();
        QFuture<std::shared_ptr<Outcome<R>>> future = promise->future();
        promise->start();
        post([promise, work = std::move(work)](SqlExecutor *ex, std::exception_ptr openError) {
            auto outcome = std::make_shared<Outcome<R>>();
            if (openError) {
                outcome->error = openError;
            } else {
                try {
                    outcome->value.emplace(work(*ex));
                } catch (...) {
                    outcome->error = std::current_exception();
                }
            }
            promise->addResult(outcome);
            promise->finish();
        });
        return future;
    }

    // Queues one job for the worker (starting it on first use). The job receives
    // the executor, or the error of a failed opening.
    void post(std::function<void(SqlExecutor *, std::exception_ptr)> job);

    friend class SqlExecutor;
    friend class RowWriter;
    std::unique_ptr<Worker> m_worker;
    std::mutex m_workerStart; // the worker may be started from any thread
    std::atomic<quint64> m_jobsQueued{0};
    QString m_pathOverride;

    // Descriptors: built with the object, immutable afterwards (the worker reads them).
    ProductsTable m_products{this};
    OutboxTable m_outbox{this};
    MetaTable m_meta{this};
    StaffTable m_staff{this};
    CustomersTable m_customers{this};
};

} // namespace db
