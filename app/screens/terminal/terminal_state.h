#pragma once
// The state of the cashier terminal and its server calls, apart from its widgets: the gate
// (permission, local caches, open shift), the categories and the chosen one, the product
// list with its filter, code lookups, the morning pull, and adding to the cart.
//
// Every product load and code lookup probes connectivity first: offline it reads the local
// product store, online it asks the server and writes what it receives into the store. When
// the network is up but the server cannot be reached (a connection failure or a time-out),
// the load and the lookup use the local store as well; for a while after that, lookups go to
// the local store at once. After every wait the state changes only while its screen is
// still shown.

#include <QCoroTask>
#include <QObject>
#include <QPointer>
#include <QString>
#include <functional>
#include <optional>
#include <vector>

#include "core/json.h"
#include "core/ui/snack_bar.h"
#include "models/product_model.h"

class AuthProvider;
class CartProvider;
class ProductGridModel;
class ProductImageLoader;
class QWidget;

class TerminalState : public QObject {
    Q_OBJECT
public:
    // `screen`: the widget whose life bounds every wait.
    TerminalState(QWidget *screen, AuthProvider *auth, CartProvider *cart);

    // The pause between a finished morning pull and the cache re-check (1200 ms).
    static void setCacheRecheckDelayForTesting(int milliseconds);
    // The monotonic clock (milliseconds) of the hold on the local copy after an unreachable
    // server; empty: the steady clock.
    static void setHoldClockForTesting(std::function<qint64()> clock);

    // ---- what the gate is made of ----
    // No permission list (an offline sign-in) or one holding "bump.terminal".
    bool isPermitted() const;
    // The cache check found a local copy missing.
    bool needsMorningSync() const { return m_cacheChecked && !m_hasCache; }
    bool hasOpenShift() const;
    // Whether the product, customer and staff copies are there; then gateChanged().
    void checkCache();

    // ---- categories and the filter ----
    struct CategoryChoice {
        QString label;
        qint64 id = 0;
    };
    // "Semua" (0) first, then the server's categories in their order.
    const Json &categories() const { return m_categories; }
    std::vector<CategoryChoice> categoryChoices() const;
    std::optional<qint64> selectedCategoryId() const { return m_selectedCategoryId; }
    void selectCategory(qint64 id);
    // The search field's text, which filters the grid.
    void setSearchText(const QString &text);

    // ---- products ----
    ProductGridModel *model() const { return m_model; }
    ProductImageLoader *imageLoader() const { return m_images; }
    QCoro::Task<> loadAuthToken();
    QCoro::Task<> loadCategories();
    QCoro::Task<> loadProducts();
    bool isLoading() const { return m_isLoading; }
    // A product load is running, its write into the local store included.
    bool isBusy() const { return m_loadsRunning > 0; }
    // The products shown come from the local store (no network, or the server unreachable).
    bool usesLocalCopy() const { return m_usesLocalCopy; }

    // ---- code lookup ----
    // The product of the loaded list that `code` names (product_values::chooseByCode): the
    // first whose code is exactly `code`, else the only one whose code differs from it in
    // letter case alone; nullptr when there is none, or several of the latter (`ambiguous`).
    const ProductModel *loadedProductWithCode(const QString &code, bool *ambiguous = nullptr) const;
    struct Lookup {
        enum class Result { Gone, Found, NotFound, Failed } result = Result::Gone;
        ProductModel product; // Found
        QString error;        // Failed: the reason
    };
    // Asks the server (or the local store) for the product with `code`; a product found at
    // the server is written to the local store first.
    QCoro::Task<Lookup> lookUpCode(QString code);
    bool isLookingUp() const { return m_lookups > 0; }

    // ---- the cart ----
    CartProvider *cart() const { return m_cart; }
    struct CartAdd {
        bool added = false;
        // Not added, and why: the sale could not name the product or variant, or the price is
        // not one the cart sells at (CartProvider::refusal).
        std::optional<QString> refusal;
        QString display; // the line's name, with the variant in brackets
    };
    // Adds one unit unless the ids are not sellable (an empty productId: the product's or the
    // variant's id could not be read; see ProductModel::saleIdText), the price is not (none: it
    // could not be read; see ProductModel::salePrice) or the cart already holds the whole stock
    // of that product or variant.
    CartAdd addToCart(const QString &productId, const QString &name, qint64 stock, std::optional<double> price,
                      std::optional<qint64> variantId, std::optional<QString> variantName);

    // ---- the morning pull ----
    QCoro::Task<> runMorningSync();
    bool isSyncing() const { return m_isSyncing; }
    double syncProgress() const { return m_syncProgress; }
    QString syncStatus() const { return m_syncStatus; }
    const std::optional<QString> &syncSuccess() const { return m_syncSuccess; }
    const std::optional<QString> &syncError() const { return m_syncError; }

signals:
    void gateChanged();
    void categoriesChanged();
    // Loading, or the rows the grid shows.
    void gridChanged();
    void usesLocalCopyChanged();
    void lookupsChanged();
    void syncChanged();
    // A message for the cashier.
    void notice(const QString &text, ui::SnackKind kind, int durationMs);
    // A morning pull was asked for without a connection.
    void syncNeedsConnection();
    // The grid shows the list of a load (its write into the local store may still run).
    void productsShown();
    // After each product load has ended, the local store written.
    void productsLoaded();
    // After each morning pull has ended.
    void morningSyncFinished();

private:
    void setCategories(const Json &categories);
    void setUsesLocalCopy(bool local);
    void applyFilter();
    // The local store's products of the chosen category (every category for none or 0).
    QCoro::Task<std::vector<ProductModel>> readLocalProducts();

    QPointer<QWidget> m_screen;
    QPointer<AuthProvider> m_auth;
    CartProvider *m_cart;
    ProductGridModel *m_model;
    ProductImageLoader *m_images;

    QString m_searchText;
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
    bool m_usesLocalCopy = false;
    qint64 m_unreachableAtMs = -1; // monotonic time of the last unreachable server, -1: none
};
