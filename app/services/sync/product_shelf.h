#pragma once
// The local product search's text test, and the shelf: a copy of the products table that
// the terminal's grid is served from, so that a search does not decode stored JSON.
// Both live on the database's worker.

#include "core/database/local_database.h"
#include "models/product_model.h"

#include <QString>
#include <atomic>
#include <optional>
#include <string_view>
#include <vector>

namespace sync_detail {

// Lower-case text tests of the product search (as QString::toLower() then contains or
// startsWith). Pure ASCII texts are compared character by character without a copy;
// anything else goes through QString's lower case.
class LowerTextTest {
public:
    explicit LowerTextTest(QString lowerNeedle);

    bool empty() const { return m_needle.isEmpty(); }
    bool contains(std::string_view utf8) const;
    bool startsOf(std::string_view utf8) const;
    // The same over UTF-16 text; `ascii` says that the text holds ASCII only.
    bool contains(const QString &text, bool ascii) const;
    bool startsOf(const QString &text, bool ascii) const;

    static bool isAscii(std::string_view utf8);
    static bool isAscii(const QString &text);

private:
    template <class Char>
    bool matchesAt(const Char *text, size_t at) const;

    QString m_needle;
    QByteArray m_utf8;
    bool m_ascii;
};

// The terminal's copy of the products table (and the table's row count): per row its columns (for the text and
// category tests) and its record read as a ProductModel (for the tiles and the cart), in
// ascending product_id. Made from the stored JSON on the first search; afterwards the
// service's own product writes keep it current, and any other change of the table (another
// connection, a raw statement, a rolled-back write) makes the next search make it again.
// Before the first search nothing is held.
class ProductShelf {
public:
    struct Item {
        qint64 id = 0;
        QString name;                  // product_name column
        std::optional<QString> code;   // product_code column
        std::optional<qint64> category; // category_id column
        bool nameAscii = true;
        bool codeAscii = true;
        ProductModel product;          // the record; rows whose JSON is no object have no item
        QByteArray rawJson;            // raw_json column: the record as stored
    };

    // Whether a search has asked for the shelf (the writes keep it only then).
    bool wanted() const { return m_wanted.load(std::memory_order_relaxed); } // read from any thread
    // Whether it reflects the table at `version`.
    bool currentAt(const db::ProductsVersion &version) const { return m_version && *m_version == version; }

    // Reads the whole table and decodes every row (in parallel for long tables).
    void load(db::SqlExecutor &ex, const db::ProductsVersion &version);
    // After a committed write of `written` rows (in writing order; a later row of an id
    // replaces an earlier one), on top of the shelf (or of an empty table when
    // `replacedAll`): the shelf reflects the table at `version`.
    void apply(std::vector<Item> written, bool replacedAll, const db::ProductsVersion &version);
    std::size_t size() const { return m_items.size(); }
    // Forgets the contents (the next search loads them again).
    void invalidate();

    // The number of rows of the table, counted again only when it changed since the last
    // count; `scanned` tells whether this call read the table.
    struct Count {
        qint64 rows = 0;
        bool scanned = false;
    };
    Count count(db::SqlExecutor &ex, db::LocalDatabase &database);

    // Rows passing the text and category tests, ascending product_id.
    std::vector<ProductModel> search(const LowerTextTest &test, std::optional<qint64> categoryId) const;
    // The same rows' stored JSON (every one an object).
    std::vector<QByteArray> searchStored(const LowerTextTest &test, std::optional<qint64> categoryId) const;

    // An item from a row's columns, its decoded record and its stored JSON.
    static Item item(qint64 id, QString name, std::optional<QString> code, std::optional<qint64> category,
                     const Json &record, std::string_view rawJson);

private:
    template <class Take>
    void forEachPassing(const LowerTextTest &test, std::optional<qint64> categoryId, Take &&take) const;

    std::optional<std::pair<db::ProductsVersion, qint64>> m_count;
    std::atomic<bool> m_wanted = false;
    std::optional<db::ProductsVersion> m_version;
    std::vector<Item> m_items;
};

} // namespace sync_detail
