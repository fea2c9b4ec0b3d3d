#pragma once
// Stock adjustment (page 8, "Penyesuaian Stok"): one product's stock corrected by hand. The
// user finds the product by name (GET "products" with `search`, 300 ms after the last edit),
// chooses "Tambah Stok" or "Kurangi Stok", enters the difference and a reason, and the server
// books it (POST "stock/adjust"). A guidance panel beside the form leads to the movement
// history (page 9) through the shell's navigation.
//
// Objects: "adjustSearch" (with the clear action "adjustSearchClear", shown while a product is
// chosen), "adjustResults" (the result panel: "adjustResultsLoading", "adjustResultsNone",
// rows "adjustResultRow" with "adjustResultName" and "adjustResultStock"), "adjustStockBanner"
// with "adjustCurrentStock" and "adjustProductCode", "adjustModeAdd", "adjustModeReduce",
// "adjustMinus", "adjustQty", "adjustPlus", "adjustPreview", "adjustNotes", "adjustSave",
// "adjustHistory", "adjustFormPanel", "adjustGuidePanel".

#include <QCoroTask>
#include <QPointer>
#include <QString>
#include <QWidget>
#include <functional>
#include <optional>

#include "core/ui/resend_guard.h"
#include "core/json.h"

class AuthProvider;
class QBoxLayout;
class QFrame;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QScrollArea;
class QVBoxLayout;

namespace ui {
class Debouncer;
class DigitsField;
}
namespace inventory {
class BusyButton;
}

class StockAdjustmentScreen : public QWidget {
    Q_OBJECT
public:
    using Navigate = std::function<void(int pageIndex)>;
    static constexpr int kSearchDelayMs = 300;

    StockAdjustmentScreen(AuthProvider *auth, Navigate onNavigate, QWidget *parent = nullptr);

    // The chosen product's stock as a whole number (0 when none is chosen); none when it could
    // not be read (wholeQuantity), which shows as "—" and gives no "new stock".
    std::optional<qint64> currentStock() const;
    const std::optional<Json> &selectedProduct() const { return m_selected; }
    const Json &searchResults() const { return m_results; }
    bool isSearching() const { return m_isSearching; }
    bool isDropdownShown() const { return m_showDropdown; }
    bool isAddMode() const { return m_isAddMode; }
    bool isSaving() const { return m_isSaving; }
    bool isNarrowArrangement() const { return m_narrow == 1; }

    // Checks the form and posts the adjustment (the save button).
    QCoro::Task<> saveAdjustment();
    void selectProduct(const Json &product);
    void clearSelection();

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    QWidget *buildFormPanel();
    QWidget *buildGuidePanel();
    void onSearchEdited(const QString &text);
    QCoro::Task<> runSearch(QString text);
    void setAddMode(bool add);
    void stepQuantity(int step);
    void onQuantityEdited(const QString &text);
    void refreshResults();
    void refreshSelection();
    void refreshPreview();
    void refreshMode();
    void arrange();
    QString userId() const;

    QPointer<AuthProvider> m_auth;
    Navigate m_onNavigate;

    std::optional<Json> m_selected;
    Json m_results = Json::array();
    bool m_isSearching = false;
    bool m_showDropdown = false;
    bool m_isAddMode = true;
    bool m_isSaving = false;
    ui::ResendGuard m_resend{QStringLiteral("stock_adjustment"), QStringLiteral("Penyesuaian stok")};
    quint64 m_searchSeq = 0;
    QString m_pendingSearch;
    int m_narrow = -1;

    QScrollArea *m_scroll = nullptr;
    QBoxLayout *m_panels = nullptr;
    QWidget *m_formPanel = nullptr;
    QWidget *m_guidePanel = nullptr;
    QLineEdit *m_search = nullptr;
    ui::Debouncer *m_debouncer = nullptr;
    QFrame *m_resultsPanel = nullptr;
    QWidget *m_resultsLoading = nullptr;
    QLabel *m_resultsNone = nullptr;
    QScrollArea *m_resultsList = nullptr;
    QVBoxLayout *m_resultRows = nullptr;
    QWidget *m_banner = nullptr;
    QLabel *m_bannerStock = nullptr;
    QLabel *m_bannerCode = nullptr;
    QPushButton *m_modeAdd = nullptr;
    QPushButton *m_modeReduce = nullptr;
    ui::DigitsField *m_qty = nullptr;
    QLabel *m_preview = nullptr;
    QPlainTextEdit *m_notes = nullptr;
    inventory::BusyButton *m_save = nullptr;
};
