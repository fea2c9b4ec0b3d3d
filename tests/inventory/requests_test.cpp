// Every request the stock pages send, byte for byte, as one table: each row drives the page as
// a user would and names the request line and the body the server must receive.

#include <QPlainTextEdit>
#include <QToolButton>
#include <functional>

#include "core/ui/digits_field.h"
#include "inventory_fixture.h"
#include "screens/inventory/branch_stock_screen.h"
#include "screens/inventory/stock_adjustment_screen.h"
#include "screens/inventory/stock_history_screen.h"
#include "screens/inventory/stock_opname_screen.h"
#include "screens/inventory/stock_opname_sheet.h"
#include "screens/inventory/stock_transfer_screen.h"
#include "screens/inventory/transfer_form.h"

using namespace inventory_test;
using inventory::TransferForm;

// Plays one user action per table row against a scripted server and compares the request that
// results with the row's exact target and body. SetUp scripts the answers and signs user 7 in; ids
// in the expected text, such as 5, 44, 901 and 77, come from those answers. A row's act builds its
// page through show, which records it in screen; the loop then waits for the request, checks it
// and deletes the page. Requests are cleared before a row acts, so no row can pass on what an
// earlier one sent.
class RequestsTest : public InventoryFixture {
protected:
    void SetUp() override {
        InventoryFixture::SetUp();
        const Json done{{"success", true}, {"status", "success"}};
        server.on("GET", "products", FakeReply::json(ok(Json::array({Json{{"product_id", 5}, {"product_name", "Teh"}, {"stock", 9}}}))));
        server.on("POST", "stock/adjust", FakeReply::json(done));
        server.on("GET", "stock/history", FakeReply::json(pageOf(Json::array())));
        server.on("GET", "stock/opname", FakeReply::json(ok(Json::array({Json{{"opname_id", 44}, {"opname_code", "OPN-44"}, {"status", "draft"}}}))));
        server.on("POST", "stock/opname/create", FakeReply::json(done));
        server.on("POST", "stock/opname/item", FakeReply::json(done));
        server.on("POST", "stock/opname/44/finalize", FakeReply::json(done));
        server.on("GET", "stock/opname/44",
                  FakeReply::json(ok(Json{{"header", Json{{"opname_id", "44"}, {"status", "draft"}}},
                                          {"details", Json::array({Json{{"opname_detail_id", "901"}, {"product_name", "Teh"},
                                                                        {"system_qty", 3}}})}})));
        // The status is "shipped" because that puts a receive button on the row, which the receipt
        // case clicks.
        server.on("GET", "transfers", FakeReply::json(pageOf(Json::array({Json{{"transfer_id", 77}, {"status", "shipped"}}}))));
        server.on("GET", "branches", FakeReply::json(ok(Json::array({Json{{"branch_id", "3"}, {"branch_name", "Kantin"}}}))));
        server.on("GET", "transfers/products",
                  FakeReply::json(ok(Json::array({Json{{"product_id", 5}, {"variant_id", "2"}, {"product_name", "Teh"}, {"branch_stock", 9}}}))));
        server.on("POST", "transfers/create", FakeReply::json(done));
        server.on("POST", "transfers/receive", FakeReply::json(done));
        server.on("GET", "stock/branches", FakeReply::json(ok(Json{{"stock", Json::array()}, {"branches", Json::array()}})));
        signIn(Json{{"user_id", 7}});
    }

    // Hands the page back with its own type, while screen keeps hold of it for the deletion at the
    // end of the row.
    template <class S>
    S *show(S *s) {
        screen = s;
        layout->addWidget(s);
        return s;
    }
    // Picks the product, presses plus once and saves. The quantity starts at 1, so one press gives
    // qty_delta=2, and reduce mode sends the same figure as -2. The padded notes arrive trimmed
    // and form-encoded.
    void adjust(bool reduce) {
        auto *s = show(new StockAdjustmentScreen(&auth, {}));
        type(find<QLineEdit>("adjustSearch"), "teh");
        ASSERT_TRUE(waitFor([&] { return !visible("adjustResultRow").isEmpty(); }));
        click(visible("adjustResultRow").at(0));
        if (reduce) click(find("adjustModeReduce"));
        click(find("adjustPlus"));
        find<QPlainTextEdit>("adjustNotes")->setPlainText(" Rusak & basah ");
        click(find("adjustSave"));
        // Waiting for the save to end as well keeps the loop from deleting the page while its
        // answer is still under way.
        ASSERT_TRUE(waitFor([&] { return !server.requestsTo("stock/adjust").isEmpty() && !s->isSaving(); }));
    }
    // Uses EXPECT because a fatal ASSERT returns without a value, which does not compile in a
    // function that returns a pointer.
    StockOpnameScreen *openCount() {
        auto *s = show(new StockOpnameScreen(&auth));
        EXPECT_TRUE(waitFor([&] { return !visible("opnameRow").isEmpty(); }));
        click(visible("opnameRow").at(0));
        EXPECT_TRUE(waitFor([&] { return s->isSheetShown(); }));
        return s;
    }
    TransferForm *openForm() {
        auto *s = show(new StockTransferScreen);
        // Both loads must be over: the new transfer case picks a branch by index, which needs the
        // branch list filled.
        EXPECT_TRUE(waitFor([&] { return s->isBranchesLoaded() && !s->isLoading(); }));
        click(find("addButton"));
        return s->form();
    }
};

TEST_F(RequestsTest, EveryRequestByteForByte) {
    struct Case {
        const char *name;
        std::function<void()> act;
        const char *method;
        const char *target;
        const char *body; // nullptr: a GET without a body
    };
    // The movement history row passes its own clock, fixed at 9 February 2025, so the expected
    // range from the first of that month to that day does not depend on when the test runs.
    const Case cases[] = {
        {"product search", [&] { adjust(false); }, "GET", "/api/v1/products?search=teh", nullptr},
        {"adjustment, add", [&] { adjust(false); }, "POST", "/api/v1/stock/adjust",
         "product_id=5&qty_delta=2&user_id=7&notes=Rusak+%26+basah"},
        {"adjustment, reduce", [&] { adjust(true); }, "POST", "/api/v1/stock/adjust",
         "product_id=5&qty_delta=-2&user_id=7&notes=Rusak+%26+basah"},
        {"movement history",
         [&] { show(new StockHistoryScreen(nullptr, [] { return QDateTime(QDate(2025, 2, 9), QTime(8, 0)); })); }, "GET",
         "/api/v1/stock/history?page=1&per_page=50&start_date=2025-02-01&end_date=2025-02-09", nullptr},
        {"count list", [&] { show(new StockOpnameScreen(&auth)); }, "GET", "/api/v1/stock/opname", nullptr},
        {"new count",
         [&] {
             show(new StockOpnameScreen(&auth));
             click(find("addButton"));
             ASSERT_TRUE(answerConfirm(true));
         },
         "POST", "/api/v1/stock/opname/create", "user_id=7"},
        {"count sheet", [&] { openCount(); }, "GET", "/api/v1/stock/opname/44", nullptr},
        {"count line",
         [&] {
             openCount();
             auto *input = visible("opnameLine")[0]->findChild<ui::DigitsField *>("opnameLineInput");
             type(input, "12");
             QTest::keyClick(input, Qt::Key_Return);
         },
         "POST", "/api/v1/stock/opname/item", "detail_id=901&physical_qty=12"},
        {"finalise",
         [&] {
             openCount();
             click(find("opnameFinalize"));
             ASSERT_TRUE(answerConfirm(true));
         },
         "POST", "/api/v1/stock/opname/44/finalize", ""},
        {"transfer list", [&] { show(new StockTransferScreen); }, "GET", "/api/v1/transfers?page=1&per_page=50", nullptr},
        {"target branches", [&] { show(new StockTransferScreen); }, "GET", "/api/v1/branches", nullptr},
        {"receipt",
         [&] {
             auto *s = show(new StockTransferScreen);
             ASSERT_TRUE(waitFor([&] { return !s->isLoading() && !visible("transferReceive").isEmpty(); }));
             click(visible("transferReceive").at(0));
         },
         "POST", "/api/v1/transfers/receive", "transfer_id=77"},
        {"transfer products",
         [&] {
             openForm();
             // The spaces around the text are trimmed before sending, hence q=te.
             type(find<QLineEdit>("transferProductSearch"), " te ");
         },
         "GET", "/api/v1/transfers/products?q=te", nullptr},
        {"new transfer",
         [&] {
             TransferForm *form = openForm();
             type(find<QLineEdit>("transferProductSearch"), "teh");
             ASSERT_TRUE(waitFor([&] { return !form->isSearching() && !visible("transferResultRow").isEmpty(); }));
             click(visible("transferResultRow").at(0));
             // Index 0 is the one scripted branch, id 3. The line just added keeps its starting
             // quantity of 1, and the brackets of items[0][qty] travel percent-encoded.
             find<QComboBox>("transferBranch")->setCurrentIndex(0);
             click(find("transferSubmit"));
         },
         "POST", "/api/v1/transfers/create",
         "to_branch_id=3&notes=&items%5B0%5D%5Bproduct_id%5D=5&items%5B0%5D%5Bvariant_id%5D=2&items%5B0%5D%5Bqty%5D=1"},
        {"branch stock", [&] { show(new BranchStockScreen); }, "GET", "/api/v1/stock/branches?page=1&limit=50", nullptr},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        server.clearRequests();
        c.act();
        const QByteArray target(c.target);
        // The wait matches on the path without its query, /api/v1/products for the search row, so
        // a wrong query fails below with both targets printed instead of running into the timeout.
        const QByteArray path = target.left(target.indexOf('?') < 0 ? target.size() : target.indexOf('?'));
        RecordedRequest sent;
        // A later match overwrites sent, so the last one counts. An ASSERT inside an act leaves
        // just that lambda, whereas this one ends the test and the remaining rows do not run.
        ASSERT_TRUE(waitFor([&] {
            for (const RecordedRequest &r : server.requests())
                if (r.method == c.method && r.path == path) sent = r;
            return !sent.method.isEmpty();
        })) << "nothing sent to " << c.target;
        EXPECT_EQ(sent.target, target);
        // nullptr and an empty string differ here: the finalise row expects an empty body yet is
        // still held to the form content type.
        if (c.body) {
            EXPECT_EQ(sent.body, QByteArray(c.body));
            EXPECT_EQ(sent.header("Content-Type"), "application/x-www-form-urlencoded");
        } else {
            EXPECT_TRUE(sent.body.isEmpty());
        }
        // A dialog left open would carry over into the next row, so it is rejected before the page
        // is deleted.
        for (QWidget *w : QApplication::topLevelWidgets())
            if (auto *d = qobject_cast<QDialog *>(w); d && d->isVisible()) d->done(QDialog::Rejected);
        delete screen.data();
        clearSnack();
    }
}
