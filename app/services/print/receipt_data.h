#pragma once
// One receipt, described once and rendered as ESC/POS bytes (USB and Bluetooth thermal
// printers) or as a PDF page. Values are made by the caller and never change.

#include <QCoroTask>
#include <QDateTime>
#include <QString>
#include <utility>
#include <vector>

// What a receipt prints of a text at most, counted in characters (a thermal receipt line holds
// 48). Texts are cut to it when a receipt is made, before any rendering measures, wraps or
// normalises them: a text from the server of any length makes a receipt as fast as a short one.
inline constexpr qsizetype kReceiptLineChars = 48;
inline constexpr qsizetype kMaxReceiptNameChars = 4 * kReceiptLineChars; // an item's name: four lines
inline constexpr qsizetype kMaxReceiptFieldChars = 2 * kReceiptLineChars; // sale code, cashier, payment label

// The first `maxChars` characters of `text` (a surrogate pair is never split).
QString receiptText(QString text, qsizetype maxChars);

struct ReceiptItem {
    ReceiptItem(QString name, int quantity, double price, double subtotal)
        : name(receiptText(std::move(name), kMaxReceiptNameChars)), quantity(quantity), price(price), subtotal(subtotal) {}

    const QString name;
    const int quantity;
    const double price;     // unit price, rupiah
    const double subtotal;  // as the caller computed it; the renderings never recompute it
};

struct ReceiptData {
    ReceiptData(QString saleCode, QDateTime dateTime, QString cashierName, QString paymentLabel, double subtotal,
                double discount, double total, double amountPaid, double change, std::vector<ReceiptItem> items)
        : saleCode(receiptText(std::move(saleCode), kMaxReceiptFieldChars)), dateTime(std::move(dateTime)),
          cashierName(receiptText(std::move(cashierName), kMaxReceiptFieldChars)),
          paymentLabel(receiptText(std::move(paymentLabel), kMaxReceiptFieldChars)), subtotal(subtotal), discount(discount), total(total),
          amountPaid(amountPaid), change(change), items(std::move(items)) {}

    const QString saleCode;
    const QDateTime dateTime;
    const QString cashierName;
    const QString paymentLabel;   // "Tunai", "Tabungan RFID", ...
    const double subtotal;
    const double discount;        // printed only when above 0
    const double total;
    const double amountPaid;
    const double change;          // printed only when above 0
    const std::vector<ReceiptItem> items;
};

// The amount format of every receipt: "Rp " and whole rupiah with "." between
// thousands (25000 -> "Rp 25.000").
QString receiptMoney(double amount);

// A receipt output: true once the receipt was handed to a printer or the print dialog.
class BasePrintService {
public:
    virtual ~BasePrintService() = default;
    virtual QCoro::Task<bool> printReceipt(ReceiptData data) = 0;
};
