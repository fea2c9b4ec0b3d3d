// The Linux print dialog: a cancelled dialog is not reported as printed.
#include "print_dialog_linux.h"

#include <QApplication>
#include <QPrintDialog>
#include <QPrinter>
#include <QTimer>
#include <gtest/gtest.h>

namespace {

// Cancels a print dialog from inside the wait for it: waitFor keeps the event loop running, so a
// 20 ms timer can look through the top-level windows, check the document name of a visible
// QPrintDialog and reject it. The timer must start before the wait, and seenDialog shows that the
// false answer came from a real dialog.
TEST(LinuxPrintDialog, CancelledDialogAnswersFalse) {
    platform::LinuxPrintDialog printing;
    bool seenDialog = false;
    QTimer poll;
    poll.setInterval(20);
    QObject::connect(&poll, &QTimer::timeout, [&] {
        for (QWidget *w : QApplication::topLevelWidgets()) {
            auto *dialog = qobject_cast<QPrintDialog *>(w);
            if (dialog && dialog->isVisible()) {
                seenDialog = true;
                EXPECT_EQ(dialog->printer()->docName(), QStringLiteral("Struk-S-001"));
                dialog->reject();
            }
        }
    });
    poll.start();
    EXPECT_FALSE(QCoro::waitFor(printing.printPdf(QStringLiteral("Struk-S-001"), QByteArray("%PDF-1.4 test"))));
    EXPECT_TRUE(seenDialog);
}

} // namespace
