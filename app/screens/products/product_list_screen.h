#pragma once
// The product catalogue (route "/products"): every product of the server in a grid of four
// columns, a search field and fixed category chips; "Tambah" adds one unit to the cart and a
// tile opens "/product-detail".
//
// Objects: "productSearchField" (with the trailing action "productSearchClear"),
// "categoryChip_<name>" (Semua, Minuman, Makanan, ATK, Snack), "productLoading",
// "productError" / "productErrorText" / "productRetry", "productEmpty", "productGrid",
// one "productTile" per shown product (property "productId") with "productTileName",
// "productTilePrice" and "productTileAdd".

#include <QCoroTask>
#include <QList>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QWidget>
#include <optional>

#include "models/product_model.h"

class CartProvider;
class QAction;
class QLabel;
class QLineEdit;
class QPushButton;
class QStackedLayout;
class ProductGrid;

class ProductListScreen : public QWidget {
    Q_OBJECT
public:
    // `cart`: where "Tambah" adds (nullptr: the application's cart).
    explicit ProductListScreen(CartProvider *cart = nullptr, QWidget *parent = nullptr);

    static const QStringList &categoryChips();
    // Category of a product by its categoryId: 1 Minuman, 2 Makanan, 3 ATK, 4 Snack, else Lainnya.
    static QString categoryName(qint64 categoryId);
    static QColor categoryColor(qint64 categoryId);

    QCoro::Task<> loadProducts();
    void filterProducts();
    void chooseCategory(const QString &chip);

    bool isLoading() const { return m_isLoading; }
    std::optional<QString> selectedCategory() const { return m_selectedCategory; }
    const QList<ProductModel> &allProducts() const { return m_allProducts; }
    const QList<ProductModel> &shownProducts() const { return m_filteredProducts; }
    std::optional<QString> errorText() const { return m_error; }

private:
    void addToCart(const ProductModel &product);
    void openDetail(const ProductModel &product);
    void showState();
    void refreshChips();
    CartProvider &cart() const;

    QPointer<CartProvider> m_cart;
    QList<ProductModel> m_allProducts;
    QList<ProductModel> m_filteredProducts;
    bool m_isLoading = true;
    std::optional<QString> m_selectedCategory;
    std::optional<QString> m_error;

    QLineEdit *m_search = nullptr;
    QAction *m_clear = nullptr;
    QList<QPushButton *> m_chips;
    QStackedLayout *m_stack = nullptr;
    QWidget *m_loadingPage = nullptr;
    QWidget *m_errorPage = nullptr;
    QLabel *m_errorText = nullptr;
    QWidget *m_emptyPage = nullptr;
    ProductGrid *m_grid = nullptr;
};
