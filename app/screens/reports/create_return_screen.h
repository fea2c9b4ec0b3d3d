#pragma once
// The return wizard ("Tambah Transaksi Retur"), a page pushed over the shell from the returns
// history: find a sale or purchase by a keyword ("Cari"), choose one of the matches ("Pilih"),
// enter the quantities to return and a reason and post the return ("Proses").
//
// Reads GET "returns/search-sale" / "returns/search-purchase" (`code` and `list`=1 for the
// matches, `code` alone for one transaction's detail) and writes POST "returns/process".
// Requests are not serialised, but only the reply of the latest search or detail request is
// applied. After a successful return it runs `onSuccess` (not awaited) and closes.
//
// Objects: "backButton", "stepper" with "stepCircle1".."stepCircle3"; step 1 "typeSales",
// "typePurchase", "keywordField", "searchButton"; step 2 "matchRow" frames with "pickMatch"
// buttons, "changeSearchButton"; step 3 "referenceCode", "referenceEntity", "itemRow" frames
// with "qtyField", "reasonField", "estimateValue", "processButton", "otherTransactionButton",
// "detailLoading". An item whose return price could not be read shows "Harga tidak valid" in
// its "itemInfo", its "qtyField" is disabled, and it is never posted.

#include <QCoroTask>
#include <QPointer>
#include <QWidget>
#include <functional>

#include "core/json.h"
#include "core/ui/resend_guard.h"

class AuthProvider;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QVBoxLayout;

namespace ui {
class IconLabel;
}

class CreateReturnScreen : public QWidget {
    Q_OBJECT
public:
    CreateReturnScreen(AuthProvider *auth, std::function<void()> onSuccess, QWidget *parent = nullptr);

    int step() const { return m_step; }
    QString returnType() const { return m_returnType; }
    bool isLoading() const { return m_loading; }
    bool isSubmitting() const { return m_submitting; }
    const Json &searchResults() const { return m_results; }
    // The chosen transaction; null while none is held.
    const Json &reference() const { return m_reference; }
    QString entity() const { return m_entity; }
    const Json &items() const { return m_items; }
    double estimate() const;

    // The operations behind the page's buttons (the tests drive the buttons).
    QCoro::Task<> searchTransactions();
    QCoro::Task<> fetchTransactionDetails(Json match);
    void updateQty(int index, const QString &text);
    QCoro::Task<> submitReturn();
    // The back button: closes the page on step 1, else one step back.
    void goBack();

    // Texts of the page.
    static inline const QString kEnterKeyword = QStringLiteral("Masukkan kata kunci pencarian.");
    static inline const QString kNoMatch = QStringLiteral("Tidak ada transaksi yang cocok.");
    static inline const QString kSearchFailed = QStringLiteral("Gagal mencari transaksi.");
    static inline const QString kDetailFailed = QStringLiteral("Gagal memuat detail transaksi.");
    static inline const QString kPickAnItem = QStringLiteral("Pilih minimal satu item untuk diretur.");
    // Every item still returnable has a refund price that could not be read.
    static inline const QString kInvalidReturnPrice =
        QStringLiteral("Harga retur item tidak valid: item tersebut tidak dapat diretur.");
    static inline const QString kReturnDone = QStringLiteral("Retur selesai.");
    static inline const QString kWholeQuantity = QStringLiteral("Qty retur harus bilangan bulat; pecahannya dibuang.");
    static inline const QString kReturnFailed = QStringLiteral("Gagal memproses retur.");

signals:
    // The page asked to be closed (also when it has no navigator to pop it).
    void closeRequested();

private:
    QString searchEndpoint() const;
    void setStep(int step);
    void setLoading(bool loading);
    void setSubmitting(bool submitting);
    void showMessage(const QString &text, bool error = false);
    void closePage();

    void buildStepper(QVBoxLayout *column);
    void refreshStepper();
    QWidget *buildStep1();
    QWidget *buildStep2();
    QWidget *buildStep3();
    void refreshType();
    void fillStep2();
    void fillStep3();
    void refreshEstimate();

    QPointer<AuthProvider> m_auth;
    std::function<void()> m_onSuccess;

    int m_step = 1;
    QString m_returnType = QStringLiteral("sales");
    bool m_loading = false;
    Json m_results = Json::array();
    Json m_reference = nullptr;
    QString m_entity;
    Json m_items = Json::array();
    bool m_submitting = false;
    ui::ResendGuard m_resend{QStringLiteral("return"), QStringLiteral("Retur")};
    quint64 m_latestRequest = 0;  // search and detail requests share it

    QList<QWidget *> m_stepCircles;
    QList<QLabel *> m_stepLabels;
    QList<QWidget *> m_stepPages;
    QPushButton *m_typeSales = nullptr;
    QPushButton *m_typePurchase = nullptr;
    QLineEdit *m_keyword = nullptr;
    QPushButton *m_searchButton = nullptr;
    QWidget *m_searchBusy = nullptr;
    QLabel *m_resultsHeading = nullptr;
    QVBoxLayout *m_resultsColumn = nullptr;
    QWidget *m_detailLoading = nullptr;
    QWidget *m_detailContent = nullptr;
    ui::IconLabel *m_referenceIcon = nullptr;
    QLabel *m_referenceCode = nullptr;
    QLabel *m_referenceEntity = nullptr;
    QWidget *m_referenceBox = nullptr;
    QVBoxLayout *m_itemsColumn = nullptr;
    QList<QLineEdit *> m_qtyFields;
    QPlainTextEdit *m_reason = nullptr;
    QWidget *m_summaryBar = nullptr;
    QLabel *m_estimate = nullptr;
    QPushButton *m_process = nullptr;
    QWidget *m_processBusy = nullptr;
};
