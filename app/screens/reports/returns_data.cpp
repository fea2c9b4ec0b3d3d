/*
 * Turns the JSON records of returns into table rows, filters those rows, and builds the JSON body
 * that asks for a new return. Each record is lowercased and its time parsed once, in prepareRow,
 * so filtering compares ready values and never goes back to the JSON. For a new return,
 * returnableQty and returnPrice decide what an item may contribute, and both the request body and
 * the check for unpriced items rest on them. Everything is a free function over its arguments,
 * with no state kept between calls.
 */
#include "screens/reports/returns_data.h"

#include <algorithm>
#include <cmath>

#include "core/utils/amount_parsers.h"
#include "core/utils/formatters.h"
#include "models/product_model.h"
#include "screens/reports/report_utils.h"

namespace returns {

double numVal(const Json &value) {
    if (value.is_null()) return 0;
    if (value.is_number()) return value.get<double>();
    bool ok = false;
    const double v = json::text(value).trimmed().toDouble(&ok);
    return ok && std::isfinite(v) ? v : 0;
}

double numVal(const Json *value) { return value ? numVal(*value) : 0; }

Json listVal(const Json *value) { return value && value->is_array() ? *value : Json::array(); }

QString wholeText(double value) {
    if (!std::isfinite(value)) return QStringLiteral("0");
    // A figure past any count has no whole number to show (and no 64-bit one to cast to).
    const std::optional<qint64> whole = amounts::wholeOf(value);
    return whole ? QString::number(*whole) : Formatters::kUnknown;
}

// The fallback stands in for an absent or null member only; an empty string in the record stays
// empty.
QString textOr(const Json &record, const char *key, const QString &fallback) {
    const Json *v = json::member(record, key);
    return v && !v->is_null() ? json::text(*v) : fallback;
}

// Blank gives "-", while a text that does not parse as a date is shown as it came, so the reader
// still sees what the record holds.
QString shortDateTime(const Json *value) {
    const QString text = value && !value->is_null() ? json::text(*value) : QString();
    if (text.trimmed().isEmpty()) return QStringLiteral("-");
    const QDateTime at = reports::parseReportDateTime(text, true);
    return at.isValid() ? at.toString(QStringLiteral("dd/MM/yyyy HH:mm")) : text;
}

QString statusText(const Json &record) { return textOr(record, "status", QStringLiteral("Selesai")); }

QColor statusColor(const QString &status) {
    const QString s = status.toLower();
    if (s == QLatin1String("pending")) return QColor(0xFFF97316);
    if (s == QLatin1String("disetujui")) return QColor(0xFF16A34A);
    if (s == QLatin1String("ditolak")) return QColor(0xFFDC2626);
    return QColor(0xFF3B82F6);
}

// Only the exact string "sales" counts; a missing or different type makes typeText show the return
// as a purchase.
bool isSalesReturn(const Json &record) {
    const Json *t = json::member(record, "return_type");
    return t && t->is_string() && t->get<std::string>() == "sales";
}

QString typeText(const Json &record) {
    return isSalesReturn(record) ? QStringLiteral("Penjualan") : QStringLiteral("Pembelian");
}

ReturnRow prepareRow(const Json &record) {
    ReturnRow row;
    row.record = record;
    row.code = textOr(record, "return_code", QString()).toLower();
    row.reference = textOr(record, "reference_code", QString()).toLower();
    row.operatorName = textOr(record, "operator_name", QString()).toLower();
    // The default is filled in before lowercasing, so a record without a status is also found by
    // the filter "Selesai".
    const QString status = statusText(record);
    row.status = status.toLower();
    const QString created = textOr(record, "created_at", QString());
    // A blank or unreadable time leaves row.time invalid, which passesBounds then replaces with
    // the current time.
    if (!created.trimmed().isEmpty()) row.time = reports::parseReportDateTime(created, true);
    row.cells = QStringList{
        textOr(record, "return_code"),
        shortDateTime(json::member(record, "created_at")),
        typeText(record),
        textOr(record, "reference_code"),
        Formatters::currency(record, "total_refund"),
        textOr(record, "operator_name"),
        status,
        textOr(record, "reason"),
        QString(),
    };
    return row;
}

// Entries that are not objects are skipped, so a row's index can differ from its record's place in
// the array: object, number, object gives two rows.
QList<ReturnRow> prepareRows(const Json &records) {
    QList<ReturnRow> rows;
    if (!records.is_array()) return rows;
    rows.reserve(qsizetype(records.size()));
    for (const Json &r : records)
        if (r.is_object()) rows.append(prepareRow(r));
    return rows;
}

namespace {

struct Bounds {
    QDateTime from, until; // from <= t < until
    QString search, status;
    bool allStatuses = true;
};

Bounds boundsOf(const ReturnsFilter &f) {
    Bounds b;
    b.from = f.start.isValid() ? f.start.startOfDay() : QDateTime();
    // The end day is included whole: an end of 31 January gives a limit of 1 February at the start
    // of the day, compared with t < until.
    b.until = f.end.isValid() ? f.end.addDays(1).startOfDay() : QDateTime();
    b.search = f.search.toLower();
    b.status = f.status.toLower();
    b.allStatuses = f.status == QLatin1String("Semua");
    return b;
}

bool passesBounds(const ReturnRow &row, const Bounds &b, const QDateTime &now) {
    if (!b.search.isEmpty() && !row.code.contains(b.search) && !row.reference.contains(b.search) &&
        !row.operatorName.contains(b.search))
        return false;
    // A row without a valid time passes the date bounds only when `now` lies within them.
    const QDateTime &t = row.time.isValid() ? row.time : now;
    if (b.from.isValid() && t < b.from) return false;
    if (b.until.isValid() && t >= b.until) return false;
    return b.allStatuses || row.status == b.status;
}

} // namespace

bool passes(const ReturnRow &row, const ReturnsFilter &filter, const QDateTime &now) {
    return passesBounds(row, boundsOf(filter), now);
}

// Returns indexes into `rows` in their order, not copies, so they hold only as long as that list
// is unchanged.
QList<int> filterRows(const QList<ReturnRow> &rows, const ReturnsFilter &filter, const QDateTime &now) {
    const Bounds b = boundsOf(filter);
    QList<int> out;
    out.reserve(rows.size());
    for (int i = 0; i < rows.size(); ++i)
        if (passesBounds(rows[i], b, now)) out.append(i);
    return out;
}

// A missing, unreadable or negative price gives nullopt; 0 is a valid price and is kept apart from
// "no price".
std::optional<double> returnPrice(const Json &item) {
    const Json *value = json::member(item, "return_price");
    const std::optional<double> price = value ? product_values::readPrice(*value) : std::nullopt;
    if (!price || *price < 0) return std::nullopt;
    return price;
}

// True when at least one item can still be returned and none of those has a price. Items with
// nothing returnable, or an unreadable quantity, are passed over, so an empty list gives false.
bool onlyUnpricedLeft(const Json &items) {
    if (!items.is_array()) return false;
    bool unpriced = false;
    for (const Json &item : items) {
        if (!(returnableQty(item).value_or(0) > 0)) continue;
        if (returnPrice(item)) return false;
        unpriced = true;
    }
    return unpriced;
}

double estimate(const Json &items) {
    double sum = 0;
    if (!items.is_array()) return 0;
    for (const Json &item : items)
        if (const std::optional<double> price = returnPrice(item)) sum += numVal(json::member(item, "return_qty")) * *price;
    return sum;
}

// Zero means nothing can be returned (absent, null or negative); nullopt means the figure could
// not be read or has no whole number. Callers here treat nullopt as 0.
std::optional<qint64> returnableQty(const Json &item) {
    const Json *value = json::member(item, "available_qty");
    if (!value || value->is_null()) return 0;
    const std::optional<double> available = amounts::readAmount(*value);
    if (!available) return std::nullopt;
    const std::optional<qint64> whole = amounts::wholeOf(*available);
    if (!whole) return std::nullopt;
    return std::max<qint64>(0, *whole);
}

// Text that is no positive number gives the default result. With 5 returnable, "2.7" gives 2 with
// fractionDropped set, and "9" gives 5.
TypedQuantity readReturnQuantity(const QString &text, std::optional<qint64> returnable) {
    TypedQuantity typed;
    bool ok = false;
    const double v = text.trimmed().toDouble(&ok);
    if (!ok || !std::isfinite(v) || v <= 0) return typed;
    const double whole = std::floor(v);
    typed.fractionDropped = whole != v;
    // The comparison is made in double before the cast, so a huge entry such as 1e30 takes the
    // limit and never reaches a qint64 that cannot hold it.
    typed.quantity = whole >= double(returnable.value_or(0)) ? returnable.value_or(0) : qint64(whole);
    return typed;
}

Json returnRequest(const Json &reference, const QString &returnType, const Json &items, const QString &reason,
                   const Json &user) {
    Json body = Json::object();
    const Json *id = json::member(reference, returnType == QLatin1String("sales") ? "sale_id" : "purchase_id");
    if (id && !id->is_null()) body["reference_id"] = *id;
    body["return_type"] = returnType.toStdString();
    Json lines = Json::array();
    if (items.is_array()) {
        for (const Json &item : items) {
            // Whole units, no more than the item shows as returnable.
            const double typed = numVal(json::member(item, "return_qty"));
            const double qty = std::min(std::floor(typed), double(returnableQty(item).value_or(0)));
            // A refund price that could not be read is never sent as what a lenient reading
            // makes of it ("5.000" as 5, "abc" as 0): the item is not returned.
            const std::optional<double> price = returnPrice(item);
            // An item with no quantity left after rounding down and capping is left out too: 0.5
            // typed becomes 0.
            if (!(qty > 0) || !price) continue;
            Json line = Json::object();
            const Json *product = json::member(item, "product_id");
            line["product_id"] = product ? *product : Json(nullptr);
            const Json *variant = json::member(item, "variant_id");
            // A line without a variant carries 0, whereas a missing product goes out as null.
            line["variant_id"] = variant && !variant->is_null() ? *variant : Json(0);
            line["qty"] = qty;
            line["price"] = *price;
            lines.push_back(std::move(line));
        }
    }
    // The list is present even when no item qualified, so a caller can see from an empty "items"
    // that there is nothing to return.
    body["items"] = std::move(lines);
    body["reason"] = reason.trimmed().toStdString();
    if (const Json *who = json::firstPresent(user, {"user_id", "id"})) body["user_id"] = *who;
    return body;
}

} // namespace returns
