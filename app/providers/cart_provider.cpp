#include "providers/cart_provider.h"

#include <QUuid>
#include <cmath>

#include "core/api_service.h"
#include "core/utils/formatters.h"
#include "core/write_verdict.h"
#include "models/product_model.h"
#include "providers/cart_network.h"
#include "services/sync/sync_service.h"
#include "services/transaction_service.h"

CartProvider &CartProvider::instance() {
    static CartProvider *cart = new CartProvider;
    return *cart;
}

CartProvider::CartProvider(QObject *parent) : QObject(parent) {}

QString CartProvider::priceText(std::optional<double> price) { return Formatters::price(price); }

namespace {

std::optional<double> priceSoldAt(const ProductModel &product, const ProductVariant *variant) {
    return variant ? product.salePriceOf(*variant) : product.salePrice();
}

} // namespace

QString CartProvider::shownPrice(const ProductModel &product, const ProductVariant *variant) {
    if (product.saleIdText(variant).isEmpty()) return kInvalidIdLabel;
    return priceText(priceSoldAt(product, variant));
}

QString CartProvider::shownPriceWhy(const ProductModel &product, const ProductVariant *variant) {
    if (product.saleIdText(variant).isEmpty()) return kInvalidIdWhy;
    return Formatters::priceWhy(priceSoldAt(product, variant));
}

QString CartProvider::unsellableMessage(const QString &name) {
    return name + QStringLiteral(" tidak dapat dijual: harga tidak valid");
}

namespace {

// A variant id a line is sold under: 0 (the variant names no id of its own) up to the largest id.
bool isSellableVariantId(qint64 id) { return id >= 0 && id <= product_values::kMaxId; }

} // namespace

static_assert(product_values::kMaxPrice == amounts::kMaxWhole, "a price sold is one shown as money");

bool CartProvider::isSellablePrice(std::optional<double> price) {
    return Formatters::priceOf(price).has_value();
}

QString CartProvider::unidentifiedMessage(const QString &name) {
    return name + QStringLiteral(" tidak dapat dijual: ID produk tidak valid");
}

bool CartProvider::isSellableId(const QString &productId, std::optional<qint64> variantId) {
    if (!product_values::readId(Json(productId.toStdString()))) return false;
    return !variantId || isSellableVariantId(*variantId);
}

std::optional<QString> CartProvider::refusal(const QString &name, const QString &productId, std::optional<double> price,
                                             std::optional<qint64> variantId) {
    if (!isSellableId(productId, variantId)) return unidentifiedMessage(name);
    if (!isSellablePrice(price)) return unsellableMessage(name);
    return std::nullopt;
}

namespace {

// A refusal in the one shape the checkout reads, for a reply that refused without a failure
// marker of its own (a list holding a refusal, an object with only the server's words).
Json refusalOf(const writes::Verdict &verdict) {
    Json out = Json::object();
    out["status"] = "error";
    out["message"] = verdict.messageOr(QStringLiteral("Gagal memproses transaksi")).toStdString();
    return out;
}

// The variant of a sale's item: none (absent or null), or a whole number the cart sells under.
bool hasSellableVariant(const Json *variant) {
    if (!variant || variant->is_null()) return true;
    if (variant->is_number_unsigned()) return variant->get<quint64>() <= quint64(product_values::kMaxId);
    return variant->is_number_integer() && isSellableVariantId(variant->get<qint64>());
}

// A sale's items as the cart makes them: each a record with ids the sale can name, a sellable
// price and a whole quantity from 1.
bool hasOnlySellableItems(const Json &sale) {
    const Json *items = json::member(sale, "items");
    if (!items) return true;
    if (!items->is_array()) return false;
    for (const Json &item : *items) {
        // The product by its id, as text or as a number.
        const Json *product = json::member(item, "product_id");
        if (!product || !product_values::readId(*product)) return false;
        if (!hasSellableVariant(json::member(item, "variant_id"))) return false;
        const Json *price = json::member(item, "price");
        if (!price || !price->is_number() || !CartProvider::isSellablePrice(price->get<double>())) return false;
        const Json *qty = json::member(item, "qty");
        if (!qty || !(qty->is_number_integer() || qty->is_number_unsigned()) || qty->get<qint64>() < 1) return false;
    }
    return true;
}

} // namespace

double CartProvider::totalAmount() const {
    double total = 0.0;
    for (const CartItem &item : m_items) total += item.price * item.quantity;
    return total;
}

void CartProvider::notifyAfter(const QList<CartItem> &before) {
    if (before != m_items) m_saleUuid.clear();
    emit changed();
}

int CartProvider::indexOf(const QString &cartKey) const {
    for (int i = 0; i < m_items.size(); ++i)
        if (m_items[i].cartKey() == cartKey) return i;
    return -1;
}

const CartItem *CartProvider::find(const QString &cartKey) const {
    const int i = indexOf(cartKey);
    return i < 0 ? nullptr : &m_items[i];
}

bool CartProvider::addItem(const QString &productId, const QString &name, std::optional<double> price,
                           int availableStock, std::optional<qint64> variantId, std::optional<QString> variantName) {
    // A price that could not be read, or one below 0, is never sold: not even one more unit
    // of a line that is already there. Nor is a product the sale could not name.
    if (!isSellablePrice(price) || !isSellableId(productId, variantId)) return false;
    const QList<CartItem> before = m_items;
    const QString key = CartItem::keyFor(productId, variantId);
    const int i = indexOf(key);
    if (i >= 0) {
        const CartItem &line = m_items[i];
        if (line.quantity < line.availableStock) m_items[i] = line.withQuantity(line.quantity + 1);
    } else {
        CartItem item;
        item.productId = productId;
        item.name = name;
        item.price = *price;
        item.quantity = 1;
        item.availableStock = availableStock;
        item.variantId = variantId;
        item.variantName = std::move(variantName);
        m_items.append(item);
    }
    notifyAfter(before);
    return true;
}

void CartProvider::updateQuantity(const QString &cartKey, int delta) {
    const QList<CartItem> before = m_items;
    const int i = indexOf(cartKey);
    if (i < 0) return;
    const CartItem &line = m_items[i];
    const qint64 wanted = qint64(line.quantity) + delta;
    if (wanted <= 0)
        m_items.removeAt(i);
    else if (wanted > line.availableStock)
        m_items[i] = line.withQuantity(line.availableStock);
    else
        m_items[i] = line.withQuantity(int(wanted));
    notifyAfter(before);
}

void CartProvider::removeItem(const QString &cartKey) {
    const QList<CartItem> before = m_items;
    const int i = indexOf(cartKey);
    if (i >= 0) m_items.removeAt(i);
    notifyAfter(before);
}

void CartProvider::clear() {
    const QList<CartItem> before = m_items;
    m_items.clear();
    notifyAfter(before);
}

bool CartProvider::holdCart() {
    if (m_items.isEmpty() || m_held.size() >= kMaxHeldCarts) return false;
    HeldCart held;
    held.label = QStringLiteral("Pelanggan ") + QString::number(m_held.size() + 1);
    held.items = m_items;
    held.heldAt = now();
    held.saleUuid = m_saleUuid;
    m_held.append(held);
    m_items.clear();
    m_saleUuid.clear();
    emit changed();
    return true;
}

bool CartProvider::resumeCart(int index) {
    if (index < 0 || index >= m_held.size()) return false;
    const HeldCart held = m_held.takeAt(index);
    m_items.clear();
    for (const CartItem &item : held.items) {
        const int i = indexOf(item.cartKey());
        if (i >= 0)
            m_items[i] = item;
        else
            m_items.append(item);
    }
    // The resumed cart goes on with the id of its own last attempt.
    m_saleUuid = held.saleUuid;
    emit changed();
    return true;
}

void CartProvider::discardHeldCart(int index) {
    if (index < 0 || index >= m_held.size()) return;
    m_held.removeAt(index);
    emit changed();
}

// ------------------------------------------------------------------ selling

Json CartProvider::withQueueMarkers(const Json &sale) {
    Json copy = sale.is_object() ? sale : Json::object();
    const Json *methodId = json::member(copy, "payment_method_id");
    const qint64 method = methodId ? json::strictInt(Json(json::text(*methodId).toStdString())).value_or(0) : 0;
    if (method == 2) {
        copy["rfid_offline"] = true;
        copy["limit_checked_offline"] = true;
        copy["pending_verification"] = true;
        const Json *debt = json::member(copy, "debt_amount");
        copy["debt_amount"] = (debt && !debt->is_null()) ? *debt : Json(0);
    }
    return copy;
}

QCoro::Task<Json> CartProvider::queueOffline(Json sale) {
    Json record = withQueueMarkers(sale);
    // Arguments are named before the wait: temporaries inside a co_await expression are
    // not safe with this compiler.
    std::optional<QString> id;
    if (const QString text = json::textOf(record, "uuid"); !text.isEmpty()) id = text;
    const Json saved = co_await SyncService::instance().saveOfflineTransaction(record, id);
    Json reply = Json::object();
    reply["status"] = "success";
    reply["offline"] = true;
    reply["uuid"] = json::textOf(saved, "uuid").toStdString();
    reply["message"] = kOfflineMessage.toStdString();
    co_return reply;
}

QString CartProvider::unclearSaleText(const writes::Verdict &verdict) {
    return writes::unknownWarning(verdict,
                                  QStringLiteral("transaksi mungkin sudah tercatat di server. Transaksi disimpan dengan kode "
                                                 "di bawah dan akan dikirim lagi dengan kode yang sama; periksa riwayat "
                                                 "transaksi sebelum mengulang penjualan."),
                                  QStringLiteral("\n"));
}

QCoro::Task<Json> CartProvider::processTransaction(Json sale) {
    if (!sale.is_object()) sale = Json::object();
    // A sale worth less than nothing is a mistake upstream: it is neither sent nor queued.
    const Json *total = json::member(sale, "total_amount");
    if (total && json::toDouble(*total) < 0)
        co_return Json{{"status", "error"}, {"message", kNegativeTotalMessage.toStdString()}};
    // Nor is a sale with a total that is no finite number, or a line the cart would not hold.
    const bool totalKnown = !total || (total->is_number() && std::isfinite(total->get<double>()));
    if (!totalKnown || !hasOnlySellableItems(sale))
        co_return Json{{"status", "error"}, {"message", kInvalidLineMessage.toStdString()}};
    SyncService::instance();
    // The sale's own id: the server recognises the sale by it when it reaches it twice (a
    // post booked without an answer, then the retry or the push of the queued copy). It stays
    // with the cart across attempts.
    if (json::textOf(sale, "uuid").isEmpty()) {
        if (m_saleUuid.isEmpty()) m_saleUuid = QUuid::createUuid().toString(QUuid::WithoutBraces);
        sale["uuid"] = m_saleUuid.toStdString();
    }
    const QString uuid = json::textOf(sale, "uuid");

    Json reply;
    // Awaited results are named before they are tested: this compiler leaks the frame of a
    // coroutine that awaits inside an if, while or switch condition.
    const bool offline = co_await sell::probeOffline();
    if (offline) {
        reply = co_await queueOffline(std::move(sale));
    } else {
        reply = co_await TransactionService::instance().processTransaction(sale);
        // A reply that can be read neither as a booking nor as a refusal (no answer, a list,
        // an object without a word, a gateway's failure) may stand for a booked sale or for
        // none: the sale is kept in the outbox under its uuid, which the server knows it by.
        // So is a sale that could not reach the server at all (its offline road).
        const writes::Verdict verdict = writes::verdictOf(reply, writes::Silence::Booking);
        const Json *offlineError = json::member(reply, "offline_error");
        const bool unreachable = offlineError && offlineError->is_boolean() && offlineError->get<bool>();
        if (verdict.unknown() || unreachable) {
            reply = co_await queueOffline(std::move(sale));
            // The server answered, but not with one clear yes or no: the user is told so, with
            // its words, rather than that the connection is down.
            if (!unreachable && !verdict.noAnswer) reply["unclear"] = json::str(unclearSaleText(verdict));
        } else if (verdict.refused() && json::textOf(reply, "status") != QLatin1String("error")) reply = refusalOf(verdict);
    }
    // Booked or queued: the id is spent, the next sale of this cart would be another sale.
    if (writes::verdictOf(reply).done() && m_saleUuid == uuid) m_saleUuid.clear();
    co_return reply;
}
