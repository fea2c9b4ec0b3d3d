#pragma once
// The product detail (route "/product-detail"): one product with its code, stock and price;
// a chosen quantity goes to the cart and the screen closes.
//
// Objects: "detailLoading", "detailTitleBar" with "detailBack", "detailError" /
// "detailErrorText" / "detailRetry", "detailName", "detailCode", "detailStock", "detailPrice",
// "detailMinus", "detailQuantity", "detailPlus", "detailAddToCart".

#include <QCoroTask>
#include <QPointer>
#include <QString>
#include <QWidget>
#include <optional>

#include "models/product_model.h"

class CartProvider;
class QLabel;
class QPushButton;
class QStackedLayout;

class ProductDetailScreen : public QWidget {
    Q_OBJECT
public:
    // `cart`: where the quantity is added (nullptr: the application's cart).
    explicit ProductDetailScreen(qint64 productId, CartProvider *cart = nullptr, QWidget *parent = nullptr);

    qint64 productId() const { return m_productId; }
    const std::optional<ProductModel> &product() const { return m_product; }
    bool isLoading() const { return m_isLoading; }
    int quantity() const { return m_quantity; }
    std::optional<QString> errorText() const { return m_error; }

    QCoro::Task<> loadProduct();
    void decrement();
    void increment();
    void addToCart();

private:
    void showState();
    CartProvider &cart() const;

    qint64 m_productId = 0;
    QPointer<CartProvider> m_cart;
    std::optional<ProductModel> m_product;
    bool m_isLoading = true;
    int m_quantity = 1;
    std::optional<QString> m_error;

    QStackedLayout *m_stack = nullptr;
    QWidget *m_loadingPage = nullptr;
    QWidget *m_mainPage = nullptr;
    QStackedLayout *m_bodyStack = nullptr;
    QWidget *m_errorPage = nullptr;
    QLabel *m_errorText = nullptr;
    QWidget *m_productScroll = nullptr;
    QWidget *m_productPage = nullptr;
    QLabel *m_name = nullptr;
    QLabel *m_code = nullptr;
    QLabel *m_stock = nullptr;
    QLabel *m_price = nullptr;
    QLabel *m_quantityLabel = nullptr;
    QPushButton *m_minus = nullptr;
    QPushButton *m_plus = nullptr;
    QPushButton *m_add = nullptr;
};
