#pragma once
// The Linux print dialog: Qt's print dialog picks the printer, the PDF document goes to
// CUPS as it is (or to the file chosen under "Print to File").

#include <platform/print_dialog.h>

namespace platform {

class LinuxPrintDialog : public PrintDialog {
public:
    QCoro::Task<bool> printPdf(QString jobName, QByteArray pdf) override;
};

} // namespace platform
