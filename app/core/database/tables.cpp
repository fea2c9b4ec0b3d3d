/*
 * Converts the records of five tables to SQL values and back, and checks them before a write. On
 * the way in, toColumns() of an insert record lists its present slots as name and value pairs,
 * validateColumns() tests these against the table's column list, and the executor runs the insert.
 * On the way out, map() reads a result row by column name through the checked readers and builds a
 * plain row. The column list also produces the CREATE TABLE text, so a column's name must agree in
 * the table's constructor, in toColumns() and in map().
 */
#include "core/database/tables.h"

#include <QHash>
#include <algorithm>

namespace db {

using ::qHash;

namespace {

// `nullable` governs the NULL or NOT NULL clause and the null check, while `required` makes
// validation refuse an insert that lacks the column. A key such as product_id is neither: it may
// be left out, because SQLite then assigns an INTEGER primary key itself, but an explicit null is
// refused.
ColumnInfo col(const char *name, const char *field, const char *type, bool nullable, bool required,
               const char *constraint = "", bool autoIncrement = false) {
    return ColumnInfo{QString::fromLatin1(name), QString::fromLatin1(field), QString::fromLatin1(type), nullable,
                      autoIncrement, QString::fromLatin1(constraint), required};
}

// Text forms of values, as the row and record text forms show them.
QString show(qint64 v) { return QString::number(v); }
QString show(const QString &v) { return v; }
// A local time prints without an offset, a UTC time with a trailing Z.
QString show(const QDateTime &v) { return v.toString(Qt::ISODateWithMs); }
template <class T>
QString show(const std::optional<T> &v) {
    return v ? show(*v) : QStringLiteral("null");
}
// Keeps three states apart: Value(a), Value(null) for a slot that is present but null, and
// Value.absent(). It has to stay below the other overloads, since an optional of a Qt type or
// number brings in no namespace through which a later show() would be found.
template <class T>
QString show(const Value<T> &v) {
    return v.present() ? QStringLiteral("Value(") + show(v.value()) + QLatin1Char(')') : QStringLiteral("Value.absent()");
}

// Builds texts such as "MetaData(key: a, value: null)". field() returns a reference to the object
// itself, so with a temporary the whole chain up to done() must be one expression.
class TextForm {
public:
    explicit TextForm(const char *type) : m_text(QString::fromLatin1(type) + QLatin1Char('(')) {}
    template <class T>
    TextForm &field(const char *name, const T &value) {
        if (!m_first) m_text += QStringLiteral(", ");
        m_first = false;
        m_text += QString::fromLatin1(name) + QStringLiteral(": ") + show(value);
        return *this;
    }
    QString done() { return m_text + QLatin1Char(')'); }

private:
    QString m_text;
    bool m_first = true;
};

// An empty optional becomes a JSON null, so the key stays in the object instead of disappearing.
Json jsonOf(const std::optional<QString> &v) { return v ? json::str(*v) : Json(nullptr); }
Json jsonOf(const std::optional<qint64> &v) { return v ? Json(*v) : Json(nullptr); }

// Whole numbers go out as qlonglong because validateColumns() accepts only that variant type for
// an INTEGER column; a plain int would be reported as a problem.
SqlValue sqlOf(qint64 v) { return QVariant::fromValue<qlonglong>(v); }
SqlValue sqlOf(const QString &v) { return QVariant(v); }
// The column holds whole seconds: 1700000000750 ms is stored as 1700000000 and reads back as
// 1700000000000 ms, so a row read from the table can differ from the record that was written.
SqlValue sqlOf(const QDateTime &v) { return QVariant::fromValue<qlonglong>(v.toSecsSinceEpoch()); } // fraction dropped
template <class T>
SqlValue sqlOf(const std::optional<T> &v) {
    // The default-constructed variant is the null that validateColumns() tests for.
    return v ? sqlOf(*v) : SqlValue();
}

template <class T>
void put(Columns &out, const char *column, const Value<T> &slot) {
    // An absent slot adds no pair, while a present null adds a pair holding a null. In an upsert
    // the first leaves the stored column alone and the second sets it to NULL.
    if (slot.present()) out.emplace_back(QString::fromLatin1(column), sqlOf(slot.value()));
}

// An empty optional is hashed as a fixed number. A collision with some present value does no harm,
// since a hash container still compares the rows themselves.
size_t hashText(const std::optional<QString> &v, size_t seed) { return v ? qHash(*v, seed) : qHash(0, seed); }
size_t hashInt(const std::optional<qint64> &v, size_t seed) { return v ? qHash(*v, seed) : qHash(-1, seed); }

} // namespace

// Doubling an inner quote keeps it part of the name: a"b becomes "a""b". This is for identifiers
// only; values go in as bound parameters.
QString quoteIdentifier(const QString &name) {
    QString escaped = name;
    escaped.replace(QLatin1Char('"'), QStringLiteral("\"\""));
    return QLatin1Char('"') + escaped + QLatin1Char('"');
}

// ---------------------------------------------------------------- rows

QString Product::toString() const {
    return TextForm("Product")
        .field("productId", productId)
        .field("productName", productName)
        .field("productCode", productCode)
        .field("categoryId", categoryId)
        .field("rawJson", rawJson)
        .done();
}

// The keys are the field names, not the column names, and rawJson is written as a text like the
// others, without being parsed here.
Json Product::toJson() const {
    Json j = Json::object();
    j["productId"] = productId;
    j["productName"] = json::str(productName);
    j["productCode"] = jsonOf(productCode);
    j["categoryId"] = jsonOf(categoryId);
    j["rawJson"] = json::str(rawJson);
    return j;
}

QString OutboxData::toString() const {
    return TextForm("OutboxData")
        .field("id", id)
        .field("uuid", uuid)
        .field("action", action)
        .field("payload", payload)
        .field("status", status)
        .field("errorMessage", errorMessage)
        .field("createdAt", createdAt)
        .done();
}

Json OutboxData::toJson() const {
    Json j = Json::object();
    j["id"] = id;
    j["uuid"] = json::str(uuid);
    j["action"] = json::str(action);
    j["payload"] = json::str(payload);
    j["status"] = json::str(status);
    j["errorMessage"] = jsonOf(errorMessage);
    // Milliseconds here, although the table column holds seconds; the two numbers for one row
    // differ by a factor of 1000.
    j["createdAt"] = createdAt.toMSecsSinceEpoch();
    return j;
}

QString MetaData::toString() const { return TextForm("MetaData").field("key", key).field("value", value).done(); }

Json MetaData::toJson() const {
    Json j = Json::object();
    j["key"] = json::str(key);
    j["value"] = jsonOf(value);
    return j;
}

QString StaffData::toString() const {
    return TextForm("StaffData")
        .field("bumpUserId", bumpUserId)
        .field("username", username)
        .field("pin", pin)
        .field("rawJson", rawJson)
        .done();
}

Json StaffData::toJson() const {
    Json j = Json::object();
    j["bumpUserId"] = bumpUserId;
    j["username"] = json::str(username);
    j["pin"] = json::str(pin);
    j["rawJson"] = json::str(rawJson);
    return j;
}

QString Customer::toString() const {
    return TextForm("Customer")
        .field("customerId", customerId)
        .field("customerName", customerName)
        .field("rawJson", rawJson)
        .done();
}

Json Customer::toJson() const {
    Json j = Json::object();
    j["customerId"] = customerId;
    j["customerName"] = json::str(customerName);
    j["rawJson"] = json::str(rawJson);
    return j;
}

// Each result seeds the next call, so the position of a field counts as well as its content. Rows
// that compare equal must hash equal, so hash only fields that the comparison also looks at.
size_t qHash(const Product &r, size_t seed) {
    seed = qHash(r.productId, seed);
    seed = qHash(r.productName, seed);
    seed = hashText(r.productCode, seed);
    seed = hashInt(r.categoryId, seed);
    return qHash(r.rawJson, seed);
}

size_t qHash(const OutboxData &r, size_t seed) {
    seed = qHash(r.id, seed);
    seed = qHash(r.uuid, seed);
    seed = qHash(r.action, seed);
    seed = qHash(r.payload, seed);
    seed = qHash(r.status, seed);
    seed = hashText(r.errorMessage, seed);
    // Hashing the instant gives the same result for one moment expressed in two time zones, which
    // QDateTime also compares as equal.
    return qHash(r.createdAt.toMSecsSinceEpoch(), seed);
}

size_t qHash(const MetaData &r, size_t seed) { return hashText(r.value, qHash(r.key, seed)); }

size_t qHash(const StaffData &r, size_t seed) {
    seed = qHash(r.bumpUserId, seed);
    seed = qHash(r.username, seed);
    seed = qHash(r.pin, seed);
    return qHash(r.rawJson, seed);
}

size_t qHash(const Customer &r, size_t seed) {
    seed = qHash(r.customerId, seed);
    seed = qHash(r.customerName, seed);
    return qHash(r.rawJson, seed);
}

// ---------------------------------------------------------------- insert records

Columns ProductsCompanion::toColumns() const {
    Columns c;
    put(c, "product_id", productId);
    put(c, "product_name", productName);
    put(c, "product_code", productCode);
    put(c, "category_id", categoryId);
    put(c, "raw_json", rawJson);
    return c;
}

QString ProductsCompanion::toString() const {
    return TextForm("ProductsCompanion")
        .field("productId", productId)
        .field("productName", productName)
        .field("productCode", productCode)
        .field("categoryId", categoryId)
        .field("rawJson", rawJson)
        .done();
}

Columns OutboxCompanion::toColumns() const {
    Columns c;
    put(c, "id", id);
    put(c, "uuid", uuid);
    put(c, "action", action);
    put(c, "payload", payload);
    put(c, "status", status);
    put(c, "error_message", errorMessage);
    put(c, "created_at", createdAt);
    return c;
}

QString OutboxCompanion::toString() const {
    return TextForm("OutboxCompanion")
        .field("id", id)
        .field("uuid", uuid)
        .field("action", action)
        .field("payload", payload)
        .field("status", status)
        .field("errorMessage", errorMessage)
        .field("createdAt", createdAt)
        .done();
}

// The id is carried over too, so an upsert of the result updates the row it came from, while a
// plain insert fails on the key if that row still exists.
OutboxCompanion OutboxCompanion::fromRow(const OutboxData &row) {
    OutboxCompanion c;
    c.id = row.id;
    c.uuid = row.uuid;
    c.action = row.action;
    c.payload = row.payload;
    c.status = row.status;
    c.errorMessage = row.errorMessage;
    c.createdAt = row.createdAt;
    return c;
}

Columns MetaCompanion::toColumns() const {
    Columns c;
    put(c, "key", key);
    put(c, "value", value);
    // rowid is SQLite's implicit row number, not a column in this table's list; it passes
    // validation only through the special case in validateColumns(). The table has one because its
    // key is a text.
    put(c, "rowid", rowid);
    return c;
}

QString MetaCompanion::toString() const {
    return TextForm("MetaCompanion").field("key", key).field("value", value).field("rowid", rowid).done();
}

Columns StaffCompanion::toColumns() const {
    Columns c;
    put(c, "bump_user_id", bumpUserId);
    put(c, "username", username);
    put(c, "pin", pin);
    put(c, "raw_json", rawJson);
    return c;
}

QString StaffCompanion::toString() const {
    return TextForm("StaffCompanion")
        .field("bumpUserId", bumpUserId)
        .field("username", username)
        .field("pin", pin)
        .field("rawJson", rawJson)
        .done();
}

Columns CustomersCompanion::toColumns() const {
    Columns c;
    put(c, "customer_id", customerId);
    put(c, "customer_name", customerName);
    put(c, "raw_json", rawJson);
    return c;
}

QString CustomersCompanion::toString() const {
    return TextForm("CustomersCompanion")
        .field("customerId", customerId)
        .field("customerName", customerName)
        .field("rawJson", rawJson)
        .done();
}

// ---------------------------------------------------------------- descriptors

TableInfo::TableInfo(const LocalDatabase *database, QString tableName, std::vector<ColumnInfo> columns,
                     QString primaryKey, std::optional<QString> alias)
    : m_database(database), m_tableName(std::move(tableName)), m_columns(std::move(columns)),
      m_primaryKey(std::move(primaryKey)), m_alias(std::move(alias)) {}

// A linear search with an exact, case-sensitive match. The pointer refers into this descriptor's
// own list and must not outlive it.
const ColumnInfo *TableInfo::column(const QString &name) const {
    for (const ColumnInfo &c : m_columns)
        if (c.name == name) return &c;
    return nullptr;
}

// For the meta table without a schema this gives CREATE TABLE IF NOT EXISTS "meta" ("key" TEXT NOT
// NULL, "value" TEXT NULL, PRIMARY KEY ("key")).
QString TableInfo::createStatement(const QString &schema) const {
    QStringList parts;
    bool keyOnColumn = false;
    for (const ColumnInfo &c : m_columns) {
        QString def = quoteIdentifier(c.name) + QLatin1Char(' ') + c.sqlType +
                      (c.nullable ? QStringLiteral(" NULL") : QStringLiteral(" NOT NULL"));
        if (!c.constraint.isEmpty()) def += QLatin1Char(' ') + c.constraint;
        // SQLite allows AUTOINCREMENT only in the column's own PRIMARY KEY clause and refuses a
        // second primary key, so the table-level clause is left out. The flag and the constraint
        // text must therefore be set together: the flag alone would create a table with no key.
        if (c.autoIncrement) keyOnColumn = true;
        parts << def;
    }
    if (!keyOnColumn) parts << QStringLiteral("PRIMARY KEY (%1)").arg(quoteIdentifier(m_primaryKey));
    // There is no IF NOT EXISTS in this form: a table left under the schema makes the statement
    // fail, rather than letting its old rows mix with new ones.
    if (!schema.isEmpty())
        return QStringLiteral("CREATE TABLE %1.%2 (%3)")
            .arg(quoteIdentifier(schema), quoteIdentifier(m_tableName), parts.join(QStringLiteral(", ")));
    return QStringLiteral("CREATE TABLE IF NOT EXISTS %1 (%2)").arg(quoteIdentifier(m_tableName), parts.join(QStringLiteral(", ")));
}

// Gathers every problem instead of stopping at the first, and throws nothing itself. With
// isInserting false, absent required columns are accepted, which suits a record that changes only
// some columns.
VerificationResult TableInfo::validateColumns(const Columns &columns, bool isInserting) const {
    VerificationResult result;
    for (const auto &[name, value] : columns) {
        // Accepted for any table, before the column lookup that would reject it as unknown.
        if (name == QLatin1String("rowid")) {
            if (value.isNull() || value.typeId() != QMetaType::LongLong)
                result.problems << QStringLiteral("rowid: must be a whole number");
            continue;
        }
        const ColumnInfo *c = column(name);
        if (!c) {
            result.problems << QStringLiteral("%1: no such column in %2").arg(name, m_tableName);
            continue;
        }
        if (value.isNull()) {
            if (!c->nullable) result.problems << QStringLiteral("%1 (%2): must not be null").arg(c->field, c->name);
            continue;
        }
        // Each type other than INTEGER is checked as a text, so a column of a further SQL type
        // needs its own branch here.
        const bool integer = c->sqlType == QLatin1String("INTEGER");
        const bool ok = integer ? value.typeId() == QMetaType::LongLong : value.typeId() == QMetaType::QString;
        if (!ok)
            result.problems << QStringLiteral("%1 (%2): value is not %3").arg(c->field, c->name, integer ? QStringLiteral("a whole number") : QStringLiteral("a text"));
    }
    if (isInserting) {
        for (const ColumnInfo &c : m_columns) {
            if (!c.required) continue;
            // Looks at presence only; a required column given as null was already reported above.
            // A meta record with just a value yields "key (key): required, but absent".
            const bool present = std::any_of(columns.begin(), columns.end(), [&](const auto &p) { return p.first == c.name; });
            if (!present) result.problems << QStringLiteral("%1 (%2): required, but absent").arg(c.field, c.name);
        }
    }
    return result;
}

// Two descriptors of one table under different aliases are different, as are those of two database
// objects.
bool TableInfo::operator==(const TableInfo &other) const {
    return m_tableName == other.m_tableName && effectiveName() == other.effectiveName() && m_database == other.m_database;
}

size_t qHash(const TableInfo &table, size_t seed) {
    seed = qHash(table.effectiveName(), seed);
    seed = qHash(table.tableName(), seed);
    // The address of the database object enters the hash, so the result differs between runs and
    // must not be stored.
    return qHash(reinterpret_cast<quintptr>(table.database()), seed);
}

SqlValue TableInfo::read(const ResultRow &row, const QString &column, const QString &tablePrefix) const {
    // With the prefix "p", product_id is looked up as "p.product_id"; the query has to name its
    // result columns the same way.
    return row.value(tablePrefix.isEmpty() ? column : tablePrefix + QLatin1Char('.') + column);
}

// Only builds the error; the caller throws it. The message gives the real table name even when the
// row was read under an alias.
static DatabaseError unexpectedNull(const QString &table, const QString &column) {
    return DatabaseError(QStringLiteral("Null value in the non-null column \"%1\".\"%2\"").arg(table, column));
}

// SQLite can keep a text in an INTEGER column, so the conversion is checked: "12" reads as 12,
// while "abc" throws instead of quietly becoming 0.
qint64 TableInfo::readInt(const ResultRow &row, const QString &column, const QString &tablePrefix) const {
    const SqlValue v = read(row, column, tablePrefix);
    if (v.isNull()) throw unexpectedNull(m_tableName, column);
    bool ok = false;
    const qint64 i = v.toLongLong(&ok);
    if (!ok) throw DatabaseError(QStringLiteral("Column \"%1\".\"%2\" does not hold a whole number").arg(m_tableName, column));
    return i;
}

// Only NULL gives an empty result; a value that is not a number still throws, so damaged data is
// not mistaken for a missing value.
std::optional<qint64> TableInfo::readOptionalInt(const ResultRow &row, const QString &column, const QString &tablePrefix) const {
    const SqlValue v = read(row, column, tablePrefix);
    if (v.isNull()) return std::nullopt;
    bool ok = false;
    const qint64 i = v.toLongLong(&ok);
    if (!ok) throw DatabaseError(QStringLiteral("Column \"%1\".\"%2\" does not hold a whole number").arg(m_tableName, column));
    return i;
}

// Throws on NULL, but an empty text is a valid result. Other stored types are turned into text
// without a check.
QString TableInfo::readText(const ResultRow &row, const QString &column, const QString &tablePrefix) const {
    const SqlValue v = read(row, column, tablePrefix);
    if (v.isNull()) throw unexpectedNull(m_tableName, column);
    return v.toString();
}

std::optional<QString> TableInfo::readOptionalText(const ResultRow &row, const QString &column, const QString &tablePrefix) const {
    const SqlValue v = read(row, column, tablePrefix);
    if (v.isNull()) return std::nullopt;
    return v.toString();
}

// LocalDatabase passes `this` while its members are still being built, so the pointer may only be
// stored here, not called through.
ProductsTable::ProductsTable(const LocalDatabase *database, std::optional<QString> alias)
    : TableInfo(database, QStringLiteral("products"),
                {col("product_id", "productId", "INTEGER", false, false),
                 col("product_name", "productName", "TEXT", false, true),
                 col("product_code", "productCode", "TEXT", true, false),
                 col("category_id", "categoryId", "INTEGER", true, false),
                 col("raw_json", "rawJson", "TEXT", false, true)},
                QStringLiteral("product_id"), std::move(alias)) {}

// The values fill the struct by position, so their order must follow its fields; two swapped texts
// would compile unnoticed.
Product ProductsTable::map(const ResultRow &row, const QString &p) const {
    return Product{readInt(row, QStringLiteral("product_id"), p), readText(row, QStringLiteral("product_name"), p),
                   readOptionalText(row, QStringLiteral("product_code"), p),
                   readOptionalInt(row, QStringLiteral("category_id"), p), readText(row, QStringLiteral("raw_json"), p)};
}

// The check runs on the same toColumns() list that insert() then writes, so what is checked and
// what is bound cannot drift apart.
VerificationResult ProductsTable::validateIntegrity(const ProductsCompanion &record, bool isInserting) const {
    return validateColumns(record.toColumns(), isInserting);
}

// AUTOINCREMENT keeps SQLite from giving a deleted row's id to a later one. The upsert resolves
// conflicts on id alone, so a new row repeating an existing uuid still fails on UNIQUE.
OutboxTable::OutboxTable(const LocalDatabase *database, std::optional<QString> alias)
    : TableInfo(database, QStringLiteral("outbox"),
                {col("id", "id", "INTEGER", false, false, "PRIMARY KEY AUTOINCREMENT", true),
                 col("uuid", "uuid", "TEXT", false, true, "UNIQUE"),
                 col("action", "action", "TEXT", false, true),
                 col("payload", "payload", "TEXT", false, true),
                 col("status", "status", "TEXT", false, true),
                 col("error_message", "errorMessage", "TEXT", true, false),
                 col("created_at", "createdAt", "INTEGER", false, true)},
                QStringLiteral("id"), std::move(alias)) {}

OutboxData OutboxTable::map(const ResultRow &row, const QString &p) const {
    return OutboxData{readInt(row, QStringLiteral("id"), p),
                      readText(row, QStringLiteral("uuid"), p),
                      readText(row, QStringLiteral("action"), p),
                      readText(row, QStringLiteral("payload"), p),
                      readText(row, QStringLiteral("status"), p),
                      readOptionalText(row, QStringLiteral("error_message"), p),
                      QDateTime::fromSecsSinceEpoch(readInt(row, QStringLiteral("created_at"), p))};
}

VerificationResult OutboxTable::validateIntegrity(const OutboxCompanion &record, bool isInserting) const {
    return validateColumns(record.toColumns(), isInserting);
}

// Unlike the integer keys, a text key cannot be assigned by SQLite, so it is required on insert.
MetaTable::MetaTable(const LocalDatabase *database, std::optional<QString> alias)
    : TableInfo(database, QStringLiteral("meta"),
                {col("key", "key", "TEXT", false, true), col("value", "value", "TEXT", true, false)},
                QStringLiteral("key"), std::move(alias)) {}

MetaData MetaTable::map(const ResultRow &row, const QString &p) const {
    return MetaData{readText(row, QStringLiteral("key"), p), readOptionalText(row, QStringLiteral("value"), p)};
}

VerificationResult MetaTable::validateIntegrity(const MetaCompanion &record, bool isInserting) const {
    return validateColumns(record.toColumns(), isInserting);
}

// bump_user_id is the key and may be left out of an insert, but username, pin and raw_json must be
// given, though an empty text passes.
StaffTable::StaffTable(const LocalDatabase *database, std::optional<QString> alias)
    : TableInfo(database, QStringLiteral("staff"),
                {col("bump_user_id", "bumpUserId", "INTEGER", false, false),
                 col("username", "username", "TEXT", false, true),
                 col("pin", "pin", "TEXT", false, true),
                 col("raw_json", "rawJson", "TEXT", false, true)},
                QStringLiteral("bump_user_id"), std::move(alias)) {}

StaffData StaffTable::map(const ResultRow &row, const QString &p) const {
    return StaffData{readInt(row, QStringLiteral("bump_user_id"), p), readText(row, QStringLiteral("username"), p),
                     readText(row, QStringLiteral("pin"), p), readText(row, QStringLiteral("raw_json"), p)};
}

VerificationResult StaffTable::validateIntegrity(const StaffCompanion &record, bool isInserting) const {
    return validateColumns(record.toColumns(), isInserting);
}

// The key is not required here either, so a customer inserted without an id gets one from SQLite.
CustomersTable::CustomersTable(const LocalDatabase *database, std::optional<QString> alias)
    : TableInfo(database, QStringLiteral("customers"),
                {col("customer_id", "customerId", "INTEGER", false, false),
                 col("customer_name", "customerName", "TEXT", false, true),
                 col("raw_json", "rawJson", "TEXT", false, true)},
                QStringLiteral("customer_id"), std::move(alias)) {}

// A NULL in any of these columns throws, so one bad row makes a whole selectAll() fail rather than
// being skipped.
Customer CustomersTable::map(const ResultRow &row, const QString &p) const {
    return Customer{readInt(row, QStringLiteral("customer_id"), p), readText(row, QStringLiteral("customer_name"), p),
                    readText(row, QStringLiteral("raw_json"), p)};
}

VerificationResult CustomersTable::validateIntegrity(const CustomersCompanion &record, bool isInserting) const {
    return validateColumns(record.toColumns(), isInserting);
}

} // namespace db
