#pragma once
// Modal dialogs that a coroutine awaits without blocking the event loop.
// Buttons: "dialogOk" and "dialogCancel"; the dialog itself "confirmDialog" / "messageDialog".

#include <QColor>
#include <QCoroTask>
#include <QDialog>
#include <QPointer>
#include <QString>
#include <coroutine>
#include <memory>

namespace ui {

// Opens `dialog` window-modal, sized and placed inside the screen (fitToScreen), and completes
// with its result code when it finishes (QDialog::Rejected when it is destroyed first). The
// dialog is not deleted here.
QCoro::Task<int> awaitDialog(QDialog *dialog);

// A yes/no question; true only when the OK button was pressed.
QCoro::Task<bool> confirm(QWidget *parent, const QString &title, const QString &message, const QString &okText,
                          const QString &cancelText = QStringLiteral("Batal"));

// The look of a confirmation whose yes button is a raised button in an accent colour, with an
// icon in that colour before the title: green to create, orange to finalise, red to delete.
struct ConfirmStyle {
    QColor color;      // the yes button's fill and the icon's colour
    QString iconName;  // an icon font name ("add_circle", "warning", "delete"); empty: none
    static ConfirmStyle primary();  // green 0xFF16A34A
    static ConfirmStyle warning();  // orange 0xFFF97316
    static ConfirmStyle danger();   // red 0xFFDC2626
};

// A yes/no question with a styled yes button ("dialogOk") and a grey text button "Batal"
// ("dialogCancel"); true only when the yes button was pressed.
QCoro::Task<bool> confirm(QWidget *parent, const QString &title, const QString &message, const QString &okText,
                          const ConfirmStyle &style, const QString &cancelText = QStringLiteral("Batal"));

// A plain message with one button.
QCoro::Task<> showMessageDialog(QWidget *parent, const QString &title, const QString &message,
                                const QString &okText = QStringLiteral("OK"));

// A visible dialog with `objectName`, or nullptr (tests use this to find what to click).
QDialog *findOpenDialog(const QString &objectName);

} // namespace ui
