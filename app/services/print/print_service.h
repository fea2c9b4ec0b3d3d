#pragma once
// Receipt routing: the USB printer, then the Bluetooth printer, then the PDF receipt in
// the system print dialog (only while no USB printer is connected). And the PDF preview.
//
// The checkout's "Cetak Struk" calls PrintService::printReceipt(receipt); the settings
// screen's demonstration receipt calls PrintService::printPdfPreview(receipt).

#include "services/print/receipt_data.h"

#include <QString>
#include <memory>

// Opens a file in the desktop's default viewer, without a shell.
class FileViewer {
public:
    virtual ~FileViewer() = default;
    virtual bool open(const QString &filePath) = 0;
};

class PrintService {
public:
    PrintService() = delete;

    // True when the receipt came out of a printer or was handed to the print dialog.
    static QCoro::Task<bool> printReceipt(ReceiptData data);

    // Writes the PDF receipt to "brevolan_struk_<sale code>.pdf" in the preview folder
    // (replacing an older file of that name) and opens it in the default viewer.
    // On failure writes "printPdfPreview error: ..." to standard output and answers false.
    static QCoro::Task<bool> printPdfPreview(ReceiptData data);

    // The preview file's path for a sale code: only letters, digits, "-", "_" and "."
    // of the code are kept ("/" and anything else become "_").
    static QString previewFilePath(const QString &saleCode);

    // The folder previews go to: by default a folder of the temporary folder that only
    // this user may enter, made on first use. Tests set their own folder and viewer.
    static QString previewFolder();
    static void setPreviewFolder(const QString &folder);
    static void setFileViewer(std::shared_ptr<FileViewer> viewer);   // null: the desktop's default
};
