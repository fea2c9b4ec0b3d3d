#pragma once
// Product rows made ahead of their transaction: the streamed product pull makes the rows of
// each batch of parsed records (on the pool's threads) while the reply still arrives, and the
// database's worker writes them, batch by batch in the list's order, into a scratch copy of
// the products table (a temporary database of its own): nothing of the file changes until the
// reply is known to be good, and then one statement copies them in, in one transaction. Each
// object is used by one thread at a time.

#include "core/json.h"
#include "services/sync/product_shelf.h"
#include "services/sync/store_rows.h"

#include <atomic>
#include <exception>
#include <memory>
#include <string>
#include <vector>

namespace sync_detail {

class PreparedProducts {
public:
    // Makes the rows of the records, in order (elements that are no object, and objects
    // without a usable product_id, are passed over and counted as skipped); with `shelfItems`
    // also the terminal's items.
    void add(std::vector<Json> records, bool shelfItems);
    // Forgets every row.
    void clear();

    std::size_t rowCount() const { return m_rows.size(); }
    int skipped() const { return m_skipped; }
    // Every element given, rows or not.
    std::size_t elementCount() const { return m_elements; }
    // The rows' texts (names, codes and stored JSON), in bytes, until they are released.
    std::size_t textBytes() const { return m_text.size(); }
    // Writes every row, in order.
    void write(ProductRows &rows) const;
    // Frees the rows (once written); the counts and the shelf's items stay.
    void releaseRows();
    // Whether every batch made the shelf's items (one per row, in order).
    bool hasShelfItems() const { return m_allItems; }
    std::vector<ProductShelf::Item> takeShelfItems();

private:
    struct Row {
        qint64 id = 0;
        std::optional<qint64> category;
        bool hasCode = false;
        std::size_t name = 0, nameSize = 0, code = 0, codeSize = 0, json = 0, jsonSize = 0; // in m_text
    };
    std::size_t keep(std::string_view text);

    ProductColumnMaker m_columns;
    std::string m_text;
    std::vector<Row> m_rows;
    std::vector<ProductShelf::Item> m_items;
    bool m_allItems = true;
    int m_skipped = 0;
    std::size_t m_elements = 0;
};

// The rows of a streamed list: each batch written into the scratch table as it comes (in the
// list's order), then copied into the products table in the caller's transaction. Worker side.
class PreparedList {
public:
    // The terminal's items of a list are kept while the rows' texts stay within this (the
    // 20,000 products of a large shop take 7 MB; the items about twice their text): past it
    // they are let go, and the shelf reads the table again at its next search.
    static constexpr std::size_t kMaxShelfTextBytes = 16 * 1024 * 1024;

    PreparedList() = default;
    PreparedList(const PreparedList &) = delete;
    PreparedList &operator=(const PreparedList &) = delete;

    // Writes the batch's rows into the scratch table (made with the first batch) and frees
    // them; a failure is kept for write() to throw.
    void append(db::SqlExecutor &ex, const db::ProductsTable &table, std::shared_ptr<PreparedProducts> batch);
    // Forgets every row and drops the scratch table (the list started over, or its rows were
    // written or given up).
    void clear(db::SqlExecutor &ex);

    std::size_t rowCount() const { return m_rows; }
    int skipped() const { return m_skipped; }
    // Every element of the list, rows or not.
    std::size_t elementCount() const { return m_elements; }
    // Inside the caller's transaction: every staged row into the products table (inserted or
    // updated, a later row of the same id winning); gives the number of rows stored (each id
    // once); throws what kept a batch out.
    std::size_t write(db::SqlExecutor &ex, const db::ProductsTable &table) const;
    bool hasShelfItems() const { return m_allItems; }
    // Whether batches still to come should make the terminal's items (any thread).
    bool keepsShelfItems() const { return m_keepItems.load(std::memory_order_relaxed); }
    std::vector<ProductShelf::Item> takeShelfItems();
    // When the last batch was taken (trace clock), for the trace.
    double lastBatchAtMs() const { return m_lastBatchAtMs; }
    // The worker's processor time spent on the batches, for the trace.
    double stagingMs() const { return m_stagingMs; }

    // The attached scratch database's name.
    static const QString &scratchSchema();

private:
    std::vector<std::shared_ptr<PreparedProducts>> m_batches; // for their shelf items
    std::size_t m_rows = 0;
    int m_skipped = 0;
    std::size_t m_elements = 0;
    bool m_allItems = true;
    std::atomic<bool> m_keepItems = true;
    std::size_t m_textBytes = 0; // of every batch so far
    bool m_attached = false;
    std::exception_ptr m_failure;
    double m_lastBatchAtMs = 0;
    double m_stagingMs = 0;
};

} // namespace sync_detail
