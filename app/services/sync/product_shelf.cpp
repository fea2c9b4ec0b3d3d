/*
 * Keeps the decoded products in memory and answers searches by scanning them in id order. load()
 * reads the whole table and apply() merges newly written items into the list; both leave it sorted
 * by id, which the next merge needs, and record the table version the list stands for.
 * LowerTextTest does the matching, with a direct comparison when needle and text are both ASCII
 * and Qt's lowercasing otherwise. The two search methods share one filter and differ only in what
 * they copy out, while count() has a version-checked cache of its own.
 */
#include "services/sync/product_shelf.h"

#include <QThread>
#include <QtConcurrentMap>

#include <algorithm>

namespace sync_detail {

// ---------------------------------------------------------------- text test

LowerTextTest::LowerTextTest(QString lowerNeedle)
    : m_needle(std::move(lowerNeedle)), m_utf8(m_needle.toUtf8()),
      m_ascii(isAscii(std::string_view(m_utf8.constData(), size_t(m_utf8.size())))) {}

bool LowerTextTest::isAscii(std::string_view text) {
    for (unsigned char c : text)
        if (c >= 0x80) return false;
    return true;
}

bool LowerTextTest::isAscii(const QString &text) {
    for (const QChar c : text)
        if (c.unicode() >= 0x80) return false;
    return true;
}

// Compares the needle at one position without a bounds check: the caller makes sure that its full
// length fits there. Only the text is folded ("K" is 75 - 65 + 97 = 107, "k"), so the needle must
// arrive in lower case. An ASCII needle's bytes equal its UTF-16 units, which lets one template
// serve both text types.
template <class Char>
bool LowerTextTest::matchesAt(const Char *text, size_t at) const {
    for (qsizetype k = 0; k < m_utf8.size(); ++k) {
        auto c = text[at + size_t(k)];
        if (c >= 'A' && c <= 'Z') c = Char(c - 'A' + 'a');
        if (c != Char(m_utf8[k])) return false;
    }
    return true;
}

bool LowerTextTest::contains(std::string_view text) const {
    // Both sides must be ASCII. A non-ASCII text can still match an ASCII needle after
    // lowercasing, as the Kelvin sign becomes "k", so it takes the slower path.
    if (m_ascii && isAscii(text)) {
        const size_t n = size_t(m_utf8.size());
        if (n > text.size()) return false;
        // Adding n on the left avoids a subtraction that could wrap. For "op" in "Kopi" the match
        // is found at i = 1, with 2 the last position tried; an empty needle matches at 0.
        for (size_t i = 0; i + n <= text.size(); ++i)
            if (matchesAt(text.data(), i)) return true;
        return false;
    }
    return QString::fromUtf8(text.data(), qsizetype(text.size())).toLower().contains(m_needle);
}

bool LowerTextTest::startsOf(std::string_view text) const {
    if (m_ascii && isAscii(text)) return size_t(m_utf8.size()) <= text.size() && matchesAt(text.data(), 0);
    return QString::fromUtf8(text.data(), qsizetype(text.size())).toLower().startsWith(m_needle);
}

// `ascii` may be true only for a text without characters from 0x80 up; item() works it out once so
// that searches need not scan for it.
bool LowerTextTest::contains(const QString &text, bool ascii) const {
    if (m_ascii && ascii) {
        const size_t n = size_t(m_utf8.size());
        const size_t size = size_t(text.size());
        if (n > size) return false;
        const char16_t *data = reinterpret_cast<const char16_t *>(text.utf16());
        for (size_t i = 0; i + n <= size; ++i)
            if (matchesAt(data, i)) return true;
        return false;
    }
    return text.toLower().contains(m_needle);
}

bool LowerTextTest::startsOf(const QString &text, bool ascii) const {
    if (m_ascii && ascii)
        return size_t(m_utf8.size()) <= size_t(text.size()) && matchesAt(reinterpret_cast<const char16_t *>(text.utf16()), 0);
    return text.toLower().startsWith(m_needle);
}

// ---------------------------------------------------------------- shelf

ProductShelf::Item ProductShelf::item(qint64 id, QString name, std::optional<QString> code, std::optional<qint64> category,
                                      const Json &record, std::string_view rawJson) {
    Item out;
    out.id = id;
    out.rawJson = QByteArray(rawJson.data(), qsizetype(rawJson.size()));
    out.product = ProductModel::fromJson(record);
    // The column usually holds the record's own name: the two then share one text.
    out.name = name == out.product.productName ? out.product.productName : std::move(name);
    if (code) out.code = *code == out.product.productCode ? out.product.productCode : std::move(*code);
    out.category = category;
    out.nameAscii = LowerTextTest::isAscii(out.name);
    out.codeAscii = !out.code || LowerTextTest::isAscii(*out.code);
    return out;
}

void ProductShelf::load(db::SqlExecutor &ex, const db::ProductsVersion &version) {
    m_wanted = true;
    struct Row {
        qint64 id = 0;
        QString name;
        std::optional<QString> code;
        std::optional<qint64> category;
        size_t offset = 0, length = 0; // of the raw JSON in `texts`
    };
    std::vector<Row> rows;
    std::string texts;
    const QString sql = QStringLiteral("SELECT %1, %2, %3, %4, %5 FROM %6 ORDER BY %1")
                            .arg(db::quoteIdentifier(QStringLiteral("product_id")), db::quoteIdentifier(QStringLiteral("product_name")),
                                 db::quoteIdentifier(QStringLiteral("product_code")), db::quoteIdentifier(QStringLiteral("category_id")),
                                 db::quoteIdentifier(QStringLiteral("raw_json")), db::quoteIdentifier(QStringLiteral("products")));
    ex.forEachRow(sql, {}, [&](const db::StatementRow &r) {
        Row row;
        row.id = r.integer(0);
        row.name = r.text(1);
        if (!r.isNull(2)) row.code = r.text(2);
        if (!r.isNull(3)) row.category = r.integer(3);
        const std::string_view raw = r.utf8View(4);
        // An offset is stored because `texts` may move while it grows; pointers into it are formed
        // only after the last row is read.
        row.offset = texts.size();
        row.length = raw.size();
        texts.append(raw);
        rows.push_back(std::move(row));
        return true;
    });

    // Decoded in parallel for long tables; rows whose JSON is no object get no item.
    std::vector<std::optional<Item>> decoded(rows.size());
    using Range = std::pair<size_t, size_t>;
    // Ranges do not overlap and both vectors keep their size, so each thread touches only its own
    // slots and no lock is needed.
    const auto decodeRange = [&](const Range &range) {
        for (size_t i = range.first; i < range.second; ++i) {
            Row &row = rows[i];
            const char *begin = texts.data() + row.offset;
            const std::optional<Json> record = json::parse(begin, begin + row.length);
            if (!record || !record->is_object()) continue;
            decoded[i] = item(row.id, std::move(row.name), std::move(row.code), row.category, *record,
                              std::string_view(begin, row.length));
        }
    };
    const size_t n = rows.size();
    const size_t parts = n < 2048 ? 1 : size_t(std::clamp(QThread::idealThreadCount(), 1, 8));
    if (parts == 1) {
        decodeRange({0, n});
    } else {
        std::vector<Range> ranges;
        // Each range ends where the next begins: 2050 rows in 4 parts split at 512, 1025 and 1537,
        // so no row is left out or decoded twice.
        for (size_t p = 0; p < parts; ++p) ranges.emplace_back(n * p / parts, n * (p + 1) / parts);
        QtConcurrent::blockingMap(ranges, decodeRange);
    }
    m_items.clear();
    m_items.reserve(n);
    for (std::optional<Item> &i : decoded)
        if (i) m_items.push_back(std::move(*i));
    m_items.shrink_to_fit();
    m_version = version;
}

// Merges two lists sorted by id. With old ids 1, 3, 5 and writes 5, 2, 5 the result is 1, 2, 3 and
// the second written 5. An old item whose id was not written stays, unless `replacedAll` is set.
void ProductShelf::apply(std::vector<Item> written, bool replacedAll, const db::ProductsVersion &version) {
    // The last write of an id wins: a stable sort keeps the writing order among equal ids.
    std::stable_sort(written.begin(), written.end(), [](const Item &a, const Item &b) { return a.id < b.id; });
    std::vector<Item> merged;
    merged.reserve((replacedAll ? 0 : m_items.size()) + written.size());
    auto old = m_items.begin();
    const auto oldEnd = replacedAll ? m_items.begin() : m_items.end();
    for (size_t i = 0; i < written.size(); ++i) {
        if (i + 1 < written.size() && written[i + 1].id == written[i].id) continue;
        while (old != oldEnd && old->id < written[i].id) merged.push_back(std::move(*old++));
        if (old != oldEnd && old->id == written[i].id) ++old;
        merged.push_back(std::move(written[i]));
    }
    while (old != oldEnd) merged.push_back(std::move(*old++));
    m_items = std::move(merged);
    m_version = version;
}

// The cached count stays: it carries its own version and is checked against the table's on the
// next use.
void ProductShelf::invalidate() {
    m_items = {};
    m_version.reset();
}

// The second field tells whether the table was counted just now or the cached number was still
// valid.
ProductShelf::Count ProductShelf::count(db::SqlExecutor &ex, db::LocalDatabase &database) {
    const db::ProductsVersion version = database.productsVersion(ex);
    if (m_count && m_count->first == version) return Count{m_count->second, false};
    const qint64 rows =
        ex.queryInt(QStringLiteral("SELECT COUNT(*) FROM %1").arg(db::quoteIdentifier(QStringLiteral("products"))));
    m_count.emplace(version, rows);
    return Count{rows, true};
}

// The text may occur anywhere in the name but only at the start of the code: "12" finds the code
// "1203" and not "A12". An item without a category fails any category filter.
template <class Take>
void ProductShelf::forEachPassing(const LowerTextTest &test, std::optional<qint64> categoryId, Take &&take) const {
    for (const Item &i : m_items) {
        if (categoryId && (!i.category || *i.category != *categoryId)) continue;
        if (!test.empty() && !test.contains(i.name, i.nameAscii) && !(i.code && test.startsOf(*i.code, i.codeAscii))) continue;
        take(i);
    }
}

std::vector<ProductModel> ProductShelf::search(const LowerTextTest &test, std::optional<qint64> categoryId) const {
    std::vector<ProductModel> out;
    if (test.empty() && !categoryId) out.reserve(m_items.size());
    forEachPassing(test, categoryId, [&out](const Item &i) { out.push_back(i.product); });
    return out;
}

std::vector<QByteArray> ProductShelf::searchStored(const LowerTextTest &test, std::optional<qint64> categoryId) const {
    std::vector<QByteArray> out;
    if (test.empty() && !categoryId) out.reserve(m_items.size());
    // QByteArray shares its data, so this copies no JSON text.
    forEachPassing(test, categoryId, [&out](const Item &i) { out.push_back(i.rawJson); });
    return out;
}

} // namespace sync_detail
