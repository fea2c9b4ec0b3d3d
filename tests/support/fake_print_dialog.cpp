/*
 * Records name and bytes before any failure is thrown, so failed jobs count too.
 */
#include "fake_print_dialog.h"

#include <stdexcept>

QCoro::Task<bool> FakePrintDialog::printPdf(QString jobName, QByteArray pdf) {
    jobNames << jobName;
    documents.push_back(pdf);
    if (fail) throw std::runtime_error("no print dialog");
    co_return accept;
}
