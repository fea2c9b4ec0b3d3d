#pragma once
// The creation form of the transfer screen: the target branch, the products to send found by
// a search of the source branch's stock (GET "transfers/products", 300 ms after the last edit,
// at least 2 characters), their quantities held to 0..the stock, a note, and the request
// "transfers/create". Lines at 0 stay in the form but are left out of the request.
//
// Objects: "transferFormBack", "transferProductSearch", "transferResults" (with
// "transferResultsLoading", "transferResultsNone", rows "transferResultRow" with
// "transferResultName" and "transferResultStock"), "transferNoLines", lines "transferLine"
// with "transferLineName", "transferLineMax", "transferLineMinus", "transferLineQty",
// "transferLinePlus", "transferLineRemove"; "transferBranch", "transferNotes",
// "transferSummary" ("transferSummaryText"), "transferSubmit".

#include <QCoroTask>
#include <QList>
#include <QString>
#include <QWidget>
#include <functional>

#include "core/json.h"
#include "core/ui/resend_guard.h"

class QBoxLayout;
class QComboBox;
class QFrame;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QScrollArea;
class QVBoxLayout;
namespace ui {
class Debouncer;
}

namespace inventory {

class BusyButton;

struct TransferLine {
    qint64 productId = 0;
    qint64 variantId = 0;   // 0: a product without variants
    QString productName;
    qint64 qty = 1;         // 0 .. maxQty
    qint64 maxQty = 0;      // the source branch's stock when the line was added (above 0)
    QString key() const { return QString::number(productId) + QLatin1Char('_') + QString::number(variantId); }
};

class TransferForm : public QWidget {
    Q_OBJECT
public:
    static constexpr int kSearchDelayMs = 300;

    explicit TransferForm(QWidget *parent = nullptr);

    // The target branches (every record of the reply, in order).
    void setBranches(Json branches);
    // Empties the form.
    void reset();

    const QList<TransferLine> &lines() const { return m_lines; }
    const Json &searchResults() const { return m_results; }
    bool isSearching() const { return m_isSearching; }
    bool isSubmitting() const { return m_isSubmitting; }
    qint64 totalItems() const;
    bool canSubmit() const;

    void addProduct(const Json &row);
    void setLineQuantity(int index, qint64 qty);
    void removeLine(int index);
    QCoro::Task<> submit();

    // The search row's key as the lines keep it (`product_id`, else `id`, and `variant_id`).
    static QString rowKey(const Json &row);

signals:
    // The back button: the form is left without a reload.
    void backRequested();
    // A transfer was created: the history returns and reloads its page.
    void created();
    // A transfer sent without a readable answer may have been created: the history reloads
    // behind the form, which keeps its lines.
    void outcomeUnknown();

private:
    void onSearchEdited(const QString &text);
    QCoro::Task<> runSearch(QString text);
    void refreshResults();
    void rebuildLines();
    void refreshSummary();
    void arrange();
    QString branchValue() const;

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    Json m_branches = Json::array();
    Json m_results = Json::array();
    QList<TransferLine> m_lines;
    bool m_isSearching = false;
    bool m_searchFoundNothing = false;
    bool m_isSubmitting = false;
    ui::ResendGuard m_resend{QStringLiteral("transfer"), QStringLiteral("Transfer")};
    quint64 m_searchSeq = 0;
    int m_narrow = -1;

    QScrollArea *m_scroll = nullptr;
    QBoxLayout *m_cards = nullptr;
    QFrame *m_productCard = nullptr;
    QFrame *m_detailCard = nullptr;
    QLineEdit *m_search = nullptr;
    ui::Debouncer *m_debouncer = nullptr;
    QFrame *m_resultsBox = nullptr;
    QWidget *m_resultsLoading = nullptr;
    QLabel *m_resultsNone = nullptr;
    QScrollArea *m_resultsList = nullptr;
    QVBoxLayout *m_resultRows = nullptr;
    QWidget *m_noLines = nullptr;
    QVBoxLayout *m_lineRows = nullptr;
    QComboBox *m_branch = nullptr;
    QPlainTextEdit *m_notes = nullptr;
    QWidget *m_summary = nullptr;
    QLabel *m_summaryText = nullptr;
    BusyButton *m_submit = nullptr;
};

} // namespace inventory
