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
// The page's state and its server calls are in TerminalState (terminal_state.h); the pages
// of the gates in terminal_gates.h.

#include <QWidget>
#include <functional>
#include <optional>

#include <nlohmann/json_fwd.hpp>

using Json = nlohmann::ordered_json;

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
class QStackedWidget;
class QToolButton;
class TerminalState;
struct ProductModel;

namespace QCoro {
template <typename T> class Task;
}

namespace terminal {
class SyncRequiredView;
}

namespace ui {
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
    QCoro::Task<void> loadAuthToken();
    QCoro::Task<void> loadCategories();
    QCoro::Task<void> loadProducts();
    QCoro::Task<void> handleSearchSubmit(QString text);
    QCoro::Task<void> openScanner();
    QCoro::Task<void> handleMorningSync();
    void checkCache();
    void addProductToCart(const ProductModel &product);
    // `productId` empty: the product's or variant's id could not be read; `price` none: its
    // price could not be read (in either case it is not sold).
    void addToCartDirect(const QString &productId, const QString &name, qint64 stock, std::optional<double> price,
                         std::optional<qint64> variantId = std::nullopt,
                         std::optional<QString> variantName = std::nullopt);

    bool isLoading() const;
    // A product load is running, its write into the local store included.
    bool isBusy() const;
    bool isLookingUp() const;
    // The products shown come from the local store (no network, or the server unreachable).
    bool usesLocalCopy() const;
    ProductGridModel *productModel() const;
    ProductGridView *productGrid() const { return m_grid; }
    ProductImageLoader *imageLoader() const;
    std::optional<qint64> selectedCategoryId() const;
    const Json &categories() const;

    // Test hook: the pause between a finished morning pull and the cache re-check (1200 ms).
    static void setCacheRecheckDelayForTesting(int milliseconds);
    // Test hook: the clock (milliseconds, monotonic) of the kUnreachableHoldMs hold; empty: the
    // steady clock.
    static void setHoldClockForTesting(std::function<qint64()> clock);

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
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    QWidget *buildTerminal();
    QWidget *buildSearchBar();
    void goBack();

    void updateGate();
    void updateArrangement();
    void updateSearchBarDirection();
    void updateGridState();
    void updateLookupIndicator();
    void fillCategories();
    void focusSearch();
    QCoro::Task<void> showVariantPicker(ProductModel product);
    QCoro::Task<void> runSearchSubmit(QString text);
    // The red snack bar of a code lookup that failed.
    void showLookupFailure(const QString &error);

    NavigateCallback m_onNavigate;
    TerminalState *m_state = nullptr;
    bool m_focusedOnce = false;

    // Views.
    QStackedWidget *m_gates = nullptr;
    QWidget *m_denied = nullptr;
    terminal::SyncRequiredView *m_syncCard = nullptr;
    QWidget *m_shiftCard = nullptr;
    QWidget *m_terminal = nullptr;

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
    ProductGridView *m_grid = nullptr;
    ui::RefreshAction *m_refresh = nullptr;
    CartPanel *m_cartPanel = nullptr;
    PayBar *m_payBar = nullptr;
};
