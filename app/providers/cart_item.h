#pragma once
// One line of the cart, and a parked ("held") cart.
//
// A CartItem is a value: a change of quantity makes a new item (withQuantity) that copies
// every other field. Its cartKey is the product id, or the product id, "_v" and the variant
// id (product 12 with variant 3 gives "12_v3"), so one product in two variants is two lines.

#include <QDateTime>
#include <QList>
#include <QString>
#include <optional>

struct CartItem {
    static constexpr int kUnlimitedStock = 999999;

    QString productId;                 // the product's id as decimal text
    QString name;                      // shown in the cart and on the receipt
    double price = 0.0;                // unit price in rupiah
    int quantity = 1;                  // at least 1 while the item is in a cart
    int availableStock = kUnlimitedStock; // the cap on quantity
    std::optional<qint64> variantId;
    std::optional<QString> variantName;

    QString cartKey() const { return keyFor(productId, variantId); }
    CartItem withQuantity(int newQuantity) const {
        CartItem copy = *this;
        copy.quantity = newQuantity;
        return copy;
    }
    double lineTotal() const { return price * quantity; }

    static QString keyFor(const QString &productId, std::optional<qint64> variantId) {
        return variantId ? productId + QStringLiteral("_v") + QString::number(*variantId) : productId;
    }

    bool operator==(const CartItem &) const = default;
};

struct HeldCart {
    QString label;          // "Pelanggan <n>"
    QList<CartItem> items;  // copies of the cart's lines, in the cart's order
    QDateTime heldAt;       // local time at which it was held
    QString saleUuid;       // id of the cart's last sale attempt, kept for its resumption

    // Sum of price times quantity, from 0.0.
    double totalAmount() const {
        double total = 0.0;
        for (const CartItem &item : items) total += item.price * item.quantity;
        return total;
    }
    // Sum of the quantities.
    int totalItems() const {
        int total = 0;
        for (const CartItem &item : items) total += item.quantity;
        return total;
    }
};
