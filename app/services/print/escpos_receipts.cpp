/*
 * Composes the receipts and test pages for the thermal printers as complete byte streams. Each
 * stream uses its own EscPosBuilder, starts with reset() and appends the pieces in printing order,
 * so no style carries over from one print to the next. The USB and Bluetooth receipts show the
 * same data but differ in column widths, date language and the size of the total, so a change to
 * one does not reach the other. Both test pages share testPage().
 */
#include "services/print/escpos_receipts.h"

#include "services/print/escpos_builder.h"

#include <QLocale>

namespace escpos_receipts {

namespace {

const QString kProductName = QStringLiteral("Brevolan");
const QString kSubtitle = QStringLiteral("VELMOR Brevolan");
const QString kThanks = QStringLiteral("Terima kasih atas kunjungan Anda");
const QString kService = QStringLiteral("-- Layanan VELMOR Brevolan --");

PosStyles centred() { return {PosAlign::Center, false, 1, 1}; }
// Double width makes a character 24 dots wide, so a title line holds 24 characters instead of 48.
PosStyles title() { return {PosAlign::Center, true, 2, 2}; }
PosStyles left() { return {}; }
PosStyles right() { return {PosAlign::Right, false, 1, 1}; }

// The two leading spaces indent the quantity below the item's name.
QString quantityLine(const ReceiptItem &item) {
    return QStringLiteral("  ") + QString::number(item.quantity) + QStringLiteral(" x ") + receiptMoney(item.price);
}

QByteArray testPage(const QString &subtitle, const QString &message, const QDateTime &now) {
    EscPosBuilder p;
    QByteArray b = p.reset();
    b += p.text(kProductName, title());
    b += p.text(subtitle, centred());
    b += p.rule();
    b += p.text(message, centred());
    b += p.text(englishDate(now), centred());
    b += p.rule();
    b += p.text(QStringLiteral("Terima kasih"), centred(), 1);
    b += p.feed(3);
    return b;
}

} // namespace

QString indonesianDate(const QDateTime &dateTime) {
    // A fixed locale keeps the month names independent of the computer's language settings.
    static const QLocale locale(QLocale::Indonesian, QLocale::Indonesia);
    return locale.toString(dateTime, QStringLiteral("dd MMM yyyy HH:mm"));
}

QString englishDate(const QDateTime &dateTime) {
    static const QLocale locale(QLocale::English, QLocale::UnitedStates);
    return locale.toString(dateTime, QStringLiteral("dd MMM yyyy HH:mm"));
}

QByteArray usbReceipt(const ReceiptData &d, const QImage &logo) {
    EscPosBuilder p;
    QByteArray b = p.reset();
    // A null logo adds no bytes, and the title then follows the reset directly.
    b += p.image(logo);
    b += p.text(kProductName, title());
    b += p.text(kSubtitle, centred());
    b += p.text(indonesianDate(d.dateTime), centred());
    b += p.rule();
    b += p.text(QStringLiteral("No: ") + d.saleCode, left());
    b += p.text(QStringLiteral("Kasir: ") + d.cashierName, left());
    b += p.rule();
    for (const ReceiptItem &item : d.items) {
        // The name has room for 27 characters and the subtotal for 19. A longer name goes on in
        // the next row below itself, without touching the amount.
        b += p.row({{item.name, 7, left()}, {receiptMoney(item.subtotal), 5, right()}});
        b += p.row({{quantityLine(item), 12, left()}});
    }
    b += p.rule();
    // The summary rows split 8 to 4, which leaves 31 characters for the label and 15 for the
    // amount.
    b += p.row({{QStringLiteral("Subtotal"), 8, left()}, {receiptMoney(d.subtotal), 4, right()}});
    // The discount is stored as a positive number, so the minus sign is added here; zero prints no
    // row.
    if (d.discount > 0)
        b += p.row({{QStringLiteral("Diskon"), 8, left()}, {QStringLiteral("-") + receiptMoney(d.discount), 4, right()}});
    // Only the height is doubled, so the columns hold as many characters as in the rows above.
    b += p.row({{QStringLiteral("TOTAL"), 8, {PosAlign::Left, true, 1, 2}},
                {receiptMoney(d.total), 4, {PosAlign::Right, true, 1, 2}}});
    // An empty text prints as a blank line and also returns the style from the bold total to
    // normal.
    b += p.text(QString(), left());
    b += p.row({{QStringLiteral("Bayar (") + d.paymentLabel + QStringLiteral(")"), 8, left()},
                {receiptMoney(d.amountPaid), 4, right()}});
    // Printed only when money goes back; an exact payment has no such row.
    if (d.change > 0)
        b += p.row({{QStringLiteral("Kembalian"), 8, left()}, {receiptMoney(d.change), 4, right()}});
    b += p.rule();
    b += p.feed(1);
    b += p.text(kThanks, centred());
    b += p.text(kService, centred());
    b += p.feed(3);
    return b;
}

QByteArray bluetoothReceipt(const ReceiptData &d, const QImage &logo) {
    EscPosBuilder p;
    QByteArray b = p.reset();
    b += p.image(logo);
    b += p.text(kProductName, title());
    b += p.text(kSubtitle, centred());
    b += p.text(englishDate(d.dateTime), centred());
    b += p.rule();
    b += p.text(QStringLiteral("No : ") + d.saleCode, left());
    b += p.text(QStringLiteral("Kasir: ") + d.cashierName, left());
    b += p.rule();
    for (const ReceiptItem &item : d.items) {
        // The name has a bold line of its own across the paper, so it does not share the width
        // with the subtotal as in the USB receipt.
        b += p.text(item.name, {PosAlign::Left, true, 1, 1});
        b += p.row({{quantityLine(item), 7, left()}, {receiptMoney(item.subtotal), 5, right()}});
    }
    b += p.rule();
    // An even split gives label and amount 23 characters each.
    b += p.row({{QStringLiteral("Subtotal"), 6, left()}, {receiptMoney(d.subtotal), 6, right()}});
    if (d.discount > 0)
        b += p.row({{QStringLiteral("Diskon"), 6, left()}, {QStringLiteral("-") + receiptMoney(d.discount), 6, right()}});
    // Double width halves the room to 11 characters a column, so a longer total continues in a
    // second row. The builder returns to normal size at the rule that follows.
    b += p.row({{QStringLiteral("TOTAL"), 6, {PosAlign::Left, true, 2, 2}},
                {receiptMoney(d.total), 6, {PosAlign::Right, true, 2, 2}}});
    b += p.rule();
    b += p.row({{QStringLiteral("Bayar (") + d.paymentLabel + QStringLiteral(")"), 6, left()},
                {receiptMoney(d.amountPaid), 6, right()}});
    if (d.change > 0)
        b += p.row({{QStringLiteral("Kembalian"), 6, left()}, {receiptMoney(d.change), 6, right()}});
    b += p.rule();
    b += p.text(kThanks, centred());
    b += p.text(kService, centred());
    b += p.feed(3);
    return b;
}

QByteArray usbTestPage(const QDateTime &now) {
    return testPage(QStringLiteral("Uji Cetak USB"), QStringLiteral("Printer USB berhasil terhubung!"), now);
}

QByteArray bluetoothTestPage(const QDateTime &now) {
    return testPage(QStringLiteral("Uji Cetak Printer"), QStringLiteral("Printer berhasil terhubung!"), now);
}

} // namespace escpos_receipts
