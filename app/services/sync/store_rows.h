#pragma once
// Rows of the products, customers and staff tables written straight from the records of a
// pull: one prepared statement per table for the whole list, each value bound from the
// record's own UTF-8 bytes (or from one reused buffer), the record's JSON text written into
// a reused buffer. The rows are byte for byte those of a typed insert of the record's
// companion (SyncService::productRow and its siblings). Worker side only.

#include "core/database/local_database.h"
#include "core/json.h"

#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace sync_detail {

// Compact JSON text of values (json::dump's form) into one reused buffer.
class JsonWriter {
public:
    JsonWriter();
    ~JsonWriter();
    // The text of `value`; valid until the next call.
    std::string_view dump(const Json &value);

private:
    void write(const Json &value);
    void writeString(const std::string &text);

    std::string m_text;
    struct Impl;
    std::unique_ptr<Impl> m_impl;
};

// The UTF-8 bytes that the text form of a value (json::text) takes in a TEXT column: the
// string's own bytes when they come through a QString unchanged, else converted into
// `buffer`.
std::string_view storedText(const Json *value, std::string &buffer);

// Checks that `text` is well-formed UTF-8 (no overlong forms, surrogates or values past
// U+10FFFF).
bool isWellFormedUtf8(std::string_view text);

// A record's key: the member present, not null, a whole number (or a text of digits) from 1 up;
// none otherwise (0, negative, fractional and out-of-range ids would overwrite or wrap).
std::optional<qint64> keyOf(const Json &record, const char *key);

// The columns of a product row as written.
struct ProductColumns {
    qint64 id = 0;
    std::string_view name;
    std::optional<std::string_view> code;
    std::optional<qint64> category;
    std::string_view rawJson;
};

// The columns of product rows made from records.
class ProductColumnMaker {
public:
    // None when the record has no usable product_id. The texts stay valid until the next call.
    std::optional<ProductColumns> operator()(const Json &record);

private:
    JsonWriter m_json;
    std::string m_name;
    std::string m_code;
};

class ProductRows {
public:
    // With a schema, into the table's scratch copy attached under that name.
    ProductRows(db::SqlExecutor &ex, const db::ProductsTable &table, const QString &schema = {});
    // Writes (inserts or updates) the row of a record; none, with nothing written, when the
    // record has no usable product_id. The columns stay valid until the next write.
    std::optional<ProductColumns> write(const Json &record);
    // Writes a row whose columns were made earlier.
    void write(const ProductColumns &row);

private:
    db::RowWriter m_rows;
    ProductColumnMaker m_columns;
};

class CustomerRows {
public:
    CustomerRows(db::SqlExecutor &ex, const db::CustomersTable &table);
    // false, with nothing written, when the record has no usable id.
    bool write(const Json &record);

private:
    db::RowWriter m_rows;
    JsonWriter m_json;
    std::string m_name;
};

class StaffRows {
public:
    StaffRows(db::SqlExecutor &ex, const db::StaffTable &table);
    // `record` is the entry already without its plain PIN; the pin column is always "".
    // false, with nothing written, when the record has no usable bump_user_id.
    bool write(const Json &record);

private:
    db::RowWriter m_rows;
    JsonWriter m_json;
    std::string m_name;
};

} // namespace sync_detail
