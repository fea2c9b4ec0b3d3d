/*
 * Keeps the supplier list on screen and sends its changes to the server. loadData fetches the
 * records and hands them to the RecordList, which calls back into passes to filter them and
 * buildRow to draw them; the filter fields store their values in members and ask for a redraw,
 * without a new request. The row buttons lead to showForm and deleteItem, and both end in
 * RecordList::save with a rule for judging and reporting the reply. These steps are coroutines, so
 * code that touches the screen after a wait first tests a ScreenGuard.
 */
#include "screens/purchasing/supplier_screen.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QToolButton>
#include <QVBoxLayout>

#include "core/api_service.h"
#include "core/ui/form_dialog.h"
#include "core/ui/pill.h"
#include "core/ui/record_list.h"
#include "core/ui/screen_guard.h"
#include "core/utils/responsive.h"
#include "screens/master/master_values.h"
#include "screens/purchasing/purchasing_values.h"
#include "services/transaction_service.h"

using purchasing::kBlue;
using purchasing::kGreen;
using purchasing::kOrange;
using purchasing::kRed;

namespace {

// The first choice of both filter boxes. passes tests for the other two values of each box, so
// this one, like an unknown value, lets a record through. The header starts both filter members
// with the same text.
const QString kAll = QStringLiteral("Semua");

// A missing key, a null and a text other than "1" all count as not set. A supplier without
// "is_active" is therefore drawn as "Nonaktif", and one without "is_consignor" as "REGULER".
bool flagSet(const Json &record, const char *key) {
    const Json *value = json::member(record, key);
    return value && !value->is_null() && json::text(*value) == QLatin1String("1");
}

} // namespace

bool SupplierScreen::isConsignor(const Json &record) { return flagSet(record, "is_consignor"); }
bool SupplierScreen::isActive(const Json &record) { return flagSet(record, "is_active"); }

// The list comes first because the filter fields are created with it as their parent. The
// callbacks are set before the first load, so the records that arrive already meet the filter and
// the row builder.
SupplierScreen::SupplierScreen(QWidget *parent) : QWidget(parent) {
    setObjectName(QStringLiteral("supplierScreen"));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);

    ui::RecordListOptions options;
    options.prefix = QStringLiteral("supplier");
    options.emptyText = QStringLiteral("Tidak ada data supplier");
    options.emptyIcon = QStringLiteral("local_shipping");
    options.compactBelow = int(Responsive::narrowBelow);
    m_list = new ui::RecordList(options, this);
    layout->addWidget(m_list);

    m_search = ui::searchField(QStringLiteral("supplierSearch"), QStringLiteral("Cari supplier..."), m_list);
    // passes reads the stored text and not the field, so the member has to change before the
    // redraw.
    connect(m_search, &QLineEdit::textChanged, this, [this](const QString &text) {
        m_searchText = text;
        m_list->redraw();
    });
    m_type = ui::choiceBox(QStringLiteral("supplierTypeFilter"), QStringLiteral("Tipe"),
                           {{kAll, kAll}, {QStringLiteral("Regular"), QStringLiteral("Regular")},
                            {QStringLiteral("Konsinyasi"), QStringLiteral("Konsinyasi")}},
                           m_list);
    // An empty choice value falls back to "Semua", so the member always holds a text that passes
    // can compare.
    connect(m_type, &QComboBox::currentIndexChanged, this, [this] {
        const QString v = ui::choiceValue(m_type);
        m_typeFilter = v.isEmpty() ? kAll : v;
        m_list->redraw();
    });
    m_status = ui::choiceBox(QStringLiteral("supplierStatusFilter"), QStringLiteral("Status"),
                             {{kAll, kAll}, {QStringLiteral("Aktif"), QStringLiteral("Aktif")},
                              {QStringLiteral("Nonaktif"), QStringLiteral("Nonaktif")}},
                             m_list);
    connect(m_status, &QComboBox::currentIndexChanged, this, [this] {
        const QString v = ui::choiceValue(m_status);
        m_statusFilter = v.isEmpty() ? kAll : v;
        m_list->redraw();
    });
    m_list->setFilterFields({m_search, m_type, m_status}, {3, 1, 1}, ui::RecordList::CompactFilters::SearchAboveRow);
    m_list->setFilter([this](const Json &r) { return passes(r); });
    m_list->setRowBuilder([this](const Json &r, QWidget *p) { return buildRow(r, p); });
    m_list->setReload([this] { return loadData(); });
    connect(m_list, &ui::RecordList::addRequested, this, [this] { showForm(); });

    // The returned task is dropped on purpose of the call, not awaited: a constructor cannot wait,
    // and a QCoro task runs on without its handle. The first load thus finishes after the
    // constructor has returned.
    loadData();
}

bool SupplierScreen::isLoading() const { return m_list->isLoading(); }

QCoro::Task<> SupplierScreen::loadData() {
    // The screen can be closed while the request runs. The guard lives in the coroutine and tells
    // afterwards whether the members may still be used.
    ui::ScreenGuard self(this);
    m_list->setLoading(true);
    const Json suppliers = co_await TransactionService::instance().getSuppliers();
    // Nothing of the screen may be touched before this test, not even to end the loading state.
    if (!self) co_return;
    // A list holding anything but records is refused whole; the previous rows stay.
    if (std::all_of(suppliers.begin(), suppliers.end(), [](const Json &e) { return e.is_object(); }))
        m_list->setRecords(suppliers);
    // Reached for an accepted and for a refused list alike, so a refused reply does not leave the
    // list in its loading state.
    m_list->setLoading(false);
}

// The search, the type and the status must all agree. Within the search one matching field is
// enough.
bool SupplierScreen::passes(const Json &record) const {
    if (!m_searchText.isEmpty()) {
        // Both sides are lowered, so "BUDI" finds "Budi Jaya". The text is not trimmed: a typed
        // space has to occur in the field too. A missing field becomes an empty text and cannot
        // match, since the search text is not empty here.
        const QString q = m_searchText.toLower();
        bool found = false;
        for (const char *key : {"supplier_name", "contact_person", "phone"})
            found = found || master::textOr(record, key, QString()).toLower().contains(q);
        if (!found) return false;
    }
    // "Regular" means not a consignor, which includes records without the flag. With "Semua"
    // neither line applies and the status decides alone.
    const bool consignor = isConsignor(record);
    if (m_typeFilter == QLatin1String("Konsinyasi") && !consignor) return false;
    if (m_typeFilter == QLatin1String("Regular") && consignor) return false;
    const bool active = isActive(record);
    if (m_statusFilter == QLatin1String("Aktif")) return active;
    if (m_statusFilter == QLatin1String("Nonaktif")) return !active;
    return true;
}

// Runs the same test as the list's filter over the loaded records, so both agree on what is shown.
// The result is a copy; changing it leaves the list as it is.
Json SupplierScreen::filteredSuppliers() const {
    Json out = Json::array();
    for (const Json &r : m_list->records())
        if (passes(r)) out.push_back(r);
    return out;
}

// The parts are made with the given parent and put together by recordRow at the end. The type sets
// one colour for both the avatar and the badge, while the status has its own.
QWidget *SupplierScreen::buildRow(const Json &record, QWidget *parent) {
    // The key is looked up before it is indexed, because indexing a const record needs an existing
    // key. A missing or null name shows "-", whereas an empty name stays an empty title.
    const bool hasName = json::member(record, "supplier_name") && !record["supplier_name"].is_null();
    const QString name = master::textOr(record, "supplier_name", QString());
    const bool consignor = isConsignor(record);
    const bool active = isActive(record);
    const QColor color = consignor ? kOrange : kBlue;
    ui::RowParts parts;
    parts.prefix = QStringLiteral("supplier");
    parts.avatarText = hasName ? master::initialOf(name, QStringLiteral("S")) : QStringLiteral("-");
    parts.avatarColor = color;
    parts.title = hasName ? name : QStringLiteral("-");
    parts.lines = {ui::statusLine(active ? QStringLiteral("Aktif") : QStringLiteral("Nonaktif"), active ? kGreen : kRed,
                                  QStringLiteral("supplierRowStatus"), parent)};
    ui::PillStyle badgeStyle;
    badgeStyle.color = color;
    badgeStyle.borderAlpha = 0;
    badgeStyle.radius = 6;
    auto *badge = new ui::Pill(consignor ? QStringLiteral("KONSINYASI") : QStringLiteral("REGULER"), badgeStyle,
                               QString(), parent);
    badge->setObjectName(QStringLiteral("supplierRowType"));
    auto *edit = ui::rowButton(QStringLiteral("edit"), QStringLiteral("Edit"), kBlue, QStringLiteral("supplierEdit"), parent);
    auto *remove =
        ui::rowButton(QStringLiteral("delete"), QStringLiteral("Hapus"), kRed, QStringLiteral("supplierDelete"), parent);
    // The buttons are clicked long after this call, so the handlers hold their own copies and not
    // the reference to the record. A record without "supplier_id" gives a null id, which
    // deleteItem has to parse before it asks anything.
    const Json copy = record;
    const Json id = record.contains("supplier_id") ? record["supplier_id"] : Json();
    connect(edit, &QToolButton::clicked, this, [this, copy] { showForm(copy); });
    connect(remove, &QToolButton::clicked, this, [this, id] { deleteItem(id); });
    parts.trailing = {badge, edit, remove};
    return ui::recordRow(parts, parent);
}

// One form serves both cases: without an item the record is an empty object, so the text fields
// start blank. The item is taken by value because the coroutine outlives the caller's argument.
QCoro::Task<> SupplierScreen::showForm(std::optional<Json> item) {
    const bool editing = item.has_value();
    const Json record = editing ? *item : Json::object();
    auto *dialog = new ui::FormDialog(this, QStringLiteral("supplierForm"),
                                      editing ? QStringLiteral("Edit Suplier") : QStringLiteral("Tambah Suplier"),
                                      editing ? QStringLiteral("Perbarui") : QStringLiteral("Simpan"));
    QLineEdit *name = dialog->addText(QStringLiteral("supplierName"), QStringLiteral("Nama Supplier"),
                                      master::textOr(record, "supplier_name", QString()));
    QLineEdit *contact = dialog->addText(QStringLiteral("supplierContact"), QStringLiteral("Kontak Person"),
                                         master::textOr(record, "contact_person", QString()));
    QLineEdit *phone = dialog->addText(QStringLiteral("supplierPhone"), QStringLiteral("Telepon"),
                                       master::textOr(record, "phone", QString()));
    QPlainTextEdit *address = dialog->addMultiline(QStringLiteral("supplierAddress"), QStringLiteral("Alamat"),
                                                   master::textOr(record, "address", QString()), 2);
    // A new supplier starts as not consignor and active: with editing false, the first condition
    // is false and the second true whatever the record holds. When editing, the record's flags
    // decide both.
    QCheckBox *consignor =
        dialog->addSwitch(QStringLiteral("supplierConsignor"), QStringLiteral("Konsinyasi"), editing && isConsignor(record));
    QCheckBox *active = dialog->addSwitch(QStringLiteral("supplierActive"), QStringLiteral("Aktif"), !editing || isActive(record));
    name->setFocus();

    // The pointer turns null when the dialog is deleted, so save does not carry a dangling one
    // through its wait. The fields themselves are read while the body is built, before the request
    // starts.
    QPointer<ui::FormDialog> guard(dialog);
    dialog->setSubmit([this, guard, record, editing, name, contact, phone, address, consignor, active] {
        // The texts go as typed: the server decides what it accepts.
        Json body = Json::object();
        // A new supplier is sent with a null id, not without the key. An edited one keeps the id
        // in the form the server gave it.
        body["supplier_id"] = editing && record.contains("supplier_id") ? record["supplier_id"] : Json(nullptr);
        body["supplier_name"] = name->text().toStdString();
        body["contact_person"] = contact->text().toStdString();
        body["phone"] = phone->text().toStdString();
        body["address"] = address->toPlainText().toStdString();
        // The switches go out as the numbers 1 and 0 and not as booleans, in line with the "1"
        // that flagSet looks for when the records come back.
        body["is_consignor"] = consignor->isChecked() ? 1 : 0;
        body["is_active"] = active->isChecked() ? 1 : 0;
        return save(guard, body);
    });
    co_await ui::runForm(dialog);
}

// The result goes back to the form through the submit callback. Dialog and body are taken by
// value, so they stay valid in the coroutine while the request runs.
QCoro::Task<bool> SupplierScreen::save(QPointer<ui::FormDialog> dialog, Json body) {
    ui::ReplyRule rule;
    rule.succeeded = &ApiService::eitherTest;
    rule.note = ui::ReplyRule::Note::ReplyMessage;
    rule.successText = QStringLiteral("Berhasil");
    rule.noteBeforeReload = true;
    rule.failureText = QStringLiteral("Gagal menyimpan");
    // The request starts when the list calls this function, not here. The body is captured by
    // copy, so the call does not depend on the form's fields.
    const ui::RecordList::Send send = [body] { return TransactionService::instance().saveSupplier(body); };
    co_return co_await m_list->save(send, rule, dialog);
}

// Parses the id, asks, then sends. An id that cannot be parsed ends with a message before the
// question appears, so nobody confirms a deletion that cannot be sent.
QCoro::Task<> SupplierScreen::deleteItem(Json supplierId) {
    ui::ScreenGuard self(this);
    const std::optional<qint64> id = master::parseId(&supplierId);
    if (!id) {
        m_list->showFailure(QStringLiteral("ID supplier tidak valid"));
        co_return;
    }
    const bool yes = co_await m_list->confirmDelete(QStringLiteral("Hapus Suplier"), QStringLiteral("Apakah Anda yakin?"));
    // The screen may have gone while the question was open, so the guard is tested before the list
    // is used again.
    if (!self || !yes) co_return;
    ui::ReplyRule rule;
    rule.succeeded = &ApiService::eitherTest;
    rule.note = ui::ReplyRule::Note::Fixed;
    rule.successText = QStringLiteral("Suplier dihapus");
    rule.noteBeforeReload = true;
    rule.failureText = QStringLiteral("Gagal menghapus");
    const qint64 supplier = *id;
    const ui::RecordList::Send send = [supplier] { return TransactionService::instance().deleteSupplier(supplier); };
    // The reply's outcome is reported through the rule and its result is not needed here. Nothing
    // of the screen is used after this wait, so no further guard test follows.
    co_await m_list->save(send, rule);
}
