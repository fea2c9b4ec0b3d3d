#pragma once
// Test double of the system print dialog: records each job and answers as told.

#include <platform/print_dialog.h>

#include <QByteArray>
#include <QStringList>
#include <vector>

class FakePrintDialog : public platform::PrintDialog {
public:
    bool accept = true;     // false: the user cancels
    bool fail = false;      // true: the dialog cannot be shown

    QStringList jobNames;
    std::vector<QByteArray> documents;

    QCoro::Task<bool> printPdf(QString jobName, QByteArray pdf) override;
};
