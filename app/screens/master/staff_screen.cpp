/*
 * Shows staff members as a searchable list filtered by role and status, with forms to add or edit
 * a member and to reset a password. Staff and roles are loaded together; the roles feed both the
 * role filter and the form, and a built-in set stands in until the server's roles arrive. The
 * filter fields write their values into members and ask for a redraw, which runs passes() and
 * buildRow() over the records already held. Changes go through the list's save(), after a length
 * check wherever a password is sent.
 */
#include "screens/master/staff_screen.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QSignalBlocker>
#include <QToolButton>
#include <QVBoxLayout>

#include "core/api_service.h"
#include "core/app_theme.h"
#include "core/ui/form_dialog.h"
#include "core/ui/pill.h"
#include "core/ui/record_list.h"
#include "core/ui/screen_guard.h"
#include "core/utils/responsive.h"
#include "screens/master/master_list.h"
#include "screens/master/master_values.h"
#include "services/transaction_service.h"

using master::kGreen;
using master::kRed;
using master::kBlue;
using master::kOrange;

namespace {


// The value that switches a filter off. passes() compares m_roleFilter with it, so the boxes,
// their slots and the fallback in fillRoleFilter() have to share this constant.
const QString kAll = QStringLiteral("Semua");
// The text spells out the length, while save() and sendNewPassword() test against
// kMinimumPasswordLength, so a change to one needs the same change to the other.
const QString kShortPassword = QStringLiteral("Password minimal 6 karakter");

// Gives built-in and server roles one shape, with both keys present as strings, so readers of
// m_roles need not tell them apart.
Json role(const QString &code, const QString &name) {
    Json r = Json::object();
    r["role_code"] = code.toStdString();
    r["role_name"] = name.toStdString();
    return r;
}

QString roleLabel(const Json &r) {
    const QString name = master::textOr(r, "role_name", QString());
    return name.isEmpty() ? master::textOr(r, "role_code", QString()) : name;
}

} // namespace

// These roles fill the filter and the form from construction on, and they stay in use when a load
// brings no roles.
Json StaffScreen::builtInRoles() {
    return Json::array({role(QStringLiteral("admin"), QStringLiteral("Admin")),
                        role(QStringLiteral("manager"), QStringLiteral("Manager")),
                        role(QStringLiteral("cashier"), QStringLiteral("Kasir"))});
}

// Reduces the server's answer to code and name. Anything but an array gives an empty result, and
// entries that are not objects or have no code are skipped, since the code is what filters and
// saved records refer to.
Json StaffScreen::rolesFrom(const Json &serverRoles) {
    Json out = Json::array();
    if (!serverRoles.is_array()) return out;
    for (const Json &e : serverRoles) {
        if (!e.is_object()) continue;
        const QString code = master::textOr(e, "role_code", QString());
        if (code.isEmpty()) continue;
        QString name = master::textOr(e, "role_name", QString());
        // A missing or null name is replaced by the code: a lone role_code "chef" is also named
        // "chef". A name that is present but empty stays empty here, and roleLabel() then shows
        // the code instead.
        if (!json::member(e, "role_name") || e["role_name"].is_null()) name = code;
        out.push_back(role(code, name));
    }
    return out;
}

// The comparison is exact; a code other than these two, unknown ones included, gets blue.
QColor StaffScreen::roleColor(const QString &role) {
    if (role == QLatin1String("admin")) return kRed;
    if (role == QLatin1String("manager")) return kOrange;
    return kBlue;
}

// The built-in roles are set in the initializer list because fillRoleFilter() reads m_roles
// further down, before a load has answered.
StaffScreen::StaffScreen(QWidget *parent) : QWidget(parent), m_roles(builtInRoles()) {
    setObjectName(QStringLiteral("staffScreen"));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);

    ui::RecordListOptions options;
    options.prefix = QStringLiteral("staff");
    options.emptyText = QStringLiteral("Tidak ada data staff");
    options.emptyIcon = QStringLiteral("people");
    options.compactBelow = int(Responsive::narrowBelow);
    m_list = new ui::RecordList(options, this);
    layout->addWidget(m_list);

    m_search = ui::searchField(QStringLiteral("staffSearch"), QStringLiteral("Cari staff..."), m_list);
    // The text is stored before the redraw because passes() reads the member, not the field.
    connect(m_search, &QLineEdit::textChanged, this, [this](const QString &text) {
        m_searchText = text;
        m_list->redraw();
    });
    // Created without choices; fillRoleFilter() adds them below and again after a load that brings
    // roles.
    m_roleBox = ui::choiceBox(QStringLiteral("staffRoleFilter"), QStringLiteral("Role"), {}, m_list);
    connect(m_roleBox, &QComboBox::currentIndexChanged, this, [this] {
        const QString v = ui::choiceValue(m_roleBox);
        // An empty value, as a box with no selection may give, counts as no filter, so
        // m_roleFilter does not end up as blank text that would match no ordinary role.
        m_roleFilter = v.isEmpty() ? kAll : v;
        m_list->redraw();
    });
    // Caption and value are the same text here, and passes() compares against exactly these words.
    m_statusBox = ui::choiceBox(QStringLiteral("staffStatusFilter"), QStringLiteral("Status"),
                                {{kAll, kAll}, {QStringLiteral("Aktif"), QStringLiteral("Aktif")},
                                 {QStringLiteral("Nonaktif"), QStringLiteral("Nonaktif")}},
                                m_list);
    connect(m_statusBox, &QComboBox::currentIndexChanged, this, [this] {
        const QString v = ui::choiceValue(m_statusBox);
        m_statusFilter = v.isEmpty() ? kAll : v;
        m_list->redraw();
    });
    fillRoleFilter();
    m_list->setFilterFields({m_search, m_roleBox, m_statusBox}, {3, 1, 1}, ui::RecordList::CompactFilters::SearchAboveRow);
    m_list->setFilter([this](const Json &r) { return passes(r); });
    m_list->setRowBuilder([this](const Json &r, QWidget *p) { return buildRow(r, p); });
    m_list->setReload([this] { return loadData(); });
    connect(m_list, &ui::RecordList::addRequested, this, [this] { showForm(); });

    loadData();
}

bool StaffScreen::isLoading() const { return m_list->isLoading(); }

void StaffScreen::fillRoleFilter() {
    // Clearing and refilling the box changes its index, and the slot would then overwrite
    // m_roleFilter before it is used to restore the choice. With "manager" selected, clear() alone
    // would reset the filter to kAll and the user's selection would be lost on each reload.
    const QSignalBlocker block(m_roleBox);
    m_roleBox->clear();
    m_roleBox->addItem(QStringLiteral("Semua Role"), kAll);
    for (const Json &r : m_roles) {
        const QString code = master::textOr(r, "role_code", QString());
        // Codes have to be unique in the box because selection works by code; of two roles with
        // one code, the first keeps its label.
        if (code.isEmpty() || m_roleBox->findData(code) >= 0) continue;
        ui::addChoice(m_roleBox, roleLabel(r), code);
    }
    // A role the loaded roles no longer offer falls back to every role.
    if (!ui::chooseValue(m_roleBox, m_roleFilter)) {
        // Set by hand because the blocked signals keep the slot from doing it. No redraw is asked
        // for here: loadData() hands over the new records right after this call, and in the
        // constructor no records are loaded yet.
        m_roleFilter = kAll;
        m_roleBox->setCurrentIndex(0);
    }
}

QCoro::Task<> StaffScreen::loadData() {
    ui::ScreenGuard self(this);
    m_list->setLoading(true);
    TransactionService &service = TransactionService::instance();
    // Both requests leave at once; the load goes on when both have answered.
    const QCoro::Task<Json> staffRequest = service.getStaff();
    const QCoro::Task<Json> rolesRequest = service.getRoles();
    const Json staff = co_await staffRequest;
    const Json roles = co_await rolesRequest;
    if (!self) co_return;
    // A list holding anything but records is refused whole; the previous staff and roles stay.
    if (std::all_of(staff.begin(), staff.end(), [](const Json &e) { return e.is_object(); })) {
        // An empty or malformed role answer leaves the earlier roles in place while the staff rows
        // are still updated. The roles go first so that the rows are filtered by a role the box
        // really offers.
        if (roles.is_array() && !roles.empty()) {
            m_roles = rolesFrom(roles);
            fillRoleFilter();
        }
        m_list->setRecords(staff);
    }
    // Also reached when the staff list was refused, so the loading state does not stay on.
    m_list->setLoading(false);
}

bool StaffScreen::passes(const Json &record) const {
    // Both sides are lowered, so "BUD" finds "Budi", and a match in either the full name or the
    // username is enough.
    if (!m_searchText.isEmpty()) {
        const QString q = m_searchText.toLower();
        if (!master::textOr(record, "full_name", QString()).toLower().contains(q) &&
            !master::textOr(record, "username", QString()).toLower().contains(q))
            return false;
    }
    // Case is ignored here as well: a record with role "Admin" passes the filter "admin". Search,
    // role and status must all agree for a row to be shown.
    if (m_roleFilter != kAll &&
        master::textOr(record, "role", QString()).toLower() != m_roleFilter.toLower())
        return false;
    const bool active = master::activeOf(record);
    if (m_statusFilter == QLatin1String("Aktif")) return active;
    if (m_statusFilter == QLatin1String("Nonaktif")) return !active;
    return true;
}

// Applies the current search, role and status to the held records without building rows.
Json StaffScreen::filteredStaff() const {
    return master::passing(m_list->records(), [this](const Json &r) { return passes(r); });
}

QWidget *StaffScreen::buildRow(const Json &record, QWidget *parent) {
    const QString name = master::textOr(record, "full_name", QString());
    const QString roleCode = master::textOr(record, "role", QString());
    const QColor color = roleColor(roleCode);
    const bool active = master::activeOf(record);
    ui::RowParts parts;
    parts.prefix = QStringLiteral("staff");
    // The avatar gets the name with an empty fallback while the title uses "-", so a member
    // without a name shows the letter S and not a dash in the avatar.
    parts.avatarText = master::initialOf(name, QStringLiteral("S"));
    parts.avatarColor = color;
    parts.title = master::textOr(record, "full_name", QStringLiteral("-"));
    parts.lines = {ui::statusLine(active ? QStringLiteral("Aktif") : QStringLiteral("Nonaktif"), active ? kGreen : kRed,
                                  QStringLiteral("staffRowStatus"), parent)};
    ui::PillStyle pillStyle;
    pillStyle.color = color;
    pillStyle.borderAlpha = 0;
    pillStyle.radius = 6;
    // The badge shows the role code in capitals and not the role's label: "cashier" reads
    // "CASHIER", though the filter calls it "Kasir".
    auto *badge = new ui::Pill(roleCode.toUpper(), pillStyle, QString(), parent);
    badge->setObjectName(QStringLiteral("staffRowRole"));
    auto *reset = ui::rowButton(QStringLiteral("lock_reset"), QStringLiteral("Reset Password"), kOrange,
                                QStringLiteral("staffReset"), parent);
    auto *edit = ui::rowButton(QStringLiteral("edit"), QStringLiteral("Edit"), kBlue, QStringLiteral("staffEdit"), parent);
    auto *remove =
        ui::rowButton(QStringLiteral("delete"), QStringLiteral("Hapus"), kRed, QStringLiteral("staffDelete"), parent);
    const Json copy = record;
    // The reset and delete handlers need just the id, and a missing one becomes null, which both
    // methods check first. The edit handler takes the whole record copied above, since the form
    // fills its fields from it.
    const Json id = record.contains("bump_user_id") ? record["bump_user_id"] : Json();
    connect(reset, &QToolButton::clicked, this, [this, id] { resetPassword(id); });
    connect(edit, &QToolButton::clicked, this, [this, copy] { showForm(copy); });
    connect(remove, &QToolButton::clicked, this, [this, id] { deleteItem(id); });
    parts.trailing = {badge, reset, edit, remove};
    return ui::recordRow(parts, parent);
}

QCoro::Task<> StaffScreen::showForm(std::optional<Json> item) {
    const bool editing = item.has_value();
    const Json record = editing ? *item : Json::object();
    auto *dialog = new ui::FormDialog(this, QStringLiteral("staffForm"),
                                      editing ? QStringLiteral("Edit Staf") : QStringLiteral("Tambah Staf"),
                                      editing ? QStringLiteral("Perbarui") : QStringLiteral("Simpan"));
    QLineEdit *fullName = dialog->addText(QStringLiteral("staffFullName"), QStringLiteral("Nama Lengkap"),
                                          master::textOr(record, "full_name", QString()));
    QLineEdit *username = dialog->addText(QStringLiteral("staffUsername"), QStringLiteral("Username"),
                                          master::textOr(record, "username", QString()));
    // A password is asked for when adding a member. When editing, the pointer stays null, the body
    // gets no password key, and save() skips its length test; an existing password is changed
    // through resetPassword() instead.
    QLineEdit *password = editing ? nullptr : dialog->addPassword(QStringLiteral("staffPassword"), QStringLiteral("Password"));
    QComboBox *roleBox = dialog->addChoice(QStringLiteral("staffRole"), QStringLiteral("Role"));
    // The form's roles: the screen's, plus the member's own role when they do not hold it.
    QString formRole = master::textOr(record, "role", QString());
    // Covers new members and records whose role is absent or null; a role that is present is kept
    // as it came, even when it is empty.
    if (!json::member(record, "role") || record["role"].is_null()) formRole = QStringLiteral("cashier");
    for (const Json &r : m_roles) {
        const QString code = master::textOr(r, "role_code", QString());
        if (roleBox->findData(code) < 0) ui::addChoice(roleBox, roleLabel(r), code);
    }
    // A role the screen does not offer is appended so that saving an untouched form sends the same
    // code back. The caption joins initialOf() and the rest of the code after its first character,
    // while the value stays the raw code.
    if (roleBox->findData(formRole) < 0) ui::addChoice(roleBox, master::initialOf(formRole, QString()) + formRole.mid(1), formRole);
    ui::chooseValue(roleBox, formRole);
    QCheckBox *active =
        dialog->addSwitch(QStringLiteral("staffActive"), QStringLiteral("Aktif"), !editing || master::activeOf(record));
    fullName->setFocus();

    QPointer<ui::FormDialog> guard(dialog);
    dialog->setSubmit([this, guard, record, editing, fullName, username, password, roleBox, active] {
        Json body = Json::object();
        // Null when adding, the member's own id when editing; both cases are sent through
        // saveStaff().
        body["bump_user_id"] = editing && record.contains("bump_user_id") ? record["bump_user_id"] : Json(nullptr);
        body["full_name"] = fullName->text().toStdString();
        body["username"] = username->text().toStdString();
        body["role"] = ui::choiceValue(roleBox).toStdString();
        body["is_active"] = active->isChecked() ? 1 : 0;
        // The pointer test decides whether the key exists at all, and save() relies on that to
        // tell a new member from an edited one.
        if (password) body["password"] = password->text().toStdString();
        return save(guard, body);
    });
    co_await ui::runForm(dialog);
}

QCoro::Task<bool> StaffScreen::save(QPointer<ui::FormDialog> dialog, Json body) {
    // The length is tested just when the body holds a password. A short one is reported against
    // the dialog and answered with false before a request is built.
    if (const Json *password = json::member(body, "password");
        password && json::text(*password).size() < kMinimumPasswordLength) {
        m_list->showFailure(kShortPassword, dialog);
        co_return false;
    }
    ui::ReplyRule rule;
    rule.succeeded = &ApiService::statusTest;
    rule.note = ui::ReplyRule::Note::Fixed;
    rule.successText = QStringLiteral("Berhasil disimpan");
    rule.noteBeforeReload = true;
    rule.failureText = QStringLiteral("Gagal menyimpan");
    // The callable holds its own copy of the body, and no request starts until the list calls it.
    const ui::RecordList::Send send = [body] { return TransactionService::instance().saveStaff(body); };
    co_return co_await m_list->save(send, rule, dialog);
}

QCoro::Task<> StaffScreen::deleteItem(Json staffId) {
    ui::ScreenGuard self(this);
    // The id is parsed before the confirmation opens, so an unusable id ends in a message and not
    // in a question.
    const std::optional<qint64> id = master::parseId(&staffId);
    if (!id) {
        m_list->showFailure(QStringLiteral("ID staf tidak valid"));
        co_return;
    }
    const bool yes = co_await m_list->confirmDelete(QStringLiteral("Hapus Staf"), QStringLiteral("Apakah Anda yakin?"));
    // Closing the screen while the question is open ends the deletion here, before m_list is
    // touched.
    if (!self || !yes) co_return;
    ui::ReplyRule rule;
    rule.succeeded = &ApiService::statusTest;
    rule.note = ui::ReplyRule::Note::Fixed;
    rule.successText = QStringLiteral("Staf dihapus");
    rule.noteBeforeReload = true;
    rule.failureText = QStringLiteral("Gagal menghapus");
    const qint64 member = *id;
    const ui::RecordList::Send send = [member] { return TransactionService::instance().deleteStaff(member); };
    co_await m_list->save(send, rule);
}

// Opens a separate form for one member's password. It needs no screen guard, since nothing of the
// screen is used after the form has finished.
QCoro::Task<> StaffScreen::resetPassword(Json staffId) {
    const std::optional<qint64> id = master::parseId(&staffId);
    if (!id) {
        m_list->showFailure(QStringLiteral("ID staf tidak valid"));
        co_return;
    }
    auto *dialog = new ui::FormDialog(this, QStringLiteral("staffResetForm"), QStringLiteral("Reset Password"),
                                      QStringLiteral("Reset"));
    QLineEdit *password = dialog->addPassword(QStringLiteral("staffNewPassword"), QStringLiteral("Password Baru"));
    password->setFocus();
    QPointer<ui::FormDialog> guard(dialog);
    const qint64 member = *id;
    // The field is read at submit time, so a second attempt after a refused password sends the
    // newly typed text.
    dialog->setSubmit([this, guard, member, password] { return sendNewPassword(guard, member, password->text()); });
    co_await ui::runForm(dialog);
}

// The password is taken by value because the text read from the field is a temporary, and the
// coroutine needs it beyond the first wait. The length check is repeated here because this path
// does not pass through save().
QCoro::Task<bool> StaffScreen::sendNewPassword(QPointer<ui::FormDialog> dialog, qint64 id, QString password) {
    if (password.size() < kMinimumPasswordLength) {
        m_list->showFailure(kShortPassword, dialog);
        co_return false;
    }
    ui::ReplyRule rule;
    rule.succeeded = &ApiService::statusTest;
    rule.note = ui::ReplyRule::Note::Fixed;
    rule.successText = QStringLiteral("Password direset");
    // The rows show nothing that depends on the password, so the list need not be fetched again.
    rule.reload = false;
    rule.failureText = QStringLiteral("Gagal");
    const ui::RecordList::Send send = [id, password] { return TransactionService::instance().resetStaffPassword(id, password); };
    co_return co_await m_list->save(send, rule, dialog);
}
