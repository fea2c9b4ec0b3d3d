#pragma once
// The fallback receipt outputs: the PDF receipt in the system print dialog, and the USB
// printer while one is connected.

#include "services/print/receipt_data.h"

#include <QByteArray>
#include <memory>

// The PDF receipt through the system print dialog, under the job name "Struk-" and the
// sale code. False when the user cancelled the dialog or the receipt could not be made.
class DesktopPrintService : public BasePrintService {
public:
    QCoro::Task<bool> printReceipt(ReceiptData data) override;

    // The one-page PDF receipt, 80 mm wide and as tall as its content, set in the
    // assets' ABeeZee and Noto Sans Bold (embedded). Throws std::runtime_error when a font
    // cannot be loaded; a missing logo only leaves the logo out.
    static QByteArray buildReceiptPdf(const ReceiptData &data);
    // The print job's name, which the print dialog also offers as the file name of "Print to
    // File": "Struk-" and the sale code with every character that a file name cannot hold
    // ("/", "\\", ":", "*", "?", quotes, "<", ">", "|", control characters) as "-".
    static QString jobName(const QString &saleCode);
};

// The USB receipt while a USB printer is connected, else false at once.
class DesktopThermalPrintService : public BasePrintService {
public:
    QCoro::Task<bool> printReceipt(ReceiptData data) override;
};

// The fallback output for the current USB state, made anew on every call.
std::unique_ptr<BasePrintService> printService();
