#include "core/database/local_database.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QStandardPaths>
#include <QStorageInfo>
#include <QThread>

#include <sqlite3.h>

#include "core/utils/disk_room.h"

#include <algorithm>
#include <cerrno>
#include <mutex>
#include <string>
#include <fcntl.h>
#include <malloc.h>
#include <sys/stat.h>
#include <unistd.h>

namespace db {

namespace {

constexpr int kHeapTrimThreshold = 1024 * 1024;

// Which table a typed statement writes; raw statements are not known.
enum class Scope { Unknown, Products, Other };

QString sqliteMessage(sqlite3 *handle, int rc) {
    const char *msg = handle ? sqlite3_errmsg(handle) : sqlite3_errstr(rc);
    return QString::fromUtf8(msg ? msg : sqlite3_errstr(rc));
}

} // namespace

// ---------------------------------------------------------------- worker

struct LocalDatabase::Worker {
    QThread thread;
    QObject *context = nullptr; // lives in `thread`; jobs are queued to it

    // Worker-thread state only.
    sqlite3 *handle = nullptr;
    std::optional<SqlExecutor> executor;
    std::exception_ptr finalError; // the documents folder could not be found: final for the process
    QHash<QString, sqlite3_stmt *> statements; // prepared statements by SQL text, ready for reuse

    // Writes through this connection that may have changed the products table (typed
    // writes to it, raw writes to anything, rollbacks); copies of the table compare it.
    quint64 productWrites = 0;

    // In-memory index lower(product_code) -> product ids, rebuilt after product writes
    // (ours, or another connection's, seen through PRAGMA data_version).
    // Keys are hashes of the codes lower-cased as SQLite's lower() does (ASCII letters
    // only); candidates are checked against their row.
    std::optional<ProductsVersion> codeIndexVersion;
    QHash<size_t, qint64> codeFirst;                 // hash -> first product id
    QHash<size_t, std::vector<qint64>> codeMore;     // hash -> further product ids (rare)

    void close() {
        for (sqlite3_stmt *s : std::as_const(statements)) sqlite3_finalize(s);
        statements.clear();
        executor.reset();
        if (handle) sqlite3_close_v2(handle);
        handle = nullptr;
    }
};

// A prepared statement taken from the worker's cache for the time of one use.
class PreparedStatement {
public:
    PreparedStatement(LocalDatabase::Worker &worker, sqlite3 *handle, const QString &sql)
        : m_worker(worker), m_sql(sql) {
        m_statement = worker.statements.take(sql);
        if (!m_statement) {
            const QByteArray utf8 = sql.toUtf8();
            const int rc = sqlite3_prepare_v3(handle, utf8.constData(), int(utf8.size()), SQLITE_PREPARE_PERSISTENT,
                                              &m_statement, nullptr);
            if (rc != SQLITE_OK) {
                sqlite3_finalize(m_statement);
                m_statement = nullptr;
                throw DatabaseError(QStringLiteral("%1 in: %2").arg(sqliteMessage(handle, rc), sql), rc);
            }
        }
    }
    ~PreparedStatement() {
        if (!m_statement) return;
        sqlite3_reset(m_statement);
        sqlite3_clear_bindings(m_statement);
        if (m_worker.statements.contains(m_sql)) sqlite3_finalize(m_statement);
        else m_worker.statements.insert(m_sql, m_statement);
    }
    PreparedStatement(const PreparedStatement &) = delete;
    PreparedStatement &operator=(const PreparedStatement &) = delete;

    sqlite3_stmt *get() const { return m_statement; }

private:
    LocalDatabase::Worker &m_worker;
    QString m_sql;
    sqlite3_stmt *m_statement = nullptr;
};

// ---------------------------------------------------------------- statement rows

int StatementRow::columnCount() const { return sqlite3_column_count(m_statement); }
bool StatementRow::isNull(int column) const { return sqlite3_column_type(m_statement, column) == SQLITE_NULL; }
qint64 StatementRow::integer(int column) const { return sqlite3_column_int64(m_statement, column); }

QString StatementRow::text(int column) const {
    const auto *p = reinterpret_cast<const char *>(sqlite3_column_text(m_statement, column));
    return p ? QString::fromUtf8(p, sqlite3_column_bytes(m_statement, column)) : QString();
}

QByteArray StatementRow::utf8(int column) const {
    const auto *p = reinterpret_cast<const char *>(sqlite3_column_text(m_statement, column));
    return p ? QByteArray(p, sqlite3_column_bytes(m_statement, column)) : QByteArray();
}

std::string_view StatementRow::utf8View(int column) const {
    const auto *p = reinterpret_cast<const char *>(sqlite3_column_text(m_statement, column));
    return p ? std::string_view(p, size_t(sqlite3_column_bytes(m_statement, column))) : std::string_view();
}

SqlValue StatementRow::value(int column) const {
    switch (sqlite3_column_type(m_statement, column)) {
    case SQLITE_INTEGER: return QVariant::fromValue<qlonglong>(sqlite3_column_int64(m_statement, column));
    case SQLITE_FLOAT: return QVariant(sqlite3_column_double(m_statement, column));
    case SQLITE_TEXT: return QVariant(text(column));
    case SQLITE_BLOB: {
        const auto *p = static_cast<const char *>(sqlite3_column_blob(m_statement, column));
        return QVariant(QByteArray(p, sqlite3_column_bytes(m_statement, column)));
    }
    default: return SqlValue();
    }
}

// ---------------------------------------------------------------- executor

namespace {

void bindAll(sqlite3 *handle, sqlite3_stmt *s, const QVariantList &args, const QString &sql) {
    const int expected = sqlite3_bind_parameter_count(s);
    if (expected != args.size())
        throw DatabaseError(QStringLiteral("Statement expects %1 parameters, got %2: %3").arg(expected).arg(args.size()).arg(sql));
    for (int i = 0; i < args.size(); ++i) {
        const QVariant &v = args.at(i);
        int rc = SQLITE_OK;
        if (v.isNull()) {
            rc = sqlite3_bind_null(s, i + 1);
        } else {
            switch (v.typeId()) {
            case QMetaType::LongLong:
            case QMetaType::Int:
            case QMetaType::UInt:
            case QMetaType::Long:
            case QMetaType::Short:
            case QMetaType::UShort:
            case QMetaType::Bool: rc = sqlite3_bind_int64(s, i + 1, v.toLongLong()); break;
            case QMetaType::ULongLong:
            case QMetaType::ULong: rc = sqlite3_bind_int64(s, i + 1, qint64(v.toULongLong())); break;
            case QMetaType::Double:
            case QMetaType::Float: rc = sqlite3_bind_double(s, i + 1, v.toDouble()); break;
            case QMetaType::QByteArray: {
                const QByteArray b = v.toByteArray();
                rc = sqlite3_bind_blob64(s, i + 1, b.constData(), sqlite3_uint64(b.size()), SQLITE_TRANSIENT);
                break;
            }
            default: {
                const QByteArray t = v.toString().toUtf8();
                rc = sqlite3_bind_text64(s, i + 1, t.constData(), sqlite3_uint64(t.size()), SQLITE_TRANSIENT, SQLITE_UTF8);
                break;
            }
            }
        }
        if (rc != SQLITE_OK) throw DatabaseError(QStringLiteral("%1 in: %2").arg(sqliteMessage(handle, rc), sql), rc);
    }
}

} // namespace

// Runs one statement to its end, handing each row to `onRow` (which may stop it).
static void runStatement(LocalDatabase::Worker &worker, sqlite3 *handle, const QString &sql, const QVariantList &args,
                         Scope scope, const std::function<bool(sqlite3_stmt *)> &onRow) {
    PreparedStatement ps(worker, handle, sql);
    sqlite3_stmt *s = ps.get();
    bindAll(handle, s, args, sql);
    if (!sqlite3_stmt_readonly(s) && scope != Scope::Other) ++worker.productWrites;
    for (;;) {
        const int rc = sqlite3_step(s);
        if (rc == SQLITE_DONE) return;
        if (rc == SQLITE_ROW) {
            if (onRow && !onRow(s)) return;
            continue;
        }
        throw DatabaseError(QStringLiteral("%1 in: %2").arg(sqliteMessage(handle, rc), sql), rc);
    }
}

void SqlExecutor::execute(const QString &sql, const QVariantList &args) {
    runStatement(*m_owner->m_worker, m_db, sql, args, Scope::Unknown, {});
}

std::vector<ResultRow> SqlExecutor::query(const QString &sql, const QVariantList &args) {
    std::vector<ResultRow> rows;
    std::shared_ptr<QStringList> names;
    runStatement(*m_owner->m_worker, m_db, sql, args, Scope::Unknown, [&](sqlite3_stmt *s) {
        const int n = sqlite3_column_count(s);
        if (!names) {
            names = std::make_shared<QStringList>();
            for (int i = 0; i < n; ++i) names->append(QString::fromUtf8(sqlite3_column_name(s, i)));
        }
        StatementRow row(s);
        QVariantList values;
        values.reserve(n);
        for (int i = 0; i < n; ++i) values.append(row.value(i));
        rows.emplace_back(names, std::move(values));
        return true;
    });
    return rows;
}

void SqlExecutor::forEachRow(const QString &sql, const QVariantList &args,
                             const std::function<bool(const StatementRow &)> &onRow) {
    runStatement(*m_owner->m_worker, m_db, sql, args, Scope::Unknown, [&](sqlite3_stmt *s) { return onRow(StatementRow(s)); });
}

qint64 SqlExecutor::queryInt(const QString &sql, const QVariantList &args) {
    qint64 out = 0;
    bool seen = false;
    runStatement(*m_owner->m_worker, m_db, sql, args, Scope::Unknown, [&](sqlite3_stmt *s) {
        out = sqlite3_column_int64(s, 0);
        seen = true;
        return false;
    });
    if (!seen) throw DatabaseError(QStringLiteral("No row from: %1").arg(sql));
    return out;
}

qint64 SqlExecutor::lastInsertRowId() const { return sqlite3_last_insert_rowid(m_db); }
int SqlExecutor::changes() const { return sqlite3_changes(m_db); }

void SqlExecutor::rollbackQuietly() noexcept {
    if (!sqlite3_get_autocommit(m_db)) sqlite3_exec(m_db, "ROLLBACK", nullptr, nullptr, nullptr);
    ++m_owner->m_worker->productWrites;
}

QString SqlExecutor::selectAllSql(const TableInfo &table) {
    return QStringLiteral("SELECT * FROM %1 ORDER BY rowid").arg(quoteIdentifier(table.tableName()));
}

QString SqlExecutor::selectWhereSql(const TableInfo &table, const QString &column, Match match) {
    const QString lhs = match == Match::LowerCase ? QStringLiteral("lower(%1)").arg(quoteIdentifier(column)) : quoteIdentifier(column);
    return QStringLiteral("SELECT * FROM %1 WHERE %2 = ? ORDER BY rowid").arg(quoteIdentifier(table.tableName()), lhs);
}

void SqlExecutor::throwIfInvalid(const VerificationResult &result) {
    if (!result.success()) throw InvalidDataError(result.problems);
}

DatabaseError SqlExecutor::tooManyRows(const TableInfo &table, const QString &column) {
    return DatabaseError(QStringLiteral("Expected at most one row from \"%1\" for \"%2\", found more").arg(table.tableName(), column));
}

void SqlExecutor::touched(const TableInfo &table) {
    if (table.tableName() == QLatin1String("products")) ++m_owner->m_worker->productWrites;
}

QString SqlExecutor::insertSql(const TableInfo &table, const QStringList &columns, bool upsert, const QString &schema) {
    QString name = quoteIdentifier(table.tableName());
    if (!schema.isEmpty()) name = quoteIdentifier(schema) + QLatin1Char('.') + name;
    if (columns.empty()) return QStringLiteral("INSERT INTO %1 DEFAULT VALUES").arg(name);
    QStringList names, marks, updates;
    for (const QString &column : columns) {
        names << quoteIdentifier(column);
        marks << QStringLiteral("?");
        if (column != table.primaryKey() && column != QLatin1String("rowid"))
            updates << QStringLiteral("%1 = %2.%1").arg(quoteIdentifier(column), quoteIdentifier(QStringLiteral("excluded")));
    }
    QString sql = QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)").arg(name, names.join(QStringLiteral(", ")), marks.join(QStringLiteral(", ")));
    if (upsert) sql += conflictClause(table, updates);
    return sql;
}

QString SqlExecutor::conflictClause(const TableInfo &table, const QStringList &updates) {
    QString sql = QStringLiteral(" ON CONFLICT(%1) DO ").arg(quoteIdentifier(table.primaryKey()));
    sql += updates.isEmpty() ? QStringLiteral("NOTHING") : QStringLiteral("UPDATE SET ") + updates.join(QStringLiteral(", "));
    return sql;
}

void SqlExecutor::attachScratch(const TableInfo &table, const QString &schema) {
    detachScratch(schema);
    // A temporary database of its own (no name): SQLite keeps a few of its pages in memory and
    // the rest in a temporary file that goes with it, so a list of any length costs no more
    // memory than a small one (a list held in memory would take as much again as its reply).
    execute(QStringLiteral("ATTACH DATABASE '' AS %1").arg(quoteIdentifier(schema)));
    execute(table.createStatement(schema));
}

void SqlExecutor::detachScratch(const QString &schema) noexcept {
    const QByteArray sql = QStringLiteral("DETACH DATABASE %1").arg(quoteIdentifier(schema)).toUtf8();
    sqlite3_exec(m_db, sql.constData(), nullptr, nullptr, nullptr); // fails only when none is attached
}

void SqlExecutor::copyFromScratch(const TableInfo &table, const QString &schema) {
    const QString target = QStringLiteral("\"main\".") + quoteIdentifier(table.tableName());
    const QString source = quoteIdentifier(schema) + QLatin1Char('.') + quoteIdentifier(table.tableName());
    const bool empty = queryInt(QStringLiteral("SELECT NOT EXISTS (SELECT 1 FROM %1)").arg(target)) != 0;
    if (empty) {
        // Same columns, same key, an empty target: SQLite copies the stored rows as they are.
        execute(QStringLiteral("INSERT INTO %1 SELECT * FROM %2").arg(target, source));
    } else {
        QStringList names, updates;
        for (const ColumnInfo &c : table.columns()) {
            names << quoteIdentifier(c.name);
            if (c.name != table.primaryKey())
                updates << QStringLiteral("%1 = %2.%1").arg(quoteIdentifier(c.name), quoteIdentifier(QStringLiteral("excluded")));
        }
        const QString list = names.join(QStringLiteral(", "));
        // "WHERE true" keeps ON CONFLICT from being read as a join's constraint.
        execute(QStringLiteral("INSERT INTO %1 (%2) SELECT %2 FROM %3 WHERE true").arg(target, list, source) +
                conflictClause(table, updates));
    }
    touched(table);
}

void SqlExecutor::giveBackMemory(const std::function<void()> &dropTransient) {
    // Large work runs on threads whose heaps glibc gives back only from a free top larger than
    // its trim threshold, which it raises to 64 MiB once large blocks were freed; malloc_trim()
    // does not reach those tops. The threshold is fixed from the first large work on (by then
    // the threshold for mapping large blocks of their own has grown, so that they keep being
    // reused rather than mapped afresh each time).
    static std::once_flag fixed;
    std::call_once(fixed, [] { mallopt(M_TRIM_THRESHOLD, kHeapTrimThreshold); });
    if (dropTransient) dropTransient();
    sqlite3_db_release_memory(m_db);
    malloc_trim(0);
}

qint64 SqlExecutor::insertColumns(const TableInfo &table, const Columns &columns, bool upsert) {
    QVariantList args;
    QStringList names;
    for (const auto &[column, value] : columns) {
        names << column;
        args << value;
    }
    QString sql = insertSql(table, names, upsert);
    const Scope scope = table.tableName() == QLatin1String("products") ? Scope::Products : Scope::Other;
    if (!upsert) {
        runStatement(*m_owner->m_worker, m_db, sql, args, scope, {});
        return lastInsertRowId();
    }
    sql += QStringLiteral(" RETURNING rowid");
    qint64 rowid = 0;
    runStatement(*m_owner->m_worker, m_db, sql, args, scope, [&](sqlite3_stmt *s) {
        rowid = sqlite3_column_int64(s, 0);
        return true;
    });
    touched(table);
    return rowid;
}

int SqlExecutor::deleteAll(const TableInfo &table) {
    const Scope scope = table.tableName() == QLatin1String("products") ? Scope::Products : Scope::Other;
    runStatement(*m_owner->m_worker, m_db, QStringLiteral("DELETE FROM %1").arg(quoteIdentifier(table.tableName())), {}, scope, {});
    touched(table);
    return changes();
}

int SqlExecutor::deleteWhere(const TableInfo &table, const QString &column, const SqlValue &value) {
    const Scope scope = table.tableName() == QLatin1String("products") ? Scope::Products : Scope::Other;
    runStatement(*m_owner->m_worker, m_db,
                 QStringLiteral("DELETE FROM %1 WHERE %2 = ?").arg(quoteIdentifier(table.tableName()), quoteIdentifier(column)),
                 {value}, scope, {});
    touched(table);
    return changes();
}

// ---------------------------------------------------------------- row writer

RowWriter::RowWriter(SqlExecutor &ex, const TableInfo &table, const QStringList &columns, bool upsert, const QString &schema)
    : m_ex(ex), m_table(table), m_products(schema.isEmpty() && table.tableName() == QLatin1String("products")) {
    QStringList problems;
    for (const QString &name : columns) {
        const ColumnInfo *c = table.column(name);
        if (!c) {
            problems << QStringLiteral("%1: no such column in %2").arg(name, table.tableName());
            continue;
        }
        m_columns.push_back(Column{c->name, c->field, c->sqlType == QLatin1String("INTEGER"), c->nullable});
    }
    for (const ColumnInfo &c : table.columns())
        if (c.required && !columns.contains(c.name)) problems << QStringLiteral("%1 (%2): required, but absent").arg(c.field, c.name);
    if (!problems.isEmpty()) throw InvalidDataError(problems);
    m_sql = SqlExecutor::insertSql(table, columns, upsert, schema);
    m_statement = std::make_unique<PreparedStatement>(*ex.m_owner->m_worker, ex.m_db, m_sql);
}

RowWriter::~RowWriter() = default;

const RowWriter::Column &RowWriter::next() {
    if (m_bound >= int(m_columns.size()))
        throw DatabaseError(QStringLiteral("More values than columns for %1").arg(m_table.tableName()));
    return m_columns[size_t(m_bound++)];
}

void RowWriter::fail(int rc) const {
    throw DatabaseError(QStringLiteral("%1 in: %2").arg(sqliteMessage(m_ex.m_db, rc), m_sql), rc);
}

RowWriter &RowWriter::integer(qint64 value) {
    const Column &c = next();
    if (!c.integer) throw InvalidDataError({QStringLiteral("%1 (%2): value is not a text").arg(c.field, c.name)});
    if (const int rc = sqlite3_bind_int64(m_statement->get(), m_bound, value); rc != SQLITE_OK) fail(rc);
    return *this;
}

RowWriter &RowWriter::text(std::string_view utf8) {
    const Column &c = next();
    if (c.integer) throw InvalidDataError({QStringLiteral("%1 (%2): value is not a whole number").arg(c.field, c.name)});
    // Bound without a copy: the caller keeps the bytes until write().
    const int rc = sqlite3_bind_text64(m_statement->get(), m_bound, utf8.data() ? utf8.data() : "", sqlite3_uint64(utf8.size()),
                                       SQLITE_STATIC, SQLITE_UTF8);
    if (rc != SQLITE_OK) fail(rc);
    return *this;
}

RowWriter &RowWriter::null() {
    const Column &c = next();
    if (!c.nullable) throw InvalidDataError({QStringLiteral("%1 (%2): must not be null").arg(c.field, c.name)});
    if (const int rc = sqlite3_bind_null(m_statement->get(), m_bound); rc != SQLITE_OK) fail(rc);
    return *this;
}

void RowWriter::write() {
    if (m_bound != int(m_columns.size()))
        throw DatabaseError(QStringLiteral("%1 of %2 values bound for %3").arg(m_bound).arg(m_columns.size()).arg(m_table.tableName()));
    m_bound = 0;
    if (m_products) ++m_ex.m_owner->m_worker->productWrites;
    sqlite3_stmt *s = m_statement->get();
    const int rc = sqlite3_step(s);
    if (rc != SQLITE_DONE && rc != SQLITE_ROW) {
        const DatabaseError error(QStringLiteral("%1 in: %2").arg(sqliteMessage(m_ex.m_db, rc), m_sql), rc);
        sqlite3_reset(s);
        throw error;
    }
    sqlite3_reset(s);
    ++m_rows;
}

// ---------------------------------------------------------------- database

LocalDatabase::LocalDatabase(QString path) : m_pathOverride(std::move(path)) {}

LocalDatabase::~LocalDatabase() {
    if (!m_worker) return;
    Worker *w = m_worker.get();
    // Queued after every statement issued so far: they all run before the file closes.
    QMetaObject::invokeMethod(
        w->context,
        [w] {
            w->close();
            QThread::currentThread()->quit();
        },
        Qt::QueuedConnection);
    w->thread.wait();
    delete w->context;
}

std::vector<const TableInfo *> LocalDatabase::allSchemaEntities() const {
    return {&m_products, &m_outbox, &m_meta, &m_staff, &m_customers};
}

QString LocalDatabase::path() const {
    if (!m_pathOverride.isEmpty()) return m_pathOverride;
    const QString docs = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    return docs.isEmpty() ? QString() : QDir::toNativeSeparators(QDir(docs).filePath(QString::fromLatin1(fileName)));
}

namespace {

// Creates the file for the user alone when it does not exist yet (SQLite would
// create it readable by everyone); an existing file is left as it is.
void createPrivateFile(const QString &path) {
    const QByteArray native = QFile::encodeName(path);
    const int fd = ::open(native.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, S_IRUSR | S_IWUSR);
    if (fd >= 0) ::close(fd);
}

// The room a database needs beyond the file's own: a write's journal beside it holds at most
// the whole file, and the day's sales and pulls add to it.
constexpr qint64 kRoomToWork = 16 * 1024 * 1024;

// A disk without room for the file to be written, said as an update that does not fit says it:
// the folder, what is free and needed there, and how much to free.
QString noRoom(const QString &path) {
    const QFileInfo file(path);
    QStorageInfo storage(file.absolutePath());
    storage.refresh();
    const qint64 free = storage.isValid() ? qMax<qint64>(storage.bytesAvailable(), 0) : 0;
    const qint64 needed = file.size() + kRoomToWork;
    return disk_room::shortOfRoom(file.absolutePath(), free, needed) + QStringLiteral(". ") +
           disk_room::freeSome(free, needed) + QStringLiteral(", lalu buka Brevolan lagi.");
}

// A failed write while opening, told as the file or its folder not being writable, with
// SQLite's own wording of the failure (without the statement); a full disk as the room it lacks.
DatabaseError notWritable(const DatabaseError &e, const QString &path) {
    if ((e.sqliteCode() & 0xff) == SQLITE_FULL) return DatabaseError(noRoom(path));
    const QString sqliteText = e.sqliteCode() ? QString::fromUtf8(sqlite3_errstr(e.sqliteCode())) : e.message();
    return DatabaseError(QStringLiteral("berkas database atau foldernya tidak dapat ditulis (%1)").arg(sqliteText));
}

} // namespace

// Opens the file on the worker, on the first statement. Version 0 creates the
// tables, version 1 opens, any other version is refused and left untouched.
static SqlExecutor *openIfNeeded(LocalDatabase::Worker &w, LocalDatabase *owner, const QString &pathOverride) {
    if (w.executor) return &*w.executor;
    if (w.finalError) std::rethrow_exception(w.finalError);

    QString path = pathOverride;
    if (path.isEmpty()) {
        const QString docs = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
        if (docs.isEmpty()) {
            w.finalError = std::make_exception_ptr(
                DatabaseOpenError(QStringLiteral("Folder dokumen pengguna tidak ditemukan; database lokal tidak dapat dibuka.")));
            std::rethrow_exception(w.finalError);
        }
        QDir().mkpath(docs);
        path = QDir::toNativeSeparators(QDir(docs).filePath(QString::fromLatin1(LocalDatabase::fileName)));
    }
    createPrivateFile(path);

    sqlite3 *handle = nullptr;
    const int rc = sqlite3_open_v2(QFile::encodeName(path).constData(), &handle,
                                   SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX, nullptr);
    if (rc != SQLITE_OK) {
        const QString msg = sqliteMessage(handle, rc);
        sqlite3_close_v2(handle);
        throw DatabaseOpenError(QStringLiteral("Database lokal tidak dapat dibuka (%1): %2").arg(path, msg), rc);
    }
    sqlite3_extended_result_codes(handle, 1);
    sqlite3_busy_timeout(handle, 5000);
    // SQLite quietly opens a file it may not write for reading only; every sale, pull and
    // sign-in would then fail later with its raw text. Such a file is refused now.
    if (sqlite3_db_readonly(handle, "main") == 1) {
        sqlite3_close_v2(handle);
        const DatabaseError reason = notWritable(DatabaseError(QString(), SQLITE_READONLY), path);
        throw DatabaseOpenError(QStringLiteral("Database lokal tidak dapat dibuka (%1): %2").arg(path, reason.message()),
                                SQLITE_READONLY);
    }
    w.handle = handle;
    SqlExecutor ex(handle, owner);
    try {
        const qint64 version = ex.queryInt(QStringLiteral("PRAGMA user_version"));
        if (version == LocalDatabase::schemaVersion) {
            // A folder (or file system) that cannot be written shows only when SQLite makes
            // its journal beside the file: rewrite the version unchanged and roll back. The
            // file itself is not written.
            try {
                ex.execute(QStringLiteral("BEGIN IMMEDIATE"));
                ex.execute(QStringLiteral("PRAGMA user_version = %1").arg(LocalDatabase::schemaVersion));
                ex.execute(QStringLiteral("ROLLBACK"));
            } catch (const DatabaseError &e) {
                sqlite3_exec(handle, "ROLLBACK", nullptr, nullptr, nullptr);
                throw notWritable(e, path);
            }
        } else if (version == 0) {
            try {
                ex.execute(QStringLiteral("BEGIN IMMEDIATE"));
                for (const TableInfo *t : owner->allSchemaEntities()) ex.execute(t->createStatement());
                ex.execute(QStringLiteral("PRAGMA user_version = %1").arg(LocalDatabase::schemaVersion));
                ex.execute(QStringLiteral("COMMIT"));
            } catch (const DatabaseError &e) {
                sqlite3_exec(handle, "ROLLBACK", nullptr, nullptr, nullptr);
                throw notWritable(e, path);
            }
        } else {
            throw DatabaseOpenError(QStringLiteral("Versi skema database lokal berubah tanpa migrasi (berkas: versi %1, aplikasi: versi %2)")
                                        .arg(version)
                                        .arg(LocalDatabase::schemaVersion));
        }
        // Room for the whole product table in the page cache (the search reads it all).
        ex.execute(QStringLiteral("PRAGMA cache_size = -65536"));
    } catch (const DatabaseError &e) {
        w.close();
        const bool openError = dynamic_cast<const DatabaseOpenError *>(&e) != nullptr;
        // SQLite's own wording of the failure ("file is not a database"), without the statement.
        const QString reason = e.sqliteCode() ? QString::fromUtf8(sqlite3_errstr(e.sqliteCode())) : e.message();
        throw DatabaseOpenError(openError ? QStringLiteral("%1: %2").arg(path, e.message())
                                          : QStringLiteral("Database lokal tidak dapat dibuka (%1): %2").arg(path, reason),
                                e.sqliteCode());
    }
    w.executor.emplace(handle, owner);
    return &*w.executor;
}

void LocalDatabase::post(std::function<void(SqlExecutor *, std::exception_ptr)> job) {
    Worker *w = nullptr;
    {
        std::lock_guard lock(m_workerStart);
        if (!m_worker) {
            m_worker = std::make_unique<Worker>();
            m_worker->thread.setObjectName(QStringLiteral("brevolan-db"));
            m_worker->context = new QObject;
            m_worker->context->moveToThread(&m_worker->thread);
            m_worker->thread.start();
        }
        w = m_worker.get();
    }
    m_jobsQueued.fetch_add(1, std::memory_order_acq_rel);
    QMetaObject::invokeMethod(
        w->context,
        [this, w, job = std::move(job)] {
            SqlExecutor *ex = nullptr;
            std::exception_ptr openError;
            try {
                ex = openIfNeeded(*w, this, m_pathOverride);
            } catch (...) {
                openError = std::current_exception();
            }
            job(ex, openError);
        },
        Qt::QueuedConnection);
}

QCoro::Task<> LocalDatabase::run(std::function<void(SqlExecutor &)> work) {
    std::function<bool(SqlExecutor &)> job = [work = std::move(work)](SqlExecutor &ex) {
        work(ex);
        return true;
    };
    co_await run<bool>(std::move(job));
}

void LocalDatabase::runDetached(std::function<void(SqlExecutor &)> work) {
    post([work = std::move(work)](SqlExecutor *ex, std::exception_ptr openError) {
        if (openError || !ex) return;
        try {
            work(*ex);
        } catch (...) {
        }
    });
}

QCoro::Task<> LocalDatabase::transaction(std::function<void(SqlExecutor &)> work) {
    std::function<bool(SqlExecutor &)> job = [work = std::move(work)](SqlExecutor &ex) {
        ex.execute(QStringLiteral("BEGIN IMMEDIATE"));
        try {
            work(ex);
            ex.execute(QStringLiteral("COMMIT"));
        } catch (...) {
            ex.rollbackQuietly();
            throw;
        }
        return true;
    };
    co_await run<bool>(std::move(job));
}

QCoro::Task<int> LocalDatabase::deleteAll(const TableInfo &table) {
    const TableInfo *t = &table;
    std::function<int(SqlExecutor &)> work = [t](SqlExecutor &ex) { return ex.deleteAll(*t); };
    co_return co_await run<int>(std::move(work));
}

QCoro::Task<int> LocalDatabase::deleteWhere(const TableInfo &table, QString column, SqlValue value) {
    const TableInfo *t = &table;
    std::function<int(SqlExecutor &)> work = [t, column, value](SqlExecutor &ex) { return ex.deleteWhere(*t, column, value); };
    co_return co_await run<int>(std::move(work));
}

ProductsVersion LocalDatabase::productsVersion(SqlExecutor &ex) {
    return ProductsVersion{ex.queryInt(QStringLiteral("PRAGMA data_version")), m_worker->productWrites};
}

std::vector<qint64> LocalDatabase::productIdsForLowerCode(SqlExecutor &ex, const QString &lowerCode) {
    Worker &w = *m_worker;
    std::string lowered;
    const auto codeHash = [&lowered](std::string_view code) {
        lowered.assign(code.data(), code.size());
        for (char &c : lowered)
            if (c >= 'A' && c <= 'Z') c = char(c - 'A' + 'a');
        return qHash(QByteArrayView(lowered.data(), qsizetype(lowered.size())), 0);
    };

    const ProductsVersion version = productsVersion(ex);
    if (w.codeIndexVersion != version) {
        w.codeFirst.clear();
        w.codeMore.clear();
        ex.forEachRow(QStringLiteral("SELECT %1, %2 FROM %3 WHERE %2 IS NOT NULL")
                          .arg(quoteIdentifier(QStringLiteral("product_id")), quoteIdentifier(QStringLiteral("product_code")),
                               quoteIdentifier(QStringLiteral("products"))),
                      {}, [&](const StatementRow &row) {
                          const size_t h = codeHash(row.utf8View(1));
                          if (w.codeFirst.contains(h)) w.codeMore[h].push_back(row.integer(0));
                          else w.codeFirst.insert(h, row.integer(0));
                          return true;
                      });
        w.codeIndexVersion = version;
    }

    const QByteArray wanted = lowerCode.toUtf8();
    const size_t h = qHash(QByteArrayView(wanted), 0);
    std::vector<qint64> candidates;
    if (const auto first = w.codeFirst.constFind(h); first != w.codeFirst.constEnd()) candidates.push_back(*first);
    if (const auto more = w.codeMore.constFind(h); more != w.codeMore.constEnd())
        candidates.insert(candidates.end(), more->begin(), more->end());

    // Only rows whose ASCII-lower-cased code really equals the wanted text count.
    std::vector<qint64> ids;
    const QString sql = QStringLiteral("SELECT %1 FROM %2 WHERE %3 = ?")
                            .arg(quoteIdentifier(QStringLiteral("product_code")), quoteIdentifier(QStringLiteral("products")),
                                 quoteIdentifier(QStringLiteral("product_id")));
    for (const qint64 id : candidates) {
        ex.forEachRow(sql, {QVariant::fromValue<qlonglong>(id)}, [&](const StatementRow &row) {
            if (!row.isNull(0) && codeHash(row.utf8View(0)) == h && lowered == std::string_view(wanted.constData(), size_t(wanted.size())))
                ids.push_back(id);
            return false;
        });
    }
    std::sort(ids.begin(), ids.end());
    return ids;
}

} // namespace db
