#include "services/sync/store_rows.h"

#include <nlohmann/detail/output/output_adapters.hpp>
#include <nlohmann/detail/output/serializer.hpp>

namespace sync_detail {

namespace {

const QStringList &productColumns() {
    static const QStringList columns = {QStringLiteral("product_id"), QStringLiteral("product_name"),
                                        QStringLiteral("product_code"), QStringLiteral("category_id"),
                                        QStringLiteral("raw_json")};
    return columns;
}

const QStringList &customerColumns() {
    static const QStringList columns = {QStringLiteral("customer_id"), QStringLiteral("customer_name"),
                                        QStringLiteral("raw_json")};
    return columns;
}

const QStringList &staffColumns() {
    static const QStringList columns = {QStringLiteral("bump_user_id"), QStringLiteral("username"), QStringLiteral("pin"),
                                        QStringLiteral("raw_json")};
    return columns;
}

// A record key: present, not null, a whole number from 1 up.
std::optional<qint64> keyOf(const Json &record, const char *key) {
    const Json *value = json::member(record, key);
    if (!value || value->is_null()) return std::nullopt;
    return json::positiveKey(*value);
}

} // namespace

// ---------------------------------------------------------------- texts

struct JsonWriter::Impl {
    explicit Impl(std::string &out)
        : serializer(nlohmann::detail::output_adapter<char, std::string>(out), ' ', Json::error_handler_t::replace) {}
    nlohmann::detail::serializer<Json> serializer;
};

JsonWriter::JsonWriter() : m_impl(std::make_unique<Impl>(m_text)) {}
JsonWriter::~JsonWriter() = default;

std::string_view JsonWriter::dump(const Json &value) {
    m_text.clear();
    m_impl->serializer.dump(value, false, false, 0);
    return m_text;
}

bool isWellFormedUtf8(std::string_view text) {
    const auto *p = reinterpret_cast<const unsigned char *>(text.data());
    const unsigned char *end = p + text.size();
    while (p < end) {
        const unsigned char c = *p;
        if (c < 0x80) {
            ++p;
            continue;
        }
        int more = 0;
        unsigned char low = 0x80, high = 0xBF; // bounds of the second byte
        if (c >= 0xC2 && c <= 0xDF) {
            more = 1;
        } else if (c >= 0xE0 && c <= 0xEF) {
            more = 2;
            if (c == 0xE0) low = 0xA0;       // no overlong forms
            else if (c == 0xED) high = 0x9F; // no surrogates
        } else if (c >= 0xF0 && c <= 0xF4) {
            more = 3;
            if (c == 0xF0) low = 0x90;       // no overlong forms
            else if (c == 0xF4) high = 0x8F; // nothing past U+10FFFF
        } else {
            return false;
        }
        if (end - p <= more) return false;
        if (p[1] < low || p[1] > high) return false;
        for (int k = 2; k <= more; ++k)
            if (p[k] < 0x80 || p[k] > 0xBF) return false;
        p += more + 1;
    }
    return true;
}

std::string_view storedText(const Json *value, std::string &buffer) {
    if (!value || value->is_null()) return std::string_view("", 0);
    if (value->is_string()) {
        const std::string &s = value->get_ref<const std::string &>();
        // A QString drops a leading byte order mark and replaces malformed sequences;
        // only such texts take the detour.
        const bool leadingMark = s.size() >= 3 && s.compare(0, 3, "\xEF\xBB\xBF") == 0;
        if (!leadingMark && isWellFormedUtf8(s)) return s;
    }
    const QByteArray converted = json::text(*value).toUtf8();
    buffer.assign(converted.constData(), size_t(converted.size()));
    return buffer;
}

// ---------------------------------------------------------------- products

ProductRows::ProductRows(db::SqlExecutor &ex, const db::ProductsTable &table) : m_rows(ex, table, productColumns()) {}

std::optional<ProductColumns> ProductRows::write(const Json &record) {
    ProductColumns row;
    const std::optional<qint64> id = keyOf(record, "product_id");
    if (!id) return std::nullopt;
    row.id = *id;
    row.name = storedText(json::member(record, "product_name"), m_name);
    if (const Json *code = json::member(record, "product_code"); code && !code->is_null()) row.code = storedText(code, m_code);
    if (const Json *category = json::member(record, "category_id"); category && !category->is_null())
        row.category = json::strictInt(*category);
    row.rawJson = m_json.dump(record);

    m_rows.integer(row.id).text(row.name);
    if (row.code) m_rows.text(*row.code);
    else m_rows.null();
    m_rows.integer(row.category).text(row.rawJson);
    m_rows.write();
    return row;
}

// ---------------------------------------------------------------- customers

CustomerRows::CustomerRows(db::SqlExecutor &ex, const db::CustomersTable &table) : m_rows(ex, table, customerColumns()) {}

bool CustomerRows::write(const Json &record) {
    const std::optional<qint64> id = keyOf(record, "id");
    if (!id) return false;
    m_rows.integer(*id).text(storedText(json::member(record, "name"), m_name)).text(m_json.dump(record));
    m_rows.write();
    return true;
}

// ---------------------------------------------------------------- staff

StaffRows::StaffRows(db::SqlExecutor &ex, const db::StaffTable &table) : m_rows(ex, table, staffColumns()) {}

bool StaffRows::write(const Json &record) {
    const std::optional<qint64> id = keyOf(record, "bump_user_id");
    if (!id) return false;
    // A plain PIN is never stored: offline checks use the bcrypt verifiers only.
    m_rows.integer(*id).text(storedText(json::member(record, "username"), m_name)).text(std::string_view("", 0));
    m_rows.text(m_json.dump(record));
    m_rows.write();
    return true;
}

} // namespace sync_detail
