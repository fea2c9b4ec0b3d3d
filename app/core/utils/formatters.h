#pragma once
// The money, quantity and date-time texts every screen shows.

#include <QDateTime>
#include <QString>
#include <cmath>
#include <optional>

#include "core/json.h"
#include "core/utils/amount_parsers.h"

class Formatters {
public:
    // What a money or quantity text shows for a figure that is not finite (a sum that
    // overflowed, an infinite or NaN value): it is unknown, never 0.
    static inline const QString kUnknown = QStringLiteral("\u2014");
    // The largest money or stock figure a shop could have (2^53, where a double stops holding
    // every whole number): one beyond it either way (1e308, 2^64 from a broken server, a sum
    // that ran away) is no figure of a shop, and its text is kUnknown, never a long row of
    // digits that a narrow place would cut into a plausible other number.
    static constexpr double kMaxFigure = amounts::kMaxWhole;
    // A figure a money or quantity text shows as a number: finite, and within kMaxFigure.
    static bool isShopFigure(double value) { return std::isfinite(value) && std::fabs(value) <= kMaxFigure; }
    // Shown in place of a price that could not be read as the server meant it (it is neither
    // sold nor returned at any figure).
    static inline const QString kInvalidPrice = QStringLiteral("Harga tidak valid");
    // Why a price shows kInvalidPrice: the tooltip and accessible description of the mark.
    static inline const QString kInvalidPriceWhy =
        QStringLiteral("Harga dari server tidak dapat dibaca atau kurang dari nol.");

    // Money and quantities received from outside are read by amounts::figureOf: a member that
    // is absent (nullptr, or a record without the key) counts as 0, since a server may leave out
    // a zero figure; one that stands (the Json overload: null too) is a number or a text that
    // reads whole as one ("15000", "15000.5"), else it is unknown and gives kUnknown ("abc", the
    // thousands-grouped "5.000", a flag, a list, an object, a figure that is not finite).

    // "Rp 1.500", "-Rp 20.000", "Rp 0": whole rupiah, halves away from zero; kUnknown for a
    // figure that is not finite or is no shop's figure (isShopFigure).
    static QString currency(double value);
    static QString currency(const Json &value);
    static QString currency(const Json *value);
    static QString currency(const Json &record, const char *key);

    // Prices (a product's selling or buying price, the unit price of a recorded line): one
    // that is shown as money is finite, from 0 up to amounts::kMaxWhole; anything else (none,
    // not finite, below 0, beyond that bound) is shown as kInvalidPrice, the same on every page.
    // A received price reads as every amount does (amounts::figureOf): absent from its record
    // it is 0 (a server may leave out a zero figure; a product's own price left out is none to
    // its model, ProductModel::salePrice); null or unreadable it is none.
    static std::optional<double> priceOf(std::optional<double> value);
    static std::optional<double> priceOf(const Json &record, const char *key);
    // currency of priceOf, or kInvalidPrice.
    static QString price(std::optional<double> value);
    static QString price(const Json &record, const char *key);
    // kInvalidPriceWhy where price gives kInvalidPrice, else empty.
    static QString priceWhy(std::optional<double> value);

    // Dashboard cards: "2.5jt" from one million, "2rb" from one thousand, else currency
    // (kUnknown for a figure that is not finite or is no shop's figure).
    static QString compactCurrency(double value);
    static QString compactCurrency(const Json &value);
    static QString compactCurrency(const Json *value);
    static QString compactCurrency(const Json &record, const char *key);

    // Stock figures: "12" for whole values, "2.5" / "0.125" otherwise; "0" when absent,
    // kUnknown when not finite or no shop's figure.
    static QString quantity(double value);
    static QString quantity(const Json &value);
    static QString quantity(const Json *value);
    static QString quantity(const Json &record, const char *key);

    // A figure's text exactly as received, where a page shows a count as the server wrote it
    // ("12", "12.0", a text as it is); kUnknown for a number, or a text that reads as one,
    // beyond any shop's figure (isShopFigure).
    static QString asReceived(const Json &value);

    // "05 Agu 2025 14:03" (Indonesian month abbreviations, 24-hour clock).
    static QString dateTime(const QDateTime &dateTime);

    // Indonesian month abbreviation, 1 = "Jan" ... 12 = "Des".
    static QString monthShort(int month);

    // A real written with `digits` decimals where an exact half rounds away from zero
    // (2.25 -> "2.3" with one digit): the rounding of the amounts shown in the cards.
    static QString fixed(double value, int digits);
};
