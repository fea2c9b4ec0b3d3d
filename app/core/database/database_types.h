#pragma once
// Building blocks of the typed query layer over the local SQLite file:
// the present-or-absent slot of an insert record, column descriptions,
// result rows and the errors a statement can end with.

#include <QString>
#include <QStringList>
#include <QVariant>
#include <concepts>
#include <memory>
#include <optional>
#include <stdexcept>
#include <utility>
#include <vector>

namespace db {

// One slot of an insert record: absent, or present with a value. For a column
// that allows NULL the value type is std::optional<...>, so "present with none"
// is Value<std::optional<QString>>(std::nullopt).
template <class T>
class Value {
public:
    Value() = default;
    template <class U>
        requires std::constructible_from<T, U &&> && (!std::same_as<std::remove_cvref_t<U>, Value>)
    Value(U &&v) : m_value(std::in_place, std::forward<U>(v)) {}

    static Value absent() { return {}; }
    bool present() const { return m_value.has_value(); }
    const T &value() const { return *m_value; }
    bool operator==(const Value &) const = default;

private:
    std::optional<T> m_value;
};

// An SQL value as it is bound or read: a null QVariant is NULL, otherwise
// qlonglong, double, QString or QByteArray.
using SqlValue = QVariant;

// Present slots of an insert record, in column order.
using Columns = std::vector<std::pair<QString, SqlValue>>;

struct ColumnInfo {
    QString name;          // column name in the file
    QString field;         // row field name (productId, rawJson, ...)
    QString sqlType;       // "INTEGER" or "TEXT"
    bool nullable = false;
    bool autoIncrement = false;
    QString constraint;    // column constraint ("UNIQUE", "PRIMARY KEY AUTOINCREMENT"), may be empty
    bool required = false; // an insert without it is refused
};

// A statement failed: SQLite error, constraint violation, unexpected NULL,
// more than one row where at most one was asked for.
class DatabaseError : public std::runtime_error {
public:
    explicit DatabaseError(const QString &message, int sqliteCode = 0)
        : std::runtime_error(message.toStdString()), m_message(message), m_code(sqliteCode) {}
    QString message() const { return m_message; }
    int sqliteCode() const { return m_code; }

private:
    QString m_message;
    int m_code;
};

// The file could not be opened as the local database (missing documents folder,
// not a database, a schema version this program does not know).
class DatabaseOpenError : public DatabaseError {
public:
    using DatabaseError::DatabaseError;
};

// An insert record failed its check before reaching SQLite; names each offending field.
class InvalidDataError : public DatabaseError {
public:
    explicit InvalidDataError(const QStringList &problems)
        : DatabaseError(QStringLiteral("Invalid data: ") + problems.join(QStringLiteral("; "))), m_problems(problems) {}
    QStringList problems() const { return m_problems; }

private:
    QStringList m_problems;
};

// Outcome of checking an insert record against its table.
struct VerificationResult {
    QStringList problems;
    bool success() const { return problems.isEmpty(); }
};

// One row of a result: values by column name (the names are shared by all rows of a result).
class ResultRow {
public:
    ResultRow(std::shared_ptr<const QStringList> names, QVariantList values)
        : m_names(std::move(names)), m_values(std::move(values)) {}

    bool contains(const QString &column) const { return m_names->contains(column); }
    // The value of a column; DatabaseError when the result has no such column.
    SqlValue value(const QString &column) const {
        const qsizetype i = m_names->indexOf(column);
        if (i < 0) throw DatabaseError(QStringLiteral("Result has no column \"%1\"").arg(column));
        return m_values.at(i);
    }
    const QStringList &columns() const { return *m_names; }
    const QVariantList &values() const { return m_values; }

private:
    std::shared_ptr<const QStringList> m_names;
    QVariantList m_values;
};

// Equality condition of a single-row select: column = value, or lower(column) = value.
enum class Match { Exact, LowerCase };

} // namespace db
