#pragma once
// One sale of the sales history. fromJson throws RecordTypeError when "sale_code",
// "payment_method" or "product_name" hold a non-text, when "items" is not a list, or when an
// item is not a map. toJson gives "sale_id", "sale_code", "total", "payment_method",
// "created_at" (ISO-8601 with milliseconds, "Z" for UTC), "items". A total or price left out is
// 0; one that is there but is no amount (null, "abc", "5.000") is unknown, NaN, and written as
// null.

#include <QDateTime>
#include <QList>
#include <QString>
#include <stdexcept>

#include "core/json.h"

class RecordTypeError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

struct TransactionItemModel {
    qint64 productId = 0;
    QString productName;
    qint64 qty = 0;
    double price = 0.0;

    static TransactionItemModel fromJson(const Json &json);
    Json toJson() const;
    bool operator==(const TransactionItemModel &) const = default;
};

struct TransactionModel {
    qint64 saleId = 0;
    QString saleCode;
    double total = 0.0;
    QString paymentMethod = QStringLiteral("cash");
    QDateTime createdAt;
    // Whether the reply gave the time of the sale; without it `createdAt` is the time it was
    // read (the order of the list stays), and the sale is shown without a date.
    bool dated = true;
    QList<TransactionItemModel> items;

    static TransactionModel fromJson(const Json &json);
    Json toJson() const;
};

// ISO-8601 text of a date-time: "yyyy-MM-ddTHH:mm:ss.zzz", plus "Z" for a UTC time.
QString isoDateTimeText(const QDateTime &dateTime);
