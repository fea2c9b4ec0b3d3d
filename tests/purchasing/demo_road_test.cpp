// The demo back-office's purchasing as a user meets it: a new consignor, a purchase and its
// detail, and a settlement of two open items that leaves the payables and joins the history.

#include "core/api_service.h"
#include "core/constants/api_constants.h"
#include "purchasing_fixture.h"
#include "screens/purchasing/purchase_form.h"
#include "screens/purchasing/purchase_screen.h"
#include "screens/purchasing/supplier_screen.h"
#include "support/demo_world.h"

// Runs the purchasing screens against a fake server whose demo handlers share one world, so that
// what one step saves can be read back by a later step. SetUp makes the world and hands it to both
// installers declared here before a screen is opened. The tests then act through the widgets and
// check the outcome in three places: on the screen, in the world's own records, and in the
// server's replies to requests posted without a screen.
void installDemoPurchasing(FakeBackOffice &server, const DemoWorld &world);
void installDemoMaster(FakeBackOffice &server, const DemoWorld &world);

using namespace purchasing_test;

class PurchasingDemoTest : public PurchasingFixture {
protected:
    // Runs before each test, so each one starts from a freshly made world and the purchase of one
    // test cannot change the figures another reads.
    void SetUp() override {
        PurchasingFixture::SetUp();
        world = demo::makeWorld();
        installDemoMaster(server, world);
        installDemoPurchasing(server, world);
    }
    // Kept by the fixture so that a test can look at the server's side directly, as the stock
    // check does, and not only at what a screen shows.
    DemoWorld world;
};

TEST_F(PurchasingDemoTest, ANewConsignorAndAPurchaseWithItsDetail) {
    auto *suppliers = open(new SupplierScreen);
    // Counted before the save, so the check after it needs only one more row and does not depend
    // on the exact number of seeded suppliers.
    const int before = int(rows("supplierRow").size());
    EXPECT_GE(before, 6);
    clickAdd();
    QPointer<ui::FormDialog> d = form("supplierForm");
    type(d, "supplierName", "Kebun Kurma Barokah");
    type(d, "supplierPhone", "0812 7777");
    field<QCheckBox>(d, "supplierConsignor")->click();
    submit(d);
    // An assertion that ends the test, because the purchase below picks this supplier by its name.
    ASSERT_TRUE(waitFor([&] { return int(rows("supplierRow").size()) == before + 1; })) << rows("supplierRow").size() << " " << snackText().toStdString();
    EXPECT_EQ(snackText(), "Supplier berhasil disimpan") << snackText().toStdString();
    ui::chooseValue(find<QComboBox>("supplierTypeFilter"), "Konsinyasi");
    EXPECT_TRUE(rowTexts("supplierRow", "supplierRowName").contains("Kebun Kurma Barokah"))
        << server.requestsTo("purchases/suppliers/save").last().body.toStdString();
    delete suppliers;

    auto *purchases = open(new PurchaseScreen);
    const QStringList seeded = rowTexts("purchaseRow", "purchaseRowName");
    EXPECT_GE(seeded.size(), 5);
    // Copied as a number now: saving the purchase changes this same record, and the check
    // afterwards compares against the old value plus 12.
    const int stock = int(world->product(2)->value("stock", 0));
    clickAdd();
    QPointer<PurchaseForm> f = qobject_cast<PurchaseForm *>(form("purchaseForm").data());
    ASSERT_TRUE(f);
    auto *supplier = f->findChild<QComboBox *>("purchaseSupplier");
    // findText gives -1 for a name it does not know, which would leave the form without a
    // supplier.
    supplier->setCurrentIndex(supplier->findText("Kebun Kurma Barokah"));
    ui::chooseValue(f->findChild<QComboBox *>("purchaseType"), "consignment");
    QTest::mouseClick(f->findChild<QPushButton *>("purchaseAddItem"), Qt::LeftButton);
    ProductPicker *picker = nullptr;
    ASSERT_TRUE(waitFor([&] { return (picker = qobject_cast<ProductPicker *>(ui::findOpenDialog("productPicker"))); }));
    QTest::keyClicks(picker->findChild<QLineEdit *>("productPickerSearch"), "nasi");
    // The choice below goes by position in the shown list, so the search must have narrowed it to
    // the one match before row 0 is taken.
    ASSERT_TRUE(waitFor([&] { return picker->shownProducts().size() == 1; }));
    picker->choose(0);
    ASSERT_TRUE(waitFor([&] { return f->lineCount() == 1; }));
    QLineEdit *qty = f->findChild<QLineEdit *>("purchaseLineQty");
    // Selecting the text first makes the typed digits replace the quantity already there instead
    // of being added to it.
    qty->selectAll();
    QTest::keyClicks(qty, "12");
    submit(f);
    // A closed form may already be deleted. The QPointer is then null, so it is tested before
    // isVisible is called.
    ASSERT_TRUE(waitFor([&] { return !f || !f->isVisible(); }));
    ASSERT_TRUE(waitFor([&] { return rows("purchaseRow").size() == seeded.size() + 1 && !purchases->isLoading(); }));
    EXPECT_EQ(int(world->product(2)->value("stock", 0)), stock + 12);

    // The new purchase is expected at the top of the list. Its total is 12 x 9.000 = 108.000.
    QWidget *newest = rows("purchaseRow")[0];
    EXPECT_EQ(text(newest, "purchaseRowTotal"), "Rp 108.000");
    QTest::mouseClick(newest, Qt::LeftButton);
    QDialog *detail = nullptr;
    ASSERT_TRUE(waitFor([&] { return (detail = ui::findOpenDialog("purchaseDetail")); }));
    EXPECT_EQ(detail->findChild<QLabel *>("purchaseDetailSupplier")->text(), "Kebun Kurma Barokah");
    EXPECT_EQ(detail->findChild<QLabel *>("purchaseDetailItemName")->text(), "Nasi Bungkus Ayam");
    EXPECT_EQ(detail->findChild<QLabel *>("purchaseDetailItemAmount")->text(), "12 x Rp 9.000");
    // No payment method was chosen above, so this is the one a purchase gets when the field is
    // left alone.
    EXPECT_EQ(detail->findChild<QLabel *>("purchaseDetailPaymentName")->text(), "transfer");
    detail->reject();
}

TEST_F(PurchasingDemoTest, SettlingTwoOpenItemsMovesThemToTheHistory) {
    ConsignmentScreen *s = openConsignment();
    EXPECT_EQ(rowTexts("supplierCard", "supplierCardName"), (QStringList{"Bu Ani Catering", "UD Darto Snack", "Konveksi Barokah"}));
    // Held as text, so that the reload after the settlement can be recognised by the figure having
    // changed.
    const QString owedBefore = find<QLabel>("summaryTotalPayable")->text();

    consignment::OpenItemsSheet *sheet = openSheet("UD Darto Snack");
    ASSERT_NE(sheet, nullptr);
    ASSERT_TRUE(waitFor([&] { return sheet->model()->rowCount() == 3; }));
    EXPECT_EQ(itemData(sheet, 1, consignment::OpenItemsModel::QuantityRole), "2.5 x Rp 28.000");
    // The rows are clicked in reverse, which must not matter to the total. Row 1 is 2.5 x 28.000 =
    // 70.000, so row 0 brings the other 18.000 of the 88.000.
    clickItem(sheet, 1);
    clickItem(sheet, 0);
    EXPECT_EQ(sheetText(sheet, "sheetTotal"), "Rp 88.000");
    pressSheetButton(sheet, "sheetCreate");
    QPointer<ui::FormDialog> d = form("settlementForm");
    ui::chooseValue(field<QComboBox>(d, "settlementMethod"), "transfer");
    submit(d);
    ASSERT_TRUE(waitFor([&] { return !d || !d->isVisible(); }));
    EXPECT_EQ(snackText(), "Settlement berhasil dibuat");
    // Not loading is also true before the reload starts, so the wait needs the changed total as
    // well.
    ASSERT_TRUE(waitFor([&] { return !s->isLoading() && find<QLabel>("summaryTotalPayable")->text() != owedBefore; }));
    // Index 1 is UD Darto Snack, by the card order checked at the start.
    EXPECT_EQ(rowTexts("supplierCard", "supplierCardCounts")[1], "1 item • 2 qty");

    // The sheet of that supplier holds the one item left.
    sheet = openSheet("UD Darto Snack");
    ASSERT_TRUE(waitFor([&] { return sheet->model()->rowCount() == 1; }));
    EXPECT_EQ(sheet->model()->data(sheet->model()->index(0, 0)).toString(), "Peyek Kacang");
    pressSheetButton(sheet, "sheetCancel");
    // findChild also finds hidden widgets, so this waits until the sheet object itself is gone.
    ASSERT_TRUE(waitFor([&] { return !window.findChild<consignment::OpenItemsSheet *>(); }));

    QTest::mouseClick(find<QWidget>("segmentRiwayat"), Qt::LeftButton);
    ASSERT_TRUE(waitFor([&] { return !s->state()->isLoadingSettlements() && rows("settlementRow").size() == 3; }));
    EXPECT_EQ(rowTexts("settlementRow", "settlementSupplier")[0], "UD Darto Snack");
    EXPECT_EQ(rowTexts("settlementRow", "settlementMethod")[0], "Transfer");
    EXPECT_EQ(rowTexts("settlementRow", "settlementTotal")[0], "Rp 88.000");
    QStringList statuses;
    for (QWidget *row : rows("settlementRow")) statuses << row->findChild<ui::Pill *>("settlementStatus")->text();
    EXPECT_TRUE(statuses.contains("Void"));

    // The server refuses settled and unknown items, and takes the repeated key.
    for (const auto &[ids, message] : {std::pair{Json::array({14}), "Item sudah dibayar dalam settlement lain: 14"},
                                       std::pair{Json::array({16, 999}), "Item penjualan tidak dikenal: 999"}}) {
        // One body serves both cases. The second sends a known and an unknown item, 16 and 999:
        // the whole request is refused, and the message names only 999.
        const Json body{{"supplier_id", 6}, {"sale_item_ids", ids}, {"settlement_date", QDate::currentDate().toString("yyyy-MM-dd").toStdString()},
                        {"payment_method", "cash"}, {"notes", ""}};
        const Json reply = awaitTask(ApiService::instance().post(ApiConstants::consignmentSettlementCreate(), body));
        // The empty default turns a reply without a message into a failed comparison.
        EXPECT_EQ(reply.value("message", std::string()), message);
        EXPECT_FALSE(ApiService::eitherTest(reply));
    }
}
