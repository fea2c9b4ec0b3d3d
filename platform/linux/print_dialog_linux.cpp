/*
 * Shows the print dialog and then delivers the finished PDF itself, to a file or to CUPS. QPrinter
 * is never painted on; it only carries the choices made in the dialog. printPdf() suspends while
 * the dialog is open, so the event loop keeps running.
 */
#include "print_dialog_linux.h"

#include <QApplication>
#include <QCoroSignal>
#include <QPrintDialog>
#include <QPrinter>
#include <QSaveFile>

#include <cups/cups.h>

#include <memory>
#include <stdexcept>

namespace platform {

namespace {

void writeFile(const QString &path, const QByteArray &pdf) {
    // QSaveFile replaces the target only on commit(), so a failed write leaves an existing file as
    // it was.
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(pdf) != pdf.size() || !file.commit())
        throw std::runtime_error("Cannot write " + path.toStdString() + ": " + file.errorString().toStdString());
}

void sendToCups(const QString &printerName, const QString &jobName, int copies, const QByteArray &pdf) {
    const QByteArray dest = printerName.toUtf8();
    const QByteArray title = jobName.toUtf8();
    cups_option_t *options = nullptr;
    int optionCount = 0;
    // A single copy needs no option; 3 copies send copies=3. The options are freed right after the
    // job is created, before anything can throw.
    if (copies > 1) optionCount = cupsAddOption("copies", QByteArray::number(copies).constData(), optionCount, &options);
    const int job = cupsCreateJob(CUPS_HTTP_DEFAULT, dest.constData(), title.constData(), optionCount, options);
    cupsFreeOptions(optionCount, options);
    if (job == 0) throw std::runtime_error(std::string("The printer refused the job: ") + cupsLastErrorString());
    if (cupsStartDocument(CUPS_HTTP_DEFAULT, dest.constData(), job, title.constData(), CUPS_FORMAT_PDF, 1) !=
            HTTP_STATUS_CONTINUE ||
        cupsWriteRequestData(CUPS_HTTP_DEFAULT, pdf.constData(), static_cast<size_t>(pdf.size())) != HTTP_STATUS_CONTINUE) {
        // Copied first, because the two CUPS calls below can replace the last error. Cancelling
        // keeps a partly sent job from staying in the queue.
        const std::string reason = cupsLastErrorString();
        cupsFinishDocument(CUPS_HTTP_DEFAULT, dest.constData());
        cupsCancelJob(dest.constData(), job);
        throw std::runtime_error("Sending the job to the printer failed: " + reason);
    }
    if (cupsFinishDocument(CUPS_HTTP_DEFAULT, dest.constData()) != IPP_STATUS_OK)
        throw std::runtime_error(std::string("The printer refused the job: ") + cupsLastErrorString());
}

} // namespace

QCoro::Task<bool> LinuxPrintDialog::printPdf(QString jobName, QByteArray pdf) {
    if (pdf.isEmpty()) throw std::runtime_error("Nothing to print");
    // Lives in the coroutine across the wait, as the dialog holds only a plain pointer to it.
    auto printer = std::make_shared<QPrinter>(QPrinter::HighResolution);
    printer->setDocName(jobName);

    // The parent window may delete the dialog while it is open, hence the QPointer and the checks
    // after the wait.
    QPointer<QPrintDialog> dialog = new QPrintDialog(printer.get(), QApplication::activeWindow());
    dialog->setObjectName(QStringLiteral("printDialog"));
    dialog->setAttribute(Qt::WA_DeleteOnClose, false);
    dialog->open();
    const int result = co_await qCoro(dialog.data(), &QDialog::finished);
    const bool accepted = dialog && result == QDialog::Accepted;
    if (dialog) dialog->deleteLater();
    if (!accepted) co_return false;

    // An output file name means the user chose printing to a file, so CUPS is not involved.
    if (!printer->outputFileName().isEmpty()) {
        writeFile(printer->outputFileName(), pdf);
        co_return true;
    }
    if (printer->printerName().isEmpty()) throw std::runtime_error("No printer was chosen");
    sendToCups(printer->printerName(), jobName, printer->copyCount(), pdf);
    co_return true;
}

} // namespace platform
