#pragma once
// A product as sold at the terminal, read leniently from the server or the local cache.
// toJson() gives the canonical product record: "product_id", "product_name", "product_code",
// "purchase_price", "selling_price", "stock", "min_stock", "product_image", "category_id",
// "category_name", "shelf_location", "description", "is_active" (1/0), "product_type",
// and "variants" only when there are some. Prices are reals, except a selling or purchase price
// that could not be read, which is written as it came (or as an empty text when it was large or
// of a compound kind); so is a product or variant id, and a product's stock, that could not be
// read.

#include <QList>
#include <QString>
#include <optional>

#include "core/json.h"

// Lenient readers of the product records, and the one strict reader of a price.
namespace product_values {
// The largest price carried: up to it every whole rupiah is exact in a double.
constexpr double kMaxPrice = 9007199254740992.0; // 2^53
// A price read as the server meant it: a finite number, or a text that reads whole as one, no
// further from 0 than kMaxPrice. None for an absent or null value, any other kind, a text that
// is not wholly a number, a text of thousands grouped by "." ("5.000", "1.500.000", which a
// lenient reading takes for 5 and 1.5), and a figure beyond that bound.
std::optional<double> readPrice(const Json &value);
// The largest id carried: up to it every whole number is exact in a double, which is what a
// reply's number may have passed through on its way; a larger one may not be the id meant.
constexpr qint64 kMaxId = 9007199254740992; // 2^53
// An id read as the server meant it: a whole number from 1 to kMaxId, given as a number (a real
// only when it is whole) or as a text of decimal digits (blanks around ignored). None for an
// absent or null value, any other kind, a fraction, 0 or below, a figure beyond that bound, and a
// text that is anything but digits ("7.5", "5.000", "abc", "0x10", "+7").
std::optional<qint64> readId(const Json &value);
// A whole number from a number (reals truncated) or a text (whole, 0x hex, or real truncated);
// anything else, and non-finite values, give 0.
qint64 parseInt(const Json &value);
// A real from a number or a text; anything else, and non-finite values, give 0.
double parseDouble(const Json &value);
// A text read as a whole number: optional sign, blanks around ignored, "0x" for hexadecimal.
std::optional<qint64> parseWholeText(const QString &text);
// A text read as a real number ("12.5", "-3", "1e3", ".5", "NaN", "Infinity").
std::optional<double> parseRealText(const QString &text);

// The product a typed or scanned code names among several products' codes, in their order:
// the first whose code is exactly the code; else the one whose code equals it ignoring letter
// case, when only one does. When several do and none exactly, none is chosen: which one was
// meant cannot be told ("ab01" at Rp 1.000 and "AB01" at Rp 50.000 both answer "Ab01").
struct CodeChoice {
    std::optional<qsizetype> index; // the chosen product's position
    bool ambiguous = false;         // several match ignoring case, none exactly
};
template <typename Range, typename CodeOf>
CodeChoice chooseByCode(const Range &products, CodeOf codeOf, const QString &code) {
    CodeChoice choice;
    qsizetype position = 0;
    std::optional<qsizetype> caseOnly;
    int caseOnlyCount = 0;
    for (const auto &product : products) {
        const QString candidate = codeOf(product);
        if (candidate == code) {
            choice.index = position;
            return choice;
        }
        if (caseOnlyCount < 2 && candidate.compare(code, Qt::CaseInsensitive) == 0) {
            if (!caseOnly) caseOnly = position;
            ++caseOnlyCount;
        }
        ++position;
    }
    if (caseOnlyCount == 1) choice.index = caseOnly;
    choice.ambiguous = caseOnlyCount > 1;
    return choice;
}
// The failure of a lookup whose code several products carry apart from letter case.
QString ambiguousCodeMessage(const QString &code);
} // namespace product_values

struct ProductVariant {
    // The lenient reading; 0 when the variant names no id of its own (absent, or 0 as written
    // back for one), which a sale sends as the variant 0.
    qint64 variantId = 0;
    QString variantName;
    // The lenient reading, whatever the verdict; 0 when the variant has no price of its own
    // (absent or null), which sells it at the product's price.
    double sellingPrice = 0.0;
    qint64 stock = 0;
    // The selling price as received when it could not be read (product_values::readPrice):
    // a number, a flag or a short text as it came, else an empty text. toJson writes it back in
    // place of the lenient reading, so that a record passed on or kept in the local store stays
    // unreadable instead of becoming a sellable figure. None when the price was read or absent.
    std::optional<Json> unreadablePrice;
    // Likewise for a variant id that is there but is no id (product_values::readId) and not 0:
    // kept as it came, so that a record passed on or stored stays without a usable id.
    std::optional<Json> unreadableId;

    bool priceReadable() const { return !unreadablePrice; }
    bool idReadable() const { return !unreadableId; }

    static ProductVariant fromJson(const Json &json);
    Json toJson() const;
    bool operator==(const ProductVariant &) const = default;
};

struct ProductModel {
    qint64 productId = 0;
    QString productName;
    QString productCode;
    double purchasePrice = 0.0;
    double sellingPrice = 0.0;
    qint64 stock = 0;
    qint64 minStock = 0;
    std::optional<QString> productImage;
    qint64 categoryId = 0;
    std::optional<QString> categoryName;
    QString shelfLocation;
    QString description;
    bool isActive = true;
    QString productType = QStringLiteral("regular");
    QList<ProductVariant> variants;
    // As ProductVariant::unreadablePrice, for the product's own selling price; an absent or null
    // one is unreadable and kept as null.
    std::optional<Json> unreadablePrice;
    // Likewise for a purchase price that is there (null too) but is no amount
    // (amounts::readAmount), so that a purchase does not start from its lenient reading; an
    // absent one is 0.
    std::optional<Json> unreadablePurchasePrice;
    // Likewise for a stock and a minimum stock that are there (null too) but are no count
    // (amounts::wholeFigureOf: not a figure, "5.000", beyond 2^53), so that the stock pages show
    // them as unknown, and judge nothing by them, instead of their lenient reading; an absent
    // one is 0.
    std::optional<Json> unreadableStock;
    std::optional<Json> unreadableMinStock;
    // Likewise for the product's id ("product_id", else "id") when it is no id
    // (product_values::readId); an absent or null one is kept as null. toJson writes it in
    // place of the lenient reading.
    std::optional<Json> unreadableId;

    static ProductModel fromJson(const Json &json);
    Json toJson() const;
    bool hasVariants() const { return !variants.isEmpty(); }
    bool priceReadable() const { return !unreadablePrice; }
    bool idReadable() const { return !unreadableId; }
    // The id a sale names the product by, as decimal text; empty when the product's id, or the
    // id of `variant` (one of its variants, when one is sold), could not be read: such a
    // product is shown but not sold, since the sale could not name it as the server meant.
    QString saleIdText(const ProductVariant *variant = nullptr) const;
    // The unit price the product is sold at; none when its price could not be read or is
    // below 0 (the product is shown but not sold). A price of 0 read as such is sold.
    std::optional<double> salePrice() const;
    // The unit price of one of its variants: the variant's own when above 0, else (0, absent or
    // null) the product's; none when the price it would be sold at could not be read or is
    // below 0.
    std::optional<double> salePriceOf(const ProductVariant &variant) const;
    bool operator==(const ProductModel &) const = default;
};
