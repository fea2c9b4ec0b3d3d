#pragma once
// Stock movement history (page 9, "Riwayat Mutasi Stok"): the movements the server recorded
// for a period and an optional search text, 50 a page (GET "stock/history"), in the server's
// order. Read only.
//
// Objects: "historySearch" (clear action "historySearchClear"), "periodFilter" (range field
// "periodRangeField", reset "periodClearMark"), "refreshButton", "historyArea" with one of
// "historyLoading", "historyEmpty" ("historyEmptyTitle", "historyEmptyText") or "historyTable"
// (rows "historyRow": "historyType" badge, "historyProduct", "historyCode", "historyOperator",
// "historyDate", "historyQty", "historyNotes") followed by the page bar "pageBar".

#include <QCoroTask>
#include <QDateTime>
#include <QString>
#include <QWidget>
#include <functional>

#include "core/json.h"

class PeriodFilter;
class QBoxLayout;
class QFrame;
class QLabel;
class QLineEdit;
class QScrollArea;
class QStackedLayout;
class QVBoxLayout;
namespace ui {
class Debouncer;
class PageBar;
class RefreshAction;
}

class StockHistoryScreen : public QWidget {
    Q_OBJECT
public:
    static constexpr int kSearchDelayMs = 400;

    explicit StockHistoryScreen(QWidget *parent = nullptr, std::function<QDateTime()> clock = {});

    // Loads page currentPage() for the period and the search text in force; the reply of an
    // older load that comes after a newer one is dropped.
    QCoro::Task<> loadData();
    QCoro::Task<> goToPage(int page);

    bool isLoading() const { return m_isLoading; }
    const Json &items() const { return m_items; }
    int currentPage() const { return m_currentPage; }
    int lastPage() const { return m_lastPage; }
    QString searchQuery() const { return m_searchQuery; }
    PeriodFilter *periodFilter() const { return m_filter; }
    bool isNarrowArrangement() const { return m_narrow == 1; }

    // Texts of the cells.
    static QString quantityText(qint64 qty);
    struct TypeLook {
        QString label;
        QColor color;
        QString icon;
    };
    static TypeLook typeLook(const Json *type);

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    void applySearch(const QString &text);
    void showState();
    void rebuildRows();
    void arrange(bool force = false);

    std::function<QDateTime()> m_clock;
    Json m_items = Json::array();
    bool m_isLoading = false;
    int m_currentPage = 1;
    int m_lastPage = 1;
    QString m_searchQuery;
    quint64 m_loadSeq = 0;
    int m_narrow = -1;

    QBoxLayout *m_filterRow = nullptr;
    QLineEdit *m_search = nullptr;
    ui::Debouncer *m_debouncer = nullptr;
    PeriodFilter *m_filter = nullptr;
    ui::RefreshAction *m_refresh = nullptr;
    QFrame *m_area = nullptr;
    QStackedLayout *m_stack = nullptr;
    QWidget *m_loadingPage = nullptr;
    QWidget *m_emptyPage = nullptr;
    QLabel *m_emptyTitle = nullptr;
    QLabel *m_emptyText = nullptr;
    QWidget *m_tablePage = nullptr;
    QVBoxLayout *m_tableColumn = nullptr;
    QScrollArea *m_list = nullptr;
    QVBoxLayout *m_rows = nullptr;
    ui::PageBar *m_pageBar = nullptr;
};
