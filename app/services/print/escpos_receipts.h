#pragma once
// The ESC/POS byte streams of the thermal receipts and test pages.

#include "services/print/receipt_data.h"

#include <QByteArray>
#include <QDateTime>
#include <QImage>

namespace escpos_receipts {

// A null logo leaves the logo out.
QByteArray usbReceipt(const ReceiptData &data, const QImage &logo = {});
QByteArray bluetoothReceipt(const ReceiptData &data, const QImage &logo = {});

QByteArray usbTestPage(const QDateTime &now);
QByteArray bluetoothTestPage(const QDateTime &now);

// "dd MMM yyyy HH:mm" with Indonesian (Des) or English (Dec) month abbreviations.
QString indonesianDate(const QDateTime &dateTime);
QString englishDate(const QDateTime &dateTime);

} // namespace escpos_receipts
