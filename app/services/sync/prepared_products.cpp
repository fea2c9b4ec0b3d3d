/*
 * Turns parsed product records into compact rows, stages them in a scratch database and later
 * copies them into the products table with one call. PreparedProducts packs the texts of a batch
 * into one string; PreparedList::append() writes such a batch out, frees its text and keeps it
 * only for its shelf items. write() then copies the staged rows or throws the first failure that
 * append() stored. takeShelfItems() hands the items over once and has to come before clear(),
 * which drops them and readies the object for another list.
 */
#include "services/sync/prepared_products.h"

#include "core/utils/trace.h"

#include <algorithm>

namespace sync_detail {

// Gives an offset, not a pointer, because a later append may move the string. In an empty buffer
// "Teh" is kept at 0 and a following "A1" at 3.
std::size_t PreparedProducts::keep(std::string_view text) {
    const std::size_t at = m_text.size();
    m_text.append(text);
    return at;
}

void PreparedProducts::add(std::vector<Json> records, bool shelfItems) {
    if (!shelfItems) m_allItems = false;
    m_elements += records.size();
    for (Json &record : records) {
        if (!record.is_object()) {
            ++m_skipped;
            continue;
        }
        const std::optional<ProductColumns> columns = m_columns(record);
        if (!columns) {
            ++m_skipped;
            continue;
        }
        Row row;
        row.id = columns->id;
        row.category = columns->category;
        row.name = keep(columns->name);
        row.nameSize = columns->name.size();
        if (columns->code) {
            // Keeps a missing code apart from an empty one: both have size 0, but only the missing
            // one is written without a value.
            row.hasCode = true;
            row.code = keep(*columns->code);
            row.codeSize = columns->code->size();
        }
        row.json = keep(columns->rawJson);
        row.jsonSize = columns->rawJson.size();
        m_rows.push_back(row);
        if (m_allItems) {
            std::optional<QString> code;
            if (columns->code) code = QString::fromUtf8(columns->code->data(), qsizetype(columns->code->size()));
            m_items.push_back(ProductShelf::item(row.id, QString::fromUtf8(columns->name.data(), qsizetype(columns->name.size())),
                                                 std::move(code), row.category, record, columns->rawJson));
        }
        record = Json(); // freed as it goes
    }
    // One call without shelf items also drops those of earlier calls, so the items cover every row
    // or there are none.
    if (!m_allItems) m_items = {};
}

void PreparedProducts::clear() {
    std::string().swap(m_text);
    std::vector<Row>().swap(m_rows);
    std::vector<ProductShelf::Item>().swap(m_items);
    m_allItems = true;
    m_skipped = 0;
    m_elements = 0;
}

void PreparedProducts::write(ProductRows &rows) const {
    const auto text = [this](std::size_t at, std::size_t size) { return std::string_view(m_text.data() + at, size); };
    for (const Row &row : m_rows) {
        ProductColumns columns;
        columns.id = row.id;
        columns.name = text(row.name, row.nameSize);
        if (row.hasCode) columns.code = text(row.code, row.codeSize);
        columns.category = row.category;
        columns.rawJson = text(row.json, row.jsonSize);
        rows.write(columns);
    }
}

// The Row entries stay because rowCount() counts them, but their offsets now refer to an emptied
// string: write() must not follow.
void PreparedProducts::releaseRows() {
    std::string().swap(m_text);
    m_rows.shrink_to_fit();
}

std::vector<ProductShelf::Item> PreparedProducts::takeShelfItems() { return std::move(m_items); }

const QString &PreparedList::scratchSchema() {
    static const QString name = QStringLiteral("pulled_products");
    return name;
}

void PreparedList::append(db::SqlExecutor &ex, const db::ProductsTable &table, std::shared_ptr<PreparedProducts> batch) {
    const double cpuBefore = trace::enabled() ? trace::threadProcessorMs() : 0;
    m_rows += batch->rowCount();
    m_skipped += batch->skipped();
    m_elements += batch->elementCount();
    m_textBytes += batch->textBytes();
    m_allItems = m_allItems && batch->hasShelfItems() && m_textBytes <= kMaxShelfTextBytes;
    if (!m_allItems) m_keepItems.store(false, std::memory_order_relaxed);
    if (!m_failure && batch->rowCount() > 0) {
        try {
            if (!m_attached) {
                ex.attachScratch(table, scratchSchema());
                m_attached = true;
            }
            // Only the scratch database is written: a plain BEGIN locks nothing of the file.
            ex.execute(QStringLiteral("BEGIN"));
            // The inner handler rolls the transaction back before the outer one stores the
            // exception, so later work does not start inside a half-written batch.
            try {
                ProductRows rows(ex, table, scratchSchema());
                batch->write(rows);
                ex.execute(QStringLiteral("COMMIT"));
            } catch (...) {
                ex.rollbackQuietly();
                throw;
            }
        } catch (...) {
            m_failure = std::current_exception();
        }
    }
    batch->releaseRows();
    if (m_allItems) m_batches.push_back(std::move(batch));
    else m_batches.clear();
    if (trace::enabled()) {
        m_lastBatchAtMs = trace::monotonicMs();
        m_stagingMs += trace::threadProcessorMs() - cpuBefore;
    }
}

void PreparedList::clear(db::SqlExecutor &ex) {
    if (m_attached) ex.detachScratch(scratchSchema());
    std::vector<std::shared_ptr<PreparedProducts>>().swap(m_batches);
    m_rows = 0;
    m_skipped = 0;
    m_elements = 0;
    m_allItems = true;
    m_keepItems.store(true, std::memory_order_relaxed);
    m_textBytes = 0;
    m_attached = false;
    m_failure = nullptr;
    m_lastBatchAtMs = 0;
    m_stagingMs = 0;
}

std::size_t PreparedList::write(db::SqlExecutor &ex, const db::ProductsTable &table) const {
    // A stored failure comes first, so a list with a missing batch is never copied in part.
    if (m_failure) std::rethrow_exception(m_failure);
    if (!m_attached) return 0;
    ex.copyFromScratch(table, scratchSchema());
    // The scratch table holds each id once: every one of its rows was inserted or updated.
    return std::size_t(std::max(0, ex.changes()));
}

std::vector<ProductShelf::Item> PreparedList::takeShelfItems() {
    std::vector<ProductShelf::Item> items;
    if (!m_allItems) return items;
    items.reserve(m_rows);
    // Batch order is list order, so for a repeated id the later item comes later, which
    // ProductShelf::apply() relies on.
    for (const auto &batch : m_batches)
        for (ProductShelf::Item &item : batch->takeShelfItems()) items.push_back(std::move(item));
    return items;
}

} // namespace sync_detail
