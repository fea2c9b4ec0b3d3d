/*
 * Converts sales-history records into typed values and back into their canonical form. A sale
 * reads its own fields, then hands each element of `items` to the item reader, so a type error in
 * one item aborts the whole sale. Ids and quantities that cannot be read become 0, while a text
 * field of the wrong kind throws. Unknown amounts and undated sales are written as null, so that
 * reading the record again does not turn them into real figures or dates.
 */
#include "models/transaction_model.h"

#include <cmath>

#include "core/utils/amount_parsers.h"
#include "models/product_model.h"

namespace {

using product_values::parseRealText;
using product_values::parseWholeText;

const Json *present(const Json &map, const char *key) {
    const Json *v = json::member(map, key);
    return v && !v->is_null() ? v : nullptr;
}

// A whole number given as one (12, "12") or as a whole real (12.0, "12.0"); anything else 0.
qint64 wholeFromText(const Json &map, const char *key) {
    const Json *v = present(map, key);
    if (!v) return 0;
    const QString text = json::text(*v);
    // Digits go to the integer parser first: "9007199254740993" keeps its last digit here, while
    // the real branch would refuse it as above its bound and give 0.
    if (const auto whole = parseWholeText(text)) return *whole;
    const std::optional<double> real = parseRealText(text);
    // The bound keeps the cast within qint64, beyond which it is undefined behaviour. Comparing
    // with trunc() refuses fractions: "12.0" gives 12, "7.5" gives 0.
    if (real && std::isfinite(*real) && *real == std::trunc(*real) && std::fabs(*real) < 9.0e15) return qint64(*real);
    return 0;
}

// A sale's amount as the canonical record writes it: unknown as null, which reads back as unknown.
Json writtenSaleAmount(double amount) { return amounts::known(amount) ? Json(amount) : Json(nullptr); }

// The fallback stands in only for an absent or null value; an empty text is returned as it is.
QString requiredText(const Json &map, const char *key, const QString &fallback) {
    const Json *v = present(map, key);
    if (!v) return fallback;
    if (!v->is_string())
        throw RecordTypeError(std::string("type error: \"") + key + "\" is " + v->type_name() + ", not a text");
    return QString::fromStdString(v->get_ref<const std::string &>());
}

void requireMap(const Json &value, const char *what) {
    if (!value.is_object())
        throw RecordTypeError(std::string("type error: ") + what + " is " + value.type_name() + ", not a map");
}

} // namespace

QString isoDateTimeText(const QDateTime &dt) {
    QString text = dt.toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss.zzz"));
    // A time with another offset would lose it here, which is why fromJson turns non-local times
    // into UTC beforehand.
    if (dt.timeSpec() == Qt::UTC) text += QLatin1Char('Z');
    return text;
}

TransactionItemModel TransactionItemModel::fromJson(const Json &map) {
    requireMap(map, "a sale item");
    TransactionItemModel item;
    item.productId = wholeFromText(map, "product_id");
    item.productName = requiredText(map, "product_name", QString());
    item.qty = wholeFromText(map, "qty");
    item.price = amounts::figureOf(map, "price");
    return item;
}

Json TransactionItemModel::toJson() const {
    Json out = Json::object();
    out["product_id"] = productId;
    out["product_name"] = productName.toStdString();
    out["qty"] = qty;
    out["price"] = writtenSaleAmount(price);
    return out;
}

TransactionModel TransactionModel::fromJson(const Json &map) {
    requireMap(map, "a sale");
    TransactionModel t;
    t.saleId = wholeFromText(map, "sale_id");
    t.saleCode = requiredText(map, "sale_code", QString());
    t.total = amounts::figureOf(map, "total");
    t.paymentMethod = requiredText(map, "payment_method", QStringLiteral("cash"));
    QDateTime created;
    if (const Json *v = present(map, "created_at")) created = json::parseDateTime(json::text(*v));
    // 10:00 at +07:00 becomes 03:00 UTC, which isoDateTimeText can write without losing the
    // instant.
    if (created.isValid() && created.timeSpec() != Qt::LocalTime) created = created.toUTC();
    t.dated = created.isValid();
    // A missing time and an unparseable one both leave `created` invalid and end here; `dated`
    // keeps toJson from writing this substitute as the time of the sale.
    t.createdAt = created.isValid() ? created : QDateTime::currentDateTime();
    if (const Json *items = present(map, "items")) {
        if (!items->is_array())
            throw RecordTypeError(std::string("type error: \"items\" is ") + items->type_name() + ", not a list");
        for (const Json &element : *items) t.items.append(TransactionItemModel::fromJson(element));
    }
    return t;
}

Json TransactionModel::toJson() const {
    Json out = Json::object();
    out["sale_id"] = saleId;
    out["sale_code"] = saleCode.toStdString();
    out["total"] = writtenSaleAmount(total);
    out["payment_method"] = paymentMethod.toStdString();
    // A sale the reply gave no time for stays without one (null) when read back.
    out["created_at"] = dated ? Json(isoDateTimeText(createdAt).toStdString()) : Json(nullptr);
    Json list = Json::array();
    for (const TransactionItemModel &item : items) list.push_back(item.toJson());
    out["items"] = std::move(list);
    return out;
}
