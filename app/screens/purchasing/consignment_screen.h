#pragma once
// Consignment settlement (page 15, "Settlement Konsinyasi"): the tabs "Hutang" (what is owed to
// each consignor, their open items in a sheet, the settlement that pays a selection) and
// "Riwayat" (the settlement history, settlement_history.h). State and requests live in
// consignment_state.h; this file holds the widgets.
//
// Objects: "consignmentScreen", the tab bar "segmentSwitch" with "segmentHutang" and
// "segmentRiwayat"; payables: "consignmentLoading", "consignmentError" with
// "consignmentErrorText" and "consignmentRetry" ("Muat Ulang"), "consignmentList" (the
// scrolling content), "summaryTotalPayable", "summaryTotalSuppliers", "consignmentEmpty",
// supplier cards "supplierCard" with "supplierCardName", "supplierCardCounts",
// "supplierCardTotal"; the floating button "settlementButton" ("Settlement (n)"); the sheet
// (open_items_sheet.h); the form "settlementForm" (ui::FormDialog, "formSubmit" is
// "Simpan Settlement") with "settlementFormTotal", "settlementDate", "settlementMethod"
// (values "cash", "transfer", "qris") and "settlementNotes".

#include <QCoroTask>
#include <QDateTime>
#include <QPointer>
#include <QWidget>
#include <functional>

class QBoxLayout;
class QGridLayout;
class QLabel;
class QScrollArea;
class QStackedWidget;

namespace reports {
class CardRow;
class SegmentSwitch;
}
namespace ui {
class FloatingAddButton;
class FormDialog;
class RefreshAction;
} // namespace ui

namespace consignment {
class ConsignmentState;
class SettlementHistory;
struct SupplierPayable;
} // namespace consignment

class ConsignmentScreen : public QWidget {
    Q_OBJECT
public:
    using Clock = std::function<QDateTime()>;

    // `clock`: the current time (tests set it); default the local clock.
    explicit ConsignmentScreen(QWidget *parent = nullptr, Clock clock = {});

    consignment::ConsignmentState *state() const { return m_state; }
    consignment::SettlementHistory *history() const { return m_history; }
    ui::FloatingAddButton *settlementButton() const { return m_fab; }
    // "hutang" or "riwayat".
    QString tab() const { return m_tab; }
    // Shows a tab as a tap on it does ("riwayat" reloads the history).
    void showTab(const QString &key);
    bool isLoading() const;

    QCoro::Task<> loadData();
    QCoro::Task<> openSupplierModal(qint64 supplierId, QString supplierName, double totalPayable);
    QCoro::Task<> showSettlementForm();

protected:
    void resizeEvent(QResizeEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    QWidget *buildPayables();
    void refreshPayables();
    void rebuildCards();
    void sizeCards();
    void refreshFab();
    QWidget *buildCard(const consignment::SupplierPayable &row, QWidget *parent);
    QCoro::Task<bool> submitSettlement(QPointer<ui::FormDialog> dialog, QString date, QString method, QString notes);

    Clock m_clock;
    consignment::ConsignmentState *m_state = nullptr;
    QString m_tab = QStringLiteral("hutang");
    reports::SegmentSwitch *m_tabs = nullptr;
    QStackedWidget *m_pages = nullptr;
    QWidget *m_payables = nullptr;
    consignment::SettlementHistory *m_history = nullptr;

    QStackedWidget *m_payablesBody = nullptr;
    QWidget *m_loading = nullptr;
    QWidget *m_errorView = nullptr;
    QLabel *m_errorText = nullptr;
    QScrollArea *m_list = nullptr;
    reports::CardRow *m_summaryCards = nullptr;
    QLabel *m_totalPayable = nullptr;
    QLabel *m_totalSuppliers = nullptr;
    QWidget *m_empty = nullptr;
    QWidget *m_grid = nullptr;
    QGridLayout *m_gridLayout = nullptr;
    ui::RefreshAction *m_refresh = nullptr;
    ui::FloatingAddButton *m_fab = nullptr;
    int m_builtWide = -1;
};
