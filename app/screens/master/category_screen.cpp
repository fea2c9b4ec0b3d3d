/*
 * Shows the product categories in a ui::RecordList and lets the user add, change and delete them.
 * The list calls back into this screen to filter, draw and reload, and passes() reads the search
 * text and status that the two filter fields store in members. showForm() leads to save() and the
 * delete button to deleteItem(); both build a body with an "action" and send it to one endpoint
 * through m_list->save(). Methods that touch the screen again after an await check a ScreenGuard
 * first.
 */
#include "screens/master/category_screen.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QToolButton>
#include <QVBoxLayout>

#include "core/api_service.h"
#include "core/app_theme.h"
#include "core/constants/api_constants.h"
#include "core/ui/floating_add_button.h"
#include "core/ui/form_dialog.h"
#include "core/ui/record_list.h"
#include "core/ui/screen_guard.h"
#include "screens/master/master_list.h"
#include "screens/master/master_values.h"

using master::kGreen;
using master::kRed;

CategoryScreen::CategoryScreen(QWidget *parent) : QWidget(parent) {
    setObjectName(QStringLiteral("categoryScreen"));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);

    ui::RecordListOptions options;
    options.prefix = QStringLiteral("category");
    options.emptyText = QStringLiteral("Tidak ada kategori");
    options.noMatchText = QStringLiteral("Tidak ada kategori yang cocok");
    options.emptyIcon = QStringLiteral("category");
    m_list = new ui::RecordList(options, this);
    layout->addWidget(m_list);

    // Both strings are handed over by address and written on later edits, so they must live as
    // long as the fields' connections.
    const master::ListFilters filters =
        master::addSearchAndStatus(m_list, QStringLiteral("category"), QStringLiteral("Cari kategori..."), master::activeStatuses(), &m_searchText,
                                   &m_statusFilter);
    m_search = filters.search;
    m_status = filters.status;
    m_list->setFilter([this](const Json &r) { return passes(r); });
    m_list->setRowBuilder([this](const Json &r, QWidget *p) { return buildRow(r, p); });
    m_list->setReload([this] { return loadData(); });
    connect(m_list, &ui::RecordList::addRequested, this, [this] { showForm(); });

    // Runs up to its first suspension right here, which is why m_list has to exist by now; the
    // rest follows when the reply arrives.
    loadData();
}

bool CategoryScreen::isLoading() const { return m_list->isLoading(); }

// Only a successful reply with a "data" list made up of records replaces the rows. With any other
// reply the rows stay as they were and this method shows no message.
QCoro::Task<> CategoryScreen::loadData() {
    ui::ScreenGuard self(this);
    m_list->setLoading(true);
    const Json reply = co_await ApiService::instance().get(ApiConstants::categories());
    // If the screen was closed during the request, m_list must not be used any more.
    if (!self) co_return;
    const Json *data = json::member(reply, "data");
    // The order matters: the pointer is tested before it is followed, as "data" may be absent. An
    // empty list passes the check on its elements too, so it clears the rows.
    if (ApiService::flagTest(reply) && data && data->is_array()) {
        // A list holding anything but records is refused whole; the previous rows stay.
        const bool allRecords = std::all_of(data->begin(), data->end(), [](const Json &e) { return e.is_object(); });
        if (allRecords) m_list->setRecords(*data);
    }
    m_list->setLoading(false);
}

// The search looks at the name alone, and a record without one is compared as empty text. The
// status narrows the result only for "active" and "inactive"; "all" accepts either state.
bool CategoryScreen::passes(const Json &record) const {
    if (!master::containsFolded(master::textOr(record, "category_name", QString()), m_searchText)) return false;
    const bool active = master::activeOf(record);
    if (m_statusFilter == QLatin1String("active")) return active;
    if (m_statusFilter == QLatin1String("inactive")) return !active;
    return true;
}

Json CategoryScreen::filteredCategories() const {
    return master::passing(m_list->records(), [this](const Json &r) { return passes(r); });
}

QWidget *CategoryScreen::buildRow(const Json &record, QWidget *parent) {
    // A missing or null name appears as "-" in both avatar and title, while an empty one is kept
    // as it is. The key has to be known to exist before a const Json is indexed.
    const bool hasName = json::member(record, "category_name") && !record["category_name"].is_null();
    const QString name = master::textOr(record, "category_name", QString());
    const bool active = master::activeOf(record);
    ui::RowParts parts;
    parts.prefix = QStringLiteral("category");
    parts.avatarText = hasName ? master::initialOf(name, QStringLiteral("C")) : QStringLiteral("-");
    parts.avatarColor = QColor(AppTheme::accent);
    parts.title = hasName ? name : QStringLiteral("-");
    parts.lines = {ui::statusLine(active ? QStringLiteral("Aktif") : QStringLiteral("Nonaktif"), active ? kGreen : kRed,
                                  QStringLiteral("categoryRowStatus"), parent)};
    auto *edit = ui::rowButton(QStringLiteral("edit"), QStringLiteral("Edit"), QColor(AppTheme::accent),
                               QStringLiteral("categoryEdit"), parent);
    auto *remove = ui::rowButton(QStringLiteral("delete"), QStringLiteral("Hapus"), kRed, QStringLiteral("categoryDelete"),
                                 parent);
    // The handlers outlive the reference passed in, so the record and its id are captured as
    // copies.
    const Json copy = record;
    connect(edit, &QToolButton::clicked, this, [this, copy] { showForm(copy); });
    // Becomes null when the record has no id; deleteItem() decides through parseId() whether the
    // value can be used.
    const Json id = record.contains("category_id") ? record["category_id"] : Json();
    connect(remove, &QToolButton::clicked, this, [this, id] { deleteItem(id); });
    parts.trailing = {edit, remove};
    return ui::recordRow(parts, parent);
}

// The presence of the item selects the title, the button text and the initial values, and later
// the action in save(). It is only dereferenced when editing, since a new category has none.
QCoro::Task<> CategoryScreen::showForm(std::optional<Json> item) {
    const bool editing = item.has_value();
    auto *dialog = new ui::FormDialog(this, QStringLiteral("categoryForm"),
                                      editing ? QStringLiteral("Edit Kategori") : QStringLiteral("Tambah Kategori"),
                                      editing ? QStringLiteral("Perbarui") : QStringLiteral("Simpan"));
    QLineEdit *name = dialog->addText(QStringLiteral("categoryName"), QStringLiteral("Nama Kategori"),
                                      editing ? master::textOr(*item, "category_name", QString()) : QString());
    // A new category starts as active.
    QCheckBox *active =
        dialog->addSwitch(QStringLiteral("categoryActive"), QStringLiteral("Aktif"), !editing || master::activeOf(*item));
    name->setFocus();
    QPointer<ui::FormDialog> guard(dialog);
    // Name and switch are read when the user submits. The QPointer becomes null if the dialog is
    // deleted, so save() doesn't carry a dangling pointer to it.
    dialog->setSubmit([this, guard, item, name, active] { return save(guard, item, name->text(), active->isChecked()); });
    co_await ui::runForm(dialog);
}

// Trims the name before testing it: "  Tea " is sent as "Tea", and a name of blanks alone is
// refused without a request. Nothing of the screen is used after the await, so there is no guard
// here.
QCoro::Task<bool> CategoryScreen::save(QPointer<ui::FormDialog> dialog, std::optional<Json> item, QString name,
                                       bool active) {
    const QString trimmed = name.trimmed();
    if (trimmed.isEmpty()) {
        m_list->showFailure(QStringLiteral("Nama kategori wajib diisi"), dialog);
        co_return false;
    }
    Json body = Json::object();
    body["action"] = item ? "update" : "create";
    // The id is read as an integer through idOf(); a creation sends null in its place.
    const std::optional<qint64> id = item ? master::idOf(*item, "category_id") : std::nullopt;
    body["category_id"] = id ? Json(*id) : Json(nullptr);
    body["category_name"] = trimmed.toStdString();
    body["is_active"] = active ? 1 : 0;

    ui::ReplyRule rule;
    rule.succeeded = &ApiService::flagTest;
    rule.note = ui::ReplyRule::Note::ReplyMessage;
    rule.successText = QStringLiteral("Berhasil");
    rule.failureText = QStringLiteral("Gagal menyimpan");
    // Captures the body by value, since m_list->save() decides when the request is made.
    const ui::RecordList::Send send = [body] { return ApiService::instance().post(ApiConstants::categorySave(), body); };
    co_return co_await m_list->save(send, rule, dialog);
}

// Works in a fixed order: check the id, ask the user, then send. An id that can't be parsed ends
// it before the question appears.
QCoro::Task<> CategoryScreen::deleteItem(Json categoryId) {
    ui::ScreenGuard self(this);
    const std::optional<qint64> id = master::parseId(&categoryId);
    if (!id) {
        m_list->showFailure(QStringLiteral("ID kategori tidak valid"));
        co_return;
    }
    const bool yes = co_await m_list->confirmDelete(QStringLiteral("Hapus Kategori"), QStringLiteral("Apakah Anda yakin?"));
    // Both conditions are needed: the user may decline, or the screen may disappear while the
    // question is open.
    if (!self || !yes) co_return;
    Json body = Json::object();
    body["action"] = "delete";
    body["category_id"] = *id;
    ui::ReplyRule rule;
    rule.succeeded = &ApiService::flagTest;
    rule.note = ui::ReplyRule::Note::Fixed;
    rule.successText = QStringLiteral("Kategori dihapus");
    rule.failureText = QStringLiteral("Gagal menghapus");
    const ui::RecordList::Send send = [body] { return ApiService::instance().post(ApiConstants::categorySave(), body); };
    // Called without a dialog, unlike in save(), because a deletion has no form behind it.
    co_await m_list->save(send, rule);
}
