/*
 * Keeps one stock count sheet in memory: the header, its lines sorted by name, and what the user
 * has typed. load replaces all of it from a reply; after that, typed texts, unsaved marks and
 * running saves are held by line id, apart from the lines themselves. A typed text takes
 * precedence over the stored difference until markSaved writes the count into the record and finds
 * that text unchanged. The search and paging yield positions in the line list, not ids, so these
 * must be rebuilt whenever that list changes.
 */
#include "screens/inventory/opname_count.h"

#include <algorithm>
#include <cmath>
#include <stdexcept>

#include "screens/inventory/inventory_ui.h"

namespace inventory {

// Rounds up, so 101 lines at 50 a page give 150 / 50 = 3. No lines give 0, which the clamp raises
// to one page. The page size must not be zero.
int pagesFor(qsizetype count, int pageSize) {
    const qsizetype pages = (count + pageSize - 1) / pageSize;
    return int(std::clamp<qsizetype>(pages, 1, OpnameCount::kMaxPages));
}

namespace {

// A counted quantity less the system's: none when the system's is unknown, or when the two are
// too far apart for a whole number (a typed count of nineteen digits).
std::optional<qint64> differenceOf(qint64 counted, std::optional<qint64> system) {
    qint64 out = 0;
    if (!system || qSubOverflow(counted, *system, &out)) return std::nullopt;
    return out;
}

} // namespace

void OpnameCount::load(qint64 requestedId, const Json &data) {
    const Json *header = json::member(data, "header");
    Json head;
    if (!header || header->is_null()) head = Json{{"opname_id", requestedId}};
    else if (header->is_object()) head = *header;
    else throw std::invalid_argument("header");

    const Json *details = json::member(data, "details");
    // A missing or non-array "details" falls back to "items"; with neither, the sheet loads empty.
    if (!details || !details->is_array()) details = json::member(data, "items");
    QList<CountLine> lines;
    int total = 0;
    if (details && details->is_array()) {
        total = int(details->size());
        lines.reserve(total);
        for (const Json &element : *details) {
            if (!element.is_object()) throw std::invalid_argument("line");
            CountLine line;
            line.record = element;
            line.name = firstText(element, {"product_name", "name"});
            line.foldedName = line.name.toLower();
            line.foldedCode = firstText(element, {"product_code", "code", "sku"}).toLower();
            line.systemQty = wholeQuantity(json::member(element, "system_qty"));
            lines.append(std::move(line));
        }
    }
    // By product name in code-unit order (capitals before small letters); equal names keep
    // the server's order.
    std::stable_sort(lines.begin(), lines.end(), [](const CountLine &a, const CountLine &b) { return a.name < b.name; });

    // The checks that throw on a malformed header or line come before this point, so such a reply
    // leaves the earlier sheet untouched.
    m_header = std::move(head);
    m_lines.clear();
    m_indexById.clear();
    m_inputs.clear();
    m_dirty.clear();
    m_saving.clear();
    // Counts every element received, including those dropped below for want of an id.
    m_total = total;
    m_lines.reserve(lines.size());
    for (CountLine &line : lines) {
        const Json *idValue = json::member(line.record, "opname_detail_id");
        if (!idValue || idValue->is_null()) continue; // not shown
        line.id = recordId(idValue);
        // A line whose id cannot be read is still listed but gets no input. For a repeated id, the
        // first line keeps the index and the starting text.
        if (line.id && !m_indexById.contains(*line.id)) {
            m_indexById.insert(*line.id, int(m_lines.size()));
            m_inputs.insert(*line.id, startingText(json::member(line.record, "physical_qty")));
        }
        m_lines.append(std::move(line));
    }
    m_search.clear();
    refilter();
}

bool OpnameCount::isDraft() const {
    const Json *s = json::member(m_header, "status");
    return s && s->is_string() && s->get_ref<const std::string &>() == "draft";
}

QString OpnameCount::code() const {
    const Json *v = json::firstPresent(m_header, {"opname_code", "code"});
    return v ? json::text(*v) : QStringLiteral("-");
}

QString OpnameCount::status() const {
    const Json *v = json::member(m_header, "status");
    return v && !v->is_null() ? json::text(*v) : QStringLiteral("draft");
}

// The pointer leads into m_lines and must not be kept across a load.
CountLine *OpnameCount::lineById(qint64 id) {
    const auto it = m_indexById.constFind(id);
    return it == m_indexById.constEnd() ? nullptr : &m_lines[*it];
}

// Zero starts as a blank field and a whole value loses its fraction: "12.0" becomes "12", while
// "2.5" stays as it is. The 9.0e18 bound keeps the cast within qint64.
QString OpnameCount::startingText(const Json *physical) {
    if (!physical || physical->is_null()) return {};
    if (physical->is_string() && physical->get_ref<const std::string &>().empty()) return {};
    const QString text = json::text(*physical);
    bool isNumber = physical->is_number();
    double value = isNumber ? physical->get<double>() : text.trimmed().toDouble(&isNumber);
    if (isNumber && std::isfinite(value)) {
        if (value == 0) return {};
        if (value == std::trunc(value) && std::fabs(value) < 9.0e18) return QString::number(qint64(value));
    }
    return text;
}

void OpnameCount::setInput(qint64 id, const QString &text) {
    if (!m_indexById.contains(id)) return;
    m_inputs.insert(id, text);
    m_dirty.insert(id);
}

void OpnameCount::setSaving(qint64 id, bool saving) {
    if (saving) m_saving.insert(id);
    else m_saving.remove(id);
}

void OpnameCount::markSaved(qint64 id, qint64 quantity, const QString &savedText) {
    m_saving.remove(id);
    CountLine *line = lineById(id);
    if (!line) return;
    line->record["physical_qty"] = quantity;
    const std::optional<qint64> difference = differenceOf(quantity, line->systemQty);
    // An explicit null reads back as unknown, whereas an absent key would read as 0.
    line->record["difference_qty"] = difference ? Json(*difference) : Json(nullptr);
    // Typed again while the save ran: that text is not saved yet.
    if (m_inputs.value(id) == savedText) m_dirty.remove(id);
}

std::optional<qint64> OpnameCount::inputValue(const QString &text) {
    if (text.isEmpty()) return std::nullopt;
    bool ok = false;
    const qint64 v = text.toLongLong(&ok);
    if (!ok || v < 0) return std::nullopt;
    return v;
}

// While a line is dirty, blank or unreadable input counts as 0: clearing the field against a
// system stock of 8 gives -8.
std::optional<qint64> OpnameCount::difference(const CountLine &line) const {
    if (line.id && m_dirty.contains(*line.id))
        return differenceOf(inputValue(m_inputs.value(*line.id)).value_or(0), line.systemQty);
    return wholeQuantity(json::member(line.record, "difference_qty"));
}

void OpnameCount::setSearch(const QString &query) {
    m_search = query;
    refilter();
}

void OpnameCount::refilter() {
    m_filtered.clear();
    // Folded like the stored names and codes, so matching ignores case; a blank query keeps every
    // line.
    const QString q = m_search.toLower().trimmed();
    m_filtered.reserve(m_lines.size());
    for (int i = 0; i < m_lines.size(); ++i) {
        const CountLine &line = m_lines[i];
        if (q.isEmpty() || line.foldedName.contains(q) || line.foldedCode.contains(q)) m_filtered.append(i);
    }
}

int OpnameCount::totalPages() const { return pagesFor(m_filtered.size()); }

QList<int> OpnameCount::page(int number) const {
    // With 120 matches, page 9 becomes page 3, which starts at 100 and holds the last 20.
    const int p = std::clamp(number, 1, totalPages());
    const qsizetype from = qsizetype(p - 1) * kPageSize;
    return m_filtered.mid(from, kPageSize);
}

} // namespace inventory
