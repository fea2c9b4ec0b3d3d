#pragma once
// The entry form of a journal: adds an entry, or changes the one of a row. It checks the name
// and the amount and builds the record; the journal screen sends it (saveRequested) and closes
// the form on success. Neither Escape nor a click outside closes it.
//
// Objects: "journalForm", "journalFormTitle", "journalClose", "journalName", "journalAmount",
// "journalCategory" (item data: the key), "journalDate" (a button showing the date),
// "journalNotes", "journalCancel", "journalSave".

#include <QCoroTask>
#include <QDate>
#include <QDateTime>
#include <QString>
#include <optional>

#include "core/json.h"
#include "screens/finance/finance_ui.h"
#include "screens/finance/journal_kind.h"

class QComboBox;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;

class JournalForm : public finance_ui::LockedDialog {
    Q_OBJECT
public:
    // `item`: the row's record, or null for a new entry. `now`: the moment the form opens.
    JournalForm(const JournalKind &kind, const Json &item, const QDateTime &now, QWidget *parent);

    // The amount field's text for a row's `amount`: a text unchanged; a whole number without a
    // point; a real with at least one digit after it; empty when absent.
    static QString amountText(const Json &amount);
    // The day of a row's date (a zone or an offset read in UTC); nullopt when unreadable.
    static std::optional<QDate> dayOf(const Json &value);

    // The record to send, keys in order: id (no value for a new entry), name as typed, amount,
    // category, date "yyyy-MM-dd", `user_id`, notes. nullopt with `refusal` set when the name
    // is blank or the amount is no number above 0 (the name is checked first).
    std::optional<Json> record(const QString &userId, QString *refusal) const;

    bool isEditing() const { return !m_item.is_null(); }
    bool isSaving() const { return m_saving; }
    void setSaving(bool saving);
    QDate entryDate() const { return m_entryDate; }
    QString selectedCategory() const;
    // The same as choosing a day in the date picker (days outside 2024-01-01..today are ignored).
    void chooseDate(QDate day);

    static inline const QString kAmountInvalid = QStringLiteral("Jumlah harus diisi dengan angka valid");
    static inline const QString kAmountGrouped =
        QStringLiteral("Jumlah harus diisi dengan angka valid (tanpa titik ribuan)");

signals:
    void saveRequested();

private:
    QCoro::Task<> pickDate();
    void showDate();

    const JournalKind &m_kind;
    Json m_item;
    QDateTime m_now;
    QDate m_entryDate;
    bool m_saving = false;

    QLineEdit *m_name = nullptr;
    QLineEdit *m_amount = nullptr;
    QComboBox *m_category = nullptr;
    QPushButton *m_date = nullptr;
    QPlainTextEdit *m_notes = nullptr;
    QPushButton *m_save = nullptr;
};
