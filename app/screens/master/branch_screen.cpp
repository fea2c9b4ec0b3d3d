/*
 * Shows the branches in a ui::RecordList and sends creations, changes and deletions to the server.
 * The list works through callbacks bound here: passes() filters, buildRow() draws and loadData()
 * fetches. The search field and the status box write into m_searchText and m_statusFilter, which
 * passes() reads, so filtering needs no request. showForm() collects the fields and hands them to
 * save(), while deleteItem() asks first; both paths post to the same endpoint, told apart by
 * "action", through m_list->save(). The coroutines that use the screen again after waiting hold a
 * ScreenGuard and check it first.
 */
#include "screens/master/branch_screen.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QToolButton>
#include <QVBoxLayout>

#include "core/api_service.h"
#include "core/app_theme.h"
#include "core/constants/api_constants.h"
#include "core/ui/form_dialog.h"
#include "core/ui/record_list.h"
#include "core/ui/screen_guard.h"
#include "screens/master/master_list.h"
#include "screens/master/master_values.h"

using master::kGreen;
using master::kRed;

namespace {


// Appends the server's reply to an error text, so a failed load shows what actually arrived.
QString jsonSuffix(const Json &reply) { return QStringLiteral(" (JSON: ") + json::replyText(reply) + QLatin1Char(')'); }

} // namespace

BranchScreen::BranchScreen(QWidget *parent) : QWidget(parent) {
    setObjectName(QStringLiteral("branchScreen"));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);

    ui::RecordListOptions options;
    options.prefix = QStringLiteral("branch");
    options.emptyText = QStringLiteral("Tidak ada cabang");
    options.noMatchText = QStringLiteral("Tidak ada cabang yang cocok");
    options.emptyIcon = QStringLiteral("store");
    m_list = new ui::RecordList(options, this);
    layout->addWidget(m_list);

    // The helper keeps the addresses of both strings and writes to them on each edit, so they have
    // to stay members and not become locals of the constructor.
    const master::ListFilters filters =
        master::addSearchAndStatus(m_list, QStringLiteral("branch"), QStringLiteral("Cari cabang..."), master::activeStatuses(), &m_searchText,
                                   &m_statusFilter);
    m_search = filters.search;
    m_status = filters.status;
    m_list->setFilter([this](const Json &r) { return passes(r); });
    m_list->setRowBuilder([this](const Json &r, QWidget *p) { return buildRow(r, p); });
    m_list->setReload([this] { return loadData(); });
    connect(m_list, &ui::RecordList::addRequested, this, [this] { showForm(); });

    // Started last because a QCoro task runs at once up to its first suspension: setLoading() is
    // called on m_list while still inside the constructor. The task is not awaited; it carries on
    // by itself.
    loadData();
}

bool BranchScreen::isLoading() const { return m_list->isLoading(); }

void BranchScreen::showError(const QString &text) { m_list->showFailure(text); }

// Finds the rows by narrowing one pointer into the reply. With {"data": {"items": [...]}} the
// first lookup takes the inner map, "branches" and "data" are not found in it, and "items"
// supplies the list. With {"data": {"total": 3}} the pointer stays on the map and the result is
// nullopt. The list is returned as a copy, so it doesn't depend on the reply's lifetime.
std::optional<Json> BranchScreen::branchList(const Json &reply) {
    const Json *taken = json::firstPresent(reply, {"data"});
    if (!taken) taken = json::firstPresent(reply, {"branches"});
    if (!taken) taken = json::firstPresent(reply, {"items"});
    if (taken && taken->is_object()) {
        for (const char *key : {"branches", "data", "items"}) {
            const Json *inner = json::member(*taken, key);
            if (inner && inner->is_array()) {
                taken = inner;
                break;
            }
        }
    }
    if (taken && taken->is_array()) return *taken;
    return std::nullopt;
}

// Records are replaced only when the reply passes the list test, holds a list and that list has
// nothing but objects; the other branches show an error and leave the current records alone.
QCoro::Task<> BranchScreen::loadData() {
    ui::ScreenGuard self(this);
    m_list->setLoading(true);
    const Json reply = co_await ApiService::instance().get(ApiConstants::branches());
    // The screen can be destroyed while the request is under way. After that neither m_list nor
    // any other member may be touched, so the loading state isn't reset either.
    if (!self) co_return;
    if (!ApiService::listTest(reply)) {
        // The server's own explanation is preferred: "message", then "error", then the fixed text.
        const Json *why = json::firstPresent(reply, {"message"});
        if (!why) why = json::firstPresent(reply, {"error"});
        showError((why ? json::text(*why) : QStringLiteral("Gagal memuat data cabang")) + jsonSuffix(reply));
    } else if (const std::optional<Json> rows = branchList(reply); !rows) {
        showError(QStringLiteral("Format respons cabang tidak valid") + jsonSuffix(reply));
    } else {
        // One element that is not an object refuses the whole list, since the filter and the row
        // builder read fields by name. The position is reported counting from 1: a bad element at
        // index 2 is named as row 3.
        const auto bad = std::find_if(rows->begin(), rows->end(), [](const Json &e) { return !e.is_object(); });
        if (bad != rows->end())
            showError(QStringLiteral("Gagal memuat cabang: baris ke-%1 bukan data cabang").arg(int(bad - rows->begin()) + 1));
        else
            m_list->setRecords(*rows);
    }
    // Reached by the failure branches as well, so an error doesn't leave the list in its loading
    // state.
    m_list->setLoading(false);
}

// A record has to match the text in at least one of its three fields and also fit the status. A
// missing field counts as empty text. Any status other than "active" or "inactive", such as the
// initial "all", lets both kinds through.
bool BranchScreen::passes(const Json &record) const {
    const bool found = master::containsFolded(master::textOr(record, "branch_name", QString()), m_searchText) ||
                       master::containsFolded(master::textOr(record, "branch_code", QString()), m_searchText) ||
                       master::containsFolded(master::textOr(record, "address", QString()), m_searchText);
    if (!found) return false;
    const bool active = master::activeOf(record);
    if (m_statusFilter == QLatin1String("active")) return active;
    if (m_statusFilter == QLatin1String("inactive")) return !active;
    return true;
}

// Uses the same test as the list's filter, so both follow the same criteria.
Json BranchScreen::filteredBranches() const {
    return master::passing(m_list->records(), [this](const Json &r) { return passes(r); });
}

QWidget *BranchScreen::buildRow(const Json &record, QWidget *parent) {
    // Tells a missing or null name, shown as "-", from an empty string, which stays an empty
    // title. The member test has to come first: indexing a const Json with an absent key is
    // undefined.
    const bool hasName = json::member(record, "branch_name") && !record["branch_name"].is_null();
    const QString name = master::textOr(record, "branch_name", QString());
    const bool active = master::activeOf(record);
    ui::RowParts parts;
    parts.prefix = QStringLiteral("branch");
    parts.avatarText = hasName ? master::initialOf(name, QStringLiteral("C")) : QStringLiteral("-");
    parts.avatarColor = QColor(AppTheme::accent);
    parts.title = hasName ? name : QStringLiteral("-");
    // Code "B01" and address "Main Street 5" give "B01 • Main Street 5"; without a code the line
    // starts with "-".
    const QString detail = master::textOr(record, "branch_code", QStringLiteral("-")) + QStringLiteral(" • ") +
                           master::textOr(record, "address", QString());
    parts.lines = {ui::greyText(detail, QStringLiteral("branchRowDetail"), parent),
                   ui::statusLine(active ? QStringLiteral("Aktif") : QStringLiteral("Nonaktif"), active ? kGreen : kRed,
                                  QStringLiteral("branchRowStatus"), parent)};
    auto *edit = ui::rowButton(QStringLiteral("edit"), QStringLiteral("Edit"), QColor(AppTheme::accent),
                               QStringLiteral("branchEdit"), parent);
    auto *remove =
        ui::rowButton(QStringLiteral("delete"), QStringLiteral("Hapus"), kRed, QStringLiteral("branchDelete"), parent);
    // The click handlers run long after this call, so they keep their own copy rather than the
    // reference to the record.
    const Json copy = record;
    connect(edit, &QToolButton::clicked, this, [this, copy] { showForm(copy); });
    // A record without an id passes null on to deleteItem(), which puts it through parseId()
    // before anything else.
    const Json id = record.contains("branch_id") ? record["branch_id"] : Json();
    connect(remove, &QToolButton::clicked, this, [this, id] { deleteItem(id); });
    parts.trailing = {edit, remove};
    return ui::recordRow(parts, parent);
}

// Without an item the form creates a branch, with one it edits it. The item is taken by value so
// that it lives in the coroutine's frame while the dialog is open.
QCoro::Task<> BranchScreen::showForm(std::optional<Json> item) {
    const bool editing = item.has_value();
    // The empty object lets the field code below serve both cases: each lookup falls back to empty
    // text.
    const Json record = editing ? *item : Json::object();
    auto *dialog = new ui::FormDialog(this, QStringLiteral("branchForm"),
                                      editing ? QStringLiteral("Edit Cabang") : QStringLiteral("Tambah Cabang"),
                                      editing ? QStringLiteral("Perbarui") : QStringLiteral("Simpan"));
    QLineEdit *name = dialog->addText(QStringLiteral("branchName"), QStringLiteral("Nama Cabang"),
                                      master::textOr(record, "branch_name", QString()));
    QLineEdit *code = dialog->addText(QStringLiteral("branchCode"), QStringLiteral("Kode Cabang"),
                                      master::textOr(record, "branch_code", QString()));
    QPlainTextEdit *address = dialog->addMultiline(QStringLiteral("branchAddress"), QStringLiteral("Alamat"),
                                                   master::textOr(record, "address", QString()), 2);
    // A new branch starts as active; an existing one keeps its state.
    QCheckBox *active =
        dialog->addSwitch(QStringLiteral("branchActive"), QStringLiteral("Aktif"), !editing || master::activeOf(record));
    name->setFocus();
    QPointer<ui::FormDialog> guard(dialog);
    // The fields are read at submission, not when the form opens. The item travels along because
    // its presence is what makes save() choose between update and create.
    dialog->setSubmit([this, guard, item, name, code, address, active] {
        Json fields = Json::object();
        fields["branch_name"] = name->text().trimmed().toStdString();
        fields["branch_code"] = code->text().trimmed().toStdString();
        fields["address"] = address->toPlainText().trimmed().toStdString();
        fields["is_active"] = active->isChecked() ? 1 : 0;
        return save(guard, item, fields);
    });
    co_await ui::runForm(dialog);
}

// Expects "branch_name" in the fields as a string, already trimmed: get_ref throws on any other
// type. A name of blanks alone has become empty by then and is refused before a request is made.
// No ScreenGuard is needed, as no member is used after the await.
QCoro::Task<bool> BranchScreen::save(QPointer<ui::FormDialog> dialog, std::optional<Json> item, Json fields) {
    if (fields["branch_name"].get_ref<const std::string &>().empty()) {
        m_list->showFailure(QStringLiteral("Nama cabang wajib diisi"), dialog);
        co_return false;
    }
    Json body = Json::object();
    body["action"] = item ? "update" : "create";
    // An existing branch's id goes back as the server sent it.
    body["branch_id"] = item && item->contains("branch_id") ? (*item)["branch_id"] : Json(nullptr);
    // Copied in last, so a field named "action" or "branch_id" would replace the value set above.
    for (auto it = fields.begin(); it != fields.end(); ++it) body[it.key()] = it.value();

    ui::ReplyRule rule;
    rule.succeeded = &ApiService::flagTest;
    rule.note = ui::ReplyRule::Note::ReplyMessage;
    rule.successText = QStringLiteral("Berhasil");
    rule.failureText = QStringLiteral("Gagal menyimpan");
    // The body is captured by value because the request is only made when m_list->save() calls
    // this function.
    const ui::RecordList::Send send = [body] { return ApiService::instance().post(ApiConstants::branchSave(), body); };
    co_return co_await m_list->save(send, rule, dialog);
}

// The id is parsed before the question is asked, so the user never confirms a deletion that could
// not be sent.
QCoro::Task<> BranchScreen::deleteItem(Json branchId) {
    ui::ScreenGuard self(this);
    const std::optional<qint64> id = master::parseId(&branchId);
    if (!id) {
        m_list->showFailure(QStringLiteral("ID cabang tidak valid"));
        co_return;
    }
    const bool yes = co_await m_list->confirmDelete(QStringLiteral("Hapus Cabang"), QStringLiteral("Apakah Anda yakin?"));
    // The screen may have gone while the question was open, so the guard counts as much as the
    // answer.
    if (!self || !yes) co_return;
    Json body = Json::object();
    body["action"] = "delete";
    // Sends the parsed integer, whereas save() returns the id in the form the server gave it.
    body["branch_id"] = *id;
    ui::ReplyRule rule;
    rule.succeeded = &ApiService::flagTest;
    rule.note = ui::ReplyRule::Note::Fixed;
    rule.successText = QStringLiteral("Cabang dihapus");
    rule.failureText = QStringLiteral("Gagal menghapus");
    const ui::RecordList::Send send = [body] { return ApiService::instance().post(ApiConstants::branchSave(), body); };
    co_await m_list->save(send, rule);
}
