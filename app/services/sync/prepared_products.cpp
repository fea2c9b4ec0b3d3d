#include "services/sync/prepared_products.h"

#include "core/utils/trace.h"

namespace sync_detail {

std::size_t PreparedProducts::keep(std::string_view text) {
    const std::size_t at = m_text.size();
    m_text.append(text);
    return at;
}

void PreparedProducts::add(std::vector<Json> records, bool shelfItems) {
    if (!shelfItems) m_allItems = false;
    for (Json &record : records) {
        if (!record.is_object()) continue;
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
    if (!m_allItems) m_items = {};
}

void PreparedProducts::clear() {
    std::string().swap(m_text);
    std::vector<Row>().swap(m_rows);
    std::vector<ProductShelf::Item>().swap(m_items);
    m_allItems = true;
    m_skipped = 0;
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

std::vector<ProductShelf::Item> PreparedProducts::takeShelfItems() { return std::move(m_items); }

void PreparedList::append(std::shared_ptr<PreparedProducts> batch) {
    m_rows += batch->rowCount();
    m_skipped += batch->skipped();
    m_allItems = m_allItems && batch->hasShelfItems();
    m_batches.push_back(std::move(batch));
    if (trace::enabled()) m_lastBatchAtMs = trace::monotonicMs();
}

void PreparedList::clear() { *this = PreparedList(); }

void PreparedList::write(ProductRows &rows) const {
    for (const auto &batch : m_batches) batch->write(rows);
}

std::vector<ProductShelf::Item> PreparedList::takeShelfItems() {
    std::vector<ProductShelf::Item> items;
    if (!m_allItems) return items;
    items.reserve(m_rows);
    for (const auto &batch : m_batches)
        for (ProductShelf::Item &item : batch->takeShelfItems()) items.push_back(std::move(item));
    return items;
}

} // namespace sync_detail
