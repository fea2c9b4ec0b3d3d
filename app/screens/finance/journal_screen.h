#pragma once
// The expense journal (page 5, "Pengeluaran & Biaya") and the income journal (page 6,
// "Pemasukan"): a period's entries 50 to a page with the page bar, added and changed through
// the entry form and deleted after a confirmation. One screen, driven by its JournalKind.
//
// Objects: "periodFilter", "refreshButton", "journalAdd" (the floating add button, property
// "extended"); the list area shows one of "journalLoading", "journalError" (with
// "journalErrorText" and "journalErrorRetry"), "journalEmpty" and "journalList", whose rows
// are "journalRow" with "journalRowNo", "journalRowName", "journalRowCategory",
// "journalRowDate", "journalRowAmount", "journalRowEdit" and "journalRowDelete", followed by
// the page bar ("pageBar", see core/ui/page_bar.h) when there is more than one page.

#include <QCoroTask>
#include <QDateTime>
#include <QPointer>
#include <QString>
#include <QWidget>
#include <functional>
#include <optional>

#include "core/ui/resend_guard.h"
#include "core/json.h"
#include "screens/finance/finance_ui.h"
#include "screens/finance/journal_kind.h"

class AuthProvider;
class JournalForm;
class PeriodFilter;
class QFrame;
class QLabel;
class QPushButton;
class QScrollArea;
class QStackedLayout;
class QVBoxLayout;
namespace ui {
class RefreshAction;
}

class JournalScreen : public QWidget {
    Q_OBJECT
public:
    static constexpr int kPageSize = 50;

    JournalScreen(const JournalKind &kind, AuthProvider *auth, QWidget *parent, std::function<QDateTime()> clock);

    const JournalKind &kind() const { return m_kind; }

    // Loads page currentPage() of the period; the newest load wins over one still running.
    // A page above 1 that comes back empty (its last entry was deleted) loads the server's last
    // page, or the one before when that is not lower; once.
    QCoro::Task<> loadData();
    // Sets the page and loads it (what the page bar does).
    QCoro::Task<> goToPage(int page);
    // Opens the entry form: empty for a new entry (null), else filled from the row.
    QCoro::Task<> showForm(Json item = nullptr);
    // Asks, then deletes the row's entry.
    QCoro::Task<> deleteItem(Json item);

    PeriodFilter *periodFilter() const { return m_filter; }
    bool isLoading() const { return m_isLoading; }
    const Json &items() const { return m_items; }
    int currentPage() const { return m_currentPage; }
    int lastPage() const { return m_lastPage; }
    const std::optional<QString> &error() const { return m_error; }
    bool fabExtended() const { return m_fabExtended; }
    // The open entry form, or nullptr.
    JournalForm *openForm() const;

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    QCoro::Task<> loadPage(bool mayStepBack);
    QCoro::Task<> saveFrom(QPointer<JournalForm> form);
    void showState();
    void rebuildRows();
    void placeFab();
    void setFabExtended(bool extended);
    void onScroll(int value);
    QString userId() const;
    void showError(const QString &text);
    void showSuccess(const QString &text);

    const JournalKind &m_kind;
    QPointer<AuthProvider> m_auth;
    std::function<QDateTime()> m_clock;

    Json m_items = Json::array();
    bool m_isLoading = false;
    ui::ResendGuard m_resend{m_kind.income ? QStringLiteral("income") : QStringLiteral("expense"),
                            m_kind.income ? QStringLiteral("Pemasukan") : QStringLiteral("Pengeluaran")};
    int m_currentPage = 1;
    int m_lastPage = 1;
    bool m_fabExtended = true;
    std::optional<QString> m_error;
    quint64 m_loadSeq = 0;
    int m_lastScroll = 0;
    bool m_rebuilding = false;
    QPointer<JournalForm> m_form;

    PeriodFilter *m_filter = nullptr;
    ui::RefreshAction *m_refresh = nullptr;
    QStackedLayout *m_area = nullptr;
    finance_ui::LoadArea m_load;
    QWidget *m_emptyPage = nullptr;
    QScrollArea *m_list = nullptr;
    QVBoxLayout *m_rows = nullptr;
    QPushButton *m_fab = nullptr;
};

class ExpenseScreen : public JournalScreen {
    Q_OBJECT
public:
    explicit ExpenseScreen(AuthProvider *auth, QWidget *parent = nullptr, std::function<QDateTime()> clock = {})
        : JournalScreen(JournalKind::expenseJournal(), auth, parent, std::move(clock)) {}
};

class IncomeScreen : public JournalScreen {
    Q_OBJECT
public:
    explicit IncomeScreen(AuthProvider *auth, QWidget *parent = nullptr, std::function<QDateTime()> clock = {})
        : JournalScreen(JournalKind::incomeJournal(), auth, parent, std::move(clock)) {}
};
