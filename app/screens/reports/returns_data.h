#pragma once
// The data side of the returns pages: the history rows with their client-side filter, and
// the values the return wizard reads and sends. No widgets here.

#include <QColor>
#include <QDate>
#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>
#include <optional>

#include "core/json.h"

namespace returns {

inline constexpr QRgb kIndigo = 0xFF6366F1;  // sales
inline constexpr QRgb kTeal = 0xFF14B8A6;    // purchases

// ---- values ---------------------------------------------------------------------------------

// A value as a real: absent or null 0, a number as it is, other values' text read as a real
// (0 when it is none).
double numVal(const Json &value);
double numVal(const Json *value);
// The value when it is a list, else an empty list.
Json listVal(const Json *value);
// A number without decimals, cut toward zero ("2" for 2.9); "0" for 0; "—" for one past 2^53.
QString wholeText(double value);
// A member's text when present and not null, else `fallback`.
QString textOr(const Json &record, const char *key, const QString &fallback = QStringLiteral("-"));
// A date-time text as "dd/MM/yyyy HH:mm": "-" when absent or empty, the text as received when
// it is no date-time.
QString shortDateTime(const Json *value);

// ---- history ----------------------------------------------------------------------------------

// Status of a return: its text as received, "Selesai" when absent.
QString statusText(const Json &record);
// Badge colour by the status's lower-case form: pending orange, disetujui green, ditolak red,
// anything else blue.
QColor statusColor(const QString &status);
// "Penjualan" for `return_type` "sales", "Pembelian" for anything else.
bool isSalesReturn(const Json &record);
QString typeText(const Json &record);

// One history row with what the filter and the table need, prepared once per load.
struct ReturnRow {
    Json record;
    QString code, reference, operatorName;   // lower case, "" when absent (searched)
    QString status;                          // lower case, "selesai" when absent
    QDateTime time;                          // `created_at`; invalid when absent or no date-time
    QStringList cells;                       // the table's cell texts
};

ReturnRow prepareRow(const Json &record);
QList<ReturnRow> prepareRows(const Json &records);

struct ReturnsFilter {
    QString search;                          // as typed; compared in lower case
    QDate start, end;                        // start 00:00 <= time < end + 1 day
    QString status = QStringLiteral("Semua");
};

// Whether a row passes the three tests; a row without a readable time counts as `now`.
bool passes(const ReturnRow &row, const ReturnsFilter &filter, const QDateTime &now);
// The positions of the rows that pass, in order.
QList<int> filterRows(const QList<ReturnRow> &rows, const ReturnsFilter &filter, const QDateTime &now);

// ---- wizard -----------------------------------------------------------------------------------

// The refund price of one unit of a detail item, read as the server meant it: a number, or a
// text that reads whole as one, from 0 up. None when it is absent, null, of another kind, a
// text that is no number or is grouped in thousands ("5.000"), out of range or negative: such
// an item is shown marked and never returned.
std::optional<double> returnPrice(const Json &item);
// Whether only prices keep anything from being returned: at least one item with a quantity
// left has no return price, and none with a quantity left has one.
bool onlyUnpricedLeft(const Json &items);
// The refund estimate: the sum of `return_qty` x the return price over the items that have one.
double estimate(const Json &items);
// The whole quantity of an item that can still be returned, as the item shows it ("Tersedia: N
// pcs"): its `available_qty` read as a received figure (amounts::readAmount) cut to a whole
// number; 0 when absent, null or below 0; none when it stands but does not read ("5.000",
// "abc") or lies past any count, and then nothing of it is returned.
std::optional<qint64> returnableQty(const Json &item);
// A typed return quantity: the whole part of the text read as a number (0 when it is none),
// limited to 0..returnable (0 when that is none); `fractionDropped` when the text carried a
// fraction, which a return never takes.
struct TypedQuantity {
    qint64 quantity = 0;
    bool fractionDropped = false;
};
TypedQuantity readReturnQuantity(const QString &text, std::optional<qint64> returnable);
// The body of "returns/process" in its order: reference_id, return_type, items (those with a
// quantity above 0 and a return price; `qty` the whole part of `return_qty`, no more than the
// returnable quantity; `price` is that price), reason (trimmed), user_id
// (`user_id`, else `id`; absent when neither).
// `reference_id` is absent when the reference lacks `sale_id` / `purchase_id`.
Json returnRequest(const Json &reference, const QString &returnType, const Json &items, const QString &reason,
                   const Json &user);

} // namespace returns
