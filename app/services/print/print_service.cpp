/*
 * Sends a receipt to the first output that takes it and, separately, turns a receipt into a PDF
 * and hands it to a viewer. In printing, an output that answers false moves the receipt on to the
 * next, and the last answer is the caller's. The preview runs in a fixed order: render, prepare
 * the folder, write, narrow the permissions, open; a standard exception from a step ends in one
 * handler that logs the step and answers false. The folder and viewer setters write process-wide
 * slots that the preview reads without a lock.
 */
#include "services/print/print_service.h"

#include "services/print/bluetooth_print_service.h"
#include "services/print/desktop_print_service.h"
#include "services/print/usb_print_service.h"

#include <QDesktopServices>
#include <QDir>
#include <QSaveFile>
#include <QUrl>

#include <cstdio>
#include <stdexcept>

#ifdef Q_OS_UNIX
#include <cerrno>
#include <cstring>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace {

class DesktopFileViewer : public FileViewer {
public:
    bool open(const QString &filePath) override { return QDesktopServices::openUrl(QUrl::fromLocalFile(filePath)); }
};

std::shared_ptr<FileViewer> &viewerSlot() {
    static std::shared_ptr<FileViewer> viewer;
    return viewer;
}

QString &folderSlot() {
    static QString folder;
    return folder;
}

std::shared_ptr<FileViewer> currentViewer() {
    // A null slot is filled on demand, so setFileViewer(nullptr) brings the desktop viewer back at
    // the next preview.
    if (!viewerSlot()) viewerSlot() = std::make_shared<DesktopFileViewer>();
    return viewerSlot();
}

// Makes sure the folder exists, is a real folder of this user and is closed to others.
void ensurePrivateFolder(const QString &folder) {
#ifdef Q_OS_UNIX
    const QByteArray path = QFile::encodeName(folder);
    // mkdir makes one level only, so the parent must exist. An existing entry is accepted here and
    // judged by the checks below.
    if (::mkdir(path.constData(), 0700) != 0 && errno != EEXIST)
        throw std::runtime_error("Cannot create " + folder.toStdString() + ": " + std::strerror(errno));
    struct stat st {};
    // lstat looks at the entry itself: a symbolic link fails the folder test even when it points
    // to a folder.
    if (::lstat(path.constData(), &st) != 0)
        throw std::runtime_error("Cannot read " + folder.toStdString() + ": " + std::strerror(errno));
    if (!S_ISDIR(st.st_mode) || st.st_uid != ::getuid())
        throw std::runtime_error(folder.toStdString() + " is not a folder of this user");
    // 077 selects the group and other bits: mode 0755 leaves 055 and is changed to 0700, while
    // 0700 leaves 0 and needs no call.
    if ((st.st_mode & 077) != 0 && ::chmod(path.constData(), 0700) != 0)
        throw std::runtime_error("Cannot close " + folder.toStdString() + " to other users");
#else
    if (!QDir().mkpath(folder)) throw std::runtime_error("Cannot create " + folder.toStdString());
#endif
}

} // namespace

QCoro::Task<bool> PrintService::printReceipt(ReceiptData data) {
    UsbPrintService &usb = UsbPrintService::instance();
    // Awaited answers are named before they are tested: this compiler leaks the frame of a
    // coroutine that awaits inside an if condition.
    if (usb.connected()) {
        const bool printed = co_await usb.printReceipt(data);
        if (printed) co_return true;
    }

    BluetoothPrintService &bluetooth = BluetoothPrintService::instance();
    const bool bluetoothConnected = co_await bluetooth.isConnected();
    if (bluetoothConnected) {
        const bool printed = co_await bluetooth.printReceipt(data);
        if (printed) co_return true;
    }

    // A second USB attempt while a USB printer is connected, else the print dialog.
    co_return co_await printService()->printReceipt(std::move(data));
}

QString PrintService::previewFolder() {
    if (!folderSlot().isEmpty()) return folderSlot();
#ifdef Q_OS_UNIX
    return QDir::tempPath() + QStringLiteral("/brevolan-") + QString::number(::getuid());
#else
    return QDir::tempPath() + QStringLiteral("/brevolan");
#endif
}

void PrintService::setPreviewFolder(const QString &folder) { folderSlot() = folder; }

void PrintService::setFileViewer(std::shared_ptr<FileViewer> viewer) { viewerSlot() = std::move(viewer); }

// Replaces character by character, so "INV/12 A" becomes "INV_12_A". With "/" gone, the code
// cannot add a folder level to the path.
QString PrintService::previewFilePath(const QString &saleCode) {
    QString safe;
    safe.reserve(saleCode.size());
    for (const QChar c : saleCode) {
        const bool keep = (c >= QLatin1Char('a') && c <= QLatin1Char('z')) || (c >= QLatin1Char('A') && c <= QLatin1Char('Z')) ||
                          (c >= QLatin1Char('0') && c <= QLatin1Char('9')) || c == QLatin1Char('-') || c == QLatin1Char('_') ||
                          c == QLatin1Char('.');
        safe.append(keep ? c : QLatin1Char('_'));
    }
    // A code taken from ReceiptData has at most 96 characters already; the limit matters for
    // direct callers and holds the file name to 169 characters.
    safe.truncate(150);
    return previewFolder() + QStringLiteral("/brevolan_struk_") + safe + QStringLiteral(".pdf");
}

QCoro::Task<bool> PrintService::printPdfPreview(ReceiptData data) {
    // Declared outside the try block so that the handler can name the step that failed.
    QString step = QStringLiteral("building the PDF receipt");
    try {
        const QByteArray pdf = DesktopPrintService::buildReceiptPdf(data);

        step = QStringLiteral("preparing the preview folder");
        ensurePrivateFolder(previewFolder());

        const QString path = previewFilePath(data.saleCode);
        step = QStringLiteral("writing ") + path;
        // QSaveFile writes to a temporary file and renames it on commit(), so a failed or short
        // write leaves an earlier preview as it was.
        QSaveFile file(path);
        if (!file.open(QIODevice::WriteOnly) || file.write(pdf) != pdf.size() || !file.commit())
            throw std::runtime_error("Cannot write " + path.toStdString() + ": " + file.errorString().toStdString());
        QFile::setPermissions(path, QFileDevice::ReadOwner | QFileDevice::WriteOwner);

        step = QStringLiteral("opening ") + path;
        if (!currentViewer()->open(path)) throw std::runtime_error("No viewer could open " + path.toStdString());
        co_return true;
    } catch (const std::exception &e) {
        std::fprintf(stdout, "printPdfPreview error: %s\n    at PrintService::printPdfPreview while %s\n", e.what(),
                     step.toLocal8Bit().constData());
        std::fflush(stdout);
    }
    co_return false;
}
