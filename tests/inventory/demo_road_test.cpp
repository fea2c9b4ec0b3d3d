// The demo back-office's inventory as a user meets it: a correction that the history and the
// terminal's product pull then show, a count finalised into the stock, a transfer sent and
// received (a second receipt refused), and the branch stock filtered.

#include <QPlainTextEdit>
#include <QToolButton>

#include "core/ui/digits_field.h"
#include "inventory_fixture.h"
#include "screens/inventory/branch_stock_screen.h"
#include "screens/inventory/stock_adjustment_screen.h"
#include "screens/inventory/stock_history_screen.h"
#include "screens/inventory/stock_opname_screen.h"
#include "screens/inventory/stock_opname_sheet.h"
#include "screens/inventory/stock_transfer_screen.h"
#include "screens/inventory/transfer_form.h"
#include "services/transaction_service.h"
#include "support/demo_world.h"

// The tests drive the inventory screens through their widgets against a demo back-office that
// keeps state, then check the screen, the snack message and the stock held in the world. SetUp
// builds one world and hands it to the installers, so a change saved on one screen is seen by the
// next one and by the product pull. The world is made anew for each test, so the opening stock
// figures hold in whatever order the tests run. Inside a test the steps build on each other: later
// figures and row positions depend on the saves before them.
void installDemoCore(FakeBackOffice &server, const DemoWorld &world);
void installDemoSync(FakeBackOffice &server, const DemoWorld &world);
void installDemoMaster(FakeBackOffice &server, const DemoWorld &world);
void installDemoInventory(FakeBackOffice &server, const DemoWorld &world);

using namespace inventory_test;

class InventoryDemoTest : public InventoryFixture {
protected:
    // The base SetUp comes first, then the world, because the installers take it as an argument.
    // All handlers are in place before a test opens its screen.
    void SetUp() override {
        InventoryFixture::SetUp();
        world = demo::makeWorld();
        installDemoCore(server, world);
        installDemoSync(server, world);
        installDemoMaster(server, world);
        installDemoInventory(server, world);
        signIn(Json{{"user_id", 10}, {"full_name", "Admin Demo"}});
    }
    // Reads the world directly, without a request, so it shows what the server holds whatever the
    // screen displays. The id must exist, as the product is dereferenced at once.
    qint64 stockOf(qint64 productId) { return json::intOf(*world->product(productId), "stock"); }
    // The stock the terminal's product pull offers.
    qint64 pulledStock(qint64 productId) {
        // This takes the real request path, so it also proves that the sync reply reads the same
        // stock that the inventory handlers change.
        const Json reply = awaitTask(ApiService::instance().get(ApiConstants::syncProducts()));
        for (const Json &p : reply["data"]["products"])
            if (json::intOf(p, "product_id") == productId) return json::intOf(p, "stock");
        // -1 tells a product missing from the pull apart from one with a stock of 0.
        return -1;
    }
    // The screen is deleted at once, so its widgets are gone before the next one is searched, and
    // the snack is cleared so that an old message cannot satisfy a later check.
    void closeScreen() {
        delete screen.data();
        clearSnack();
    }
    DemoWorld world;
};

TEST_F(InventoryDemoTest, ACorrectionReachesTheHistoryAndTheTerminal) {
    ASSERT_EQ(stockOf(1), 40); // Roti Cokelat
    auto *adjust = new StockAdjustmentScreen(&auth, {});
    // This screen is built by hand instead of through open, so the test must set the pointer
    // itself for closeScreen to have something to delete.
    screen = adjust;
    layout->addWidget(adjust);
    type(find<QLineEdit>("adjustSearch"), "roti cok");
    // A search may not have started right after typing, so isSearching being false is not enough;
    // a result row must be there too.
    ASSERT_TRUE(waitFor([&] { return !adjust->isSearching() && !visible("adjustResultRow").isEmpty(); }));
    click(visible("adjustResultRow").at(0));
    auto *qty = find<ui::DigitsField>("adjustQty");
    qty->clear();
    type(qty, "5");
    find<QPlainTextEdit>("adjustNotes")->setPlainText("Salah hitung kemarin");
    click(find("adjustSave"));
    EXPECT_TRUE(snackShows("Stok berhasil disesuaikan", inventory::kGreen));
    // 40 plus the 5 added gives 45, in the world and in the pull alike.
    EXPECT_EQ(stockOf(1), 45);
    EXPECT_EQ(pulledStock(1), 45);

    // Taking away more than there is is refused with the server's reason.
    type(find<QLineEdit>("adjustSearch"), "roti cok");
    ASSERT_TRUE(waitFor([&] { return !adjust->isSearching() && !visible("adjustResultRow").isEmpty(); }));
    click(visible("adjustResultRow").at(0));
    click(find("adjustModeReduce"));
    // The same field is used again after the save, and it is emptied so that no leftover digit
    // joins the 50.
    qty->clear();
    type(qty, "50");
    find<QPlainTextEdit>("adjustNotes")->setPlainText("Rusak");
    click(find("adjustSave"));
    // The 45 in the message is the stock after the first correction, and the refused change leaves
    // it as it was.
    EXPECT_TRUE(snackShows("Stok Roti Cokelat hanya 45, tidak bisa dikurangi 50", inventory::kRed));
    EXPECT_EQ(stockOf(1), 45);
    closeScreen();

    auto *history = open(new StockHistoryScreen);
    ASSERT_FALSE(visible("historyRow").isEmpty());
    // The newest entry comes first. It is the accepted +5, so the refused reduction left no entry
    // above it.
    QWidget *first = visible("historyRow").at(0);
    EXPECT_EQ(badgeText(first, "historyType"), "Penyesuaian");
    EXPECT_EQ(text(first, "historyProduct"), "Roti Cokelat");
    EXPECT_EQ(text(first, "historyQty"), "+5");
    EXPECT_EQ(text(first, "historyNotes"), "Salah hitung kemarin");
    // Every type, over two pages.
    QSet<QString> kinds;
    for (QWidget *row : visible("historyRow")) kinds << badgeText(row, "historyType");
    EXPECT_EQ(kinds, (QSet<QString>{"Masuk", "Restok", "Keluar", "Penyesuaian", "Penjualan", "Opname"}));
    EXPECT_GE(history->lastPage(), 2);
}

TEST_F(InventoryDemoTest, ACountFinalisedSetsTheStock) {
    ASSERT_EQ(stockOf(4), 120); // Air Mineral 600ml
    auto *counts = open(new StockOpnameScreen(&auth));
    ASSERT_EQ(visible("opnameRow").size(), 3);
    QStringList badges;
    for (QWidget *row : visible("opnameRow")) badges << badgeText(row, "opnameRowStatus");
    // The order matters, because the rows are opened by position below: 1 is a finished count and
    // 0 is the draft.
    EXPECT_EQ(badges, (QStringList{"Draft", "Selesai", "Selesai"}));

    // The finalised count has more than one page of lines and is read only.
    click(visible("opnameRow").at(1));
    ASSERT_TRUE(waitFor([&] { return counts->isSheetShown(); }));
    EXPECT_EQ(pageSummary(), "Halaman 1 dari 2");
    EXPECT_TRUE(visible("opnameLineInput").isEmpty());
    click(find("opnameBack"));
    // The sheet must be closed and the list loaded again before a row is clicked, or the click
    // could go to a row about to be replaced.
    ASSERT_TRUE(waitFor([&] { return !counts->isSheetShown() && !counts->isLoading(); }));

    click(visible("opnameRow").at(0));
    ASSERT_TRUE(waitFor([&] { return counts->isSheetShown(); }));
    type(find<QLineEdit>("opnameSheetSearch"), "air mineral 600");
    // Exactly one line must match, since the next step takes the first one.
    ASSERT_EQ(visible("opnameLine").size(), 1);
    auto *input = visible("opnameLine")[0]->findChild<ui::DigitsField *>("opnameLineInput");
    type(input, "118");
    // Return saves the line; the snack confirms it before the count is finalised, so that 118 is
    // part of it.
    QTest::keyClick(input, Qt::Key_Return);
    EXPECT_TRUE(snackShows("Data tersimpan", inventory::kGreen));
    click(find("opnameFinalize"));
    ASSERT_TRUE(answerConfirm(true, "Finalisasi Pemeriksaan Stok"));
    EXPECT_TRUE(snackShows("Pemeriksaan berhasil difinalisasi", inventory::kGreen));
    ASSERT_TRUE(waitFor([&] { return !counts->isSheetShown() && !counts->isLoading(); }));
    // The counted figure replaces the stock: 120 becomes 118, it is not added to or subtracted
    // from.
    EXPECT_EQ(stockOf(4), 118);
    EXPECT_EQ(stockOf(1), 40); // lines not counted leave their stock
    EXPECT_EQ(badgeText(visible("opnameRow").at(0), "opnameRowStatus"), "Selesai");

    // A new count takes the stock of this moment.
    click(find("addButton"));
    ASSERT_TRUE(answerConfirm(true));
    EXPECT_TRUE(snackShows("Sesi pemeriksaan berhasil dibuat", inventory::kGreen));
    // The three counts from before plus the new one make four, once the list has loaded again.
    ASSERT_TRUE(waitFor([&] { return visible("opnameRow").size() == 4; }));
}

TEST_F(InventoryDemoTest, ATransferIsSentAndReceivedOnce) {
    ASSERT_EQ(stockOf(8), 150); // Pulpen Hitam
    auto *transfers = open(new StockTransferScreen, 2);
    // The branches must be loaded before findText can find one by name; otherwise it returns -1
    // and no branch is chosen.
    ASSERT_TRUE(waitFor([&] { return transfers->isBranchesLoaded(); }));
    EXPECT_EQ(pageSummary(), "Halaman 1 dari 2");
    click(find("addButton"));
    type(find<QLineEdit>("transferProductSearch"), "pulpen");
    ASSERT_TRUE(waitFor([&] { return visible("transferResultRow").size() == 1; }));
    click(visible("transferResultRow").at(0));
    auto *qty = visible("transferLine")[0]->findChild<QLineEdit *>("transferLineQty");
    // Selecting the text makes the typed 10 replace the quantity already in the line.
    qty->selectAll();
    type(qty, "10");
    auto *branch = find<QComboBox>("transferBranch");
    branch->setCurrentIndex(branch->findText("Kantin Putra"));
    click(find("transferSubmit"));
    EXPECT_TRUE(snackShows("Transfer berhasil dibuat", inventory::kGreen));
    // The stock leaves the sender when the transfer is created, not when it is received: 150 less
    // 10 is 140.
    EXPECT_EQ(stockOf(8), 140);
    ASSERT_TRUE(waitFor([&] { return !transfers->isCreateMode() && !transfers->isLoading(); }));

    // The new transfer heads the list, shipped; receiving it once works, twice is refused.
    QWidget *row = visible("transferRow").at(0);
    EXPECT_EQ(badgeText(row, "transferRowStatus"), "Dikirim");
    // The code is kept because the list loads again after the receipt; comparing it shows that the
    // first row is still the same transfer.
    const QString code = text(row, "transferRowCode");
    click(row->findChild<QPushButton *>("transferReceive"));
    EXPECT_TRUE(snackShows("Transfer berhasil diterima", inventory::kGreen));
    ASSERT_TRUE(waitFor([&] { return !transfers->isLoading() && text(visible("transferRow").at(0), "transferRowCode") == code; }));
    EXPECT_EQ(badgeText(visible("transferRow").at(0), "transferRowStatus"), "Diterima");
    const qint64 id = json::intOf(transfers->transfers()[0], "transfer_id");
    // The second receipt goes straight through the service, past the screen, so the refusal comes
    // from the server itself.
    const Json again = awaitTask(TransactionService::instance().receiveTransfer(id));
    EXPECT_EQ(again["message"], "Transfer sudah diterima sebelumnya");
    closeScreen();

    // The canteen now holds the ten pens.
    auto *stock = open(new BranchStockScreen);
    auto *filter = find<QComboBox>("branchStockBranch");
    emit filter->activated(filter->findText("Kantin Putra"));
    // Waiting for the filter value as well keeps the check from passing on the unfiltered list
    // that is already loaded.
    ASSERT_TRUE(waitFor([&] { return stock->branchFilter() == 2 && !stock->isLoading(); }));
    auto *search = find<QLineEdit>("branchStockSearch");
    type(search, "pulpen");
    QTest::keyClick(search, Qt::Key_Return);
    ASSERT_TRUE(waitFor([&] { return !stock->isLoading() && stock->rows().size() == 1; }));
    const qint64 canteen = json::intOf(stock->rows()[0], "stock");
    // At least 10, not exactly 10, so any pens the branch held before do not matter.
    EXPECT_GE(canteen, 10);
    EXPECT_EQ(json::textOf(stock->rows()[0], "branch_name"), "Kantin Putra");
}
