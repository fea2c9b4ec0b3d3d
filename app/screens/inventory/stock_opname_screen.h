#pragma once
// Stock counts (page 10, "Pemeriksaan Stok"): the list of counts (GET "stock/opname", whole,
// searched, filtered and paged 50 at a time in memory), a new count after a green
// confirmation (POST "stock/opname/create"), and the count sheet of one count in place of the
// list (screens/inventory/stock_opname_sheet.h). The list's search, filter and page survive
// a visit to the sheet.
//
// Objects: "opnameList" (the list view) with "opnameLoading", "opnameSearch" (clear action
// "opnameSearchClear"), "opnameStatusFilter", "opnameEmpty" ("opnameEmptyTitle"),
// "opnameTable" (rows "opnameRow": "opnameRowCode", "opnameRowStatus", "opnameRowCreator",
// "opnameRowDate"), the page bar "pageBar", "refreshButton", "addButton"; "opnameSheet".

#include <QCoroTask>
#include <QPointer>
#include <QString>
#include <QWidget>
#include <optional>

#include "core/json.h"
#include "core/ui/resend_guard.h"

class AuthProvider;
class QBoxLayout;
class QComboBox;
class QFrame;
class QLabel;
class QLineEdit;
class QScrollArea;
class QStackedLayout;
class QVBoxLayout;
namespace ui {
class FloatingAddButton;
class PageBar;
class RefreshAction;
}
namespace inventory {
class StockOpnameSheet;
}

class StockOpnameScreen : public QWidget {
    Q_OBJECT
public:
    explicit StockOpnameScreen(AuthProvider *auth, QWidget *parent = nullptr);

    // Loads the list of counts; the reply of an older load that comes after a newer one is dropped.
    QCoro::Task<> loadSessions();
    // Asks, then creates a count.
    QCoro::Task<> createSession();
    // Loads a count and shows its sheet (the list stays while it loads).
    QCoro::Task<> openDetail(qint64 opnameId);
    // Leaves the sheet (unsaved input is dropped) and reloads the list.
    void closeDetail();

    bool isLoading() const { return m_isLoading; }
    bool isCreating() const { return m_isCreating; }
    bool isSheetShown() const { return m_sheetShown; }
    const Json &sessions() const { return m_sessions; }
    // The records that pass the search and the status filter, in the list's order.
    Json filteredSessions() const;
    int totalPages() const;
    int currentPage() const { return m_currentPage; }
    void setPage(int page);
    inventory::StockOpnameSheet *sheet() const { return m_sheet; }

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    void showState();
    void rebuildRows();
    void arrange(bool force = false);
    QString userId() const;

    QPointer<AuthProvider> m_auth;
    Json m_sessions = Json::array();
    bool m_isLoading = false;
    bool m_isCreating = false;
    ui::ResendGuard m_resendCreate{QStringLiteral("stock_count_create"), QStringLiteral("Sesi pemeriksaan")};
    bool m_sheetShown = false;
    QString m_searchQuery;
    QString m_statusFilter;
    int m_currentPage = 1;
    quint64 m_loadSeq = 0;
    quint64 m_openSeq = 0;
    int m_narrow = -1;

    QStackedLayout *m_views = nullptr;
    QWidget *m_listView = nullptr;
    QStackedLayout *m_listStack = nullptr;
    QWidget *m_loadingPage = nullptr;
    QWidget *m_listPage = nullptr;
    QBoxLayout *m_filterRow = nullptr;
    QLineEdit *m_search = nullptr;
    QComboBox *m_status = nullptr;
    QFrame *m_area = nullptr;
    QStackedLayout *m_areaStack = nullptr;
    QWidget *m_empty = nullptr;
    QLabel *m_emptyTitle = nullptr;
    QWidget *m_table = nullptr;
    QVBoxLayout *m_tableColumn = nullptr;
    QScrollArea *m_list = nullptr;
    QVBoxLayout *m_rows = nullptr;
    ui::PageBar *m_pageBar = nullptr;
    ui::RefreshAction *m_refresh = nullptr;
    ui::FloatingAddButton *m_add = nullptr;
    inventory::StockOpnameSheet *m_sheet = nullptr;
};
