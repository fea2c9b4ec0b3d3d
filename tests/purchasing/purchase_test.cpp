// The purchase screen: the list of a period and type, the detail dialog, and the create form
// (its controls, the product picker's server search, a refused save keeping every line).

#include <QCalendarWidget>
#include <QToolButton>

#include "core/ui/date_range_picker.h"
#include "core/ui/resend_guard.h"
#include "core/utils/formatters.h"
#include "purchasing_fixture.h"
#include "screens/purchasing/purchase_form.h"
#include "screens/purchasing/purchase_screen.h"

using namespace purchasing_test;

namespace {

// Drives the purchase screen against canned replies with the clock held at 20 March 2025, and
// checks both the requests it sends and the widgets it draws. Tests begin with openScreen, which
// loads the list. Those that need the form go on with openForm, which registers suppliers and
// products before the add button is pressed, and usually with addItem for each line. The product
// records built here fill the picker, and a chosen record's purchase price becomes the starting
// cost of its line. Replies set with `on` keep answering a path, while queued ones are used up in
// order.
Json product(int id, const char *name, const char *code, double cost) {
    return Json{{"product_id", id}, {"product_name", name}, {"product_code", code}, {"purchase_price", cost},
                {"selling_price", cost * 1.4}, {"stock", 10}};
}

// The order matters: tests choose products by their row, so row 0 costs 15000, row 1 costs 5000
// and row 2 costs 4000.
Json someProducts() {
    return Json::array({product(1, "Roti Cokelat", "RT-01", 15000), product(2, "Air Mineral", "AM-02", 5000),
                        product(3, "Teh Botol", "TB-03", 4000)});
}

} // namespace

// Holds the steps the tests share. The order is fixed: the screen first, then the form, then its
// lines, as each helper works on what the one before it opened.
class PurchaseTest : public PurchasingFixture {
protected:
    PurchaseScreen *openScreen(Json purchases = Json::array()) {
        // The reply is in place before the screen is built, because the first list is requested on
        // opening. The fixed clock makes that list run from 1 to 20 March.
        server.on("GET", "purchases", FakeReply::json(ok(purchases)));
        return open(new PurchaseScreen(nullptr, clockAt(QDate(2025, 3, 20))));
    }
    // The create form, after the supplier and product lists arrived.
    QPointer<PurchaseForm> openForm(Json products = someProducts()) {
        // Both lists are registered before the click, since the form opens only after they have
        // arrived. The second supplier's id is sent as text, the first one's as a number.
        server.on("GET", "purchases/suppliers",
                  FakeReply::json(ok(Json::array({Json{{"supplier_id", 4}, {"supplier_name", "CV Sumber Rejeki"}},
                                                  Json{{"supplier_id", "9"}, {"supplier_name", "UD Darto"}}}))));
        server.on("GET", "products", FakeReply::json(ok(products)));
        clickAdd();
        // Null if the dialog is of another type, and it becomes null once the form is deleted.
        // Callers can therefore test it after a save or a close.
        return qobject_cast<PurchaseForm *>(form("purchaseForm").data());
    }
    // Adds the product shown in row `row` of the picker.
    void addItem(PurchaseForm *f, int row) {
        // The count before the click lets the helper wait for exactly one more line, however many
        // there are already. Its assertions end only this helper, not the test that called it.
        const int lines = f->lineCount();
        QTest::mouseClick(f->findChild<QPushButton *>("purchaseAddItem"), Qt::LeftButton);
        ProductPicker *picker = nullptr;
        ASSERT_TRUE(waitFor([&] { return (picker = qobject_cast<ProductPicker *>(ui::findOpenDialog("productPicker"))); }));
        picker->choose(row);
        ASSERT_TRUE(waitFor([&] { return f->lineCount() == lines + 1; }));
    }
    static QList<QLineEdit *> lineFields(PurchaseForm *f, const char *name) {
        QList<QLineEdit *> out;
        // Hidden lines are skipped, because findChildren returns them as well and a removed line
        // must not shift the indexes the tests use.
        for (QWidget *line : f->findChildren<QWidget *>("purchaseLine"))
            if (line->isVisible()) out << line->findChild<QLineEdit *>(QString::fromLatin1(name));
        return out;
    }
};

TEST_F(PurchaseTest, ListsThePeriodAndTypeAndShowsEachRow) {
    // The first record is complete except for its status, the second lacks code, supplier, type
    // and total, and the third has little more than a code and a status.
    openScreen(Json::array({Json{{"purchase_id", 1}, {"purchase_code", "PO-1"}, {"purchase_type", "consignment"},
                                 {"supplier_name", "Bu Ani"}, {"purchase_date", "2025-03-03"}, {"item_count", 2},
                                 {"grand_total", "35000"}},
                            Json{{"purchase_id", 2}, {"status", "void"}, {"purchase_date", "2025-03-04"}, {"item_count", 1}},
                            Json{{"purchase_id", 3}, {"purchase_code", "PO-3"}, {"status", "pending"}}}));
    const RecordedRequest first = server.requestsTo("purchases").last();
    EXPECT_EQ(first.query, "start_date=2025-03-01&end_date=2025-03-20");

    const QList<QWidget *> r = rows("purchaseRow");
    ASSERT_EQ(r.size(), 3);
    EXPECT_EQ(rowTexts("purchaseRow", "purchaseRowName"), (QStringList{"PO-1", "-", "PO-3"}));
    // Supplier, date and item count each fall back on their own, to a dash, a dash and 0.
    EXPECT_EQ(rowTexts("purchaseRow", "purchaseRowInfo"),
              (QStringList{"Bu Ani • 2025-03-03 • 2 item", "- • 2025-03-04 • 1 item", "- • - • 0 item"}));
    EXPECT_EQ(rowTexts("purchaseRow", "purchaseRowTotal"), (QStringList{"Rp 35.000", "Rp 0", "Rp 0"}));
    // The badge follows the status and the mark follows the type. A missing status counts as
    // active, and one that is neither active nor void is shown in capitals on grey. Consignment
    // has the orange mark; the two records without a type get the blue one.
    const struct {
        const char *badge;
        QColor color;
        QColor mark;
    } looks[] = {{"ACTIVE", QColor(0x16, 0xA3, 0x4A), QColor(0xF9, 0x73, 0x16)},
                 {"VOID", QColor(0xDC, 0x26, 0x26), QColor(0x3B, 0x82, 0xF6)},
                 {"PENDING", QColor(0x94, 0xA3, 0xB8), QColor(0x3B, 0x82, 0xF6)}};
    for (int i = 0; i < 3; ++i) {
        auto *badge = r[i]->findChild<ui::Pill *>("purchaseRowStatus");
        EXPECT_EQ(badge->text(), looks[i].badge);
        EXPECT_EQ(badge->color(), looks[i].color);
        // The colour is looked for as the lower-case "#rrggbb" text that QColor::name gives, so
        // the style sheet has to write it that way.
        EXPECT_TRUE(r[i]->findChild<QLabel *>("purchaseRowAvatar")->styleSheet().contains(looks[i].mark.name())) << i;
    }

    // "Reguler" asks for that type; "Semua" for none.
    auto *type = find<QComboBox>("purchaseTypeFilter");
    ui::chooseValue(type, "regular");
    // The awaited counts run on from the list request made on opening, which was the first.
    ASSERT_TRUE(waitRequests(2));
    EXPECT_EQ(server.lastRequest().query, "start_date=2025-03-01&end_date=2025-03-20&purchase_type=regular");
    // This also clears the type for the range request further down, whose query is then the two
    // dates alone.
    ui::chooseValue(type, "");
    ASSERT_TRUE(waitRequests(3));
    EXPECT_EQ(server.lastRequest().query, "start_date=2025-03-01&end_date=2025-03-20");

    // A picked range is requested as its days and shown in the field.
    QTest::mouseClick(find<QPushButton>("periodRangeField"), Qt::LeftButton);
    ui::DateRangePickerDialog *picker = nullptr;
    ASSERT_TRUE(waitFor([&] { return (picker = qobject_cast<ui::DateRangePickerDialog *>(ui::findOpenDialog("dateRangePicker"))); }));
    auto *calendar = picker->findChild<QCalendarWidget *>("dateRangeCalendar");
    EXPECT_EQ(calendar->minimumDate(), QDate(2024, 1, 1));
    EXPECT_EQ(calendar->maximumDate(), QDate(2025, 3, 20));
    picker->chooseDate(QDate(2025, 3, 5));
    picker->chooseDate(QDate(2025, 3, 9));
    QTest::mouseClick(picker->findChild<QPushButton *>("dialogOk"), Qt::LeftButton);
    ASSERT_TRUE(waitRequests(4));
    EXPECT_EQ(server.lastRequest().query, "start_date=2025-03-05&end_date=2025-03-09");
    // The field writes day, month and year, while the request uses the ISO order. Days 5 and 9 of
    // month 3 would show up a swap.
    EXPECT_EQ(find<QLabel>("periodRangeText")->text(), "05/03/2025 - 09/03/2025");
}

TEST_F(PurchaseTest, DetailShowsTheRecordOrSaysWhyItCannot) {
    // Three kinds of row: one with a code, one with only an id, and one whose id is not a number.
    openScreen(Json::array({Json{{"purchase_id", 42}, {"purchase_code", "PO-42"}}, Json{{"purchase_id", 43}},
                            Json{{"purchase_id", "x"}, {"purchase_code", "PO-X"}}}));
    // The two readable items come to 2 x 15000 + 1.5 x 6666.7, about the 40000 of the header, and
    // the payments add up to the same. The other two prices, one negative and one grouped in
    // thousands, are there to be rejected.
    server.enqueue("GET", "purchases/detail/42",
                   FakeReply::json(ok(Json{{"header", Json{{"supplier_name", "CV Sumber Rejeki"}, {"purchase_date", "2025-03-03"},
                                                           {"status", "active"}, {"grand_total", 40000.0}}},
                                           {"items", Json::array({Json{{"product_name", "Roti"}, {"qty", 2}, {"price", 15000}},
                                                                  Json{{"qty", "1.5"}, {"price", "6666.7"}},
                                                                  Json{{"product_name", "Gula"}, {"qty", 1}, {"price", -5000}},
                                                                  Json{{"product_name", "Kopi"}, {"qty", 1}, {"price", "5.000"}}})},
                                           {"payments", Json::array({Json{{"amount", 10000}},
                                                                     Json{{"payment_method", "transfer"}, {"amount", 30000}}})}})));
    QTest::mouseClick(rows("purchaseRow")[0], Qt::LeftButton);
    QDialog *d = nullptr;
    ASSERT_TRUE(waitFor([&] { return (d = ui::findOpenDialog("purchaseDetail")); }));
    const auto label = [&d](const char *name) { return d->findChild<QLabel *>(QString::fromLatin1(name))->text(); };
    // The header in the reply has no code, and the title uses the id although the list row carries
    // PO-42.
    EXPECT_EQ(label("purchaseDetailTitle"), "Detail Pembelian #42");
    EXPECT_EQ(label("purchaseDetailSupplier"), "CV Sumber Rejeki");
    EXPECT_EQ(label("purchaseDetailStatus"), "active");
    EXPECT_EQ(label("purchaseDetailTotal"), "Rp 40.000");
    QStringList items, payments;
    for (QWidget *w : d->findChildren<QWidget *>("purchaseDetailItem"))
        items << w->findChild<QLabel *>("purchaseDetailItemName")->text() + " | " +
                     w->findChild<QLabel *>("purchaseDetailItemAmount")->text();
    for (QWidget *w : d->findChildren<QWidget *>("purchaseDetailPayment"))
        payments << w->findChild<QLabel *>("purchaseDetailPaymentName")->text() + " | " +
                        w->findChild<QLabel *>("purchaseDetailPaymentAmount")->text();
    // 6666.7 is rounded to 6.667. A negative price is not shown as an amount, and the text "5.000"
    // is not taken for 5: both lines say the price is invalid and keep their quantity.
    EXPECT_EQ(items, (QStringList{"Roti | 2 x Rp 15.000", "- | 1.5 x Rp 6.667", "Gula | 1 x Harga tidak valid",
                                  "Kopi | 1 x Harga tidak valid"}));
    QStringList reasons;
    for (QWidget *w : d->findChildren<QWidget *>("purchaseDetailItem"))
        reasons << w->findChild<QLabel *>("purchaseDetailItemAmount")->toolTip();
    // The tooltip explains an invalid price and stays empty on a readable one.
    EXPECT_EQ(reasons, (QStringList{"", "", Formatters::kInvalidPriceWhy, Formatters::kInvalidPriceWhy}));
    // A payment without a method is listed as "Tunai".
    EXPECT_EQ(payments, (QStringList{"Tunai | Rp 10.000", "transfer | Rp 30.000"}));
    QTest::mouseClick(d->findChild<QPushButton *>("purchaseDetailClose"), Qt::LeftButton);
    ASSERT_TRUE(waitFor([&] { return !ui::findOpenDialog("purchaseDetail"); }));

    // A failed detail says so in red instead of showing a purchase of Rp 0.
    server.enqueue("GET", "purchases/detail/43", FakeReply::json(Json{{"status", "error"}, {"message", "Tidak ditemukan"}}, 404));
    QTest::mouseClick(rows("purchaseRow")[1], Qt::LeftButton);
    ASSERT_TRUE(waitFor([&] { return snackText() == "Tidak ditemukan"; }));
    EXPECT_TRUE(snackIs(QColor(0xDC, 0x26, 0x26)));
    // This reply claims success but its data is a list where a record is expected. That counts as
    // a failure, and without a message the fixed text is shown.
    server.enqueue("GET", "purchases/detail/43", FakeReply::json(Json{{"success", true}, {"data", Json::array()}}));
    // Clears the earlier message, so the one awaited next can only come from this attempt.
    clearSnack();
    QTest::mouseClick(rows("purchaseRow")[1], Qt::LeftButton);
    ASSERT_TRUE(waitFor([&] { return snackText() == "Gagal memuat data"; }));
    EXPECT_FALSE(ui::findOpenDialog("purchaseDetail"));

    // A record without a code is titled by its id; one without an integer id opens nothing.
    server.enqueue("GET", "purchases/detail/43", FakeReply::json(ok(Json::object())));
    QTest::mouseClick(rows("purchaseRow")[1], Qt::LeftButton);
    ASSERT_TRUE(waitFor([&] { return (d = ui::findOpenDialog("purchaseDetail")); }));
    EXPECT_EQ(label("purchaseDetailTitle"), "Detail Pembelian #43");
    EXPECT_EQ(label("purchaseDetailSupplier"), "-");
    d->reject();
    // There is no event to wait for when nothing should happen, so the count is compared after a
    // short pause in which a request would have had time to go out.
    const int requests = server.requestCount();
    QTest::mouseClick(rows("purchaseRow")[2], Qt::LeftButton);
    QTest::qWait(100);
    EXPECT_EQ(server.requestCount(), requests);
}

TEST_F(PurchaseTest, FormControlsFollowTheChoicesAndLines) {
    openScreen();
    QPointer<PurchaseForm> f = openForm();
    ASSERT_TRUE(f);
    EXPECT_EQ(f->findChild<QLabel *>("formTitle")->text(), "Tambah Pembelian");
    EXPECT_EQ(f->findChild<QLineEdit *>("purchaseDate")->text(), "2025-03-20");
    auto *supplier = f->findChild<QComboBox *>("purchaseSupplier");
    auto *status = f->findChild<QComboBox *>("purchaseStatus");
    auto *source = f->findChild<QComboBox *>("purchaseSource");
    auto *note = f->findChild<QWidget *>("purchaseShiftNote");
    auto *subtotal = f->findChild<QLabel *>("purchaseSubtotal");
    // No supplier is preselected, so the user has to make that choice.
    EXPECT_EQ(supplier->currentIndex(), -1);
    EXPECT_FALSE(f->submitButton()->isEnabled());
    EXPECT_FALSE(note->isVisible());

    supplier->setCurrentIndex(1);
    EXPECT_FALSE(f->submitButton()->isEnabled()); // no line yet
    addItem(f, 0);
    addItem(f, 1);
    // Saving needs both a supplier and at least one line, and each line must have a readable
    // quantity and cost.
    EXPECT_TRUE(f->submitButton()->isEnabled());
    EXPECT_EQ(lineFields(f, "purchaseLineCost")[0]->text(), "15000.0");
    QLineEdit *qty = lineFields(f, "purchaseLineQty")[0];
    qty->selectAll();
    QTest::keyClicks(qty, "2");
    // 2 x 15.000 + 1 x 5.000, the second line still having its starting quantity of 1.
    EXPECT_EQ(subtotal->text(), "Subtotal: Rp 35.000");
    // The cursor stands behind the 2 just typed, so the x is added to it.
    QTest::keyClicks(qty, "x"); // "2x" is no number: the line counts 0, and nothing can be saved
    EXPECT_EQ(subtotal->text(), "Subtotal: Rp 5.000");
    EXPECT_FALSE(f->submitButton()->isEnabled());
    // A quantity or cost that is not a number as typed, or is grouped in thousands ("5.000"
    // would go out as 5), keeps the form from being saved until it is one.
    // The form says why, naming the button as it reads.
    QLineEdit *cost = lineFields(f, "purchaseLineCost")[0];
    auto *why = f->findChild<QLabel *>("purchaseLinesError");
    ASSERT_TRUE(why);
    EXPECT_EQ(why->text(), PurchaseForm::kUnreadLinesMessage);
    // The message quotes the button's caption, so changing one without the other fails here.
    EXPECT_TRUE(why->text().contains(f->submitButton()->text())) << why->text().toStdString();
    // Each text is tried as the cost beside a good quantity, then as the quantity beside a good
    // cost, so just one field is wrong at a time. "inf" is included because number parsers
    // commonly accept it.
    for (const char *typed : {"5.000", "1.500.000", "abc", "", "inf"}) {
        qty->setText("2");
        cost->setText(typed);
        EXPECT_FALSE(f->submitButton()->isEnabled()) << "cost " << typed;
        // isVisibleTo asks whether the label would show whenever the form does, so the answer does
        // not depend on the window being on screen.
        EXPECT_TRUE(why->isVisibleTo(f)) << "cost " << typed;
        cost->setText("15000");
        qty->setText(typed);
        EXPECT_FALSE(f->submitButton()->isEnabled()) << "quantity " << typed;
        EXPECT_TRUE(why->isVisibleTo(f)) << "quantity " << typed;
    }
    // The loop leaves "inf" in the quantity and 15000 in the cost, so this one correction makes
    // the form complete again and brings back the 35.000.
    qty->setText("2");
    EXPECT_TRUE(f->submitButton()->isEnabled());
    EXPECT_FALSE(why->isVisibleTo(f));
    EXPECT_EQ(subtotal->text(), "Subtotal: Rp 35.000");

    ui::chooseValue(source, "shift_cash");
    EXPECT_TRUE(note->isVisible());
    EXPECT_EQ(f->findChild<QLabel *>("purchaseShiftNoteText")->text(), "Uang akan keluar dari kas shift aktif");
    ui::chooseValue(source, "hutang");
    EXPECT_FALSE(note->isVisible());
    EXPECT_EQ(status->currentText(), "Hutang");
    ui::chooseValue(source, "company_cash");
    // The link works in one direction: choosing "hutang" as the source sets the status, but
    // choosing another source afterwards does not set it back.
    EXPECT_EQ(status->currentText(), "Hutang");

    // The values are the lines expected to be left after each removal.
    for (int left : {1, 0}) {
        QToolButton *remove = nullptr;
        // Ends with the last visible button. Those of lines already removed may still exist as
        // hidden children and must not be clicked.
        for (QToolButton *b : f->findChildren<QToolButton *>("purchaseLineDelete"))
            if (b->isVisible()) remove = b;
        ASSERT_NE(remove, nullptr);
        QTest::mouseClick(remove, Qt::LeftButton);
        EXPECT_EQ(f->lineCount(), left);
    }
    // The supplier is still chosen, so it is the lack of lines that blocks saving again.
    EXPECT_FALSE(f->submitButton()->isEnabled());
    f->reject();
    EXPECT_TRUE(server.requestsTo("purchases/create").isEmpty());
}

// A product whose cost could not be read is shown so in the picker and starts its line without
// a cost, so the purchase is not saved at 0 (nor "5.000" at 5) until one is typed; a cost left
// out of the record starts at 0 as before.
TEST_F(PurchaseTest, AProductCostThatCannotBeReadIsNotTakenAsZero) {
    openScreen();
    Json products = Json::array({product(1, "Roti Cokelat", "RT-01", 15000), product(2, "Air Mineral", "AM-02", 5000),
                                 product(3, "Teh Botol", "TB-03", 4000)});
    // Three ways for a cost to be missing: text grouped in thousands, an explicit null, and no key
    // at all.
    products[0]["purchase_price"] = "5.000";
    products[1]["purchase_price"] = nullptr;
    products[2].erase("purchase_price");
    QPointer<PurchaseForm> f = openForm(products);
    ASSERT_TRUE(f);
    f->findChild<QComboBox *>("purchaseSupplier")->setCurrentIndex(1);
    QTest::mouseClick(f->findChild<QPushButton *>("purchaseAddItem"), Qt::LeftButton);
    ProductPicker *picker = nullptr;
    ASSERT_TRUE(waitFor([&] { return (picker = qobject_cast<ProductPicker *>(ui::findOpenDialog("productPicker"))); }));
    QStringList prices;
    for (QLabel *l : picker->findChildren<QLabel *>("productPickerPrice")) prices << l->text();
    // Null is treated as unreadable, like the grouped text. Only the absent key is taken as 0.
    EXPECT_EQ(prices, (QStringList{Formatters::kInvalidPrice, Formatters::kInvalidPrice, "Rp 0"}));
    // Closed without a choice, because addItem opens a picker of its own.
    picker->reject();

    for (int row : {0, 1}) {
        addItem(f, row);
        EXPECT_EQ(lineFields(f, "purchaseLineCost").last()->text(), "") << row;
        EXPECT_FALSE(f->submitButton()->isEnabled()) << row;
        EXPECT_TRUE(f->findChild<QLabel *>("purchaseLinesError")->isVisibleTo(f)) << row;
        // Repairing the line before the next round leaves the new line as the only possible cause
        // when the form is blocked again.
        lineFields(f, "purchaseLineCost").last()->setText("4500");
        EXPECT_TRUE(f->submitButton()->isEnabled()) << row;
    }
    addItem(f, 2);
    // A cost of 0 is a number like any other, so this line does not hold up the save.
    EXPECT_EQ(lineFields(f, "purchaseLineCost").last()->text(), "0.0");
    EXPECT_TRUE(f->submitButton()->isEnabled());
    f->reject();
}

TEST_F(PurchaseTest, TheProductPickerSearchesTheWholeCatalogue) {
    openScreen();
    QPointer<PurchaseForm> f = openForm();
    // Replaces the fixed reply only after the form has loaded its first list. A request without a
    // search parameter yields an empty optional, which is not equal to "sabun" and so gets the
    // first three products.
    server.on("GET", "products", [](const RecordedRequest &r) {
        // The first page holds three products; a search reaches the rest.
        if (r.queryValue("search") == std::optional<QString>("sabun"))
            return FakeReply::json(ok(Json::array({product(40, "Sabun Mandi", "SB-40", 3000), product(41, "Sabun Cuci", "SC-41", 2000)})));
        return FakeReply::json(ok(someProducts()));
    });
    QTest::mouseClick(f->findChild<QPushButton *>("purchaseAddItem"), Qt::LeftButton);
    ProductPicker *picker = nullptr;
    ASSERT_TRUE(waitFor([&] { return (picker = qobject_cast<ProductPicker *>(ui::findOpenDialog("productPicker"))); }));
    EXPECT_EQ(picker->shownProducts().size(), 3u);
    auto *search = picker->findChild<QLineEdit *>("productPickerSearch");
    EXPECT_EQ(search->placeholderText(), "Cari produk...");
    // Typed in capitals to show that case is ignored: it finds "Teh Botol" among the products
    // already loaded.
    QTest::keyClicks(search, "TEH");
    EXPECT_EQ(picker->shownProducts().size(), 1u); // at once, over what is known
    EXPECT_EQ(search->text(), "TEH");
    search->clear();
    // Counted after the first search was cleared. From here five keystrokes must cost a single
    // request.
    const int before = int(server.requestsTo("products").size());
    QTest::keyClicks(search, "sabun");
    // None of the three loaded products matches, so the list is empty until the server's two
    // arrive.
    EXPECT_TRUE(picker->shownProducts().empty());
    ASSERT_TRUE(waitFor([&] { return picker->shownProducts().size() == 2; }));
    const QList<RecordedRequest> asked = server.requestsTo("products");
    EXPECT_EQ(asked.size(), before + 1); // one request once typing stopped
    EXPECT_EQ(asked.last().query, "search=sabun");
    // The chosen product was not in the list the form opened with, and its line must still carry
    // the right name.
    picker->choose(1);
    ASSERT_TRUE(waitFor([&] { return f->lineCount() == 1; }));
    EXPECT_EQ(f->findChild<QLabel *>("purchaseLineName")->text(), "Sabun Cuci");
    f->reject();
}

TEST_F(PurchaseTest, TheProductPickerClosesWithoutAChoice) {
    openScreen();
    QPointer<PurchaseForm> f = openForm();
    QTest::mouseClick(f->findChild<QPushButton *>("purchaseAddItem"), Qt::LeftButton);
    QPointer<ProductPicker> picker;
    ASSERT_TRUE(waitFor([&] { return (picker = qobject_cast<ProductPicker *>(ui::findOpenDialog("productPicker"))); }));
    auto *close = picker->findChild<QToolButton *>("productPickerClose");
    ASSERT_NE(close, nullptr);
    EXPECT_EQ(close->accessibleName(), "Tutup");
    QTest::mouseClick(close, Qt::LeftButton);
    // Closing may hide the picker or delete it. Either is accepted, and null is tested first.
    ASSERT_TRUE(waitFor([&] { return !picker || !picker->isVisible(); }));
    // Runs whatever the closing has queued, so that anything that would also close the form or add
    // a line has happened before the checks.
    QApplication::processEvents();
    ASSERT_TRUE(f);
    EXPECT_TRUE(f->isVisible()) << "the form stays open";
    EXPECT_EQ(f->lineCount(), 0);
    f->reject();
}

// Only `status` "success" books a purchase. `success` true alone is half a yes: the purchase
// may be booked, so the list is asked again and the same purchase goes again only when the
// user says so. A refusal keeps every line and ends the question.
TEST_F(PurchaseTest, ARefusedSaveKeepsEveryLineAndOnlyStatusSuccessCloses) {
    openScreen();
    QPointer<PurchaseForm> f = openForm();
    // The form is filled so that a loss would show: a supplier, two different products and an
    // invoice number.
    f->findChild<QComboBox *>("purchaseSupplier")->setCurrentIndex(0);
    addItem(f, 0);
    addItem(f, 2);
    QTest::keyClicks(f->findChild<QLineEdit *>("purchaseInvoice"), "INV-9");
    // The three replies are used in this order, one for each send: success without a status, a
    // refusal whose message is a list instead of text, and a proper success.
    server.enqueue("POST", "purchases/create", FakeReply::json(Json{{"success", true}, {"message", "Pembelian tersimpan"}}));
    server.enqueue("POST", "purchases/create", FakeReply::json(Json{{"status", "error"}, {"message", Json::array()}}));
    server.enqueue("POST", "purchases/create", FakeReply::json(Json{{"status", "success"}, {"message", "ok"}}));
    // The base for the reload checks: one more list request is due after the unclear answer, none
    // after the refusal, and one more after the success.
    const int loads = int(server.requestsTo("purchases").size());
    const auto creates = [&] { return int(server.requestsTo("purchases/create").size()); };

    submit(f);
    ASSERT_TRUE(f && f->isVisible());
    EXPECT_TRUE(f->errorText().contains("mungkin sudah tercatat")) << f->errorText().toStdString();
    EXPECT_TRUE(snackIs(QColor(0xDC, 0x26, 0x26)));
    EXPECT_TRUE(waitFor([&] { return int(server.requestsTo("purchases").size()) == loads + 1; })) << "the list shows it";
    QTest::mouseClick(f->submitButton(), Qt::LeftButton);
    // Answering no must send nothing, so the count of creates is still 1 after the pause.
    ASSERT_TRUE(answerConfirm(false, ui::ResendGuard::kAskTitle));
    QTest::qWait(100);
    EXPECT_EQ(creates(), 1);
    QTest::mouseClick(f->submitButton(), Qt::LeftButton);
    ASSERT_TRUE(answerConfirm(true, ui::ResendGuard::kAskTitle));
    // Waiting for the form to stop being busy as well makes sure the refusal has been taken in
    // before its text is read.
    ASSERT_TRUE(waitFor([&] { return creates() == 2 && !f->isBusy(); }));
    // A message that is not text is unusable, so the form shows its own.
    EXPECT_EQ(f->errorText(), "Gagal membuat pembelian");
    EXPECT_EQ(f->lineCount(), 2);
    EXPECT_EQ(f->findChild<QLineEdit *>("purchaseInvoice")->text(), "INV-9");
    // The repeat sends the same body, byte for byte, so it is the same purchase and not a newly
    // built one.
    EXPECT_EQ(server.requestsTo("purchases/create")[0].body, server.requestsTo("purchases/create")[1].body);
    EXPECT_EQ(int(server.requestsTo("purchases").size()), loads + 1);

    submit(f);
    EXPECT_EQ(creates(), 3) << "a refusal asks nothing before the next send";
    EXPECT_TRUE(waitFor([&] { return !f || !f->isVisible(); }));
    // The second reload comes from the success. It is counted from the start of the test, so it
    // also shows that nothing else reloaded the list.
    EXPECT_TRUE(waitFor([&] { return int(server.requestsTo("purchases").size()) == loads + 2; }));
}

TEST_F(PurchaseTest, AProductListThatFailsSaysSoAndOpensNoForm) {
    openScreen();
    // The suppliers load without trouble, if only as an empty list, so the failure can come from
    // the products alone.
    server.on("GET", "purchases/suppliers", FakeReply::json(ok(Json::array())));
    server.on("GET", "products", FakeReply::json(Json{{"status", "error"}, {"message", "Sesi berakhir"}}, 401));
    clickAdd();
    // The server's own message is shown behind a prefix that says which list failed.
    ASSERT_TRUE(waitFor([&] { return snackText() == "Gagal memuat produk: Sesi berakhir"; })) << snackText().toStdString();
    EXPECT_FALSE(ui::findOpenDialog("purchaseForm"));
}
