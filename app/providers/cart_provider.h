#pragma once
// The one shopping cart of the application: the current lines, up to five held carts, and
// the step that hands a finished sale to the server or to the local outbox.
//
// Every change ends with changed() (listeners rebuild from items(), itemCount(), totalAmount(),
// heldCarts()). Nothing of the cart is stored: it lives in memory for the process.

#include <QCoroTask>
#include <QDateTime>
#include <QList>
#include <QObject>
#include <QString>
#include <functional>
#include <optional>
#include <vector>

#include "core/json.h"
#include "core/utils/formatters.h"
#include "providers/cart_item.h"

namespace writes {
struct Verdict;
}

struct ProductModel;
struct ProductVariant;

class CartProvider : public QObject {
    Q_OBJECT
public:
    static constexpr int kMaxHeldCarts = 5;
    static inline const QString kOfflineMessage =
        QStringLiteral("Transaksi disimpan offline. Akan tersinkron saat online.");
    static inline const QString kNegativeTotalMessage = QStringLiteral("Total transaksi tidak boleh negatif.");
    // A sale with a line whose price or quantity is not one the cart sells.
    static inline const QString kInvalidLineMessage =
        QStringLiteral("Transaksi memuat harga atau jumlah yang tidak valid.");
    // Shown where a product's price would be when it is not sold (ProductModel::salePrice).
    static inline const QString &kInvalidPriceLabel = Formatters::kInvalidPrice;
    // The money text of a sale price, or kInvalidPriceLabel for none or one that is not sold
    // (Formatters::price).
    static QString priceText(std::optional<double> price);
    // What a product, or one of its variants, shows where its price is: kInvalidIdLabel when
    // the id it is sold under could not be read (ProductModel::saleIdText), else priceText of
    // the price it is sold at (ProductModel::salePrice, salePriceOf).
    static QString shownPrice(const ProductModel &product, const ProductVariant *variant = nullptr);
    // Why shownPrice is a mark rather than a money text (kInvalidIdWhy, or
    // Formatters::kInvalidPriceWhy); empty when it is money.
    static QString shownPriceWhy(const ProductModel &product, const ProductVariant *variant = nullptr);
    // Why a product shows kInvalidIdLabel.
    static inline const QString kInvalidIdWhy =
        QStringLiteral("ID produk dari server tidak dapat dibaca; produk ini tidak dapat dijual.");
    // The message for a product that is chosen but not sold for its price.
    static QString unsellableMessage(const QString &name);
    // A unit price the cart sells at: one shown as money (Formatters::priceOf: present, finite,
    // from 0 to product_values::kMaxPrice).
    static bool isSellablePrice(std::optional<double> price);
    // Shown where a product's price would be when the sale could not name it: its id, or the
    // chosen variant's, could not be read (ProductModel::saleIdText).
    static inline const QString kInvalidIdLabel = QStringLiteral("ID produk tidak valid");
    // The message for a product that is chosen but not sold because its id could not be read.
    static QString unidentifiedMessage(const QString &name);
    // The ids a line is sold under: the product's as decimal text from 1 to
    // product_values::kMaxId; the variant's, when there is one, from 0 (no id of its own) to
    // the same bound.
    static bool isSellableId(const QString &productId, std::optional<qint64> variantId = std::nullopt);
    // Why a line named `name` is not sold: its ids (unidentifiedMessage) before its price
    // (unsellableMessage); none when both are sellable.
    static std::optional<QString> refusal(const QString &name, const QString &productId, std::optional<double> price,
                                          std::optional<qint64> variantId = std::nullopt);

    // The cart of the application, created on first use (the start-up creates it early).
    static CartProvider &instance();

    explicit CartProvider(QObject *parent = nullptr);

    // ---- reading --------------------------------------------------------------
    QList<CartItem> items() const { return m_items; }
    // Number of lines (distinct cart keys), not the sum of the quantities.
    int itemCount() const { return int(m_items.size()); }
    double totalAmount() const;
    QList<HeldCart> heldCarts() const { return m_held; }
    // The line with that key, or nullptr.
    const CartItem *find(const QString &cartKey) const;

    // ---- changing -------------------------------------------------------------
    // Adds one unit; a line at its availableStock stays. The name, price and cap of an
    // existing line are never replaced by a later call. Notifies in every case but one: a
    // price that is not sellable (isSellablePrice; none stands for a price that could not be
    // read), or ids that are not (isSellableId; an empty text stands for an id that could not
    // be read), change nothing, notify nobody and answer false.
    bool addItem(const QString &productId, const QString &name, std::optional<double> price,
                 int availableStock = CartItem::kUnlimitedStock, std::optional<qint64> variantId = std::nullopt,
                 std::optional<QString> variantName = std::nullopt);
    // Adds delta to a line: 0 or less removes it, above its cap clamps to the cap.
    // An unknown key changes nothing and notifies nobody.
    void updateQuantity(const QString &cartKey, int delta);
    // Removes the line when present; notifies in either case.
    void removeItem(const QString &cartKey);
    // Empties the current cart; the held carts stay. Also the sign-out callback.
    void clear();
    // Parks the current cart as "Pelanggan <n>"; false (and no change) when the cart is
    // empty or five carts are held already.
    bool holdCart();
    // Makes a held cart the current one (the current lines are dropped); false when the
    // index is out of range.
    bool resumeCart(int index);
    // Drops a held cart; an index out of range does nothing.
    void discardHeldCart(int index);

    // ---- selling --------------------------------------------------------------
    // Sends the sale record to the server, or queues it in the outbox when there is no
    // network or the server could not be reached (a reply with offline_error true).
    //
    // Every sale carries an id under "uuid" (taken here when the record has none). The id
    // belongs to the current cart: every attempt to sell the same cart (after a refusal, an
    // error status, a time-out or a broken connection) posts the same id, until the sale is
    // accepted or the cart changes. A sale that got no reply is queued under that same id, so
    // the later push names the sale the server may already have booked, and the server books
    // it once.
    //
    // Answers the server's reply unchanged, or {status "success", offline true, uuid,
    // message} when queued (with `unclear`, unclearSaleText, when the server answered without
    // one clear yes or no). A record whose total_amount is below 0 or not a finite number,
    // or with an item whose price is not sellable (isSellablePrice), whose product_id (a text
    // or a whole number) or variant_id (null, or a whole number) is not (isSellableId), or
    // whose qty is not a whole number from 1, is neither sent nor queued: {status "error",
    // message}. Failures of
    // the outbox write are thrown.
    QCoro::Task<Json> processTransaction(Json sale);
    // What the user is told of a sale kept because the server's answer did not say one thing:
    // why, that it is kept under its code and sent again under it, and the server's words.
    static QString unclearSaleText(const writes::Verdict &verdict);

    // Test hook: the clock that stamps held carts.
    void setClock(std::function<QDateTime()> clock) { m_clock = std::move(clock); }

    // The id the next sale of the current cart will carry; empty until the first attempt.
    QString pendingSaleUuid() const { return m_saleUuid; }

    // The sale record with the offline markers of a card sale (payment_method_id 2, also as
    // text): rfid_offline, limit_checked_offline, pending_verification true, debt_amount
    // kept or 0. Keys already present keep their place.
    static Json withQueueMarkers(const Json &sale);

signals:
    void changed();

private:
    QCoro::Task<Json> queueOffline(Json sale);
    int indexOf(const QString &cartKey) const;
    QDateTime now() const { return m_clock ? m_clock() : QDateTime::currentDateTime(); }
    // Notifies the listeners; when the lines differ from `before`, the next sale of the cart
    // is a new one (a new id).
    void notifyAfter(const QList<CartItem> &before);

    QList<CartItem> m_items; // insertion order; one line per cart key
    QList<HeldCart> m_held;  // oldest first
    std::function<QDateTime()> m_clock;
    QString m_saleUuid; // id of the sale of the current cart, kept across attempts
};
