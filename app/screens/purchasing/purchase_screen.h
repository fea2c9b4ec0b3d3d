#pragma once
// Purchases (page 13, "Transaksi Pembelian"): the purchases of a period and a type from
// "purchases" (no paging: the whole period in one request), each opened in a read-only
// detail dialog, and the create form (purchase_form.h) behind the add button.
//
// Objects: "purchaseScreen", the period filter ("periodRangeField"), "purchaseTypeFilter"
// (values "", "regular", "consignment"), the list parts of ui::RecordList with prefix
// "purchase"; per row "purchaseRow", "purchaseRowAvatar", "purchaseRowName",
// "purchaseRowDot", "purchaseRowInfo", "purchaseRowTotal", "purchaseRowStatus" (a ui::Pill).
// Detail: "purchaseDetail" with "purchaseDetailTitle", "purchaseDetailSupplier",
// "purchaseDetailDate", "purchaseDetailStatus", rows "purchaseDetailItem" and
// "purchaseDetailPayment" (labels "...Name" and "...Amount"), "purchaseDetailTotal" and the
// button "purchaseDetailClose" ("Tutup").

#include <QCoroTask>
#include <QDateTime>
#include <QPointer>
#include <QWidget>
#include <functional>
#include <optional>

#include "core/json.h"
#include "core/ui/resend_guard.h"

class PeriodFilter;
class PurchaseForm;
class QComboBox;
class QDialog;

namespace ui {
class RecordList;
}

class PurchaseScreen : public QWidget {
    Q_OBJECT
public:
    using Clock = std::function<QDateTime()>;

    // `clock`: the current time (tests set it); default the local clock.
    explicit PurchaseScreen(QWidget *parent = nullptr, Clock clock = {});

    QCoro::Task<> loadData();
    QCoro::Task<> showDetail(qint64 purchaseId);
    QCoro::Task<> showCreateForm();

    // The selected type: none for "Semua".
    std::optional<QString> selectedType() const;
    ui::RecordList *list() const { return m_list; }
    PeriodFilter *period() const { return m_period; }
    bool isLoading() const;

    // The detail dialog of a purchase record's parts (header may be null).
    static QDialog *buildDetailDialog(QWidget *parent, qint64 purchaseId, const Json &header, const Json &items,
                                      const Json &payments);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    QWidget *buildRow(const Json &record, QWidget *parent);
    QCoro::Task<bool> savePurchase(QPointer<PurchaseForm> form);
    void setLoading(bool loading);
    void showFailure(const QString &text);

    Clock m_clock;
    ui::RecordList *m_list = nullptr;
    PeriodFilter *m_period = nullptr;
    QComboBox *m_type = nullptr;
    ui::ResendGuard m_resend{QStringLiteral("purchase"), QStringLiteral("Pembelian")};
};
