#pragma once
// A product as sold at the terminal, read leniently from the server or the local cache.
// toJson() gives the canonical product record: "product_id", "product_name", "product_code",
// "purchase_price", "selling_price", "stock", "min_stock", "product_image", "category_id",
// "category_name", "shelf_location", "description", "is_active" (1/0), "product_type",
// and "variants" only when there are some. Prices are always reals.

#include <QList>
#include <QString>
#include <optional>

#include "core/json.h"

// Lenient readers of the product records.
namespace product_values {
// A whole number from a number (reals truncated) or a text (whole, 0x hex, or real truncated);
// anything else, and non-finite values, give 0.
qint64 parseInt(const Json &value);
// A real from a number or a text; anything else, and non-finite values, give 0.
double parseDouble(const Json &value);
// A text read as a whole number: optional sign, blanks around ignored, "0x" for hexadecimal.
std::optional<qint64> parseWholeText(const QString &text);
// A text read as a real number ("12.5", "-3", "1e3", ".5", "NaN", "Infinity").
std::optional<double> parseRealText(const QString &text);
} // namespace product_values

struct ProductVariant {
    qint64 variantId = 0;
    QString variantName;
    double sellingPrice = 0.0;
    qint64 stock = 0;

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

    static ProductModel fromJson(const Json &json);
    Json toJson() const;
    bool hasVariants() const { return !variants.isEmpty(); }
    bool operator==(const ProductModel &) const = default;
};
