/*
 * Builds the entry dialog of a journal and turns its fields into a record. The constructor lays
 * out the widgets from the JournalKind, then fills them either with a new entry's defaults or with
 * the row's values. The chosen day lives in m_entryDate and the date button merely displays it, so
 * a change of day has to be followed by showDate(). Nothing is sent from here: the save button
 * emits saveRequested(), and the receiver calls record() for the data and setSaving() to lock and
 * release the button.
 */
#include "screens/finance/journal_form.h"

#include <QComboBox>
#include <algorithm>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

#include "core/ui/date_picker.h"
#include "core/ui/icons.h"
#include "core/utils/amount_parsers.h"

using namespace finance_ui;

namespace {

// Earliest day the picker offers and chooseDate() accepts. It does not apply to a row's own date,
// which the constructor takes over as it is.
const QDate kFirstDay(2024, 1, 1);

// Makes the small grey text above a field; the buddy links the two, so assistive tools can name
// the field by its caption.
QLabel *caption(const QString &text, QWidget *buddy, QWidget *parent) {
    auto *l = label(text, parent, 12, true, kMuted);
    l->setBuddy(buddy);
    return l;
}

} // namespace

QString JournalForm::amountText(const Json &amount) {
    // A text as it is, an integer as digits, a real in its shortest form with a point; null: "".
    return json::text(amount);
}

// Takes the day as readDate() holds it, without converting to local time, so the day does not
// shift with the zone of the machine.
std::optional<QDate> JournalForm::dayOf(const Json &value) {
    const QDateTime dt = readDate(value);
    if (!dt.isValid()) return std::nullopt;
    return dt.date();
}

// Anything but an object is stored as null, and isEditing() tests for just that, so m_item must be
// set before the body picks titles and button texts. The kind is kept as a reference and has to
// outlive the form, as the two static journals do. `now` is kept too: "today" stays the day the
// form opened, even past midnight.
JournalForm::JournalForm(const JournalKind &kind, const Json &item, const QDateTime &now, QWidget *parent)
    : LockedDialog(parent), m_kind(kind), m_item(item.is_object() ? item : Json(nullptr)), m_now(now) {
    setObjectName(QStringLiteral("journalForm"));
    setWindowTitle(isEditing() ? kind.titleEdit : kind.titleNew);
    setFixedWidth(440);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(22, 20, 22, 20);
    layout->setSpacing(8);

    auto *head = new QHBoxLayout;
    head->setSpacing(10);
    head->addWidget(marker(isEditing() ? QStringLiteral("edit") : QStringLiteral("add"), kAccent, this, 36));
    auto *title = label(isEditing() ? kind.titleEdit : kind.titleNew, this, 17, true);
    title->setObjectName(QStringLiteral("journalFormTitle"));
    head->addWidget(title, 1);
    auto *close = new QToolButton(this);
    close->setObjectName(QStringLiteral("journalClose"));
    close->setToolTip(QStringLiteral("Tutup"));
    close->setAccessibleName(QStringLiteral("Tutup"));
    close->setAutoRaise(true);
    ui::setButtonIcon(close, QStringLiteral("close"), 20, kMuted);
    connect(close, &QToolButton::clicked, this, [this] { closeWith(QDialog::Rejected); });
    head->addWidget(close);
    layout->addLayout(head);
    layout->addSpacing(6);

    m_name = new QLineEdit(this);
    m_name->setObjectName(QStringLiteral("journalName"));
    m_name->setPlaceholderText(kind.nameHint);
    m_name->setMinimumHeight(40);
    layout->addWidget(caption(kind.nameLabel, m_name, this));
    layout->addWidget(m_name);

    m_amount = new QLineEdit(this);
    m_amount->setObjectName(QStringLiteral("journalAmount"));
    m_amount->setPlaceholderText(QStringLiteral("0"));
    m_amount->setInputMethodHints(Qt::ImhFormattedNumbersOnly);
    m_amount->setMinimumHeight(40);
    layout->addWidget(caption(QStringLiteral("Jumlah (Rp)"), m_amount, this));
    auto *amountRow = new QHBoxLayout;
    amountRow->setSpacing(6);
    amountRow->addWidget(label(QStringLiteral("Rp "), this, 14, true, kMuted));
    amountRow->addWidget(m_amount, 1);
    layout->addLayout(amountRow);

    m_category = new QComboBox(this);
    m_category->setObjectName(QStringLiteral("journalCategory"));
    m_category->setMinimumHeight(40);
    // The label is what the user sees, the key goes in as item data; selectedCategory() and
    // findData() work on the key alone.
    for (const auto &c : kind.categories) m_category->addItem(c.second, c.first);
    layout->addWidget(caption(QStringLiteral("Kategori"), m_category, this));
    layout->addWidget(m_category);

    m_date = new QPushButton(this);
    m_date->setObjectName(QStringLiteral("journalDate"));
    m_date->setMinimumHeight(40);
    m_date->setCursor(Qt::PointingHandCursor);
    ui::setButtonIcon(m_date, QStringLiteral("event"), 18, kAccent);
    m_date->setStyleSheet(QStringLiteral("QPushButton { text-align: left; padding-left: 10px; border: 1px solid palette(mid);"
                                         " border-radius: 8px; background: palette(base); color: palette(text); }"));
    // The returned task is dropped on purpose: a QCoro task starts at once and runs on without its
    // handle.
    connect(m_date, &QPushButton::clicked, this, [this] { pickDate(); });
    layout->addWidget(caption(QStringLiteral("Tanggal"), m_date, this));
    layout->addWidget(m_date);

    m_notes = new QPlainTextEdit(this);
    m_notes->setObjectName(QStringLiteral("journalNotes"));
    m_notes->setPlaceholderText(QStringLiteral("Catatan (opsional)"));
    // Tab moves on to the buttons instead of typing a tab character into the notes.
    m_notes->setTabChangesFocus(true);
    m_notes->setFixedHeight(m_notes->fontMetrics().lineSpacing() * 3 + 18);
    layout->addWidget(caption(QStringLiteral("Catatan"), m_notes, this));
    layout->addWidget(m_notes);

    auto *buttons = new QHBoxLayout;
    buttons->addStretch(1);
    auto *cancel = new QPushButton(QStringLiteral("Batal"), this);
    cancel->setObjectName(QStringLiteral("journalCancel"));
    cancel->setProperty("variant", QStringLiteral("text"));
    connect(cancel, &QPushButton::clicked, this, [this] { closeWith(QDialog::Rejected); });
    m_save = new QPushButton(isEditing() ? QStringLiteral("Perbarui") : QStringLiteral("Simpan"), this);
    m_save->setObjectName(QStringLiteral("journalSave"));
    m_save->setMinimumHeight(42);
    m_save->setMinimumWidth(110);
    // Disabled while saving: the theme's disabled fill and label.
    m_save->setStyleSheet(QStringLiteral("QPushButton { border: none; border-radius: 10px; font-weight: bold; padding: 0 18px; }"
                                         "QPushButton:enabled { background: %1; color: white; }")
                              .arg(kAccent.name()));
    // The flag is tested as well as the button being disabled, so no second request goes out while
    // one is running.
    connect(m_save, &QPushButton::clicked, this, [this] {
        if (!m_saving) emit saveRequested();
    });
    buttons->addWidget(cancel);
    buttons->addWidget(m_save);
    layout->addSpacing(8);
    layout->addLayout(buttons);

    // The fields of a new entry, or of the row.
    m_entryDate = m_now.date();
    // Stays in force unless the row brings a category that this journal knows.
    QString category = kind.defaultCategory;
    if (isEditing()) {
        m_name->setText(textOr(m_item, kind.nameKey, QString()));
        const Json *amount = json::member(m_item, "amount");
        m_amount->setText(amountText(amount ? *amount : Json()));
        m_notes->setPlainText(textOr(m_item, "notes", QString()));
        const Json *cat = json::member(m_item, "category");
        // The match is exact: an expense row with "Gaji" selects that item, while "gaji", a number
        // or a missing value leaves the default "Operasional" selected.
        if (cat && cat->is_string() && kind.hasCategory(json::text(*cat))) category = json::text(*cat);
        const Json *date = json::member(m_item, kind.dateKey);
        // An unreadable or missing date leaves today in place. The assignment bypasses
        // chooseDate(), so a row dated 2023-12-30 keeps that day until another one is picked.
        if (const auto day = dayOf(date ? *date : Json())) m_entryDate = *day;
    }
    // findData() gives -1 for a key that is not in the list; the first item is selected then,
    // rather than none.
    m_category->setCurrentIndex(std::max(0, m_category->findData(category)));
    showDate();
    m_name->setFocus();
}

QString JournalForm::selectedCategory() const { return m_category->currentData().toString(); }

// The C locale keeps the month names English whatever the system language: 2024-05-07 shows as "07
// May 2024".
void JournalForm::showDate() {
    m_date->setText(QLocale::c().toString(m_entryDate, QStringLiteral("dd MMM yyyy")));
}

// Both bounds are included: 2024-01-01 and today pass, while the day before, tomorrow or an
// invalid date leaves the entry and its button unchanged.
void JournalForm::chooseDate(QDate day) {
    if (!day.isValid() || day < kFirstDay || day > m_now.date()) return;
    m_entryDate = day;
    showDate();
}

// The form may be deleted while the picker is open, so the guarded pointer is tested after the
// wait and before any member is touched. A picker left without a choice changes nothing.
QCoro::Task<> JournalForm::pickDate() {
    QPointer<JournalForm> self(this);
    ui::DatePickerOptions options;
    options.firstDate = kFirstDay;
    options.lastDate = m_now.date(); // no day after today
    options.initialDate = m_entryDate; // held to the bounds by the picker
    const auto picked = co_await ui::pickDate(this, options);
    if (!self || !picked) co_return;
    chooseDate(*picked);
}

// Has to be called with false after a failed save, or the button stays locked. The text it
// restores depends on isEditing(), as in the constructor.
void JournalForm::setSaving(bool saving) {
    m_saving = saving;
    m_save->setEnabled(!saving);
    m_save->setText(saving ? QStringLiteral("Menyimpan...") : (isEditing() ? QStringLiteral("Perbarui") : QStringLiteral("Simpan")));
}

// `refusal` is written without a null check, so callers must pass a valid pointer; on success it
// is left untouched.
std::optional<Json> JournalForm::record(const QString &userId, QString *refusal) const {
    // Trimming serves this test alone: "  " is refused, but " Listrik " passes and is sent with
    // its blanks.
    if (m_name->text().trimmed().isEmpty()) {
        *refusal = m_kind.nameRequired;
        return std::nullopt;
    }
    const amounts::DecimalAmount amount = amounts::parsePositiveDecimal(m_amount->text());
    // A thousands group gets its own message, telling the user to leave out the separators; other
    // errors share the general one.
    if (!amount.ok()) {
        *refusal = amount.error == amounts::DecimalError::ThousandsGroup ? kAmountGrouped : kAmountInvalid;
        return std::nullopt;
    }
    Json r = Json::object();
    // A row without an id ends up with null here, just like a new entry.
    const Json *id = isEditing() ? json::member(m_item, m_kind.idKey) : nullptr;
    r[m_kind.idKey] = id ? *id : Json(nullptr); // a new entry's id travels as the bare key
    r[m_kind.nameKey] = json::str(m_name->text());
    r["amount"] = amount.value;
    r["category"] = json::str(selectedCategory());
    // Sends the day without a time, in ISO order and not as the button shows it: "07 May 2024"
    // goes out as "2024-05-07".
    r[m_kind.dateKey] = json::str(m_entryDate.toString(QStringLiteral("yyyy-MM-dd")));
    r["user_id"] = json::str(userId);
    r["notes"] = json::str(m_notes->toPlainText());
    return r;
}
