#pragma once
// Platform service 6: the system print dialog for a finished PDF document.

#include <QByteArray>
#include <QCoroTask>
#include <QString>

namespace platform {

class PrintDialog {
public:
    virtual ~PrintDialog() = default;

    // Shows the print dialog for the document under the job name. True once the document
    // was handed to the chosen printer (or file), false when the user cancelled the dialog.
    // Failures (no dialog, the printer refused the job) are thrown as std::runtime_error.
    virtual QCoro::Task<bool> printPdf(QString jobName, QByteArray pdf) = 0;
};

} // namespace platform
