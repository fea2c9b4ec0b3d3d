// The demo back-office books a sale once per uuid, whether it is posted again or pushed from
// the outbox later, and a pushed sale is booked into the demo world like a posted one (the
// stock goes down, the history shows it).

#include "sell_fixture.h"
#include "support/demo_world.h"

void installDemoCore(FakeBackOffice &server, const DemoWorld &world);
void installDemoSync(FakeBackOffice &server, const DemoWorld &world);

using namespace sell_test;

namespace {

// Sale ids are version-4 UUIDs (the outbox takes no other).
const char *const kPosted = "6f1c2a3e-8b4d-4c5e-9f60-718293a4b5c6";
const char *const kOffline = "0a1b2c3d-4e5f-4a6b-8c7d-8e9f0a1b2c3d";

Json sale(const char *uuid) {
    Json s = Json::object();
    s["items"] = Json::array({Json{{"product_id", "1"}, {"variant_id", nullptr}, {"qty", 2}, {"price", 5000.0}}});
    s["payment_method"] = "cash";
    s["payment_method_id"] = 1;
    s["total_amount"] = 10000.0;
    s["cash_received"] = 10000.0;
    s["shift_id"] = 77;
    if (uuid) s["uuid"] = uuid;
    return s;
}

} // namespace

class DemoSaleTest : public SellFixture {
protected:
    void SetUp() override {
        SellFixture::SetUp();
        installDemoCore(server, world);
        installDemoSync(server, world);
    }
    qint64 stockOfProduct1() { return (*world->product(1))["stock"].get<qint64>(); }

    DemoWorld world = demo::makeWorld();
};

TEST_F(DemoSaleTest, AUuidIsBookedOncePostedOrPushed) {
    const size_t salesBefore = world->sales.size();
    const qint64 stockBefore = stockOfProduct1();

    // Posted twice under one uuid: one booking, the same answer.
    const Json first = awaitTask(ApiService::instance().post(ApiConstants::transactions(), sale(kPosted)));
    const Json again = awaitTask(ApiService::instance().post(ApiConstants::transactions(), sale(kPosted)));
    ASSERT_EQ(first["success"], true) << first.dump();
    EXPECT_EQ(again["data"]["sale_code"], first["data"]["sale_code"]);
    EXPECT_EQ(world->sales.size(), salesBefore + 1);
    EXPECT_EQ(stockOfProduct1(), stockBefore - 2);

    // Two sales queued offline, one of them the posted one: the push books only the new one.
    goOffline();
    awaitTask(cart.processTransaction(sale(kPosted)));
    awaitTask(cart.processTransaction(sale(kOffline)));
    ASSERT_EQ(SyncService::instance().outboxCache().size(), 2u);
    connectivity.kinds = QStringList{QStringLiteral("wifi")};
    const Json pushed = awaitTask(SyncService::instance().syncTransactions());
    EXPECT_EQ(pushed["pushed"], 2) << pushed.dump();
    EXPECT_EQ(SyncService::instance().outboxCache().size(), 0u);
    EXPECT_EQ(world->sales.size(), salesBefore + 2);
    EXPECT_EQ(stockOfProduct1(), stockBefore - 4);
    ASSERT_NE(world->saleByUuid(QString::fromLatin1(kOffline)), nullptr);

    // Pushed again (an answer lost on the way back): nothing more is booked.
    awaitTask(ApiService::instance().post(ApiConstants::syncPush(),
                                          Json{{"transactions", Json::array({Json{{"uuid", kOffline},
                                                                                  {"transaction_data", sale(nullptr)}}})}}));
    EXPECT_EQ(world->sales.size(), salesBefore + 2);

    // The history shows the pushed sale.
    const Json history = awaitTask(ApiService::instance().get(ApiConstants::transactionHistory()));
    bool found = false;
    for (const Json &s : history["data"]) found = found || s.value("uuid", Json()) == kOffline;
    EXPECT_TRUE(found);
}

TEST_F(DemoSaleTest, APushedSaleBeyondTheStockIsAConflictAndBooksNothing) {
    const size_t salesBefore = world->sales.size();
    Json big = sale(nullptr);
    big["items"][0]["qty"] = 100000;
    const Json reply = awaitTask(ApiService::instance().post(
        ApiConstants::syncPush(), Json{{"transactions", Json::array({Json{{"uuid", "uuid-big"}, {"transaction_data", big}}})}}));
    ASSERT_EQ(reply["data"]["details"].size(), 1u) << reply.dump();
    EXPECT_EQ(reply["data"]["details"][0]["sync_status"], "conflict");
    EXPECT_EQ(reply["data"]["details"][0]["conflict_reason"], "Stok tidak mencukupi");
    EXPECT_EQ(world->sales.size(), salesBefore);
}
