#pragma once
// The state of one open stock count, without widgets: its header, its lines sorted by product
// name, the physical quantity typed for each line (a text by line id), which lines are unsaved
// or being saved, and the search and paging of the lines in memory. The count sheet shows a
// page of it; only the rows on view hold editors.

#include <QHash>
#include <QList>
#include <QSet>
#include <QString>
#include <optional>

#include "core/json.h"

namespace inventory {

struct CountLine {
    Json record;                 // the line as the server sent it (physical and difference updated on save)
    std::optional<qint64> id;    // `opname_detail_id` when it is a whole number (or text of one) from 1 up
    QString name;                // `product_name`, else `name`, else empty
    QString foldedName;          // lower case, for the search
    QString foldedCode;          // `product_code`, else `code`, else `sku`, lower case
    std::optional<qint64> systemQty = 0; // `system_qty` as wholeQuantity reads it; none when unknown
};

class OpnameCount {
public:
    static constexpr int kPageSize = 50;
    static constexpr int kMaxPages = 999;

    // Takes the reply's `data`. Throws std::invalid_argument when the header or a line is not a
    // map. Lines without `opname_detail_id` are left out (they still count in totalItems()).
    void load(qint64 requestedId, const Json &data);

    const Json &header() const { return m_header; }
    bool isDraft() const;
    QString code() const;
    QString status() const;
    int totalItems() const { return m_total; }
    const QList<CountLine> &lines() const { return m_lines; }
    CountLine *lineById(qint64 id);

    // The starting text of a line's input: empty when nothing was saved (absent, empty or
    // null); a whole number's digits (12, 12.0 and "12.00" give "12", 0 gives "0"); else the text.
    static QString startingText(const Json *physical);

    // Inputs by line id.
    QString input(qint64 id) const { return m_inputs.value(id); }
    // A change of the input by the user: marks the line unsaved.
    void setInput(qint64 id, const QString &text);
    bool isDirty(qint64 id) const { return m_dirty.contains(id); }
    bool isSaving(qint64 id) const { return m_saving.contains(id); }
    bool hasDirty() const { return !m_dirty.isEmpty(); }
    void setSaving(qint64 id, bool saving);
    // A saved quantity: the line takes it (and its difference); the line is clean again unless
    // its input changed while the save ran.
    void markSaved(qint64 id, qint64 quantity, const QString &savedText);

    // The whole number an input holds; nullopt when it is empty or unreadable.
    static std::optional<qint64> inputValue(const QString &text);
    // The difference a row shows: unsaved, the input (0 when empty) minus the system quantity;
    // else the saved difference (0 when absent). None (unknown) when the system quantity, or the
    // saved difference, could not be read: a count is never judged against a figure it lacks.
    std::optional<qint64> difference(const CountLine &line) const;

    // Search and pages, in memory.
    void setSearch(const QString &query);
    QString search() const { return m_search; }
    const QList<int> &filtered() const { return m_filtered; }
    int totalPages() const;
    // The line indexes of a page (held to 1..totalPages()).
    QList<int> page(int number) const;

private:
    void refilter();

    Json m_header = Json::object();
    QList<CountLine> m_lines;
    QHash<qint64, int> m_indexById;
    int m_total = 0;
    QHash<qint64, QString> m_inputs;
    QSet<qint64> m_dirty;
    QSet<qint64> m_saving;
    QString m_search;
    QList<int> m_filtered;
};

// Pages of `count` records at `pageSize` a page, held to 1..999 (an empty list is one page).
int pagesFor(qsizetype count, int pageSize = OpnameCount::kPageSize);

} // namespace inventory
