#pragma once
// Modal dialogs that a coroutine awaits without blocking the event loop.
// Buttons: "dialogOk" and "dialogCancel"; the dialog itself "confirmDialog" / "messageDialog".

#include <QCoroTask>
#include <QDialog>
#include <QPointer>
#include <QString>
#include <coroutine>
#include <memory>

namespace ui {

// Opens `dialog` window-modal and completes with its result code when it finishes
// (QDialog::Rejected when it is destroyed first). The dialog is not deleted here.
QCoro::Task<int> awaitDialog(QDialog *dialog);

// A yes/no question; true only when the OK button was pressed.
QCoro::Task<bool> confirm(QWidget *parent, const QString &title, const QString &message, const QString &okText,
                          const QString &cancelText = QStringLiteral("Batal"));

// A plain message with one button.
QCoro::Task<> showMessageDialog(QWidget *parent, const QString &title, const QString &message,
                                const QString &okText = QStringLiteral("OK"));

// A visible dialog with `objectName`, or nullptr (tests use this to find what to click).
QDialog *findOpenDialog(const QString &objectName);

} // namespace ui
