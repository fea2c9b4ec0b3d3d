#pragma once
// Product rows made ahead of their transaction: the streamed product pull makes the rows of
// each batch of parsed records (on the pool's threads) while the reply still arrives, hands
// them to the database's worker in the list's order, and writes them all in one transaction
// once the reply is known to be good. Each object is used by one thread at a time.

#include "core/json.h"
#include "services/sync/product_shelf.h"
#include "services/sync/store_rows.h"

#include <memory>
#include <string>
#include <vector>

namespace sync_detail {

class PreparedProducts {
public:
    // Makes the rows of the records, in order (elements that are no object are passed over,
    // objects without a usable product_id counted as skipped); with `shelfItems` also the
    // terminal's items.
    void add(std::vector<Json> records, bool shelfItems);
    // Forgets every row.
    void clear();

    std::size_t rowCount() const { return m_rows.size(); }
    int skipped() const { return m_skipped; }
    // Writes every row, in order.
    void write(ProductRows &rows) const;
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
};

// The rows of a streamed list: its batches' rows, in the list's order, taken as they are made
// (without a copy) and written in one go. Worker side.
class PreparedList {
public:
    void append(std::shared_ptr<PreparedProducts> batch);
    // Forgets every row (the list started over, or its rows were written).
    void clear();

    std::size_t rowCount() const { return m_rows; }
    int skipped() const { return m_skipped; }
    void write(ProductRows &rows) const;
    bool hasShelfItems() const { return m_allItems; }
    std::vector<ProductShelf::Item> takeShelfItems();
    // When the last batch was taken (trace clock), for the trace.
    double lastBatchAtMs() const { return m_lastBatchAtMs; }

private:
    std::vector<std::shared_ptr<PreparedProducts>> m_batches;
    std::size_t m_rows = 0;
    int m_skipped = 0;
    bool m_allItems = true;
    double m_lastBatchAtMs = 0;
};

} // namespace sync_detail
