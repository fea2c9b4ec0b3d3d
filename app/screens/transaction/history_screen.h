#pragma once
// Sales history (page 3 of the shell, "Detail Transaksi"): the signed-in user's sales for
// a period, in the server's order; one sale at a time unfolds to show its items.
//
// Objects: "historyLoading" (progress while loading), "periodFilter" (the filter),
// "historyEmpty" (the empty panel), "historyList" (the scrolling list), one "historyRow" per
// sale (property "saleId") with "historyRowCode", "historyRowPayment", "historyRowMeta",
// "historyRowTotal", "historyRowChevron" and, when unfolded, "historyRowDetails".

#include <QColor>
#include <QCoroTask>
#include <QList>
#include <QPointer>
#include <QString>
#include <QWidget>
#include <functional>
#include <optional>

#include "core/json.h"
#include "models/transaction_model.h"
#include "screens/transaction/period_filter.h"

class AuthProvider;
class QScrollArea;
class QStackedLayout;
class QVBoxLayout;
namespace ui {
class RefreshAction;
}

class TransactionHistoryScreen : public QWidget {
    Q_OBJECT
public:
    struct PaymentMeta {
        QString label;
        QColor color;
    };

    // Reads the signed-in user's `user_id` from `auth` (none: no request, the empty panel).
    // The clock decides "today" for the period filter (tests fix it).
    explicit TransactionHistoryScreen(AuthProvider *auth, QWidget *parent = nullptr,
                                      std::function<QDateTime()> clock = {});

    // Label and colour of a payment method: Tunai (green), Transfer (blue), QRIS (orange);
    // any other method keeps its own text, in grey.
    static PaymentMeta paymentMeta(const QString &method);
    // "dd MMM yyyy, HH:mm" with English month abbreviations; a UTC time stays in UTC.
    static QString rowDateText(const QDateTime &createdAt);

    QCoro::Task<> loadTransactions();
    void toggleExpand(const QString &id);

    PeriodFilter *periodFilter() const { return m_filter; }
    bool isLoading() const { return m_isLoading; }
    const QList<TransactionModel> &transactions() const { return m_transactions; }
    std::optional<QString> expandedId() const { return m_expandedId; }

private:
    QString currentUserId() const;
    void showState();
    void rebuildList();
    QWidget *buildRow(const TransactionModel &sale);
    QWidget *buildExpandedContent(const TransactionModel &sale);
    void updateExpansion(bool animate);

    QPointer<AuthProvider> m_auth;
    QList<TransactionModel> m_transactions;
    bool m_isLoading = false;
    std::optional<QString> m_expandedId;

    QStackedLayout *m_stack = nullptr;
    QWidget *m_loadingPage = nullptr;
    QWidget *m_contentPage = nullptr;
    PeriodFilter *m_filter = nullptr;
    QStackedLayout *m_listStack = nullptr;
    QWidget *m_emptyPanel = nullptr;
    QWidget *m_listPage = nullptr;
    QScrollArea *m_scroll = nullptr;
    QVBoxLayout *m_rows = nullptr;
    ui::RefreshAction *m_refresh = nullptr;
};
