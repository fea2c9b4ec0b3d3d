#pragma once
// In-transit audit (page 30, "Audit In-Transit"): the transfers between branches still on the
// way, from GET "reports/in-transit" with `start_date` and `end_date`. Four totals (the
// server's), a warning banner while any transfer is on the way, and one card per transfer
// with its route and age. A status drop-down at the end of the period filter narrows the
// loaded list by exact `status`; it sends nothing, and the totals and banner ignore it.
//
// Objects: the template's, "statusFilter" (the drop-down), the summary cards
// "cardTransfers", "cardQty", "cardOverdue", "cardOldest", "inTransitBanner" (with
// "inTransitBannerText"), the list card "transferList" (its scroll area "transferScroll",
// one "transferCard" per transfer with "transferCode", "transferRoute", its age badge (the
// card's ui::Pill) and four MiniMetrics) or "reportEmptyCard".

#include <QDateTime>
#include <QFrame>
#include <functional>

#include "core/json.h"
#include "screens/reports/report_page.h"

class QComboBox;
class QScrollArea;

namespace ui {
class RefreshAction;
}

class InTransitAuditScreen : public reports::ReportPage {
    Q_OBJECT
public:
    explicit InTransitAuditScreen(QWidget *parent = nullptr, std::function<QDateTime()> clock = {});

    // "Semua", "Terkirim" or "Dikirim".
    QString statusFilter() const { return m_status; }
    const Json &summary() const { return m_summary; }
    const Json &transfers() const { return m_transfers; }
    // The loaded transfers that pass the status filter, in their order.
    Json filteredTransfers() const;

protected:
    void applyData(const Json &data) override;
    void buildSections(QVBoxLayout *column) override;

private:
    QWidget *buildWarningBanner();
    QWidget *buildTransferList();

    QComboBox *m_statusBox = nullptr;
    QString m_status = QStringLiteral("Semua");
    Json m_summary = Json::object();
    Json m_transfers = Json::array();
};

// One transfer on the way: code, route, age badge and four metrics.
class TransferCard : public QFrame {
    Q_OBJECT
public:
    explicit TransferCard(const Json &transfer, QWidget *parent = nullptr);
    bool isLate() const { return m_late; }

private:
    bool m_late = false;
};
