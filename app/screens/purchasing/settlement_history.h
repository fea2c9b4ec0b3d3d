#pragma once
// The history tab ("Riwayat") of the consignment screen: the settlements of a period, by
// status, in a table, each opened in a detail dialog. The period filter has the presets
// "Hari Ini", "Minggu Ini" and "Bulan Ini" (none active on opening) and an Indonesian range
// picker from 1 January 2024 to now; a picked range clears the preset.
//
// Objects: "settlementHistory", the period filter's ("presetToday", "presetWeek",
// "presetMonth", "periodRangeField"), "settlementStatusFilter" (values "", "active", "void"),
// "settlementLoading", "settlementEmpty", "settlementTable"; per row "settlementRow" with
// "settlementNo", "settlementCode", "settlementSupplier" and "settlementMethod" (wide view
// only), "settlementDate", "settlementStatus" (a ui::Pill), "settlementTotal",
// "settlementDetail". Detail: "settlementDetailDialog" with "settlementDetailTitle",
// "settlementDetailCode", "settlementDetailSupplier", "settlementDetailDate",
// "settlementDetailMethod", "settlementDetailStatus", rows "settlementDetailItem" (with
// "...ItemName", "...ItemQty", "...ItemTotal"), "settlementDetailTotal" and
// "settlementDetailClose" ("Tutup").

#include <QCoroTask>
#include <QDateTime>
#include <QWidget>
#include <functional>

#include "core/json.h"

class PeriodFilter;
class QComboBox;
class QDialog;
class QScrollArea;
class QStackedWidget;
class QVBoxLayout;

namespace ui {
class RefreshAction;
}

namespace consignment {

class ConsignmentState;

class SettlementHistory : public QWidget {
    Q_OBJECT
public:
    SettlementHistory(ConsignmentState *state, std::function<QDateTime()> clock, QWidget *parent = nullptr);

    PeriodFilter *period() const { return m_period; }
    QComboBox *statusBox() const { return m_status; }
    QScrollArea *table() const { return m_table; }
    // Opens a row's detail (the row as the list holds it).
    QCoro::Task<> openDetail(qint64 settlementId, Json row);

    // The detail dialog of a settlement header and its items.
    static QDialog *buildDetailDialog(QWidget *parent, const Json &header, const Json &items);

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    void refresh();
    void rebuildRows();
    QWidget *buildRow(int number, const Json &row, bool wide, QWidget *parent);
    QWidget *buildHeader(bool wide, QWidget *parent);

    ConsignmentState *m_state;
    PeriodFilter *m_period = nullptr;
    QComboBox *m_status = nullptr;
    QStackedWidget *m_body = nullptr;
    QWidget *m_loading = nullptr;
    QWidget *m_empty = nullptr;
    QScrollArea *m_table = nullptr;
    QVBoxLayout *m_rows = nullptr;
    ui::RefreshAction *m_refresh = nullptr;
    int m_builtWide = -1;
};

} // namespace consignment
