#pragma once
// The cashier terminal (page 1 of the shell): behind its gates (permission, local caches,
// open shift) a product grid with search, category filter and code entry that keeps the
// keyboard focus for a barcode reader, the cart panel on wide windows and a pay bar on
// narrow ones.
//
// Every product load and code lookup probes connectivity first: offline it reads the local
// product store, online it asks the server and writes what it receives into the store. When
// the network is up but the server cannot be reached (a connection failure or a time-out),
// the load and the lookup use the local store as well, and the page says it works offline.

#include <QCoroTask>
#include <QPointer>
#include <QWidget>
#include <functional>
#include <optional>

#include "core/json.h"
#include "models/product_model.h"

class AuthProvider;
class CartProvider;
class CartPanel;
class PayBar;
class ProductGridModel;
class ProductGridView;
class ProductImageLoader;
class QBoxLayout;
class QComboBox;
class QFrame;
class QLabel;
class QLineEdit;
class QProgressBar;
class QPushButton;
class QStackedWidget;
class QToolButton;

namespace ui {
class IconLabel;
class RefreshAction;
}

class TerminalScreen : public QWidget {
    Q_OBJECT
public:
    // Shown when the server cannot be reached and the terminal sells from the local copy.
    static inline const QString kLocalCopyNotice =
        QStringLiteral("Server tidak dapat dihubungi. Terminal memakai data produk lokal (offline).");
    // How long after an unreachable server code lookups go straight to the local copy.
    static constexpr int kUnreachableHoldMs = 30000;

    // The shell's navigation callback: a page index (the terminal uses 2, the shift page).
    using NavigateCallback = std::function<void(int pageIndex)>;

    enum class Gate { Denied, SyncRequired, ShiftClosed, Terminal };

    TerminalScreen(NavigateCallback onNavigate, AuthProvider *auth, CartProvider *cart, QWidget *parent = nullptr);
    ~TerminalScreen() override;

    Gate gate() const;

    // ---- the page's operations (public for the tests and the bench) ------------
    QCoro::Task<> loadAuthToken();
    QCoro::Task<> loadCategories();
    QCoro::Task<> loadProducts();
    QCoro::Task<> handleSearchSubmit(QString text);
    QCoro::Task<> openScanner();
    QCoro::Task<> handleMorningSync();
    void checkCache();
    void addProductToCart(const ProductModel &product);
    void addToCartDirect(const QString &productId, const QString &name, qint64 stock, double price,
                         std::optional<qint64> variantId = std::nullopt,
                         std::optional<QString> variantName = std::nullopt);

    bool isLoading() const { return m_isLoading; }
    // A product load is running, its write into the local store included.
    bool isBusy() const { return m_loadsRunning > 0; }
    bool isLookingUp() const { return m_lookups > 0; }
    // The products shown come from the local store (no network, or the server unreachable).
    bool usesLocalCopy() const { return m_usesLocalCopy; }
    ProductGridModel *productModel() const { return m_model; }
    ProductGridView *productGrid() const { return m_grid; }
    ProductImageLoader *imageLoader() const { return m_images; }
    std::optional<qint64> selectedCategoryId() const { return m_selectedCategoryId; }
    const Json &categories() const { return m_categories; }

    // Test hook: the pause between a finished morning pull and the cache re-check (1200 ms).
    static void setCacheRecheckDelayForTesting(int milliseconds);

signals:
    // The grid shows the list of a load (its write into the local store may still run).
    void productsShown();
    // After each product load has ended, the local store written (tests wait for it).
    void productsLoaded();
    // After each code lookup has ended.
    void lookupFinished();
    // After each morning pull started from the card has ended.
    void morningSyncFinished();

protected:
    void resizeEvent(QResizeEvent *event) override;
    void showEvent(QShowEvent *event) override;

private:
    QWidget *buildDeniedView();
    QWidget *buildSyncRequiredScreen();
    QWidget *buildShiftClosedContent();
    QWidget *buildShiftGuideItem(const QString &glyph, const QString &text);
    QWidget *buildTerminal();
    QWidget *buildSearchBar();
    QWidget *buildStepChip(const QString &objectName, const QString &label);

    void updateGate();
    void updateArrangement();
    void updateSyncCard();
    void updateStepChip(QWidget *chip, bool reached, bool active);
    void updateGridState();
    void updateLookupIndicator();
    void setUsesLocalCopy(bool local);
    // The local store's products of the chosen category (every category for none or 0).
    QCoro::Task<std::vector<ProductModel>> readLocalProducts();
    void applyFilter();
    void setCategories(const Json &categories);
    void focusSearch();
    QCoro::Task<> showVariantPicker(ProductModel product);
    QCoro::Task<> runSearchSubmit(QString text);

    NavigateCallback m_onNavigate;
    QPointer<AuthProvider> m_auth;
    CartProvider *m_cart;

    // Page state.
    std::optional<qint64> m_selectedCategoryId;
    Json m_categories = Json::array();
    bool m_isLoading = false;
    int m_loadsRunning = 0;
    int m_lookups = 0;
    bool m_hasCache = true;
    bool m_cacheChecked = false;
    bool m_isSyncing = false;
    double m_syncProgress = 0.0;
    QString m_syncStatus;
    std::optional<QString> m_syncSuccess;
    std::optional<QString> m_syncError;
    bool m_focusedOnce = false;
    bool m_usesLocalCopy = false;
    qint64 m_unreachableAtMs = -1; // monotonic time of the last unreachable server, -1: none

    // Views.
    QStackedWidget *m_gates = nullptr;
    QWidget *m_denied = nullptr;
    QWidget *m_syncCard = nullptr;
    QWidget *m_shiftCard = nullptr;
    QWidget *m_terminal = nullptr;

    ui::IconLabel *m_syncIcon = nullptr;
    QLabel *m_syncTitle = nullptr;
    QLabel *m_syncText = nullptr;
    QWidget *m_syncProgressBox = nullptr;
    QProgressBar *m_syncBar = nullptr;
    QLabel *m_syncStatusLabel = nullptr;
    QLabel *m_syncPercent = nullptr;
    QWidget *m_chips[3] = {nullptr, nullptr, nullptr};
    QPushButton *m_syncButton = nullptr;

    QFrame *m_searchCard = nullptr;
    QBoxLayout *m_searchLayout = nullptr;
    QFrame *m_searchDivider = nullptr;
    QLineEdit *m_search = nullptr;
    QToolButton *m_scanButton = nullptr;
    QProgressBar *m_lookupIndicator = nullptr;
    QLabel *m_offlineBadge = nullptr;
    QComboBox *m_categoryBox = nullptr;
    QStackedWidget *m_gridStack = nullptr;
    QWidget *m_loadingView = nullptr;
    QWidget *m_emptyView = nullptr;
    ProductGridModel *m_model = nullptr;
    ProductImageLoader *m_images = nullptr;
    ProductGridView *m_grid = nullptr;
    ui::RefreshAction *m_refresh = nullptr;
    CartPanel *m_cartPanel = nullptr;
    PayBar *m_payBar = nullptr;
};
