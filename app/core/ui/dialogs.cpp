/*
 * Builds the program's simple dialogs and lets coroutines wait for them without a nested event
 * loop. makeDialog lays out the title and message, the public functions add their buttons, and
 * awaitDialog shows the dialog and suspends. When it finishes or is destroyed, finishDialog stores
 * the result in a shared DialogState and schedules the waiting coroutine. awaitDialog doesn't
 * delete the dialog; whoever made it does that after the wait.
 */
#include "core/ui/dialogs.h"
#include "core/ui/shown_text.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

#include "core/ui/icons.h"
#include "core/ui/screen_room.h"
#include "core/utils/deferred_resume.h"

namespace ui {

namespace {

// Held by shared_ptr from both the signal handlers and the awaiter, so the result can still be
// read after the dialog is gone. waiter is null unless a coroutine is suspended on it.
struct DialogState {
    bool done = false;
    int result = QDialog::Rejected;
    std::coroutine_handle<> waiter;
};

// If the dialog is already done when it is awaited, await_ready skips the suspension and the
// stored result is returned at once.
struct DialogAwaiter {
    std::shared_ptr<DialogState> state;
    bool await_ready() const noexcept { return state->done; }
    void await_suspend(std::coroutine_handle<> h) noexcept { state->waiter = h; }
    int await_resume() const noexcept { return state->result; }
};

// Only the first call counts. A dialog that is accepted and later deleted reports twice, and the
// Rejected sent by destroyed must not replace the Accepted stored before it.
void finishDialog(const std::shared_ptr<DialogState> &state, int result) {
    if (state->done) return;
    state->done = true;
    state->result = result;
    // The coroutine is not resumed here, because this runs inside a signal of the dialog, possibly
    // during its destruction, and the coroutine goes on to use the dialog. The handle is cleared
    // first so that it is handed over once.
    if (auto h = state->waiter) {
        state->waiter = nullptr;
        // From the event loop; at the latest when the application object goes away.
        coro::resumeLater(h);
    }
}

QDialog *makeDialog(QWidget *parent, const QString &objectName, const QString &title, const QString &message) {
    auto *dialog = new QDialog(parent ? parent->window() : nullptr);
    dialog->setObjectName(objectName);
    dialog->setWindowTitle(title);
    // Closing must only hide the dialog, since callers such as pickDate read their answer from it
    // afterwards and then delete it themselves.
    dialog->setAttribute(Qt::WA_DeleteOnClose, false);
    dialog->setMinimumWidth(360);
    auto *layout = new QVBoxLayout(dialog);
    layout->setContentsMargins(24, 24, 24, 16);
    layout->setSpacing(16);
    auto *titleLabel = new QLabel(shownText(title), dialog);
    // The styled confirm() finds both labels again by their object names, so renaming one here
    // would make its lookup return null.
    titleLabel->setObjectName(QStringLiteral("dialogTitle"));
    titleLabel->setStyleSheet(QStringLiteral("font-size: 18px; font-weight: bold;"));
    titleLabel->setWordWrap(true);
    titleLabel->setTextFormat(Qt::PlainText);
    layout->addWidget(titleLabel);
    auto *messageLabel = new QLabel(shownText(message), dialog);
    messageLabel->setObjectName(QStringLiteral("dialogMessage"));
    messageLabel->setWordWrap(true);
    messageLabel->setTextFormat(Qt::PlainText);  // messages may carry names from the server
    layout->addWidget(messageLabel);
    return dialog;
}

} // namespace

QCoro::Task<int> awaitDialog(QDialog *dialog) {
    if (!dialog) co_return QDialog::Rejected;
    auto state = std::make_shared<DialogState>();
    QObject::connect(dialog, &QDialog::finished, dialog, [state](int r) { finishDialog(state, r); });
    // Covers a dialog deleted without finishing, for example along with its parent; without this
    // the coroutine would wait forever.
    QObject::connect(dialog, &QObject::destroyed, [state] { finishDialog(state, QDialog::Rejected); });
    // Set before show(), as a change of modality has no effect on a window already visible. With a
    // parent only that window and those above it are blocked, otherwise the whole application.
    dialog->setWindowModality(dialog->parentWidget() ? Qt::WindowModal : Qt::ApplicationModal);
    fitToScreen(dialog);
    dialog->show();
    // A named awaiter: this compiler destroys a temporary one in a co_await twice.
    DialogAwaiter awaiter{state};
    co_return co_await awaiter;
}

// The strings are references that may not outlive the wait, so they are read only before the
// co_await. Keep it so, or copy them first. Anything but OK, such as Escape or the dialog's
// deletion, gives false.
QCoro::Task<bool> confirm(QWidget *parent, const QString &title, const QString &message, const QString &okText,
                          const QString &cancelText) {
    QPointer<QDialog> dialog = makeDialog(parent, QStringLiteral("confirmDialog"), title, message);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    auto *cancel = new QPushButton(cancelText, dialog);
    cancel->setObjectName(QStringLiteral("dialogCancel"));
    cancel->setProperty("variant", QStringLiteral("text"));
    auto *ok = new QPushButton(okText, dialog);
    ok->setObjectName(QStringLiteral("dialogOk"));
    ok->setProperty("variant", QStringLiteral("text"));
    ok->setDefault(true);
    buttons->addWidget(cancel);
    buttons->addWidget(ok);
    // The cast relies on makeDialog giving the dialog a QVBoxLayout.
    static_cast<QVBoxLayout *>(dialog->layout())->addLayout(buttons);
    QObject::connect(cancel, &QPushButton::clicked, dialog, &QDialog::reject);
    QObject::connect(ok, &QPushButton::clicked, dialog, &QDialog::accept);
    const int result = co_await awaitDialog(dialog);
    if (dialog) dialog->deleteLater();
    co_return result == QDialog::Accepted;
}

ConfirmStyle ConfirmStyle::primary() { return {QColor(0xFF16A34A), ui::iconName("add_circle")}; }
ConfirmStyle ConfirmStyle::warning() { return {QColor(0xFFF97316), ui::iconName("warning_amber")}; }
ConfirmStyle ConfirmStyle::danger() { return {QColor(0xFFDC2626), ui::iconName("delete_outline")}; }

QCoro::Task<bool> confirm(QWidget *parent, const QString &title, const QString &message, const QString &okText,
                          const ConfirmStyle &style, const QString &cancelText) {
    QPointer<QDialog> dialog = makeDialog(parent, QStringLiteral("confirmDialog"), title, message);
    auto *layout = static_cast<QVBoxLayout *>(dialog->layout());
    // Without an icon the title stays where makeDialog put it.
    if (!style.iconName.isEmpty()) {
        // The title row: the icon in the style's colour before the bold title.
        auto *titleLabel = dialog->findChild<QLabel *>(QStringLiteral("dialogTitle"));
        auto *row = new QHBoxLayout;
        row->setSpacing(10);
        auto *icon = iconLabel(style.iconName, 24, dialog, style.color);
        icon->setObjectName(QStringLiteral("dialogIcon"));
        // The title is taken out of the column before it joins the row. The message is then at
        // index 0, so inserting the row there puts it back on top.
        layout->removeWidget(titleLabel);
        row->addWidget(icon);
        row->addWidget(titleLabel, 1);
        layout->insertLayout(0, row);
    }
    auto *messageLabel = dialog->findChild<QLabel *>(QStringLiteral("dialogMessage"));
    messageLabel->setStyleSheet(QStringLiteral("color: #94A3B8;"));
    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    auto *cancel = new QPushButton(cancelText, dialog);
    cancel->setObjectName(QStringLiteral("dialogCancel"));
    cancel->setProperty("variant", QStringLiteral("text"));
    cancel->setStyleSheet(QStringLiteral("color: #64748B;"));
    auto *ok = new QPushButton(okText, dialog);
    ok->setObjectName(QStringLiteral("dialogOk"));
    ok->setMinimumHeight(48);
    // name() gives the colour as #rrggbb without its alpha, so primary() yields #16a34a.
    ok->setStyleSheet(QStringLiteral("QPushButton { background-color: %1; color: white; font-weight: bold; border: none;"
                                     " border-radius: 8px; padding: 0 20px; }")
                          .arg(style.color.name()));
    ok->setDefault(true);
    buttons->addWidget(cancel);
    buttons->addWidget(ok);
    layout->addLayout(buttons);
    QObject::connect(cancel, &QPushButton::clicked, dialog, &QDialog::reject);
    QObject::connect(ok, &QPushButton::clicked, dialog, &QDialog::accept);
    const int result = co_await awaitDialog(dialog);
    // Null if the dialog was deleted during the wait, in which case there is nothing left to
    // delete.
    if (dialog) dialog->deleteLater();
    co_return result == QDialog::Accepted;
}

QCoro::Task<> showMessageDialog(QWidget *parent, const QString &title, const QString &message, const QString &okText) {
    QPointer<QDialog> dialog = makeDialog(parent, QStringLiteral("messageDialog"), title, message);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    auto *ok = new QPushButton(okText, dialog);
    ok->setObjectName(QStringLiteral("dialogOk"));
    ok->setProperty("variant", QStringLiteral("text"));
    ok->setDefault(true);
    buttons->addWidget(ok);
    static_cast<QVBoxLayout *>(dialog->layout())->addLayout(buttons);
    QObject::connect(ok, &QPushButton::clicked, dialog, &QDialog::accept);
    // The result is ignored: OK, Escape and closing the window all just end the wait.
    co_await awaitDialog(dialog);
    if (dialog) dialog->deleteLater();
}

// Dialogs with a parent are found too, as each is a window of its own. The visibility check passes
// over one that has finished but is not deleted yet. If several match, the first in Qt's list is
// returned.
QDialog *findOpenDialog(const QString &objectName) {
    const auto tops = QApplication::topLevelWidgets();
    for (QWidget *w : tops) {
        auto *d = qobject_cast<QDialog *>(w);
        if (d && d->isVisible() && d->objectName() == objectName) return d;
    }
    return nullptr;
}

} // namespace ui
