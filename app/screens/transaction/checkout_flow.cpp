/*
 * Turns the state of the payment screen into one sale. pay() brackets runPayment(), which checks
 * cart, totals, cash or card and the shift, builds the sale record, hands it to the cart and makes
 * the receipt from the reply. A refusal is told through refused() and yields no sale. The flow is
 * a child of the screen and dies with it, so after a wait its members may be touched only once the
 * ScreenGuard still holds; what is needed beyond that is copied into locals first.
 */
#include "screens/transaction/checkout_flow.h"

#include <QDateTime>
#include <cmath>
#include <exception>

#include "core/api_service.h"
#include "core/constants/api_constants.h"
#include "core/ui/screen_guard.h"
#include "core/utils/errors.h"
#include "core/write_verdict.h"
#include "providers/auth_provider.h"
#include "providers/cart_network.h"
#include "providers/cart_provider.h"
#include "screens/transaction/checkout_screen.h"
#include "services/card_payment_rules.h"
#include "services/print/receipt_data.h"
#include "services/sync/sync_service.h"

namespace {

// Every method but "rfid" counts as cash, the same split runPayment() makes.
QString paymentLabel(const QString &method) {
    return method == QLatin1String("rfid") ? QStringLiteral("Tabungan RFID") : QStringLiteral("Tunai");
}

// owner_type, else type, else the fallback (as text).
QString customerKind(const Json &customer, const QString &fallback) {
    const Json *kind = json::firstPresent(customer, {"owner_type", "type"});
    return kind ? json::text(*kind) : fallback;
}

QString errorText(const std::exception_ptr &error) { return errors::text(error, QStringLiteral("unknown error")); }

} // namespace

CheckoutFlow::CheckoutFlow(QWidget *screen, AuthProvider *auth, CartProvider *cart)
    : QObject(screen), m_screen(screen), m_auth(auth), m_cart(cart) {}

// ------------------------------------------------------------------ amounts

std::optional<double> CheckoutFlow::parseAmount(const QString &text) {
    // Both separators are dropped, so an amount has no decimals: "150.000" gives 150000 and "1,5"
    // gives 15. An empty text does not parse and gives none, which callers turn into 0 or a
    // default of their own.
    QString digits = text;
    digits.remove(QLatin1Char('.'));
    digits.remove(QLatin1Char(','));
    bool ok = false;
    const double value = digits.toDouble(&ok);
    // Qt also reads "inf" and "nan" as numbers, so a successful parse alone does not prove a
    // usable amount.
    if (!ok || !std::isfinite(value)) return std::nullopt;
    return value;
}

QString CheckoutFlow::saleCodeOf(const Json &reply, qint64 nowMs) {
    // The first code that is there and not empty: data.sale_code, sale.sale_code.
    for (const char *holder : {"data", "sale"}) {
        // With a blank data.sale_code and "S-1" in sale.sale_code the loop goes on and returns
        // "S-1". A numeric code is taken as its text; objects and arrays are passed over.
        const Json *map = json::member(reply, holder);
        const Json *code = map ? json::member(*map, "sale_code") : nullptr;
        if (code && !code->is_null() && !code->is_object() && !code->is_array()) {
            const QString text = json::text(*code).trimmed();
            if (!text.isEmpty()) return text;
        }
    }
    return QStringLiteral("TRX-") + QString::number(nowMs);
}

// An empty or unreadable discount is 0. A negative or too large one is returned as it is;
// runPayment() refuses it.
double CheckoutFlow::discount() const { return parseAmount(m_discountText).value_or(0.0); }

// Not limited to zero: it goes negative while the discount typed exceeds the cart's total.
double CheckoutFlow::netTotal() const { return m_cart->totalAmount() - discount(); }

// With a cart of 80000, a discount of 5000 and cash "100.000" this is 100000 - 75000 = 25000. With
// no cash typed it is -75000.
double CheckoutFlow::change() const { return parseAmount(m_cashText).value_or(0.0) - netTotal(); }

// ------------------------------------------------------------------ customers

void CheckoutFlow::searchCustomers(const QString &query) {
    m_searchResults = SyncService::instance().searchLocalCustomers(query);
}

void CheckoutFlow::selectCustomer(const Json &customer) {
    m_customer = customer;
    m_searchResults.clear();
    // The PIN demand belonged to the customer chosen before; the next online attempt decides it
    // anew.
    m_pinRequired = false;
}

void CheckoutFlow::clearCustomer() {
    m_customer.reset();
    m_searchResults.clear();
}

// ------------------------------------------------------------------ paying

QCoro::Task<std::optional<CheckoutFlow::Sale>> CheckoutFlow::pay() {
    // Has to be taken before the wait, because `this` may no longer exist when runPayment()
    // returns.
    ui::ScreenGuard self(m_screen);
    // Raised before the first wait and held through the checks, whereas m_processing covers just
    // the sending. pay() does not test the flag itself, so a caller has to look at
    // isAttemptRunning() first.
    m_attemptRunning = true;
    std::optional<Sale> sale = co_await runPayment();
    if (!self) co_return std::nullopt;
    m_attemptRunning = false;
    co_return sale;
}

QCoro::Task<std::optional<CheckoutFlow::Sale>> CheckoutFlow::runPayment() {
    ui::ScreenGuard self(m_screen);
    // The cart is emptied once the sale is accepted, whether the screen is still there or not.
    CartProvider *const cart = m_cart;
    // Stays empty on the refusal paths and is filled only after the cart has accepted the sale.
    std::optional<Sale> outcome;
    // A call during sending ends silently, without refused().
    if (m_processing) co_return outcome;
    // 1. Something to sell.
    if (cart->itemCount() == 0) {
        emit refused(QStringLiteral("Keranjang masih kosong"));
        co_return outcome;
    }
    // 2. Totals; a sale never goes below zero.
    const double subtotal = cart->totalAmount();
    // Subtotal and discount are read once, ahead of the waits, so checks, sale record and receipt
    // work with the same figures even if the discount field changes meanwhile.
    const double discountAmount = discount();
    // Prices so large that the total is no longer a number are refused, never sent.
    if (!std::isfinite(subtotal) || !std::isfinite(discountAmount) || !std::isfinite(subtotal - discountAmount)) {
        emit refused(CheckoutScreen::kInvalidTotal);
        co_return outcome;
    }
    // Comparisons with NaN are false and would let it pass here and below, so the finite test has
    // to come first.
    if (discountAmount < 0) {
        emit refused(CheckoutScreen::kDiscountNegative);
        co_return outcome;
    }
    // A discount equal to the subtotal is allowed and gives a net of 0.
    if (discountAmount > subtotal) {
        emit refused(CheckoutScreen::kDiscountTooLarge);
        co_return outcome;
    }
    // Copied now: it decides the mode after the probe and names the cashier on the receipt,
    // possibly after the screen has gone.
    const Json user = m_auth ? m_auth->currentUser() : Json(nullptr);
    bool offline = false;
    try {
        offline = co_await sell::probeOffline();
    } catch (...) {
        // A probe that throws counts as online.
        offline = false;
    }
    if (!self) co_return outcome;
    // A user whose mode is "offline" pays by the offline rules even when the probe found a
    // connection.
    offline = offline || json::textOf(user, "mode") == QLatin1String("offline");
    const double net = subtotal - discountAmount;
    const bool cash = m_method != QLatin1String("rfid");
    // Kept for the receipt, since m_method cannot be read once the screen has gone.
    const QString methodSent = m_method;

    // 3. Cash covers the total.
    const std::optional<double> cashAmount = parseAmount(m_cashText);
    // Missing cash counts as 0: with a net of 75000 both an empty field and "70.000" are refused,
    // while a net of 0 passes with nothing typed.
    if (cash && cashAmount.value_or(0.0) < net) {
        emit refused(QStringLiteral("Uang tunai tidak mencukupi"));
        co_return outcome;
    }
    // 4.-7. The card.
    double debt = 0.0;
    if (!cash) {
        if (!m_customer) {
            emit refused(QStringLiteral("Pilih pelanggan RFID terlebih dahulu"));
            co_return outcome;
        }
        const Json customer = *m_customer;
        if (offline) {
            // Offline the server cannot be asked, so what the card spent today comes from the
            // local records and goes into the decision along with the net amount.
            const double spent = SyncService::instance().getLocalCustomerSpentToday(
                json::member(customer, "id") ? *json::member(customer, "id") : Json(nullptr), customer,
                customerKind(customer, QStringLiteral("santri")));
            const Json decision = evaluateOfflineRfidPayment(customer, net, spent);
            if (!json::boolOf(decision, "ok")) {
                const Json *message = json::member(decision, "message");
                emit refused(message && !message->is_null() ? json::text(*message) : QStringLiteral("Pembayaran RFID ditolak"));
                co_return outcome;
            }
            // The part of the sale that becomes debt. It goes into the sale record, the local
            // customer copy and the notice; online it stays 0.
            debt = json::doubleOf(decision, "debt_amount", 0.0);
        } else {
            // Stands for customers who are not of the "santri" kind: no limit request is made for
            // them.
            Json limitData = Json{{"status", "ok"}};
            if (sameCustomerKind(customerKind(customer, QString()), QStringLiteral("santri"))) {
                try {
                    Json body = Json::object();
                    body["santri_id"] = json::member(customer, "id") ? *json::member(customer, "id") : Json(nullptr);
                    body["amount"] = net;
                    const QString url = ApiConstants::terminalCheckSantriLimits();
                    const Json reply = co_await ApiService::instance().post(url, body);
                    limitData = limitCheckOf(reply);
                } catch (...) {
                    // A failed request does not end the attempt here. It becomes an "error"
                    // status, which evaluateOnlineRfidPayment() weighs with the balance.
                    limitData = Json{{"status", "error"}, {"message", "Gagal cek limit ke server."}};
                }
                if (!self) co_return outcome;
            }
            // A balance that cannot be read is refused, never taken for 0 or for a lenient reading.
            const CardFigure balance = cardFigure(customer, "balance");
            // NaN marks an unreadable balance for the evaluation; 0 would look like a real, empty
            // card.
            const double liveBalance = balance.unreadable() ? std::nan("") : balance.valueOr(0.0);
            const Json decision = evaluateOnlineRfidPayment(customer, limitData, net, liveBalance);
            if (!json::boolOf(decision, "ok")) {
                const Json *message = json::member(decision, "message");
                emit refused(message && !message->is_null() ? json::text(*message) : QStringLiteral("Pembayaran RFID ditolak"));
                co_return outcome;
            }
            const Json *needsPin = json::member(decision, "needs_pin");
            // Only a real boolean true asks for the PIN. The type is tested first because
            // get<bool>() throws on other types.
            m_pinRequired = needsPin && needsPin->is_boolean() && needsPin->get<bool>();
            // The attempt ends here so the PIN can be typed. customerChanged() goes out before the
            // message, and the next press runs all checks again with the PIN present.
            if (m_pinRequired && m_pinText.trimmed().isEmpty()) {
                emit customerChanged();
                emit refused(QStringLiteral("Melebihi limit — masukkan PIN santri."));
                co_return outcome;
            }
            // Sent when no PIN is needed too, because m_pinRequired may just have dropped from an
            // earlier attempt.
            emit customerChanged();
        }
    }

    // A sale goes under the open shift's id: one whose shift has no usable id would belong to
    // no shift, and is refused.
    Json shiftIdOfSale = 0;
    // Without an auth provider the shift id stays 0.
    if (m_auth) {
        const std::optional<Json> id = AuthProvider::usableShiftId(m_auth->activeShift());
        if (!id) {
            emit refused(AuthProvider::kShiftWithoutId);
            co_return outcome;
        }
        shiftIdOfSale = *id;
    }

    // 8. In flight.
    m_processing = true;
    // The refusals above happen before the flag is raised and need not lower it. From here the
    // code runs inside the try block and ends at the common reset below.
    emit processingChanged();
    bool cleared = false;
    std::exception_ptr failure;
    try {
        // 9. The sale record.
        Json sale = Json::object();
        Json items = Json::array();
        // A copy, because the cart is cleared before the function ends and the receipt has to list
        // the lines that were sold.
        const QList<CartItem> lines = cart->items();
        for (const CartItem &line : lines) {
            Json item = Json::object();
            item["product_id"] = line.productId.toStdString();
            item["variant_id"] = line.variantId ? Json(*line.variantId) : Json(nullptr);
            item["qty"] = line.quantity;
            item["price"] = line.price;
            items.push_back(item);
        }
        const Json customer = m_customer.value_or(Json::object());
        sale["items"] = items;
        sale["payment_method"] = cash ? "cash" : "rfid";
        sale["payment_method_id"] = cash ? 1 : 2;
        if (cash) {
            sale["customer_type"] = "umum";
            sale["customer_id"] = nullptr;
            sale["customer_name"] = "Umum";
        } else {
            sale["customer_type"] = customerKind(customer, QStringLiteral("santri")).toStdString();
            sale["customer_id"] = json::member(customer, "id") ? *json::member(customer, "id") : Json(nullptr);
            const Json *name = json::member(customer, "name");
            sale["customer_name"] = name && !name->is_null() ? *name : Json("Pelanggan");
        }
        sale["discount"] = discountAmount;
        sale["total_amount"] = net;
        // Cash without a readable amount gets this far only when the net is 0, so the fallback
        // writes 0. A card pays exactly the net.
        const double paid = cash ? cashAmount.value_or(net) : net;
        sale["cash_received"] = paid;
        sale["shift_id"] = shiftIdOfSale;
        if (!cash) {
            const QString pin = m_pinText.trimmed();
            // A PIN left in the field is sent only when the latest online check asked for one.
            if (m_pinRequired && !pin.isEmpty()) sale["spending_pin"] = pin.toStdString();
            if (offline) sale = withOfflineRfidFlags(sale, debt);
        }

        // 10.-11. Sent or queued by the cart.
        const Json reply = co_await cart->processTransaction(sale);
        // Booked or queued by the cart; whatever else it answers leaves the cart as it is.
        const bool accepted = writes::verdictOf(reply).done();
        // The screen may have gone during the sending. Without it the refusal is not emitted,
        // since the signal would come from a destroyed object.
        if (!accepted) {
            if (self) {
                const Json *message = json::member(reply, "message");
                emit refused(message && !message->is_null() ? json::text(*message)
                                                          : QStringLiteral("Gagal memproses transaksi"));
            }
        } else {
            // 12. A queued card sale updates the local customer copy.
            const Json *offlineFlag = json::member(reply, "offline");
            const bool queued = offlineFlag && offlineFlag->is_boolean() && offlineFlag->get<bool>();
            // The customer still chosen on the screen (the sale's own once the screen has gone).
            const bool customerHeld = self ? m_customer.has_value() : true;
            // Concerns queued card sales only. If the screen is there but its customer was cleared
            // meanwhile, the local copy is left alone.
            if (queued && !cash && customerHeld) {
                const Json updated = applyLocalRfidSale(customer, net, debt);
                if (self) m_customer = updated;
                // Stored whether or not the screen is left; only m_customer depends on it.
                co_await SyncService::instance().putCustomer(updated);
                if (debt > 0 && self && m_debtNotice) {
                    // The task gets a name so that it outlives the wait. The cart is emptied and
                    // the result returned only after the notice has been closed. From there on,
                    // members are read only after `self` is checked.
                    QCoro::Task<> notice = m_debtNotice(debt, updated);
                    co_await notice;
                }
            }
            // 14. The sale code.
            const QString saleCode = saleCodeOf(reply, QDateTime::currentMSecsSinceEpoch());
            // 15. The receipt.
            std::vector<ReceiptItem> receiptItems;
            // Each line's total is worked out here: 3 pieces at 5000 print as 15000. The discount
            // applies to the whole sale, not to lines.
            for (const CartItem &line : lines)
                receiptItems.emplace_back(line.name, line.quantity, line.price, line.quantity * line.price);
            const Json *cashier = json::firstPresent(user, {"display_name", "name"});
            const ReceiptData receipt(saleCode, QDateTime::currentDateTime(),
                                      cashier ? json::text(*cashier) : QStringLiteral("Kasir"),
                                      paymentLabel(self ? m_method : methodSent), // as the screen shows it
                                      subtotal, discountAmount, net, paid, cash ? paid - net : 0.0,
                                      std::move(receiptItems));
            // 16. The cart is emptied.
            cart->clear();
            cleared = true;
            // 17. The result dialog follows (the screen's).
            Sale result;
            result.queued = queued;
            // A queued sale is known by its outbox id. If the reply has none, the code built above
            // takes its place, so the dialog has something to show.
            result.code = queued ? json::textOf(reply, "uuid") : saleCode;
            if (queued) result.unclear = json::textOf(reply, "unclear");
            if (result.code.isEmpty()) result.code = saleCode;
            result.receipt = std::make_shared<ReceiptData>(receipt);
            outcome = result;
        }
    } catch (...) {
        // Kept instead of reported at once, so that m_processing is lowered before refused()
        // reaches its listeners.
        failure = std::current_exception();
    }
    Q_UNUSED(cleared);
    // Must precede the resets below, which write to members of an object that may be destroyed.
    if (!self) co_return std::nullopt;
    m_processing = false;
    emit processingChanged();
    if (failure) emit refused(QStringLiteral("Terjadi kesalahan: ") + errorText(failure));
    co_return outcome;
}
