// What each purchasing form sends, byte for byte.

#include <functional>

#include "purchasing_fixture.h"
#include "screens/purchasing/purchase_form.h"
#include "screens/purchasing/purchase_screen.h"
#include "screens/purchasing/supplier_screen.h"

using namespace purchasing_test;

// Holds the settlement steps shared by two cases of the table below. Each case scripts the replies
// its screen needs, opens the screen and fills in the form as a user would; the test then compares
// the raw request body, so the order of the keys, the escaping and the number format all count.
class BodiesTest : public PurchasingFixture {
protected:
    // Drives a consignment settlement: opens Bu Ani's sheet, clicks the rows in order, creates.
    void settle(const QList<int> &clicks) {
        // The replies are set before the screen opens, because opening it starts the loading.
        server.on("GET", "purchases/consignment/summary",
                  FakeReply::json(summaryReply(Json::array({supplierRow(5, "Bu Ani", 4000)}), 4000)));
        server.on("GET", "purchases/consignment/settlements", FakeReply::json(settlementsReply(Json::array())));
        // One id is a number and the other a string; both must be sent as plain digits.
        server.on("GET", "purchases/consignment/open-items",
                  FakeReply::json(ok(Json{{"items", Json::array({openItem(11, "Kue", 1, 1000), openItem("12", "Roti", 3, 1000)})}})));
        server.on("POST", "purchases/consignment/settlements/create", FakeReply::json(Json{{"status", "success"}}));
        // The fixed clock supplies the form's default date, so "settlement_date=2025-03-20" does
        // not depend on the day of the run.
        openConsignment(clockAt(QDate(2025, 3, 20)));
        consignment::OpenItemsSheet *sheet = openSheet("Bu Ani");
        ASSERT_NE(sheet, nullptr);
        // Each click toggles a row, and a row selected again goes to the end. Clicks 0, 1, 0, 0
        // select 11, add 12, drop 11 and add it again, which leaves 12, 11.
        for (int row : clicks) clickItem(sheet, row);
        pressSheetButton(sheet, "sheetCreate");
        submit(form("settlementForm"));
    }
};

TEST_F(BodiesTest, EachFormSendsExactlyThis) {
    // In the expected bodies a key without "=" (supplier_id, or notes in the purchase) differs
    // from one with an empty value such as "phone=". Changing one into the other fails the
    // comparison.
    const struct {
        const char *name;
        std::function<void()> drive;
        const char *path;
        QByteArray body;
    } cases[] = {
        {"new supplier, untouched",
         [this] {
             server.on("GET", "purchases/suppliers", FakeReply::json(ok(Json::array())));
             server.on("POST", "purchases/suppliers/save", FakeReply::json(Json{{"success", true}}));
             open(new SupplierScreen);
             clickAdd();
             // A QPointer, because the form may be deleted once it has been submitted; it then
             // reads as null instead of dangling.
             QPointer<ui::FormDialog> d = form("supplierForm");
             EXPECT_EQ(d->findChild<QLabel *>("formTitle")->text(), "Tambah Suplier");
             EXPECT_EQ(d->submitButton()->text(), "Simpan");
             submit(d);
         },
         "purchases/suppliers/save",
         "supplier_id&supplier_name=&contact_person=&phone=&address=&is_consignor=0&is_active=1"},
        {"purchase on debt, one line untouched and one edited to 5",
         [this] {
             server.on("GET", "purchases", FakeReply::json(ok(Json::array())));
             server.on("GET", "purchases/suppliers",
                         FakeReply::json(ok(Json::array({Json{{"supplier_id", "12.5"}, {"supplier_name", "Aneh"}},
                                                         Json{{"supplier_id", "7"}, {"supplier_name", "CV Sumber Rejeki"}}}))));
             // The second product has no purchase price, and its line is expected to send a unit
             // cost of 0.0.
             server.on("GET", "products",
                         FakeReply::json(ok(Json::array({Json{{"product_id", 1}, {"product_name", "Roti"}, {"purchase_price", 15000}},
                                                         Json{{"product_id", 4}, {"product_name", "Air"}}}))));
             server.on("POST", "purchases/create", FakeReply::json(Json{{"status", "success"}}));
             open(new PurchaseScreen(nullptr, clockAt(QDate(2025, 3, 20))));
             clickAdd();
             QPointer<ui::FormDialog> d = form("purchaseForm");
             // The source also decides the status: with "hutang" the body says
             // payment_status=unpaid.
             ui::chooseValue(d->findChild<QComboBox *>("purchaseSource"), "hutang");
             // Index 1 is the supplier with id 7, as the expected body shows.
             d->findChild<QComboBox *>("purchaseSupplier")->setCurrentIndex(1);
             // The outer spaces are typed on purpose: the invoice number is sent untrimmed, as
             // "+INV+7+".
             QTest::keyClicks(d->findChild<QLineEdit *>("purchaseInvoice"), " INV 7 ");
             for (int row : {0, 1}) {
                 QTest::mouseClick(d->findChild<QPushButton *>("purchaseAddItem"), Qt::LeftButton);
                 ProductPicker *picker = nullptr;
                 // The condition also stores the picker it finds, so the pointer is set once the
                 // wait succeeds.
                 ASSERT_TRUE(waitFor([&] { return (picker = qobject_cast<ProductPicker *>(ui::findOpenDialog("productPicker"))); }));
                 picker->choose(row);
                 // Waits until the line has arrived in the form before the next round opens the
                 // picker again.
                 ASSERT_TRUE(waitFor([&] { return qobject_cast<PurchaseForm *>(d.data())->lineCount() == row + 1; }));
             }
             QLineEdit *qty = d->findChildren<QLineEdit *>("purchaseLineQty").last();
             // Selects the default quantity so that the typed 5 replaces it and is not added to
             // it. The edited line then sends 5.0, while the untouched one sends 1.
             qty->selectAll();
             QTest::keyClicks(qty, "5");
             submit(d);
         },
         "purchases/create",
         "supplier_id=7&purchase_date=2025-03-20&purchase_type=regular&payment_status=unpaid&payment_source=hutang"
         "&invoice_number=+INV+7+&notes"
         "&items%5B0%5D%5Bproduct_id%5D=1&items%5B0%5D%5Bqty%5D=1&items%5B0%5D%5Bunit_cost%5D=15000.0"
         "&items%5B1%5D%5Bproduct_id%5D=4&items%5B1%5D%5Bqty%5D=5.0&items%5B1%5D%5Bunit_cost%5D=0.0"},
        {"settlement of 11 then 12", [this] { settle({0, 1}); }, "purchases/consignment/settlements/create",
         "supplier_id=5&sale_item_ids=11&sale_item_ids=12&settlement_date=2025-03-20&payment_method=cash&notes="},
        {"settlement of 12, 11 after reselecting 11", [this] { settle({0, 1, 0, 0}); },
         "purchases/consignment/settlements/create",
         "supplier_id=5&sale_item_ids=12&sale_item_ids=11&settlement_date=2025-03-20&payment_method=cash&notes="},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        // Each case starts with an empty script, so a reply left from the case before cannot
        // answer for one that was forgotten.
        server.clearScript();
        // Needed for the last two cases, which post to the same path: the wait below would
        // otherwise be met by the earlier request.
        server.clearRequests();
        c.drive();
        ASSERT_TRUE(waitFor([&] { return !server.requestsTo(c.path).isEmpty(); }));
        EXPECT_EQ(server.requestsTo(c.path).last().body, c.body);
        // Removes the screen before the next case opens its own, so lookups by object name do not
        // meet two.
        closeScreen();
    }
}
