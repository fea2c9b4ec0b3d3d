#pragma once
// The count sheet of the stock count screen: one count's lines with their system quantity,
// the physical quantity found and the difference. A draft count is counted line by line
// (POST "stock/opname/item", Enter or the row's save button; lines save side by side) and
// finalised (POST "stock/opname/{id}/finalize"); any other status is read only. The lines are
// searched and paged (50 a page) in memory; only the rows of the page on view exist, and each
// line's typed quantity is kept as a text by line id.
//
// Objects: "opnameBack", "opnameCode", "opnameStatus" (badge), "opnameTotal", "opnameFinalize",
// "opnameSheetEmpty", "opnameSheetSearch", "opnameLines", rows "opnameLine" with
// "opnameLineName", "opnameLineSystem", "opnameLineInput" (draft) or "opnameLinePhysical",
// "opnameLineDifference" and "opnameLineSave" (draft; property "lineId" on the row), and the
// page bar "pageBar".

#include <QCoroTask>
#include <QList>
#include <QPointer>
#include <QWidget>

#include "core/ui/resend_guard.h"
#include "screens/inventory/opname_count.h"

class QLabel;
class QLineEdit;
class QPushButton;
class QScrollArea;
class QStackedLayout;
class QVBoxLayout;
namespace ui {
class PageBar;
}

namespace inventory {

class CountLineRow;

class StockOpnameSheet : public QWidget {
    Q_OBJECT
public:
    explicit StockOpnameSheet(QWidget *parent = nullptr);
    ~StockOpnameSheet() override;

    // Shows a freshly loaded count (page 1, no search, every line clean).
    void setCount(OpnameCount count);
    // Forgets the count (inputs and marks included).
    void clear();

    const OpnameCount &count() const { return m_count; }
    int page() const { return m_page; }
    bool isFinalizing() const { return m_isFinalizing; }

    void setPage(int page);
    void setSearch(const QString &text);
    QCoro::Task<> saveItem(qint64 lineId);
    QCoro::Task<> finalize();

signals:
    // The back button, or a finalised count: the screen returns to its list and reloads it.
    void closeRequested();

private:
    friend class CountLineRow;
    void rebuildHeader();
    void showPage();
    void refreshRow(qint64 lineId);
    void onInputEdited(qint64 lineId, const QString &text);

    OpnameCount m_count;
    int m_page = 1;
    bool m_isFinalizing = false;
    ui::ResendGuard m_resendFinalize{QStringLiteral("stock_count_finalize"), QStringLiteral("Finalisasi pemeriksaan")};
    quint64 m_generation = 0;

    QLabel *m_code = nullptr;
    QWidget *m_statusHolder = nullptr;
    QLabel *m_total = nullptr;
    QPushButton *m_finalize = nullptr;
    QStackedLayout *m_content = nullptr;
    QWidget *m_empty = nullptr;
    QWidget *m_linesPage = nullptr;
    QLineEdit *m_search = nullptr;
    QVBoxLayout *m_tableColumn = nullptr;
    QWidget *m_tableHeader = nullptr;
    QScrollArea *m_list = nullptr;
    QVBoxLayout *m_rows = nullptr;
    QList<CountLineRow *> m_rowPool;
    ui::PageBar *m_pageBar = nullptr;
};

} // namespace inventory
