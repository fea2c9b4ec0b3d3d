/*
 * Turns JSON records into rows of the products, customers and staff tables. A row writer takes the
 * record's key first and refuses the record without one; otherwise it binds the values in the
 * order of its column list and then writes the row. The bound texts are views into the record
 * itself or into buffers that the next record overwrites, so the record must stay alive and
 * unchanged until its row is written. The raw JSON column comes from a writer that copies
 * well-formed strings in whole runs and leaves the remaining scalar values to the nlohmann
 * serializer, both appending to one string.
 */
#include "services/sync/store_rows.h"

#include <nlohmann/detail/output/output_adapters.hpp>
#include <nlohmann/detail/output/serializer.hpp>

namespace sync_detail {

namespace {

// The order here is the order in which ProductRows::write binds its values; change both together.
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

} // namespace

// An absent member and a JSON null both give no key; any other value is judged by
// json::positiveKey.
std::optional<qint64> keyOf(const Json &record, const char *key) {
    const Json *value = json::member(record, key);
    if (!value || value->is_null()) return std::nullopt;
    return json::positiveKey(*value);
}

// ---------------------------------------------------------------- texts

namespace {

// Length of the well-formed UTF-8 sequence starting at `p` (1 to 4), or 0 when it is malformed
// (overlong forms, surrogates, values past U+10FFFF, cut off).
int sequenceLength(const unsigned char *p, const unsigned char *end) {
    // Reads a byte at once, so the caller must ensure p < end.
    const unsigned char c = *p;
    if (c < 0x80) return 1;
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
        // Stray continuation bytes (80 to BF), C0, C1 and F5 to FF cannot start a sequence.
        return 0;
    }
    // Must come before the reads of p[1] and beyond. For E2 82 at the end of a text, more is 2 and
    // end - p is 2, so the sequence counts as cut off.
    if (end - p <= more) return 0;
    // The narrowed bounds matter here alone: E0 80 80 fails because 80 is below A0, while later
    // bytes may take the full 80 to BF.
    if (p[1] < low || p[1] > high) return 0;
    for (int k = 2; k <= more; ++k)
        if (p[k] < 0x80 || p[k] > 0xBF) return 0;
    return more + 1;
}

} // namespace

struct JsonWriter::Impl {
    // The adapter keeps a reference to the given string, so what the serializer writes lands right
    // behind the text already there.
    explicit Impl(std::string &out)
        : serializer(nlohmann::detail::output_adapter<char, std::string>(out), ' ', Json::error_handler_t::replace) {}
    nlohmann::detail::serializer<Json> serializer;
};

// m_text is declared before m_impl in the class, so it already exists when Impl binds to it.
JsonWriter::JsonWriter() : m_impl(std::make_unique<Impl>(m_text)) {}
JsonWriter::~JsonWriter() = default;

std::string_view JsonWriter::dump(const Json &value) {
    m_text.clear();
    write(value);
    return m_text;
}

// json::dump's compact form. Objects, arrays and well-formed strings are written here (the
// library's string writer decodes every byte); numbers, booleans, null and malformed strings
// by the library's own writer.
void JsonWriter::write(const Json &value) {
    // Containers recurse, so the stack depth grows with the nesting of the value.
    switch (value.type()) {
    case Json::value_t::object: {
        m_text += '{';
        bool first = true;
        for (auto it = value.begin(); it != value.end(); ++it) {
            if (!first) m_text += ',';
            first = false;
            writeString(it.key());
            m_text += ':';
            write(it.value());
        }
        m_text += '}';
        return;
    }
    case Json::value_t::array: {
        m_text += '[';
        bool first = true;
        for (const Json &element : value) {
            if (!first) m_text += ',';
            first = false;
            write(element);
        }
        m_text += ']';
        return;
    }
    case Json::value_t::string: writeString(value.get_ref<const std::string &>()); return;
    // The arguments mean no pretty printing, no escaping of non-ASCII characters and no
    // indentation.
    default: m_impl->serializer.dump(value, false, false, 0); return;
    }
}

void JsonWriter::writeString(const std::string &text) {
    // Remembered so that a malformed string can be taken back as a whole, opening quote included.
    const size_t start = m_text.size();
    m_text += '"';
    const auto *begin = reinterpret_cast<const unsigned char *>(text.data());
    const unsigned char *end = begin + text.size();
    // Start of the bytes not yet copied. For a"b the quote flushes a, its escape is appended, run
    // moves on to b, and the last flush copies b.
    const unsigned char *run = begin;
    const auto flush = [&](const unsigned char *to) { m_text.append(reinterpret_cast<const char *>(run), size_t(to - run)); };
    for (const unsigned char *p = begin; p < end;) {
        const unsigned char c = *p;
        if (c >= 0x80) {
            const int length = sequenceLength(p, end);
            if (length == 0) {
                // Malformed: the library writes it, with its replacement characters.
                m_text.resize(start);
                // This writes both quotes itself, which is why the text was first cut back to
                // start.
                m_impl->serializer.dump(Json(text), false, false, 0);
                return;
            }
            p += length;
            continue;
        }
        if (c >= 0x20 && c != '"' && c != '\\') {
            ++p;
            continue;
        }
        flush(p);
        switch (c) {
        case '"': m_text += "\\\""; break;
        case '\\': m_text += "\\\\"; break;
        case 0x08: m_text += "\\b"; break;
        case 0x09: m_text += "\\t"; break;
        case 0x0A: m_text += "\\n"; break;
        case 0x0C: m_text += "\\f"; break;
        case 0x0D: m_text += "\\r"; break;
        default: {
            static const char hex[] = "0123456789abcdef";
            const char escaped[] = {'\\', 'u', '0', '0', hex[c >> 4], hex[c & 0xF]};
            m_text.append(escaped, sizeof escaped);
            break;
        }
        }
        // Steps past the escaped byte, so that the next flush does not copy it raw as well.
        run = ++p;
    }
    flush(end);
    m_text += '"';
}

// An empty text passes.
bool isWellFormedUtf8(std::string_view text) {
    const auto *p = reinterpret_cast<const unsigned char *>(text.data());
    const unsigned char *end = p + text.size();
    while (p < end) {
        const int length = sequenceLength(p, end);
        if (length == 0) return false;
        p += length;
    }
    return true;
}

std::string_view storedText(const Json *value, std::string &buffer) {
    // A missing or null member becomes an empty text, not an SQL null.
    if (!value || value->is_null()) return std::string_view("", 0);
    if (value->is_string()) {
        const std::string &s = value->get_ref<const std::string &>();
        // A QString drops a leading byte order mark and replaces malformed sequences;
        // only such texts take the detour.
        const bool leadingMark = s.size() >= 3 && s.compare(0, 3, "\xEF\xBB\xBF") == 0;
        // The view points into the record's own string and leaves the buffer untouched.
        if (!leadingMark && isWellFormedUtf8(s)) return s;
    }
    const QByteArray converted = json::text(*value).toUtf8();
    buffer.assign(converted.constData(), size_t(converted.size()));
    return buffer;
}

// ---------------------------------------------------------------- products

std::optional<ProductColumns> ProductColumnMaker::operator()(const Json &record) {
    ProductColumns row;
    const std::optional<qint64> id = keyOf(record, "product_id");
    if (!id) return std::nullopt;
    row.id = *id;
    // Name and code have separate buffers because both views must hold until the row is written.
    row.name = storedText(json::member(record, "product_name"), m_name);
    // Unlike the name, a missing or null code stays unset, which the row writer stores as null.
    if (const Json *code = json::member(record, "product_code"); code && !code->is_null()) row.code = storedText(code, m_code);
    if (const Json *category = json::member(record, "category_id"); category && !category->is_null())
        row.category = json::strictInt(*category);
    row.rawJson = m_json.dump(record);
    return row;
}

ProductRows::ProductRows(db::SqlExecutor &ex, const db::ProductsTable &table, const QString &schema)
    : m_rows(ex, table, productColumns(), true, schema) {}

std::optional<ProductColumns> ProductRows::write(const Json &record) {
    // The returned views refer to the record and to the buffers of m_columns, so the caller can
    // still use them after the write.
    const std::optional<ProductColumns> row = m_columns(record);
    if (row) write(*row);
    return row;
}

void ProductRows::write(const ProductColumns &row) {
    m_rows.integer(row.id).text(row.name);
    // The null has to be bound explicitly: skipping it would put the category in the place of
    // product_code.
    if (row.code) m_rows.text(*row.code);
    else m_rows.null();
    m_rows.integer(row.category).text(row.rawJson);
    m_rows.write();
}

// ---------------------------------------------------------------- customers

CustomerRows::CustomerRows(db::SqlExecutor &ex, const db::CustomersTable &table) : m_rows(ex, table, customerColumns()) {}

bool CustomerRows::write(const Json &record) {
    // The record's members are called id and name, whereas the table's columns are customer_id and
    // customer_name.
    const std::optional<qint64> id = keyOf(record, "id");
    if (!id) return false;
    // The name and the JSON text use different buffers, so making one does not disturb the other.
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
    // The record is dumped with all its members, so the caller must have removed the plain PIN
    // beforehand.
    m_rows.text(m_json.dump(record));
    m_rows.write();
    return true;
}

} // namespace sync_detail
