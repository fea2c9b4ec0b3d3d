/*
 * Builds a dialog from a title, a scrolling column of captioned fields, an error line and two
 * buttons, and runs its save as a coroutine. The methods that add inputs end in addField(), which
 * puts each one into the dialog's widget tree, so the returned pointers are owned by the dialog.
 * Submitting awaits the m_submit callback with the dialog busy; it closes as accepted when the
 * callback yields true and otherwise stays open with its input. runForm() waits for the dialog to
 * finish, wipes hidden inputs and disposes of it.
 */
#include "core/ui/form_dialog.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFontMetrics>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

#include "core/app_theme.h"
#include "core/ui/dialogs.h"
#include "core/ui/digits_field.h"
#include "core/ui/shown_text.h"

namespace ui {

// The dialog is owned by the parent's top-level window, so deleting only the widget that opened it
// does not delete the dialog.
FormDialog::FormDialog(QWidget *parent, const QString &objectName, const QString &title, const QString &submitText)
    : QDialog(parent ? parent->window() : nullptr) {
    setObjectName(objectName);
    setWindowTitle(title);
    setMinimumWidth(420);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(24, 24, 24, 16);
    layout->setSpacing(16);

    auto *titleLabel = new QLabel(title, this);
    titleLabel->setObjectName(QStringLiteral("formTitle"));
    // Markup in a title is shown as typed instead of being read as rich text.
    titleLabel->setTextFormat(Qt::PlainText);
    titleLabel->setStyleSheet(QStringLiteral("font-size: 18px; font-weight: bold;"));
    layout->addWidget(titleLabel);

    // The fields scroll when the screen is short (fitToScreen gives them the height it leaves).
    auto *scroll = m_scroll = new QScrollArea(this);
    scroll->setObjectName(QStringLiteral("formScroll"));
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    auto *host = new QWidget(scroll);
    m_fields = new QVBoxLayout(host);
    m_fields->setContentsMargins(0, 0, 4, 0);
    m_fields->setSpacing(12);
    // The stretch stays the last item and pushes the fields to the top; addField() inserts before
    // it.
    m_fields->addStretch(1);
    scroll->setWidget(host);
    layout->addWidget(scroll, 1);

    m_error = new QLabel(this);
    m_error->setObjectName(QStringLiteral("formError"));
    m_error->setTextFormat(Qt::PlainText);
    m_error->setWordWrap(true);
    m_error->setStyleSheet(QStringLiteral("color: #DC2626; font-weight: bold;"));
    // A hidden label takes no room in the layout, so the buttons move down only when there is an
    // error.
    m_error->hide();
    layout->addWidget(m_error);

    auto *buttons = new QHBoxLayout;
    buttons->addStretch(1);
    m_cancelButton = new QPushButton(QStringLiteral("Batal"), this);
    m_cancelButton->setObjectName(QStringLiteral("formCancel"));
    // Push buttons in a QDialog are autoDefault at first; a focused Cancel would then take the
    // Enter key from the submit button.
    m_cancelButton->setAutoDefault(false);
    m_cancelButton->setProperty("variant", QStringLiteral("text"));
    m_submitButton = new QPushButton(submitText, this);
    m_submitButton->setObjectName(QStringLiteral("formSubmit"));
    m_submitButton->setDefault(true);
    m_submitButton->setMinimumHeight(40);
    // Disabled (a save running, a choice missing), the theme's disabled fill and label.
    m_submitButton->setStyleSheet(
        QStringLiteral("QPushButton#formSubmit { font-weight: bold; border: none; border-radius: 8px; padding: 0 20px; }"
                       "QPushButton#formSubmit:enabled { background-color: %1; color: white; }")
            .arg(QColor(AppTheme::accent).name()));
    buttons->addWidget(m_cancelButton);
    buttons->addWidget(m_submitButton);
    layout->addLayout(buttons);

    connect(m_cancelButton, &QPushButton::clicked, this, &FormDialog::reject);
    // The returned task is dropped on purpose: a QCoro task starts at once and runs on without its
    // handle.
    connect(m_submitButton, &QPushButton::clicked, this, [this] { submit(); });
}

FormDialog::~FormDialog() = default;

QWidget *FormDialog::addField(const QString &caption, QWidget *field) {
    auto *box = new QWidget;
    auto *column = new QVBoxLayout(box);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(4);
    if (!caption.isEmpty()) {
        auto *label = new QLabel(caption, box);
        // The name has to be set on the field before this call: "qty" gives its caption the name
        // "qtyLabel".
        label->setObjectName(field->objectName() + QStringLiteral("Label"));
        label->setTextFormat(Qt::PlainText);
        label->setStyleSheet(QStringLiteral("color: #64748B; font-size: 12px;"));
        label->setBuddy(field);
        column->addWidget(label);
    }
    field->setParent(box);
    column->addWidget(field);
    // The index is that of the stretch: with two fields in place count() is 3, and the new box
    // goes in at 2.
    m_fields->insertWidget(m_fields->count() - 1, box);
    return field;
}

QLineEdit *FormDialog::addText(const QString &objectName, const QString &caption, const QString &text,
                               const QString &prefix) {
    auto *edit = new QLineEdit(text);
    edit->setObjectName(objectName);
    edit->setAccessibleName(caption);
    edit->setMinimumHeight(36);
    if (prefix.isEmpty()) return static_cast<QLineEdit *>(addField(caption, edit));
    // A fixed text before the input ("Rp ").
    auto *row = new QWidget;
    row->setObjectName(objectName + QStringLiteral("Row"));
    auto *line = new QHBoxLayout(row);
    line->setContentsMargins(0, 0, 0, 0);
    line->setSpacing(6);
    // The trailing space of a prefix such as "Rp " is dropped, since the row's spacing already
    // separates it from the input.
    auto *pre = new QLabel(prefix.trimmed(), row);
    pre->setObjectName(objectName + QStringLiteral("Prefix"));
    line->addWidget(pre);
    edit->setParent(row);
    line->addWidget(edit, 1);
    addField(caption, row);
    // addField() named the caption after the row and made the row its buddy. The row itself takes
    // no input, so the buddy becomes the edit. With an empty caption there is no label to find.
    if (auto *label = row->parentWidget()->findChild<QLabel *>(objectName + QStringLiteral("RowLabel")))
        label->setBuddy(edit);
    return edit;
}

QLineEdit *FormDialog::addPassword(const QString &objectName, const QString &caption) {
    QLineEdit *edit = addText(objectName, caption);
    edit->setEchoMode(QLineEdit::Password);
    // These hints ask an on-screen keyboard not to predict or store what is typed.
    edit->setInputMethodHints(Qt::ImhHiddenText | Qt::ImhSensitiveData | Qt::ImhNoPredictiveText);
    return edit;
}

DigitsField *FormDialog::addDigits(const QString &objectName, const QString &caption, const QString &text) {
    // The start text passes the field's own filter too, so "12 pcs" begins as "12".
    auto *edit = new DigitsField(text, nullptr);
    edit->setObjectName(objectName);
    edit->setAccessibleName(caption);
    edit->setMinimumHeight(36);
    return static_cast<DigitsField *>(addField(caption, edit));
}

QPlainTextEdit *FormDialog::addMultiline(const QString &objectName, const QString &caption, const QString &text,
                                         int lines) {
    auto *edit = new QPlainTextEdit(text);
    edit->setObjectName(objectName);
    edit->setAccessibleName(caption);
    // Tab moves on to the next field instead of putting a tab into the text.
    edit->setTabChangesFocus(true);
    const int lineHeight = QFontMetrics(edit->font()).lineSpacing();
    // Zero or fewer lines count as one. Three lines at a line spacing of 18 give a height of 70;
    // longer text scrolls inside.
    edit->setFixedHeight(lineHeight * std::max(1, lines) + 16);
    return static_cast<QPlainTextEdit *>(addField(caption, edit));
}

QComboBox *FormDialog::addChoice(const QString &objectName, const QString &caption) {
    auto *combo = new QComboBox;
    combo->setObjectName(objectName);
    combo->setAccessibleName(caption);
    combo->setMinimumHeight(36);
    return static_cast<QComboBox *>(addField(caption, combo));
}

QCheckBox *FormDialog::addSwitch(const QString &objectName, const QString &caption, bool checked) {
    auto *box = new QCheckBox(caption);
    box->setObjectName(objectName);
    box->setChecked(checked);
    // The check box draws its own caption, so addField() gets an empty one and makes no label.
    return static_cast<QCheckBox *>(addField(QString(), box));
}

void FormDialog::showError(const QString &text) {
    m_error->setText(shownText(text)); // often the server's message
    // An empty text hides the line, which is how submit() clears the error of the last attempt.
    m_error->setVisible(!text.isEmpty());
}

// isVisible() is also false while the dialog itself is hidden, so an error is reported only while
// the form is showing.
QString FormDialog::errorText() const { return m_error->isVisible() ? m_error->text() : QString(); }

void FormDialog::setBusy(bool busy) {
    m_busy = busy;
    // Both conditions count, so the end of a save does not enable the button while submitting is
    // still disallowed.
    m_submitButton->setEnabled(!busy && m_allowed);
    m_cancelButton->setEnabled(!busy);
}

void FormDialog::setSubmitAllowed(bool allowed) {
    m_allowed = allowed;
    m_submitButton->setEnabled(!m_busy && m_allowed);
}

void FormDialog::reject() {
    // Escape and closing the window come through here as well as Cancel, so none of them ends the
    // dialog during a save.
    if (m_busy) return; // the save that runs decides
    QDialog::reject();
}

QCoro::Task<> FormDialog::submit() {
    // The busy check keeps a second press from starting the callback twice.
    if (m_busy || !m_allowed || !m_submit) co_return;
    // The dialog can be destroyed while the save is awaited; after the co_await, members are
    // touched only once this pointer has been checked.
    QPointer<FormDialog> self(this);
    showError(QString());
    setBusy(true);
    bool saved = false;
    try {
        // The copy lives in the coroutine's frame. Running m_submit itself would lose the
        // callback's captures if the dialog were destroyed during the save.
        const Submit run = m_submit;
        saved = co_await run();
    } catch (const std::exception &e) {
        // saved is still false here, so the dialog stays open with this message and the user can
        // try again.
        if (self) showError(QStringLiteral("Terjadi kesalahan: ") + QString::fromUtf8(e.what()));
    }
    if (!self) co_return;
    setBusy(false);
    // A dialog hidden while the save ran is not finished a second time.
    if (saved && isVisible()) done(QDialog::Accepted);
}

QCoro::Task<bool> runForm(FormDialog *dialog) {
    // A dialog destroyed early also completes the wait, with Rejected; the guard is then null and
    // the answer is false.
    QPointer<FormDialog> guard(dialog);
    const int result = co_await awaitDialog(dialog);
    if (guard) {
        // No typed password outlives its dialog.
        for (QLineEdit *edit : guard->findChildren<QLineEdit *>())
            if (edit->echoMode() != QLineEdit::Normal) edit->clear();
        // Deletion waits for the event loop, because submit() may still be inside done() on this
        // dialog.
        guard->deleteLater();
    }
    co_return result == QDialog::Accepted;
}

} // namespace ui
