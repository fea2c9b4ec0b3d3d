// The cart's rules (lines, caps, held carts) and the sale's road to the server or the outbox.

#include <QRegularExpression>
#include <limits>
#include <string_view>
#include <tuple>
#include <QSignalSpy>

#include "core/api_service.h"
#include "core/write_verdict.h"
#include "sell_fixture.h"

using namespace sell_test;

namespace {

// The arguments of one addItem call; an empty variantId means the product is added without a
// variant.
struct AddStep {
    const char *productId;
    double price;
    int stock;
    std::optional<qint64> variantId;
};

struct AddCase {
    const char *name;
    std::vector<AddStep> steps;
    std::vector<std::pair<QString, int>> lines; // cart key and quantity, in order
};

} // namespace

// Each case replays its steps on a fresh cart and compares the lines in order. In the stock case,
// three adds against a stock of 2 give 1, 2 and again 2. A variant forms its key from both ids:
// product 12 with variant 3 becomes "12_v3", beside the plain "12".
TEST(CartRules, AddItemTable) {
    const std::vector<AddCase> cases = {
        {"same product twice is one line", {{"1", 5000, 10, {}}, {"1", 5000, 10, {}}}, {{"1", 2}}},
        {"a variant is a line of its own", {{"12", 5000, 10, {}}, {"12", 6000, 10, 3}}, {{"12", 1}, {"12_v3", 1}}},
        {"a line stops at its stock", {{"1", 5000, 2, {}}, {"1", 5000, 2, {}}, {"1", 5000, 2, {}}}, {{"1", 2}}},
        {"a later larger stock does not raise the cap",
         {{"1", 5000, 1, {}}, {"1", 5000, 50, {}}, {"1", 5000, 50, {}}},
         {{"1", 1}}},
        {"lines keep insertion order", {{"2", 1, 9, {}}, {"1", 1, 9, {}}, {"2", 1, 9, {}}}, {{"2", 2}, {"1", 1}}},
    };
    for (const AddCase &c : cases) {
        CartProvider cart;
        QSignalSpy changed(&cart, &CartProvider::changed);
        for (const AddStep &s : c.steps)
            cart.addItem(QString::fromLatin1(s.productId), QStringLiteral("P"), s.price, s.stock, s.variantId);
        EXPECT_EQ(changed.count(), int(c.steps.size())) << c.name << ": every add notifies, also when capped";
        // An ASSERT, because the loop below indexes the cart by the expected lines and must not
        // run past its end.
        ASSERT_EQ(cart.items().size(), qsizetype(c.lines.size())) << c.name;
        for (size_t i = 0; i < c.lines.size(); ++i) {
            EXPECT_EQ(cart.items()[qsizetype(i)].cartKey(), c.lines[i].first) << c.name;
            EXPECT_EQ(cart.items()[qsizetype(i)].quantity, c.lines[i].second) << c.name;
        }
    }
}

// The second add differs in name, price and stock, yet only its unit counts: the line goes from 1
// to 2 and keeps 5000 and a cap of 3. A price changed between two taps therefore does not reprice
// a line already in the cart.
TEST(CartRules, FirstAddKeepsNamePriceAndCap) {
    CartProvider cart;
    cart.addItem(QStringLiteral("1"), QStringLiteral("Roti"), 5000, 3);
    cart.addItem(QStringLiteral("1"), QStringLiteral("Roti Baru"), 9999, 99);
    const CartItem line = cart.items().first();
    EXPECT_EQ(line.name, QStringLiteral("Roti"));
    EXPECT_EQ(line.price, 5000.0);
    EXPECT_EQ(line.availableStock, 3);
    EXPECT_EQ(line.quantity, 2);
    // Product screens add without a stock: the cap is 999999.
    cart.addItem(QStringLiteral("2"), QStringLiteral("Pulpen"), 3000);
    EXPECT_EQ(cart.items()[1].availableStock, 999999);
}

// A price that could not be read (none), a negative one, or one past any real figure adds
// nothing, not even a unit to a line already there, and notifies nobody.
TEST(CartRules, UnsellablePricesAddNothing) {
    // The not-a-number entry needs a check of its own kind, since every ordering comparison with
    // NaN is false and a plain "below 0" test would let it through. 1e308 is finite, so a check
    // for finiteness alone would not refuse it either; there is an upper limit as well.
    const std::vector<std::pair<const char *, std::optional<double>>> refused = {
        {"unreadable", std::nullopt},
        {"negative", -5000.0},
        {"not a number", std::numeric_limits<double>::quiet_NaN()},
        {"infinite", std::numeric_limits<double>::infinity()},
        {"beyond any real price", 1e308},
    };
    for (const auto &[name, price] : refused) {
        CartProvider cart;
        cart.addItem(QStringLiteral("1"), QStringLiteral("Teh Normal"), 5000, 10);
        // The spy is attached after the valid first add, so its count starts at 0 and any signal
        // comes from a refused call.
        QSignalSpy changed(&cart, &CartProvider::changed);
        // The bad price is tried on a new product and then on the one already in the cart, because
        // joining an existing line keeps the old price and could otherwise skip the check.
        EXPECT_FALSE(cart.addItem(QStringLiteral("2"), QStringLiteral("X"), price, 10)) << name;
        EXPECT_FALSE(cart.addItem(QStringLiteral("1"), QStringLiteral("Teh Normal"), price, 10)) << name;
        EXPECT_EQ(changed.count(), 0) << name;
        ASSERT_EQ(cart.itemCount(), 1) << name;
        EXPECT_EQ(cart.items().first().quantity, 1) << name;
        EXPECT_EQ(cart.totalAmount(), 5000.0) << name;
    }
    CartProvider cart;
    // The lower bound includes 0: a free product is a valid line, while anything below it is
    // refused.
    EXPECT_TRUE(cart.addItem(QStringLiteral("3"), QStringLiteral("Gratis"), 0.0, 10)) << "a price of 0 is sold";
    EXPECT_EQ(cart.itemCount(), 1);
}

// A line the sale could not name as the server meant: a product id that is no whole number
// from 1 to 2^53 in decimal text (an empty text is one that could not be read), or a variant id
// below 0 or past 2^53. Nothing is added, not even a unit to a line already there.
TEST(CartRules, UnnamedProductsAddNothing) {
    // 2^53 is 9007199254740992, the last point up to which a double holds every whole number
    // exactly. The id one above it, 9007199254740993, would round to its neighbour and name
    // another product, so it is refused. The largest 64-bit number still fits a qint64, which
    // shows that parsing as an integer is not enough.
    const std::vector<std::tuple<const char *, QString, std::optional<qint64>>> refused = {
        {"an id that could not be read", QString(), std::nullopt},
        {"0", QStringLiteral("0"), std::nullopt},
        {"below 0", QStringLiteral("-7"), std::nullopt},
        {"a fraction", QStringLiteral("7.5"), std::nullopt},
        {"letters", QStringLiteral("abc"), std::nullopt},
        {"past 2^53", QStringLiteral("9007199254740993"), std::nullopt},
        {"the largest 64-bit number", QStringLiteral("9223372036854775807"), std::nullopt},
        {"a variant below 0", QStringLiteral("1"), -1},
        {"a variant past 2^53", QStringLiteral("1"), std::numeric_limits<qint64>::max()},
    };
    for (const auto &[name, id, variant] : refused) {
        CartProvider cart;
        cart.addItem(QStringLiteral("1"), QStringLiteral("Teh Normal"), 5000, 10);
        QSignalSpy changed(&cart, &CartProvider::changed);
        // The static check and addItem must agree on each id, as both apply the same rule; a
        // caller can ask the first without having a cart.
        EXPECT_FALSE(CartProvider::isSellableId(id, variant)) << name;
        EXPECT_FALSE(cart.addItem(id, QStringLiteral("X"), 5000.0, 10, variant)) << name;
        EXPECT_EQ(changed.count(), 0) << name;
        ASSERT_EQ(cart.itemCount(), 1) << name;
        EXPECT_EQ(cart.items().first().quantity, 1) << name;
    }
    CartProvider cart;
    // Exactly 2^53 is still accepted, so the limit is inclusive. A variant id of 0 is accepted
    // too, while -1 in the table above is not.
    EXPECT_TRUE(cart.addItem(QStringLiteral("9007199254740992"), QStringLiteral("Batas"), 100.0, 10));
    EXPECT_TRUE(cart.addItem(QStringLiteral("3"), QStringLiteral("Kaos"), 100.0, 10, 0)) << "a variant without an id of its own";
    EXPECT_EQ(cart.itemCount(), 2);
}

// The result is the start plus the delta, held at the cap, and a result of 0 or less removes the
// line. From 2 with a cap of 5, +10 would be 12 and becomes 5; from 3, -7 would be -4 and the line
// goes.
TEST(CartRules, UpdateQuantityTable) {
    struct Case {
        const char *name;
        int start;
        int cap;
        int delta;
        int expected; // 0: the line is gone
    };
    const Case cases[] = {
        {"minus on 1 removes", 1, 5, -1, 0},
        {"plus at the cap stays", 5, 5, +1, 5},
        {"an overshoot clamps to the cap", 2, 5, +10, 5},
        {"a big minus removes", 3, 5, -7, 0},
        {"plus below the cap", 2, 5, +1, 3},
    };
    for (const Case &c : cases) {
        CartProvider cart;
        cart.addItem(QStringLiteral("7"), QStringLiteral("X"), 1000, c.cap);
        // One add is one unit, so start - 1 further adds bring the line to its starting quantity.
        // This works only while start is not above the cap; the ASSERT below catches a row that
        // breaks this.
        for (int i = 1; i < c.start; ++i) cart.addItem(QStringLiteral("7"), QStringLiteral("X"), 1000, c.cap);
        ASSERT_EQ(cart.items().first().quantity, c.start) << c.name;
        cart.updateQuantity(QStringLiteral("7"), c.delta);
        if (c.expected == 0)
            EXPECT_EQ(cart.itemCount(), 0) << c.name;
        else
            EXPECT_EQ(cart.items().first().quantity, c.expected) << c.name;
    }
    CartProvider cart;
    QSignalSpy changed(&cart, &CartProvider::changed);
    // The two calls differ on an unknown key: updateQuantity returns without a signal, whereas
    // removeItem emits changed even when nothing was removed. The count is therefore 0 after the
    // first and 1 after the second.
    cart.updateQuantity(QStringLiteral("nope"), 1);
    EXPECT_EQ(changed.count(), 0) << "an unknown key notifies nobody";
    cart.removeItem(QStringLiteral("nope"));
    EXPECT_EQ(changed.count(), 1) << "remove notifies in either case";
}

// Three units at 2500.5 make 7501.5, and with one at 1000 the total is 8501.5, while itemCount is
// 2 because it counts lines. An empty cart totals 0.
TEST(CartRules, CountsAndTotals) {
    CartProvider cart;
    EXPECT_EQ(cart.totalAmount(), 0.0);
    for (int i = 0; i < 3; ++i) cart.addItem(QStringLiteral("1"), QStringLiteral("A"), 2500.5, 10);
    cart.addItem(QStringLiteral("2"), QStringLiteral("B"), 1000, 10, 4, QStringLiteral("Merah"));
    EXPECT_EQ(cart.itemCount(), 2) << "lines, not units";
    EXPECT_DOUBLE_EQ(cart.totalAmount(), 3 * 2500.5 + 1000);
    EXPECT_EQ(cart.items()[1].variantName.value_or(QString()), QStringLiteral("Merah"));
}

TEST(CartRules, HoldResumeDiscard) {
    CartProvider cart;
    QDateTime clock = QDateTime(QDate(2026, 12, 14), QTime(9, 0));
    // The cart reads the time through this function, so heldAt can be compared exactly. The lambda
    // refers to the local variable, which must live as long as the cart may call it.
    cart.setClock([&clock] { return clock; });
    QSignalSpy changed(&cart, &CartProvider::changed);
    // Holding nothing is refused without a signal, so listeners are not told of a change that did
    // not happen.
    EXPECT_FALSE(cart.holdCart()) << "an empty cart is not held";
    EXPECT_EQ(changed.count(), 0);

    // Cart i holds two units of product i at 1000 * i, so each one can be recognised later by its
    // product and total. Holding empties the cart each time, which lets the next round start
    // clean.
    for (int i = 1; i <= 5; ++i) {
        cart.addItem(QString::number(i), QStringLiteral("P"), 1000 * i, 10);
        cart.addItem(QString::number(i), QStringLiteral("P"), 1000 * i, 10);
        ASSERT_TRUE(cart.holdCart());
        EXPECT_EQ(cart.itemCount(), 0);
    }
    const QList<HeldCart> held = cart.heldCarts();
    ASSERT_EQ(held.size(), 5);
    EXPECT_EQ(held[0].label, QStringLiteral("Pelanggan 1"));
    EXPECT_EQ(held[4].label, QStringLiteral("Pelanggan 5"));
    // Index 2 is the third cart: one line with two units at 3000. A held cart's totalItems counts
    // units and gives 2, unlike the open cart's itemCount, which counts lines.
    EXPECT_EQ(held[2].totalItems(), 2);
    EXPECT_DOUBLE_EQ(held[2].totalAmount(), 6000.0);
    EXPECT_EQ(held[0].heldAt, clock);

    cart.addItem(QStringLiteral("9"), QStringLiteral("Q"), 1, 10);
    // The refusal is measured against the count after the add, since that add has already emitted.
    // A sixth hold must leave the line in the cart, or the customer's goods would be lost.
    const int before = int(changed.count());
    EXPECT_FALSE(cart.holdCart()) << "at most five held";
    EXPECT_EQ(changed.count(), before);
    EXPECT_EQ(cart.itemCount(), 1);

    // Resume takes the cart out of the list; the other labels stay.
    EXPECT_TRUE(cart.resumeCart(1));
    // The resumed lines take the place of the open cart: product 2 now comes first, not product 9.
    // The list shrinks from five to four, so the cart that was open is not put into it in
    // exchange.
    EXPECT_EQ(cart.items().first().productId, QStringLiteral("2"));
    EXPECT_EQ(cart.items().first().quantity, 2);
    ASSERT_EQ(cart.heldCarts().size(), 4);
    EXPECT_EQ(cart.heldCarts()[1].label, QStringLiteral("Pelanggan 3"));
    // With four carts left the valid indexes are 0 to 3, so 4 is just past the end; both bad
    // indexes are answered with false.
    EXPECT_FALSE(cart.resumeCart(4));
    EXPECT_FALSE(cart.resumeCart(-1));

    // Labels count the carts held at the moment of holding.
    cart.discardHeldCart(0);
    // Each discard moves the later carts down by one, so repeating index 0 removes three different
    // carts and leaves only "Pelanggan 5".
    cart.discardHeldCart(0);
    cart.discardHeldCart(0);
    cart.discardHeldCart(7); // out of range: nothing
    ASSERT_EQ(cart.heldCarts().size(), 1);
    // What is held here is the cart resumed earlier, as discarding held carts does not touch the
    // open one. One cart is in the list at that moment, so the new label is number 2 although it
    // stands after number 5; labels do not follow the list's order.
    EXPECT_TRUE(cart.holdCart());
    EXPECT_EQ(cart.heldCarts().last().label, QStringLiteral("Pelanggan 2"));

    // A copy of the list changes nothing in the cart; clear leaves the held carts.
    QList<HeldCart> copy = cart.heldCarts();
    copy.clear();
    EXPECT_EQ(cart.heldCarts().size(), 2);
    cart.addItem(QStringLiteral("1"), QStringLiteral("A"), 1, 1);
    cart.clear();
    EXPECT_EQ(cart.itemCount(), 0);
    EXPECT_EQ(cart.heldCarts().size(), 2);
}

// Payment method 2, given as a number or as the text "2", gets three flags and a debt. The debt is
// 0 when the sale has none, and 1500 stays 1500 when it has. A record with another method, an
// unreadable one or none comes back equal to the input.
TEST(CartRules, QueueMarkersOfACardSale) {
    struct Case {
        Json sale;
        bool marked;
        Json debt;
    };
    const Case cases[] = {
        {j(R"({"payment_method_id": 2, "total_amount": 5000.0})"), true, 0},
        {j(R"({"payment_method_id": "2", "total_amount": 5000.0})"), true, 0},
        {j(R"({"payment_method_id": 2, "debt_amount": 1500.0})"), true, 1500.0},
        {j(R"({"payment_method_id": 1, "total_amount": 5000.0})"), false, nullptr},
        {j(R"({"payment_method_id": "abc"})"), false, nullptr},
        {j(R"({"total_amount": 1.0})"), false, nullptr},
    };
    for (const Case &c : cases) {
        const Json out = CartProvider::withQueueMarkers(c.sale);
        EXPECT_EQ(out.contains("rfid_offline"), c.marked) << c.sale.dump();
        if (c.marked) {
            EXPECT_EQ(out["rfid_offline"], true);
            EXPECT_EQ(out["limit_checked_offline"], true);
            EXPECT_EQ(out["pending_verification"], true);
            EXPECT_EQ(out["debt_amount"], c.debt) << c.sale.dump();
        } else {
            EXPECT_EQ(out, c.sale);
        }
    }
    // A key the record already has keeps its place.
    const Json out = CartProvider::withQueueMarkers(j(R"({"debt_amount": 10.0, "payment_method_id": 2})"));
    EXPECT_EQ(out.begin().key(), "debt_amount");
}

// ------------------------------------------------------------------ the sale's road

namespace {

// Builds a valid sale of one line with two units, priced at half the total so that line and total
// agree: 10000 gives 2 at 5000. A negative total thus gives a negative price as well. The record
// has no uuid, so any id seen later was added by processTransaction.
Json cashSale(double total) {
    Json sale = Json::object();
    sale["items"] = Json::array({Json{{"product_id", "1"}, {"variant_id", nullptr}, {"qty", 2}, {"price", total / 2}}});
    sale["payment_method"] = "cash";
    sale["payment_method_id"] = 1;
    sale["customer_type"] = "umum";
    sale["customer_id"] = nullptr;
    sale["customer_name"] = "Umum";
    sale["discount"] = 0.0;
    sale["total_amount"] = total;
    sale["cash_received"] = total;
    sale["shift_id"] = 77;
    return sale;
}

// A version 4 UUID in lower case: the third group starts with 4 and the fourth with 8, 9, a or b.
// The anchors also reject the braces that QUuid writes by default.
const QRegularExpression kUuid(QStringLiteral("^[0-9a-f]{8}-[0-9a-f]{4}-4[0-9a-f]{3}-[89ab][0-9a-f]{3}-[0-9a-f]{12}$"));

} // namespace

class CartSaleTest : public SellFixture {};

// The server's answer must come back as it was, with no fields added, and nothing may be left
// waiting in the outbox after a booked sale.
TEST_F(CartSaleTest, OnlineSalePostsTheRecordWithItsIdAndAnswersTheServerReply) {
    server.enqueue("POST", "transactions",
                   FakeReply::json(j(R"({"success": true, "data": {"sale_code": "TRX-1"}})")));
    const Json reply = awaitTask(cart.processTransaction(cashSale(10000)));
    EXPECT_EQ(reply, j(R"({"success": true, "data": {"sale_code": "TRX-1"}})"));
    ASSERT_EQ(server.requestsTo(QStringLiteral("transactions")).size(), 1);
    const RecordedRequest r = server.requestsTo(QStringLiteral("transactions")).first();
    const QString uuid = r.formValue(QStringLiteral("uuid")).value_or(QString());
    EXPECT_TRUE(kUuid.match(uuid).hasMatch()) << uuid.toStdString();
    // Comparing the raw body fixes the encoding and the order of fields. Brackets are escaped as
    // %5B and %5D, a null such as variant_id is sent as a bare key without "=", and a double keeps
    // its decimal, so 10000 goes out as 10000.0. The uuid comes last because it is appended to the
    // finished record.
    EXPECT_EQ(r.body, "items%5B0%5D%5Bproduct_id%5D=1&items%5B0%5D%5Bvariant_id%5D&items%5B0%5D%5Bqty%5D=2"
                      "&items%5B0%5D%5Bprice%5D=5000.0&payment_method=cash&payment_method_id=1&customer_type=umum"
                      "&customer_id&customer_name=Umum&discount=0.0&total_amount=10000.0&cash_received=10000.0"
                      "&shift_id=77&uuid=" +
                          uuid.toUtf8());
    EXPECT_EQ(SyncService::instance().pendingCount(), 0);
}

// The HTTP status is 200, so only the body says no. A clear refusal must not reach the outbox,
// where a later sync would push a sale the server has already declined.
TEST_F(CartSaleTest, ServerRefusalIsAnsweredUnchangedAndNotQueued) {
    server.enqueue("POST", "transactions",
                   FakeReply::json(j(R"({"status": "error", "message": "Stok tidak mencukupi"})"), 200));
    const Json reply = awaitTask(cart.processTransaction(cashSale(10000)));
    EXPECT_EQ(reply, j(R"({"status": "error", "message": "Stok tidak mencukupi"})"));
    EXPECT_EQ(SyncService::instance().outboxCache().size(), 0u);
}

// A card sale is used because it also passes through withQueueMarkers on its way to the outbox,
// which a cash sale would leave unmarked.
TEST_F(CartSaleTest, WithoutNetworkTheSaleIsQueuedWithoutAnyRequest) {
    goOffline();
    Json card = cashSale(8000);
    card["payment_method"] = "rfid";
    card["payment_method_id"] = 2;
    card["spending_pin"] = "1234";
    const Json reply = awaitTask(cart.processTransaction(card));
    EXPECT_EQ(server.requestsTo(QStringLiteral("transactions")).size(), 0);
    // The answer says "success" so that the sale counts as done, and "offline" is what sets it
    // apart from one booked by the server.
    EXPECT_EQ(json::textOf(reply, "status"), QStringLiteral("success"));
    EXPECT_EQ(reply["offline"], true);
    EXPECT_EQ(json::textOf(reply, "message"), QStringLiteral("Transaksi disimpan offline. Akan tersinkron saat online."));
    const QString uuid = json::textOf(reply, "uuid");
    EXPECT_TRUE(kUuid.match(uuid).hasMatch());
    // The keys are compared as a list, so their order counts too, and an extra or missing key
    // fails the test.
    EXPECT_EQ(std::vector<std::string>({"status", "offline", "uuid", "message"}),
              [&] {
                  std::vector<std::string> keys;
                  for (auto it = reply.begin(); it != reply.end(); ++it) keys.push_back(it.key());
                  return keys;
              }());

    SyncService &sync = SyncService::instance();
    EXPECT_EQ(sync.pendingCount(), 1);
    ASSERT_EQ(sync.outboxCache().size(), 1u);
    const Json row = sync.outboxCache().front();
    // Answer, outbox row and stored payload must all carry one uuid: it is the only link by which
    // the server can recognise the sale when it is pushed later.
    EXPECT_EQ(json::textOf(row, "uuid"), uuid);
    EXPECT_EQ(json::textOf(row, "sync_status"), QStringLiteral("pending"));
    const Json payload = row["payload"];
    EXPECT_EQ(payload["rfid_offline"], true);
    EXPECT_EQ(payload["limit_checked_offline"], true);
    EXPECT_EQ(payload["pending_verification"], true);
    // The sale had no debt_amount, so the marker step supplies 0; the retry counter also starts at
    // 0.
    EXPECT_EQ(payload["debt_amount"], 0);
    EXPECT_EQ(payload["_retry_count"], 0);
    EXPECT_EQ(json::textOf(payload, "uuid"), uuid) << "the queued sale keeps its own id";
    EXPECT_EQ(payload["total_amount"], 8000.0);
}

// A total of -500 makes the line price -250, which breaks the line rule too. The message asked for
// is the one for the total, so the total's sign has to be checked before the lines.
TEST_F(CartSaleTest, ANegativeTotalIsNeitherSentNorQueued) {
    const Json reply = awaitTask(cart.processTransaction(cashSale(-500)));
    EXPECT_EQ(json::textOf(reply, "status"), QStringLiteral("error"));
    EXPECT_EQ(json::textOf(reply, "message"), CartProvider::kNegativeTotalMessage);
    goOffline();
    // The same check must come before the choice between server and outbox, or a sale made without
    // a network would be stored instead of refused. The reply is not looked at here; the two
    // counts below are.
    awaitTask(cart.processTransaction(cashSale(-1)));
    EXPECT_EQ(server.requestsTo(QStringLiteral("transactions")).size(), 0);
    EXPECT_EQ(SyncService::instance().outboxCache().size(), 0u);
}

// However a sale record was made, one with a line the cart would not hold, or with a total
// that is no finite number, goes neither to the server nor to the outbox.
TEST_F(CartSaleTest, ASaleWithAnUnsellableLineIsNeitherSentNorQueued) {
    // Each entry damages one field of an otherwise valid sale, so a refusal can be traced to that
    // field. The large numbers test conversion: 2^64 as a double is a whole number yet fits no
    // 64-bit integer, and 18446744073709551615 would turn into -1 if it were cast to a signed
    // type.
    const std::vector<std::pair<const char *, std::function<void(Json &)>>> cases = {
        {"negative price", [](Json &s) { s["items"][0]["price"] = -5000.0; }},
        {"price absent", [](Json &s) { s["items"][0].erase("price"); }},
        {"price null", [](Json &s) { s["items"][0]["price"] = nullptr; }},
        {"price as text", [](Json &s) { s["items"][0]["price"] = "5.000"; }},
        {"price beyond any real figure", [](Json &s) { s["items"][0]["price"] = 1e300; }},
        {"product id absent", [](Json &s) { s["items"][0].erase("product_id"); }},
        {"product id null", [](Json &s) { s["items"][0]["product_id"] = nullptr; }},
        {"product id 0", [](Json &s) { s["items"][0]["product_id"] = "0"; }},
        {"product id a fraction", [](Json &s) { s["items"][0]["product_id"] = 7.5; }},
        {"product id as letters", [](Json &s) { s["items"][0]["product_id"] = "abc"; }},
        {"product id past 2^53", [](Json &s) { s["items"][0]["product_id"] = "9223372036854775807"; }},
        {"product id 2^64", [](Json &s) { s["items"][0]["product_id"] = 18446744073709551616.0; }},
        {"variant id as text", [](Json &s) { s["items"][0]["variant_id"] = "abc"; }},
        {"variant id below 0", [](Json &s) { s["items"][0]["variant_id"] = -1; }},
        {"variant id a fraction", [](Json &s) { s["items"][0]["variant_id"] = 7.5; }},
        {"variant id past 2^53", [](Json &s) { s["items"][0]["variant_id"] = 18446744073709551615ull; }},
        {"quantity 0", [](Json &s) { s["items"][0]["qty"] = 0; }},
        {"quantity not whole", [](Json &s) { s["items"][0]["qty"] = 1.5; }},
        {"items not a list", [](Json &s) { s["items"] = Json::object(); }},
        {"total not finite", [](Json &s) { s["total_amount"] = std::numeric_limits<double>::infinity(); }},
        {"total as text", [](Json &s) { s["total_amount"] = "abc"; }},
    };
    // The online round has to come first, because goOffline is not undone between rounds. Each
    // round starts every case from a fresh sale, so one damaged field does not carry over into the
    // next.
    for (const bool offline : {false, true}) {
        if (offline) goOffline();
        for (const auto &[name, spoil] : cases) {
            Json sale = cashSale(10000);
            spoil(sale);
            const Json reply = awaitTask(cart.processTransaction(sale));
            EXPECT_EQ(json::textOf(reply, "status"), QStringLiteral("error")) << name;
            EXPECT_EQ(json::textOf(reply, "message"), CartProvider::kInvalidLineMessage) << name;
        }
    }
    // After 21 cases in two rounds, 42 attempts in all, neither the server nor the outbox may have
    // seen one. The counts are taken once at the end because a single leak would raise them for
    // good.
    EXPECT_EQ(server.requestsTo(QStringLiteral("transactions")).size(), 0);
    EXPECT_EQ(SyncService::instance().outboxCache().size(), 0u);
}

// The server books the sale but the answer comes too late: the cart queues the sale under the
// id it was posted with, and the later push is recognised as the same sale.
TEST_F(CartSaleTest, TimeOutAfterBookingThenPushBooksOnce) {
    // The server double keeps the ids it knows in booked and notes each new one in bookings. The
    // same uuid sent twice adds nothing, while a sale pushed under a fresh uuid would make the
    // count 2, which is the double booking this test would expose.
    QStringList booked;
    QStringList bookings;
    // The booking is noted in the handler, but the reply is held back for 4000 ms against a client
    // time-out of 1000 ms, so the cart gives up on a sale the server has accepted.
    server.on("POST", "transactions", [&](const RecordedRequest &r) {
        const QString uuid = r.formValue(QStringLiteral("uuid")).value_or(QString());
        if (!booked.contains(uuid)) {
            booked << uuid;
            bookings << uuid;
        }
        return FakeReply::json(j(R"({"success": true, "data": {"sale_code": "TRX-LATE"}})")).withDelay(4000);
    });
    server.on("POST", "sync/push", [&](const RecordedRequest &r) {
        Json details = Json::array();
        // The form numbers its rows from 0, so the loop reads transactions[0][uuid],
        // transactions[1][uuid] and so on until one is absent. Each row is answered with
        // "processed", including one already booked, as the sender needs that word to let go of
        // its copy.
        for (int i = 0;; ++i) {
            const auto uuid = r.formValue(QStringLiteral("transactions[%1][uuid]").arg(i));
            if (!uuid) break;
            if (!booked.contains(*uuid)) {
                booked << *uuid;
                bookings << *uuid;
            }
            details.push_back(Json{{"transaction_uuid", uuid->toStdString()}, {"sync_status", "processed"}});
        }
        return okData(Json{{"details", details}});
    });
    ApiService::setTimeoutsForTesting(1000, std::nullopt);

    const Json reply = awaitTask(cart.processTransaction(cashSale(10000)));
    // Put back before the ASSERT below, which leaves the test at once on failure; the setting is
    // static and would otherwise shorten the time-outs of later tests. It also gives the push that
    // follows its normal time.
    ApiService::setTimeoutsForTesting(std::nullopt, std::nullopt);
    ASSERT_EQ(reply["offline"], true) << reply.dump();
    const QString posted =
        server.requestsTo(QStringLiteral("transactions")).first().formValue(QStringLiteral("uuid")).value_or(QString());
    EXPECT_EQ(json::textOf(reply, "uuid"), posted) << "the outbox row carries the posted id";
    ASSERT_TRUE(waitFor([&] { return bookings.size() == 1; })) << "the server booked the late sale";

    // Pushes the waiting row. Its uuid is sent twice, on the row and inside transaction_data, and
    // both must equal the one first posted.
    const Json pushed = awaitTask(SyncService::instance().syncTransactions());
    EXPECT_EQ(pushed["pushed"], 1);
    const RecordedRequest push = server.requestsTo(QStringLiteral("sync/push")).first();
    EXPECT_EQ(push.formValue(QStringLiteral("transactions[0][uuid]")).value_or(QString()), posted);
    EXPECT_EQ(push.formValue(QStringLiteral("transactions[0][transaction_data][uuid]")).value_or(QString()), posted);
    EXPECT_EQ(bookings.size(), 1) << "one booking at the server";
    // A row reported as processed leaves the outbox, so another sync would not send it again.
    EXPECT_EQ(SyncService::instance().outboxCache().size(), 0u);
}

// Every reply a sale may get: a booking (a yes that nothing at any level contradicts) is a
// booking, a refusal (a no without a yes) stays in the cart with its message and its id, and
// anything else is queued under the posted id: never lost.
TEST_F(CartSaleTest, AReplyThatIsNoBookingKeepsTheSale) {
    // The three outcomes differ in what becomes of the sale: booked spends its id, refused leaves
    // id and cart for another attempt, and queued stores it in the outbox.
    enum Kind { Booked, Refused, Queued };
    struct Case {
        const char *name;
        FakeReply reply;
        Kind kind;
        QString message; // of a refusal
    };
    // Used with two content types below, to show that the body is read for what it holds and not
    // for what the header calls it.
    const QByteArray refusedList = R"([{"status":"error","message":"Stok habis, transaksi ditolak"}])";
    // A few rows show how the rules combine. " Success " counts as a yes, so the status word is
    // read without regard to case or outer spaces. A refusal without a message gets the default
    // "Gagal memproses transaksi". A 422 with a clear no is a refusal, while a 408 or 500 is
    // queued even when its body says success. Record states such as "pending" or "open" inside
    // data do not undo a booking.
    const QList<Case> cases = {
        {"booked", FakeReply::json(j(R"({"success": true, "data": {"sale_code": "TRX-9"}})")), Booked, {}},
        {"empty list", FakeReply::json(Json::array()), Queued, {}},
        {"list holding a refusal", FakeReply::text(refusedList, 200, "application/json"), Refused,
         "Stok habis, transaksi ditolak"},
        {"the same list as html", FakeReply::text(refusedList, 200, "text/html"), Refused, "Stok habis, transaksi ditolak"},
        {"booked with its words", FakeReply::json(j(R"({"success": true, "message": "Transaksi berhasil", "data": {"sale_code": "TRX-10"}})")),
         Booked, {}},
        {"booked by a status word", FakeReply::json(j(R"({"status": " Success ", "data": {"sale_code": "TRX-11"}})")), Booked, {}},
        {"success false", FakeReply::json(j(R"({"success": false, "message": "Stok habis untuk Roti"})")), Refused,
         "Stok habis untuk Roti"},
        {"status error", FakeReply::json(j(R"({"status": "error", "message": "Saldo santri tidak cukup"})")), Refused,
         "Saldo santri tidak cukup"},
        {"a no inside data alone", FakeReply::json(j(R"({"success": false, "data": {"status": "failed"}})")), Refused,
         "Gagal memproses transaksi"},
        // Whatever says yes and no at once may have been booked: kept in the outbox.
        {"success true, status error",
         FakeReply::json(j(R"({"success": true, "status": "error", "message": "Stok habis untuk Roti"})")), Queued, {}},
        {"success false, status success",
         FakeReply::json(j(R"({"success": false, "status": "success", "message": "Transaksi ditolak"})")), Queued, {}},
        {"success true, status 400", FakeReply::json(j(R"({"success": true, "status": 400})")), Queued, {}},
        {"success true, data status failed",
         FakeReply::json(j(R"({"success": true, "data": {"status": "failed", "message": "Stok habis"}})")), Queued, {}},
        {"success true, data error", FakeReply::json(j(R"({"success": true, "data": {"error": "Stok habis"}})")), Queued, {}},
        {"status success, message says it failed",
         FakeReply::json(j(R"({"status": "success", "message": "Transaksi gagal: stok habis"})")), Queued, {}},
        {"success true, errors", FakeReply::json(j(R"({"success": true, "errors": {"items": ["Stok habis"]}})")), Queued, {}},
        // A yes in another shape, or none: kept in the outbox.
        {"success 1", FakeReply::json(j(R"({"success": 1, "message": "Transaksi berhasil", "data": {"sale_code": "TRX/A2/0006"}})")),
         Queued, {}},
        {"success \"true\"", FakeReply::json(j(R"({"success": "true", "message": "Transaksi berhasil"})")), Queued, {}},
        {"the product save's OK", FakeReply::json(j(R"({"message": "OK"})")), Queued, {}},
        {"a message alone", FakeReply::json(j(R"({"message": "Stok habis"})")), Queued, {}},
        {"empty object", FakeReply::json(Json::object()), Queued, {}},
        {"html page", FakeReply::text("<html>OK</html>", 200, "text/html"), Queued, {}},
        // A server error never says that the sale was not booked, whatever its body.
        {"500 saying the sale was booked",
         FakeReply::json(j(R"({"success": true, "message": "Transaksi berhasil", "data": {"sale_code": "TRX-12"}})"), 500),
         Queued, {}},
        {"500 with the server's word", FakeReply::json(j(R"({"message": "Server Error"})"), 500), Queued, {}},
        // A no at any depth, in a list, or in words the walk does not know beside a yes; and a
        // refusal that says inside it that the sale was booked.
        {"a failure two levels in", FakeReply::json(j(R"({"success": true, "data": {"data": {"status": "failed"}}})")), Queued, {}},
        {"a failed record in a list", FakeReply::json(j(R"({"success": true, "data": [{"status": "failed"}]})")), Queued, {}},
        {"success true, Not allowed", FakeReply::json(j(R"({"success": true, "message": "Not allowed"})")), Queued, {}},
        {"a refusal that says it booked the sale",
         FakeReply::json(j(R"({"success": false, "message": "Gagal kirim struk",
                               "data": {"status": "success", "sale_id": 9010, "sale_code": "TRX-10"}})")),
         Queued, {}},
        {"422 refusal", FakeReply::json(j(R"({"success": false, "message": "Stok habis untuk Roti"})"), 422), Refused,
         "Stok habis untuk Roti"},
        {"502", FakeReply::text("Bad Gateway", 502, "text/html"), Queued, {}},
        {"504", FakeReply::empty(504), Queued, {}},
        {"408", FakeReply::json(j(R"({"success": true, "message": "Request Timeout"})"), 408), Queued, {}},
        {"time-out", FakeReply::json(j(R"({"success": true})")).withDelay(4000), Queued, {}},
        // Ordinary success, as a back-office words and shapes it: its sentences and the states
        // of the records it echoes say nothing against the booking.
        {"booked with change", FakeReply::json(j(R"({"success": true, "message": "Transaksi berhasil. Kembalian Rp 0",
            "data": {"sale_code": "TRX-13", "status": "paid", "shift": {"status": "open"},
                     "payment": {"status": "pending"}}})")), Booked, {}},
        {"booked by status, receipt ready", FakeReply::json(j(R"({"status": "success",
            "message": "Pembayaran diterima, struk siap dicetak", "data": {"sale_code": "TRX-14", "status": "lunas"}})"), 201),
         Booked, {}},
        {"booked with a warning", FakeReply::json(j(R"({"success": true, "status": 200,
            "message": "Terima kasih! Pembayaran berhasil, sisa saldo Rp 45.000",
            "warnings": [{"message": "Stok menipis"}], "data": {"sale_code": "TRX-15"}})")), Booked, {}},
    };
    // The outbox is not emptied between cases, so this running count is what its size must be
    // after each one.
    int queued = 0;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // Only the time-out case gets a short time: any other reply is read however slow the machine.
        const bool timesOut = std::string_view(c.name) == "time-out";
        ApiService::setTimeoutsForTesting(timesOut ? std::optional<int>(1000) : std::nullopt, std::nullopt);
        // Removes what was scripted for the case before, so that only this case's reply can
        // answer.
        server.clearScript();
        server.enqueue("POST", "transactions", c.reply);
        // The cart may still hold the id of a refused sale. Changing its lines makes the next
        // attempt a new sale, which keeps the cases apart.
        cart.clear();
        cart.addItem(QStringLiteral("1"), QStringLiteral("Roti"), 5000, 2);
        // Recorded requests add up over the cases, so the check is on the difference. It must be
        // exactly 1: neither a 502 nor a time-out may lead to a second post of the same sale.
        const int before = int(server.requestsTo(QStringLiteral("transactions")).size());
        const Json reply = awaitTask(cart.processTransaction(cashSale(10000)));
        const QList<RecordedRequest> posts = server.requestsTo(QStringLiteral("transactions"));
        ASSERT_EQ(int(posts.size()), before + 1);
        const QString posted = posts.last().formValue(QStringLiteral("uuid")).value_or(QString());
        const writes::Verdict verdict = writes::verdictOf(reply);
        switch (c.kind) {
        case Booked:
            EXPECT_TRUE(verdict.done());
            // done() alone does not prove a booking, as a queued sale reads as done too; the
            // absence of "offline" tells the two apart.
            EXPECT_EQ(json::member(reply, "offline"), nullptr);
            EXPECT_TRUE(cart.pendingSaleUuid().isEmpty());
            break;
        case Refused:
            EXPECT_TRUE(verdict.refused()) << reply.dump();
            EXPECT_EQ(json::textOf(reply, "message"), c.message);
            // The word is added to the reply when the server did not send it: {"success": false}
            // has no status, yet the checkout finds "error".
            EXPECT_EQ(json::textOf(reply, "status"), QStringLiteral("error")) << "read as a refusal by the checkout";
            EXPECT_EQ(cart.pendingSaleUuid(), posted) << "the next attempt is the same sale";
            break;
        case Queued:
            // Counted before the size check after the switch, which expects one more row for this
            // case. The 500 and 408 cases come with a JSON body and so are expected to carry the
            // "unclear" mark.
            ++queued;
            // An answer that came but said no one thing is told as such, not as a lost connection
            // (a gateway's failure without a body, as a time-out, is no answer of the server's).
            EXPECT_EQ(json::member(reply, "unclear") != nullptr, !timesOut && c.reply.status != 502 && c.reply.status != 504)
                << reply.dump();
            EXPECT_TRUE(verdict.done()) << reply.dump();
            EXPECT_EQ(reply["offline"], true) << reply.dump();
            EXPECT_EQ(json::textOf(reply, "uuid"), posted) << "queued under the id the server may have booked";
            break;
        }
        // Checked for all three kinds: a booked or refused sale must leave the outbox as it was,
        // and a queued one must add exactly one row.
        EXPECT_EQ(int(SyncService::instance().outboxCache().size()), queued);
    }
    ApiService::setTimeoutsForTesting(std::nullopt, std::nullopt);
}

TEST_F(CartSaleTest, TheIdStaysWithTheCartUntilItIsSoldOrItsLinesChange) {
    // Gives the id of each post so far, oldest first, so the whole history can be compared at
    // once.
    auto postedIds = [this] {
        QStringList ids;
        for (const RecordedRequest &r : server.requestsTo(QStringLiteral("transactions")))
            ids << r.formValue(QStringLiteral("uuid")).value_or(QString());
        return ids;
    };
    // A refusal keeps the sale in the cart (a server error would queue it).
    server.on("POST", "transactions", FakeReply::json(Json{{"success", false}, {"message", "Stok habis"}}, 422));
    // With a stock of 1 the line is full from the start. The second tap further down emits changed
    // but alters no line, so the id must not hang on that signal.
    cart.addItem(QStringLiteral("1"), QStringLiteral("Roti"), 5000, 1);
    awaitTask(cart.processTransaction(cashSale(5000)));
    const QString first = cart.pendingSaleUuid();
    ASSERT_TRUE(kUuid.match(first).hasMatch());

    // Not a change of the lines: another tap at the stock cap, a held cart resumed.
    cart.addItem(QStringLiteral("1"), QStringLiteral("Roti"), 5000, 1);
    awaitTask(cart.processTransaction(cashSale(5000)));
    // The refused cart is held first and gets index 0, the one with "Teh" gets index 1. Resuming
    // index 0 must bring the first cart back with its id, which means the id is held along with
    // the lines.
    ASSERT_TRUE(cart.holdCart());
    cart.addItem(QStringLiteral("2"), QStringLiteral("Teh"), 3000);
    ASSERT_TRUE(cart.holdCart());
    ASSERT_TRUE(cart.resumeCart(0));
    awaitTask(cart.processTransaction(cashSale(5000)));
    // Three attempts, one id. If the first had been booked after all, the server could recognise
    // the other two as the same sale.
    EXPECT_EQ(postedIds(), QStringList({first, first, first}));

    // A change of the lines makes the next attempt another sale.
    cart.addItem(QStringLiteral("3"), QStringLiteral("Susu"), 4000);
    // The record from cashSale names product 1 with two units whatever the cart holds, so it is
    // the cart's own new line that calls for a new id here.
    awaitTask(cart.processTransaction(cashSale(9000)));
    const QString second = postedIds().last();
    EXPECT_NE(second, first);

    // Once accepted, the id is spent.
    server.clearScript();
    // The refusal was a standing answer, so it has to be cleared before the yes is set.
    server.on("POST", "transactions", FakeReply::json(j(R"({"success": true})")));
    awaitTask(cart.processTransaction(cashSale(9000)));
    // The accepted attempt still uses the second id, as the lines did not change after the
    // refusal; only the booking empties it, and the next sale has to get a new one.
    EXPECT_EQ(postedIds().last(), second);
    EXPECT_TRUE(cart.pendingSaleUuid().isEmpty());
}
