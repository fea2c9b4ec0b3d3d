#pragma once
// Staff (page 12, "Kelola Staf"): every staff member from "staff" and the roles from "roles",
// loaded together; filtered in memory by a search in full name and username, a role (any case)
// and a status; members created and changed in a form dialog, deleted after a confirmation and
// given a new password. Passwords are masked, at least 6 characters, and never kept after
// their dialog closes.
//
// Objects: "staffScreen", "staffSearch" (clear action "staffSearchClear"), "staffRoleFilter"
// (value "Semua" or a role code), "staffStatusFilter" ("Semua", "Aktif", "Nonaktif"), the list
// parts of ui::RecordList with prefix "staff"; per row "staffRow", "staffRowAvatar",
// "staffRowName", "staffRowStatus", "staffRowRole" (a ui::Pill), "staffReset", "staffEdit",
// "staffDelete". Form: "staffForm" with "staffFullName", "staffUsername", "staffPassword" (new
// members only), "staffRole", "staffActive". New password: "staffResetForm" with
// "staffNewPassword".

#include <QColor>
#include <QCoroTask>
#include <QPointer>
#include <QWidget>
#include <optional>

#include "core/json.h"

class QComboBox;
class QLineEdit;

namespace ui {
class FormDialog;
class RecordList;
} // namespace ui

class StaffScreen : public QWidget {
    Q_OBJECT
public:
    explicit StaffScreen(QWidget *parent = nullptr);

    QCoro::Task<> loadData();
    Json filteredStaff() const;
    QCoro::Task<> showForm(std::optional<Json> item = std::nullopt);
    QCoro::Task<> deleteItem(Json staffId);
    QCoro::Task<> resetPassword(Json staffId);

    // The role records the screen offers (built in until the server sends a non-empty list).
    const Json &roles() const { return m_roles; }
    static Json builtInRoles();
    // The server's roles as role records (`role_code`, `role_name`); records without a code dropped.
    static Json rolesFrom(const Json &serverRoles);
    // Red for "admin", orange for "manager", blue for any other role.
    static QColor roleColor(const QString &role);
    static constexpr int kMinimumPasswordLength = 6;

    ui::RecordList *list() const { return m_list; }
    bool isLoading() const;
    QString roleFilter() const { return m_roleFilter; }

private:
    bool passes(const Json &record) const;
    QWidget *buildRow(const Json &record, QWidget *parent);
    void fillRoleFilter();
    QCoro::Task<bool> save(QPointer<ui::FormDialog> dialog, Json body);
    QCoro::Task<bool> sendNewPassword(QPointer<ui::FormDialog> dialog, qint64 id, QString password);

    ui::RecordList *m_list = nullptr;
    QLineEdit *m_search = nullptr;
    QComboBox *m_roleBox = nullptr;
    QComboBox *m_statusBox = nullptr;
    Json m_roles;
    QString m_searchText;
    QString m_roleFilter = QStringLiteral("Semua");
    QString m_statusFilter = QStringLiteral("Semua");
};
