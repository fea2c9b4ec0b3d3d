#pragma once
// The five tables of the local database: one row type, one insert record and
// one table descriptor each. Only the synchronisation service uses them.

#include "core/database/database_types.h"
#include "core/json.h"

#include <QDateTime>
#include <QHashFunctions>
#include <optional>

namespace db {

class LocalDatabase;

// ---------------------------------------------------------------- rows

struct Product {
    qint64 productId = 0;
    QString productName;
    std::optional<QString> productCode;
    std::optional<qint64> categoryId;
    QString rawJson;

    bool operator==(const Product &) const = default;
    QString toString() const;
    Json toJson() const;
};

struct OutboxData {
    qint64 id = 0;
    QString uuid;
    QString action;
    QString payload;
    QString status;
    std::optional<QString> errorMessage;
    QDateTime createdAt; // local time, whole seconds

    bool operator==(const OutboxData &) const = default; // date-times compare as instants
    QString toString() const;
    Json toJson() const; // createdAt as milliseconds since the epoch
};

struct MetaData {
    QString key;
    std::optional<QString> value;

    bool operator==(const MetaData &) const = default;
    QString toString() const;
    Json toJson() const;
};

struct StaffData {
    qint64 bumpUserId = 0;
    QString username;
    QString pin;
    QString rawJson;

    bool operator==(const StaffData &) const = default;
    QString toString() const;
    Json toJson() const;
};

struct Customer {
    qint64 customerId = 0;
    QString customerName;
    QString rawJson;

    bool operator==(const Customer &) const = default;
    QString toString() const;
    Json toJson() const;
};

size_t qHash(const Product &row, size_t seed = 0);
size_t qHash(const OutboxData &row, size_t seed = 0);
size_t qHash(const MetaData &row, size_t seed = 0);
size_t qHash(const StaffData &row, size_t seed = 0);
size_t qHash(const Customer &row, size_t seed = 0);

// ---------------------------------------------------------------- insert records
// Every slot is absent unless set; toColumns() gives the present ones in column order.

struct ProductsCompanion {
    Value<qint64> productId;
    Value<QString> productName;
    Value<std::optional<QString>> productCode;
    Value<std::optional<qint64>> categoryId;
    Value<QString> rawJson;

    bool operator==(const ProductsCompanion &) const = default;
    Columns toColumns() const;
    QString toString() const;
};

struct OutboxCompanion {
    Value<qint64> id;
    Value<QString> uuid;
    Value<QString> action;
    Value<QString> payload;
    Value<QString> status;
    Value<std::optional<QString>> errorMessage;
    Value<QDateTime> createdAt; // written as whole seconds since the epoch

    bool operator==(const OutboxCompanion &) const = default;
    Columns toColumns() const;
    QString toString() const;
    static OutboxCompanion fromRow(const OutboxData &row);
};

struct MetaCompanion {
    Value<QString> key;
    Value<std::optional<QString>> value;
    Value<qint64> rowid; // SQLite's row id of the meta table; normally left absent

    bool operator==(const MetaCompanion &) const = default;
    Columns toColumns() const;
    QString toString() const;
};

struct StaffCompanion {
    Value<qint64> bumpUserId;
    Value<QString> username;
    Value<QString> pin;
    Value<QString> rawJson;

    bool operator==(const StaffCompanion &) const = default;
    Columns toColumns() const;
    QString toString() const;
};

struct CustomersCompanion {
    Value<qint64> customerId;
    Value<QString> customerName;
    Value<QString> rawJson;

    bool operator==(const CustomersCompanion &) const = default;
    Columns toColumns() const;
    QString toString() const;
};

// ---------------------------------------------------------------- table descriptors

// What every table descriptor knows: name, optional alias, columns, key, owner.
class TableInfo {
public:
    TableInfo(const LocalDatabase *database, QString tableName, std::vector<ColumnInfo> columns,
              QString primaryKey, std::optional<QString> alias);

    const QString &tableName() const { return m_tableName; }
    const std::optional<QString> &alias() const { return m_alias; }
    QString effectiveName() const { return m_alias.value_or(m_tableName); }
    const std::vector<ColumnInfo> &columns() const { return m_columns; }
    const ColumnInfo *column(const QString &name) const;
    const QString &primaryKey() const { return m_primaryKey; }
    const LocalDatabase *database() const { return m_database; }

    // CREATE TABLE IF NOT EXISTS statement of this table; with a schema, the CREATE TABLE
    // statement of the same table in that attached database.
    QString createStatement(const QString &schema = {}) const;

    // Checks present values against their columns (type, NULL rule) and, on an
    // insert, that every required column is present.
    VerificationResult validateColumns(const Columns &columns, bool isInserting) const;

    bool operator==(const TableInfo &other) const;

protected:
    // Reads one column of a result row (under "prefix.name" when a prefix is given).
    SqlValue read(const ResultRow &row, const QString &column, const QString &tablePrefix) const;
    qint64 readInt(const ResultRow &row, const QString &column, const QString &tablePrefix) const;
    std::optional<qint64> readOptionalInt(const ResultRow &row, const QString &column, const QString &tablePrefix) const;
    QString readText(const ResultRow &row, const QString &column, const QString &tablePrefix) const;
    std::optional<QString> readOptionalText(const ResultRow &row, const QString &column, const QString &tablePrefix) const;

private:
    const LocalDatabase *m_database;
    QString m_tableName;
    std::vector<ColumnInfo> m_columns;
    QString m_primaryKey;
    std::optional<QString> m_alias;
};

size_t qHash(const TableInfo &table, size_t seed = 0);

class ProductsTable : public TableInfo {
public:
    using Row = Product;
    using Companion = ProductsCompanion;
    explicit ProductsTable(const LocalDatabase *database, std::optional<QString> alias = std::nullopt);
    Product map(const ResultRow &row, const QString &tablePrefix = {}) const;
    VerificationResult validateIntegrity(const ProductsCompanion &record, bool isInserting = false) const;
    ProductsTable createAlias(const QString &alias) const { return ProductsTable(database(), alias); }
};

class OutboxTable : public TableInfo {
public:
    using Row = OutboxData;
    using Companion = OutboxCompanion;
    explicit OutboxTable(const LocalDatabase *database, std::optional<QString> alias = std::nullopt);
    OutboxData map(const ResultRow &row, const QString &tablePrefix = {}) const;
    VerificationResult validateIntegrity(const OutboxCompanion &record, bool isInserting = false) const;
    OutboxTable createAlias(const QString &alias) const { return OutboxTable(database(), alias); }
};

class MetaTable : public TableInfo {
public:
    using Row = MetaData;
    using Companion = MetaCompanion;
    explicit MetaTable(const LocalDatabase *database, std::optional<QString> alias = std::nullopt);
    MetaData map(const ResultRow &row, const QString &tablePrefix = {}) const;
    VerificationResult validateIntegrity(const MetaCompanion &record, bool isInserting = false) const;
    MetaTable createAlias(const QString &alias) const { return MetaTable(database(), alias); }
};

class StaffTable : public TableInfo {
public:
    using Row = StaffData;
    using Companion = StaffCompanion;
    explicit StaffTable(const LocalDatabase *database, std::optional<QString> alias = std::nullopt);
    StaffData map(const ResultRow &row, const QString &tablePrefix = {}) const;
    VerificationResult validateIntegrity(const StaffCompanion &record, bool isInserting = false) const;
    StaffTable createAlias(const QString &alias) const { return StaffTable(database(), alias); }
};

class CustomersTable : public TableInfo {
public:
    using Row = Customer;
    using Companion = CustomersCompanion;
    explicit CustomersTable(const LocalDatabase *database, std::optional<QString> alias = std::nullopt);
    Customer map(const ResultRow &row, const QString &tablePrefix = {}) const;
    VerificationResult validateIntegrity(const CustomersCompanion &record, bool isInserting = false) const;
    CustomersTable createAlias(const QString &alias) const { return CustomersTable(database(), alias); }
};

// SQL identifier quoting: "name" with inner quotes doubled.
QString quoteIdentifier(const QString &name);

} // namespace db
