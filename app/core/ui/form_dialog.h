#pragma once
// The form dialog of the list screens. It checks and saves while it stays open: the submit
// button runs the screen's save; a refused or failed save shows its text in red inside the
// dialog ("formError") and leaves every field as typed; only a successful save closes it.
// While a save runs both buttons are disabled and Esc does not close the dialog.
//
// Objects: the dialog (its objectName), "formTitle", "formError", "formCancel" ("Batal"),
// "formSubmit" ("Simpan" or "Perbarui"); each field carries the objectName it is given and
// its caption label is the field's buddy.

#include <QCoroTask>
#include <QDialog>
#include <QPointer>
#include <functional>

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QScrollArea;
class QVBoxLayout;

namespace ui {

class DigitsField;

class FormDialog : public QDialog {
    Q_OBJECT
public:
    // The save: completes with true when the record was saved (the dialog then closes).
    using Submit = std::function<QCoro::Task<bool>()>;

    FormDialog(QWidget *parent, const QString &objectName, const QString &title, const QString &submitText);
    ~FormDialog() override;

    // Fields, added top to bottom, 12 apart, each under its caption.
    QLineEdit *addText(const QString &objectName, const QString &caption, const QString &text = QString(),
                       const QString &prefix = QString());
    QLineEdit *addPassword(const QString &objectName, const QString &caption);
    DigitsField *addDigits(const QString &objectName, const QString &caption, const QString &text = QString());
    QPlainTextEdit *addMultiline(const QString &objectName, const QString &caption, const QString &text, int lines);
    QComboBox *addChoice(const QString &objectName, const QString &caption);
    QCheckBox *addSwitch(const QString &objectName, const QString &caption, bool checked);
    // Any widget under a caption (empty caption: none).
    QWidget *addField(const QString &caption, QWidget *field);

    void setSubmit(Submit submit) { m_submit = std::move(submit); }
    // Runs the save as the submit button does (nothing while one runs).
    QCoro::Task<> submit();
    bool isBusy() const { return m_busy; }
    // Whether the form may be submitted now (a form that needs a choice first); the submit
    // button is enabled while it may and no save runs.
    void setSubmitAllowed(bool allowed);
    bool isSubmitAllowed() const { return m_allowed; }

    // The red line above the buttons; an empty text hides it.
    void showError(const QString &text);
    QString errorText() const;

    QPushButton *submitButton() const { return m_submitButton; }
    QPushButton *cancelButton() const { return m_cancelButton; }

    void reject() override;

private:
    void setBusy(bool busy);

    QScrollArea *m_scroll = nullptr;
    QVBoxLayout *m_fields = nullptr;
    QLabel *m_error = nullptr;
    QPushButton *m_submitButton = nullptr;
    QPushButton *m_cancelButton = nullptr;
    Submit m_submit;
    bool m_busy = false;
    bool m_allowed = true;
};

// Opens the dialog window-modal and completes when it closes: true when a save closed it,
// false for "Batal", Esc or the window's close button. The dialog is deleted afterwards, and
// password fields are emptied first.
QCoro::Task<bool> runForm(FormDialog *dialog);

} // namespace ui
