#include "models/product_model.h"

#include "core/utils/amount_parsers.h"

#include <QRegularExpression>
#include <algorithm>
#include <charconv>
#include <cmath>
#include <limits>

namespace product_values {

namespace {

qint64 truncateReal(double d) {
    if (!std::isfinite(d)) return 0;
    const double t = std::trunc(d);
    if (t >= 9223372036854775807.0) return std::numeric_limits<qint64>::max();
    if (t <= -9223372036854775808.0) return std::numeric_limits<qint64>::min();
    return qint64(t);
}

} // namespace

std::optional<qint64> parseWholeText(const QString &raw) {
    QString t = raw.trimmed();
    if (t.isEmpty()) return std::nullopt;
    bool negative = false;
    if (t.startsWith(QLatin1Char('+')) || t.startsWith(QLatin1Char('-'))) {
        negative = t.startsWith(QLatin1Char('-'));
        t.remove(0, 1);
    }
    int base = 10;
    if (t.startsWith(QLatin1String("0x")) || t.startsWith(QLatin1String("0X"))) {
        base = 16;
        t.remove(0, 2);
    }
    if (t.isEmpty()) return std::nullopt;
    for (const QChar c : t) {
        const bool ok = base == 10 ? (c >= QLatin1Char('0') && c <= QLatin1Char('9'))
                                   : (c.isDigit() || (c.toLower() >= QLatin1Char('a') && c.toLower() <= QLatin1Char('f')));
        if (!ok || c.unicode() > 127) return std::nullopt;
    }
    bool ok = false;
    const qint64 v = negative ? QString(QLatin1Char('-') + t).toLongLong(&ok, base) : t.toLongLong(&ok, base);
    if (!ok) return std::nullopt;
    return v;
}

std::optional<double> parseRealText(const QString &raw) {
    const QString t = raw.trimmed();
    if (t.isEmpty()) return std::nullopt;
    if (t == QLatin1String("NaN")) return std::numeric_limits<double>::quiet_NaN();
    if (t == QLatin1String("Infinity") || t == QLatin1String("+Infinity")) return std::numeric_limits<double>::infinity();
    if (t == QLatin1String("-Infinity")) return -std::numeric_limits<double>::infinity();
    static const QRegularExpression re(QStringLiteral("^[+-]?([0-9]+\\.?[0-9]*|\\.[0-9]+)([eE][+-]?[0-9]+)?$"));
    if (!re.match(t).hasMatch()) return std::nullopt;
    QByteArray bytes = t.toLatin1();
    if (bytes.startsWith('+')) bytes.remove(0, 1);
    double d = 0.0;
    const auto [ptr, ec] = std::from_chars(bytes.constData(), bytes.constData() + bytes.size(), d);
    if (ec == std::errc::result_out_of_range) {
        // Beyond the range of a double: an infinity or zero, as strtod gives.
        return std::strtod(bytes.constData(), nullptr);
    }
    if (ec != std::errc() || ptr != bytes.constData() + bytes.size()) return std::nullopt;
    return d;
}

qint64 parseInt(const Json &value) {
    switch (value.type()) {
    case Json::value_t::number_integer: return value.get<qint64>();
    case Json::value_t::number_unsigned: {
        const quint64 u = value.get<quint64>();
        return u > quint64(std::numeric_limits<qint64>::max()) ? std::numeric_limits<qint64>::max() : qint64(u);
    }
    case Json::value_t::number_float: return truncateReal(value.get<double>());
    case Json::value_t::string: {
        const QString t = QString::fromStdString(value.get_ref<const std::string &>());
        if (const auto whole = parseWholeText(t)) return *whole;
        if (const auto real = parseRealText(t)) return truncateReal(*real);
        return 0;
    }
    default: return 0;
    }
}

double parseDouble(const Json &value) {
    double d = 0.0;
    if (value.is_number()) d = value.get<double>();
    else if (value.is_string()) d = parseRealText(QString::fromStdString(value.get_ref<const std::string &>())).value_or(0.0);
    // A price that is not a finite number would spoil every total it enters.
    return std::isfinite(d) ? d : 0.0;
}

std::optional<qint64> readId(const Json &value) {
    std::optional<qint64> id;
    if (value.is_number_unsigned()) {
        const quint64 u = value.get<quint64>();
        if (u <= quint64(kMaxId)) id = qint64(u);
    } else if (value.is_number_integer()) {
        id = value.get<qint64>();
    } else if (value.is_number_float()) {
        // Compared as a double before any conversion: 1.8e19 has no 64-bit integer.
        const double d = value.get<double>();
        if (std::isfinite(d) && d == std::trunc(d) && std::fabs(d) <= double(kMaxId)) id = qint64(d);
    } else if (value.is_string()) {
        const QString text = QString::fromStdString(value.get_ref<const std::string &>()).trimmed();
        const bool digits = !text.isEmpty() && text.size() <= 16 &&
                            std::all_of(text.cbegin(), text.cend(), [](QChar c) { return c >= u'0' && c <= u'9'; });
        if (digits) id = text.toLongLong();
    }
    if (!id || *id < 1 || *id > kMaxId) return std::nullopt;
    return id;
}

std::optional<double> readPrice(const Json &value) {
    std::optional<double> price;
    if (value.is_number()) {
        price = value.get<double>();
    } else if (value.is_string()) {
        const QString text = QString::fromStdString(value.get_ref<const std::string &>());
        if (!amounts::isThousandsGrouped(text)) price = parseRealText(text);
    }
    if (!price || !std::isfinite(*price) || std::fabs(*price) > kMaxPrice) return std::nullopt;
    return price;
}

QString ambiguousCodeMessage(const QString &code) {
    return QStringLiteral("Kode \"") + code +
           QStringLiteral("\" dimiliki beberapa produk yang hanya beda huruf besar/kecil; ketik kodenya persis.");
}

} // namespace product_values

namespace {

using product_values::parseDouble;
using product_values::parseInt;

const Json kNull;

// What an unreadable price keeps of what came: null, a flag, a finite number or a short text as
// it is (read again, it is unreadable again); anything else as an empty text, which reads as no
// price either, so that a huge text is not carried along. Never null for a value that was not:
// a variant reads null as "no price of its own".
Json keptUnreadable(const Json &value) {
    constexpr std::size_t kMaxKeptText = 64;
    if (value.is_null() || value.is_boolean()) return value;
    if (value.is_number() && std::isfinite(value.get<double>())) return value;
    if (value.is_string() && value.get_ref<const std::string &>().size() <= kMaxKeptText) return value;
    return Json(std::string());
}

// A selling price: the lenient reading, and what came when it is not a price as meant. The
// lenient reading of an unreadable price is that of what is kept, so that the record written
// back reads as the same product.
void readSellingPrice(const Json &value, double &lenient, std::optional<Json> &unreadable) {
    if (const std::optional<double> price = product_values::readPrice(value)) {
        lenient = *price;
        return;
    }
    unreadable = keptUnreadable(value);
    lenient = parseDouble(*unreadable);
}

const Json &valueOf(const Json &map, std::initializer_list<const char *> keys) {
    const Json *v = json::firstPresent(map, keys);
    return v ? *v : kNull;
}

QString textOr(const Json &map, std::initializer_list<const char *> keys, const QString &fallback) {
    const Json *v = json::firstPresent(map, keys);
    return v ? json::text(*v) : fallback;
}

std::optional<QString> optionalText(const Json &map, std::initializer_list<const char *> keys) {
    const Json *v = json::firstPresent(map, keys);
    if (!v) return std::nullopt;
    return json::text(*v);
}

// An id: the lenient reading, and what came when it is no id as meant. The lenient reading of an
// unreadable id is that of what is kept, so that the record written back reads as the same one.
void readIdValue(const Json &value, qint64 &lenient, std::optional<Json> &unreadable) {
    if (const std::optional<qint64> id = product_values::readId(value)) {
        lenient = *id;
        return;
    }
    unreadable = keptUnreadable(value);
    lenient = parseInt(*unreadable);
}

// A count (a stock): the lenient reading, and what came when it is there but is no count. As
// for a price, the lenient reading of an unreadable one is that of what is kept.
void readCount(const Json &map, const char *key, qint64 &lenient, std::optional<Json> &unreadable) {
    const Json *value = json::member(map, key);
    if (value && !amounts::wholeFigureOf(value)) unreadable = keptUnreadable(*value);
    lenient = parseInt(unreadable ? *unreadable : valueOf(map, {key}));
}

} // namespace

ProductVariant ProductVariant::fromJson(const Json &map) {
    ProductVariant v;
    // Absent, or the 0 written back for one: no id of its own, as before. Anything else that
    // is there is read as strictly as the product's id.
    if (const Json *id = json::member(map, "variant_id"); id && !(id->is_number_integer() && id->get<qint64>() == 0))
        readIdValue(*id, v.variantId, v.unreadableId);
    v.variantName = textOr(map, {"variant_name", "name"}, QString());
    // Absent or null: the variant has no price of its own and is sold at the product's, as one
    // whose price is 0. A price that is there is read as strictly as the product's.
    if (const Json &price = valueOf(map, {"selling_price", "price"}); !price.is_null())
        readSellingPrice(price, v.sellingPrice, v.unreadablePrice);
    v.stock = parseInt(valueOf(map, {"stock"}));
    return v;
}

Json ProductVariant::toJson() const {
    Json out = Json::object();
    out["variant_id"] = unreadableId ? *unreadableId : Json(variantId);
    out["variant_name"] = variantName.toStdString();
    out["selling_price"] = unreadablePrice ? *unreadablePrice : Json(double(sellingPrice));
    out["stock"] = stock;
    return out;
}

ProductModel ProductModel::fromJson(const Json &map) {
    ProductModel p;
    if (const Json *list = json::member(map, "variants"); list && list->is_array()) {
        for (const Json &element : *list)
            if (element.is_object()) p.variants.append(ProductVariant::fromJson(element));
    }
    readIdValue(valueOf(map, {"product_id", "id"}), p.productId, p.unreadableId);
    p.productName = textOr(map, {"product_name", "name"}, QString());
    p.productCode = textOr(map, {"product_code", "code"}, QString());
    p.purchasePrice = parseDouble(valueOf(map, {"purchase_price"}));
    if (const Json *cost = json::member(map, "purchase_price"); cost && !amounts::readAmount(*cost))
        p.unreadablePurchasePrice = keptUnreadable(*cost);
    readSellingPrice(valueOf(map, {"selling_price", "price"}), p.sellingPrice, p.unreadablePrice);
    readCount(map, "stock", p.stock, p.unreadableStock);
    readCount(map, "min_stock", p.minStock, p.unreadableMinStock);
    p.productImage = optionalText(map, {"product_image", "image"});
    p.categoryId = parseInt(valueOf(map, {"category_id"}));
    p.categoryName = optionalText(map, {"category_name"});
    p.shelfLocation = textOr(map, {"shelf_location"}, QString());
    p.description = textOr(map, {"description"}, QString());
    // Active unless is_active says otherwise: 1 (number or text) or true (flag or text).
    const Json *active = json::firstPresent(map, {"is_active"});
    if (!active) p.isActive = true;
    else if (active->is_boolean()) p.isActive = active->get<bool>();
    else if (active->is_string() && active->get_ref<const std::string &>() == "true") p.isActive = true;
    else p.isActive = parseInt(*active) == 1;
    p.productType = textOr(map, {"product_type"}, QStringLiteral("regular"));
    return p;
}

Json ProductModel::toJson() const {
    Json out = Json::object();
    out["product_id"] = unreadableId ? *unreadableId : Json(productId);
    out["product_name"] = productName.toStdString();
    out["product_code"] = productCode.toStdString();
    out["purchase_price"] = unreadablePurchasePrice ? *unreadablePurchasePrice : Json(double(purchasePrice));
    out["selling_price"] = unreadablePrice ? *unreadablePrice : Json(double(sellingPrice));
    out["stock"] = unreadableStock ? *unreadableStock : Json(stock);
    out["min_stock"] = unreadableMinStock ? *unreadableMinStock : Json(minStock);
    out["product_image"] = productImage ? Json(productImage->toStdString()) : Json(nullptr);
    out["category_id"] = categoryId;
    out["category_name"] = categoryName ? Json(categoryName->toStdString()) : Json(nullptr);
    out["shelf_location"] = shelfLocation.toStdString();
    out["description"] = description.toStdString();
    out["is_active"] = isActive ? 1 : 0;
    out["product_type"] = productType.toStdString();
    if (!variants.isEmpty()) {
        Json list = Json::array();
        for (const ProductVariant &v : variants) list.push_back(v.toJson());
        out["variants"] = std::move(list);
    }
    return out;
}

QString ProductModel::saleIdText(const ProductVariant *variant) const {
    if (!idReadable() || (variant && !variant->idReadable())) return {};
    return QString::number(productId);
}

std::optional<double> ProductModel::salePrice() const {
    if (!priceReadable() || sellingPrice < 0) return std::nullopt;
    return sellingPrice;
}

std::optional<double> ProductModel::salePriceOf(const ProductVariant &variant) const {
    if (!variant.priceReadable() || variant.sellingPrice < 0) return std::nullopt;
    if (variant.sellingPrice > 0) return variant.sellingPrice;
    return salePrice();
}
