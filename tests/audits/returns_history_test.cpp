// The returns history through its widgets against the fake back-office: the client filters as
// one table, what a bare or failed list gives, the latest list winning, the detail dialog and
// its failures, the detail path, and the wizard pushed over the shell.

#include <QComboBox>
#include <QDialog>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QTableView>

#include "audit_fixture.h"
#include "core/ui/dialogs.h"
#include "core/ui/floating_add_button.h"
#include "core/utils/formatters.h"
#include "screens/reports/create_return_screen.h"
#include "screens/reports/report_table.h"
#include "screens/reports/report_widgets.h"
#include "screens/reports/rich_cells.h"
#include "screens/reports/returns_management_screen.h"
#include "screens/transaction/period_filter.h"

using namespace audit_test;

namespace {

// A null `created` or `status` leaves the key out of the row altogether, which is how the tests
// make a return without a date or a status. The code must have at least four characters, or
// `substr` throws.
Json record(const char *code, const char *created, const char *status, const char *type = "sales") {
    // Cuts the first four characters: "RTR-001" gives the id "001", which the detail test later
    // expects as the path "returns/001".
    Json r{{"return_id", std::string(code).substr(4)},
           {"return_code", code},
           {"return_type", type},
           {"reference_code", "trx-demo-0990"},
           {"total_refund", "15000"},
           {"operator_name", "Admin Demo"},
           {"reason", "TRX rusak"}};
    if (created) r["created_at"] = created;
    if (status) r["status"] = status;
    return r;
}

// The order matters, as tests pick rows by index. The times sit on either side of midnight (23:59
// on the 5th, 00:00 on the 6th, 23:59:59 on the 4th) to pin the ends of a period; the last two
// have an unreadable and an absent time, and the statuses mix upper and lower case.
const Json kRows = Json::array({
    record("RTR-001", "2025-03-05 23:59:00", "Pending"),
    record("RTR-002", "2025-03-06 00:00:00", nullptr, "purchase"),
    record("RTR-003", "2025-03-04 23:59:59", "DISETUJUI"),
    record("RTR-004", "kemarin", "selesai"),
    record("RTR-005", nullptr, "Ditolak"),
});

// Runs the screen inside the shell, so that the wizard can be pushed and left again through `nav`.
// Helpers read both the screen's filtered list and the table's model, so a test can tell a wrong
// filter from a table that was not refreshed.
class ReturnsHistoryTest : public AuditFixture {
protected:
    // The reply is scripted before the screen exists because the screen loads by itself once
    // opened. The clock is fixed at Friday 7 March 2025, on which the default period and the rows
    // without a readable time depend.
    ReturnsManagementScreen *open(const Json &listReply = ok(kRows)) {
        server.on("GET", "returns", FakeReply::json(listReply));
        signIn(kAdmin);
        shell([this] {
            screen = new ReturnsManagementScreen(&auth, nullptr, [] { return friday(); });
            return screen.data();
        });
        // Waits for that first load, so that a test starts from a settled list.
        EXPECT_TRUE(idle());
        return screen;
    }
    // Tests the pointer first, so a destroyed screen ends as a timeout rather than a crash.
    bool idle() { return waitFor([&] { return screen && !screen->isLoading(); }); }
    QStringList shownCodes() const {
        QStringList out;
        for (const Json &r : screen->filteredHistory()) out << json::textOf(r, "return_code");
        return out;
    }
    // `value` gives an empty string for a column the row lacks, so a missing cell shows up as a
    // failed comparison and not as an access out of range.
    QStringList column(int c) const {
        QStringList out;
        for (const reports::ReportRow &r : screen->table()->model()->rows()) out << r.cells.value(c);
        return out;
    }
    // The card is found while hidden too; tests check its visibility, not its presence.
    reports::EmptyReportCard *emptyCard() const {
        return screen->findChild<reports::EmptyReportCard *>(QStringLiteral("returnsEmptyCard"));
    }
    // Column 8 holds the cell that opens the detail. `visualRect` is in viewport coordinates, so
    // the click goes to the viewport, and the row must be scrolled into view.
    void clickDetail(int row) {
        QTableView *view = screen->table()->view();
        const QRect cell = view->visualRect(view->model()->index(row, 8));
        QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, cell.center());
    }
    // Gives null when no dialog opens in time, so callers assert on it before reading its labels.
    QDialog *waitForDialog() {
        QDialog *d = nullptr;
        waitFor([&] { return (d = ui::findOpenDialog(QStringLiteral("returnDetailDialog"))) != nullptr; });
        return d;
    }

    // Becomes null by itself when the screen is destroyed, which `idle` relies on.
    QPointer<ReturnsManagementScreen> screen;
};

} // namespace

TEST_F(ReturnsHistoryTest, SearchPeriodAndStatusNarrowTheList) {
    open();
    EXPECT_EQ(server.lastRequest().target, "/api/v1/returns"); // no query
    // From the first of the month to the fixed today.
    EXPECT_EQ(screen->periodFilter()->rangeText(), "01/03/2025 - 07/03/2025");
    EXPECT_EQ(screen->periodFilter()->pickerOptions().firstDate, QDate(2024, 1, 1));
    EXPECT_EQ(shownCodes(), (QStringList{"RTR-001", "RTR-002", "RTR-003", "RTR-004", "RTR-005"}));
    // Dates as listed: a text that is no date as received, none as "-"; statuses as received.
    EXPECT_EQ(column(1), (QStringList{"05/03/2025 23:59", "06/03/2025 00:00", "04/03/2025 23:59", "kemarin", "-"}));
    EXPECT_EQ(column(2), (QStringList{"Penjualan", "Pembelian", "Penjualan", "Penjualan", "Penjualan"}));
    // The second row has no status and shows "Selesai"; the fourth keeps its own small-letter
    // "selesai".
    EXPECT_EQ(column(6), (QStringList{"Pending", "Selesai", "DISETUJUI", "selesai", "Ditolak"}));
    EXPECT_EQ(column(4)[0], "Rp 15.000");

    // `status` is matched against the combo box's item data, not its visible label.
    struct Case {
        const char *search;
        QDate start, end;
        const char *status;
        QStringList codes;
    };
    const QDate d1(2025, 3, 1), d4(2025, 3, 4), d5(2025, 3, 5), d6(2025, 3, 6), d7(2025, 3, 7);
    // In the last case "admin" is found through the operator's name. RTR-004 and RTR-005 both fall
    // on the 7th for want of a readable time, and the status then leaves RTR-005.
    const QList<Case> cases{
        {"TRX-DEMO", d1, d7, "Semua", {"RTR-001", "RTR-002", "RTR-003", "RTR-004", "RTR-005"}}, // capitals find small letters
        {"rusak", d1, d7, "Semua", {}},                                                       // never the reason
        {"rtr-00", d5, d5, "Semua", {"RTR-001"}},           // one day: 23:59 in, the next 00:00 and the day before out
        {"", d5, d6, "Semua", {"RTR-001", "RTR-002"}},
        {"", d4, d6, "Semua", {"RTR-001", "RTR-002", "RTR-003"}}, // no readable time counts as now (the 7th)
        {"", d1, d7, "Disetujui", {"RTR-003"}},                   // status without case
        {"", d1, d7, "Selesai", {"RTR-002", "RTR-004"}},          // absent counts as "Selesai"
        {"admin", d7, d7, "Ditolak", {"RTR-005"}},
    };
    // The screen is shared by the cases, so each sets search, status and period anew; otherwise
    // the filters of the case before would still apply.
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string(c.search) + " " + c.start.toString().toStdString() + " " + c.status);
        auto *search = screen->findChild<QLineEdit *>(QStringLiteral("returnsSearch"));
        // Typed keys are added to what the field holds, so the text of the case before must go
        // first.
        search->clear();
        QTest::keyClicks(search, QString::fromLatin1(c.search));
        auto *status = screen->findChild<QComboBox *>(QStringLiteral("returnsStatus"));
        status->setCurrentIndex(status->findData(QString::fromLatin1(c.status)));
        // Counted just before the period is set, so the difference below is the reload of that one
        // step.
        const int loads = int(server.requestsTo("returns").size());
        awaitTask(screen->periodFilter()->setPickedRange(c.start, c.end)); // a picked period reloads
        EXPECT_EQ(server.requestsTo("returns").size(), loads + 1);
        EXPECT_EQ(shownCodes(), c.codes);
        // The same codes must reach the table, not just the filtered list.
        EXPECT_EQ(column(0), c.codes);
        const bool empty = c.codes.isEmpty();
        EXPECT_EQ(emptyCard()->isVisible(), empty);
        if (empty) EXPECT_EQ(emptyCard()->text(), "Tidak ada data retur yang cocok");
    }
}

// Every text of a return (100,000 combining marks, or 3,000 characters stacked with marks eight
// high) shows cut in the table as its cells are painted, measured and read, and in the failure
// shown for a later load.
TEST_F(ReturnsHistoryTest, LongAndMarkedTextsShowCutInEveryCell) {
    std::string marks, stacked;
    // Each step adds one U+0301, two bytes in UTF-8, with no base letter of its own.
    for (int i = 0; i < 100'000; ++i) marks += "\xCC\x81";
    // The space after the last mark also ends the `\x81` escape; a letter from a to f there would
    // be read as part of it.
    for (int i = 0; i < 300; ++i) stacked += "retur\xCC\x81\xCC\x81\xCC\x81\xCC\x81\xCC\x81\xCC\x81\xCC\x81\xCC\x81 ";
    Json row = record("RTR-001", "2025-03-05 10:00:00", nullptr);
    // The type is replaced too, so the type column gets a value that is neither "sales" nor
    // "purchase".
    for (const char *key : {"reference_code", "operator_name", "reason", "return_type"}) row[key] = "TRX" + marks;
    row["status"] = stacked;
    Json other = record("RTR-002", "2025-03-05 11:00:00", "Pending");
    other["reason"] = stacked;
    other["operator_name"] = stacked;
    open(ok(Json::array({row, other})));
    QTableView *view = screen->table()->view();
    auto *cells = qobject_cast<reports::RichCellDelegate *>(view->itemDelegate());
    ASSERT_NE(cells, nullptr);
    // Without this check an empty table would let the loop below pass without testing a cell.
    ASSERT_EQ(view->model()->rowCount(), 2);
    for (int r = 0; r < 2; ++r)
        for (int c = 0; c < view->model()->columnCount(); ++c)
            EXPECT_TRUE(test_support::withinShownBound(cells->cellAt(view->model()->index(r, c)).plainText())) << r << "," << c;
    // `repaint` paints at once instead of waiting for the event loop, so the cells have been drawn
    // before the shown texts are gathered.
    view->viewport()->repaint();
    for (const auto &[name, text] : test_support::shownTexts(nav.get()))
        EXPECT_TRUE(test_support::withinShownBound(text)) << name.toStdString();

    // Takes the place of the standing list reply; the period picked next sends the load that meets
    // it.
    server.on("GET", "returns", FakeReply::json(Json{{"success", false}, {"message", stacked}}, 500));
    awaitTask(screen->periodFilter()->setPickedRange(QDate(2025, 3, 1), QDate(2025, 3, 7)));
    EXPECT_TRUE(idle());
    // Checked first, since a short or empty message on a hidden card would pass the bound without
    // showing anything.
    ASSERT_TRUE(emptyCard()->isVisible());
    EXPECT_TRUE(test_support::withinShownBound(emptyCard()->message()));
}

TEST_F(ReturnsHistoryTest, ABareOrFailedListGivesNoRowsAndOnlyTheLatestListCounts) {
    open(Json::array({record("RTR-001", "2025-03-05 10:00:00", nullptr)})); // a bare list has no `success`
    EXPECT_TRUE(screen->rows().isEmpty());
    EXPECT_TRUE(emptyCard()->isVisible());
    // A list without `success` gives no rows, but no failure text either.
    EXPECT_EQ(emptyCard()->message(), "");

    // Drops the standing bare list, so the loads below are answered from the queue in the order
    // they are sent.
    server.clearScript();
    server.enqueue("GET", "returns", FakeReply::json(Json{{"success", false}, {"message", "Server sibuk"}}, 500));
    awaitTask(screen->loadHistory());
    EXPECT_TRUE(screen->rows().isEmpty());
    // The message in the body is shown although the HTTP status is 500.
    EXPECT_EQ(emptyCard()->message(), "Server sibuk");

    // Two loads at once: the older reply, arriving last, changes nothing.
    server.enqueue("GET", "returns", FakeReply::json(ok(Json::array({record("RTR-OLD", "2025-03-05 10:00:00", nullptr)}))).withDelay(400));
    server.enqueue("GET", "returns", FakeReply::json(ok(Json::array({record("RTR-NEW", "2025-03-05 10:00:00", nullptr)}))));
    // Not awaited on purpose: the task starts at once, so its request goes first and takes the
    // delayed "RTR-OLD" reply, while the second load takes "RTR-NEW".
    screen->loadHistory();
    awaitTask(screen->loadHistory());
    EXPECT_EQ(shownCodes(), QStringList{"RTR-NEW"});
    // Longer than the 400 ms delay, so the older reply has come in before the list is read again.
    QTest::qWait(550);
    EXPECT_EQ(shownCodes(), QStringList{"RTR-NEW"});
    // A later success also clears "Server sibuk".
    EXPECT_EQ(emptyCard()->message(), "");
}

TEST_F(ReturnsHistoryTest, TheDetailDialogShowsTheRowAndTheReplysItems) {
    open();
    // The reply's own header values are not shown: the dialog takes the history row's.
    server.enqueue("GET", "returns/*",
                   FakeReply::json(ok(Json{{"return_code", "OTHER"},
                                           {"reason", "lain"},
                                           {"items", Json::array({Json{{"product_name", "Kaos Santri"}, {"variant_name", "M"}, {"qty", 2.9}, {"price", 45000}},
                                                                  Json{{"product_name", "Roti"}, {"qty", "1"}, {"price", "5000"}},
                                                                  Json{{"qty", "dua"}}, "x",
                                                                  Json{{"product_name", "Gula"}, {"qty", 1}, {"price", -5000}},
                                                                  Json{{"product_name", "Kopi"}, {"qty", 1}, {"price", "5.000"}}})}})));
    clickDetail(0);
    QDialog *dialog = waitForDialog();
    ASSERT_TRUE(dialog);
    EXPECT_EQ(server.lastRequest().apiPath(), "returns/001");
    EXPECT_EQ(dialog->findChild<QLabel *>(QStringLiteral("detailTitle"))->text(), "Detail Retur: RTR-001");
    QStringList values;
    for (auto *v : dialog->findChildren<QLabel *>(QStringLiteral("detailValue"))) values << v->text();
    // The dialog gives the time as received, where the table shows "05/03/2025 23:59" for the same
    // row.
    EXPECT_EQ(values, (QStringList{"2025-03-05 23:59:00", "Penjualan", "trx-demo-0990", "Admin Demo", "Rp 15.000", "TRX rusak"}));
    QStringList items;
    // Read frame by frame, so that a name is compared together with its own quantity and price.
    for (auto *f : dialog->findChildren<QFrame *>(QStringLiteral("detailItem")))
        items << f->findChild<QLabel *>(QStringLiteral("detailItemName"))->text() + " | " +
                     f->findChild<QLabel *>(QStringLiteral("detailItemQty"))->text() + " | " +
                     f->findChild<QLabel *>(QStringLiteral("detailItemPrice"))->text();
    // Six entries give five lines, as the bare "x" is no object and is skipped. The quantity 2.9
    // is cut to 2, not rounded, and "dua" counts as 0. A missing price is Rp 0, whereas -5000 and
    // the dotted text "5.000" are refused as prices.
    EXPECT_EQ(items, (QStringList{"Kaos Santri | M • 2 pcs | Rp 45.000", "Roti | 1 pcs | Rp 5.000", "- | 0 pcs | Rp 0",
                                  "Gula | 1 pcs | Harga tidak valid", "Kopi | 1 pcs | Harga tidak valid"}));
    // A price that is no money says why, as every price mark does; money says nothing.
    QStringList reasons;
    for (auto *price : dialog->findChildren<QLabel *>(QStringLiteral("detailItemPrice"))) reasons << price->toolTip();
    EXPECT_EQ(reasons, (QStringList{"", "", "", Formatters::kInvalidPriceWhy, Formatters::kInvalidPriceWhy}));
    // The detail request must not leave the screen marked as loading.
    EXPECT_FALSE(screen->isLoading());
    QTest::mouseClick(dialog->findChild<QPushButton *>(QStringLiteral("dialogClose")), Qt::LeftButton);
    EXPECT_TRUE(waitFor([] { return !ui::findOpenDialog(QStringLiteral("returnDetailDialog")); }));
}

TEST_F(ReturnsHistoryTest, AFailedDetailShowsItsMessageAndTheIdStaysOneSegment) {
    Json rows = kRows;
    // An id with slashes and dots, which would spread over several path segments if it were put in
    // the address as it is.
    rows[0]["return_id"] = "1/../x";
    // The row keeps its id, so its detail can still be asked for; the missing code shows in the
    // dialog's title further down.
    rows[1].erase("return_code");
    open(ok(rows));
    // A refusal without a message, so the screen falls back on its own text.
    server.enqueue("GET", "returns/*", FakeReply::json(Json{{"success", false}}));
    clickDetail(0);
    // The result is left unused because the comparison that follows prints the text actually shown
    // if the wait runs out.
    waitFor([&] { return snackText() == ReturnsManagementScreen::kDetailFailed; });
    EXPECT_EQ(snackText(), ReturnsManagementScreen::kDetailFailed);
    // Each slash becomes %2F while the dots stay, so "1/../x" remains one segment and ".." cannot
    // climb to another path.
    EXPECT_EQ(server.lastRequest().path, "/api/v1/returns/1%2F..%2Fx");
    EXPECT_EQ(shownCodes().size(), 5); // the list stays

    server.enqueue("GET", "returns/*", FakeReply::json(Json{{"status", "error"}, {"message", "Retur tidak ditemukan."}}, 404));
    clickDetail(2);
    ASSERT_TRUE(waitFor([&] { return snackText() == QStringLiteral("Retur tidak ditemukan."); }));

    // An empty item list is still a valid detail and opens the dialog.
    server.enqueue("GET", "returns/*", FakeReply::json(ok(Json{{"items", Json::array()}})));
    clickDetail(1);
    QDialog *dialog = waitForDialog();
    ASSERT_TRUE(dialog);
    EXPECT_EQ(dialog->findChild<QLabel *>(QStringLiteral("detailTitle"))->text(), "Detail Retur: -");
    dialog->reject();
}

TEST_F(ReturnsHistoryTest, TheAddButtonFoldsWhileScrollingPushesTheWizardAndOnlyASuccessReloads) {
    Json many = Json::array();
    // Forty rows, RTR-100 to RTR-139, make the table taller than its view. The temporary byte
    // array lives until the call ends, and `record` copies the text.
    for (int i = 0; i < 40; ++i) many.push_back(record(QStringLiteral("RTR-%1").arg(100 + i).toUtf8().constData(), "2025-03-03 10:00:00", nullptr));
    open(ok(many));
    EXPECT_TRUE(screen->addButton()->isExtended());
    EXPECT_EQ(screen->addButton()->text(), "Tambah");
    QScrollBar *bar = screen->table()->view()->verticalScrollBar();
    // With nothing to scroll, the actions below would have no effect and the button checks would
    // mean nothing.
    ASSERT_GT(bar->maximum(), 0);
    // `triggerAction` emits `actionTriggered` as a user's key or click does; `setValue` would not.
    bar->triggerAction(QAbstractSlider::SliderPageStepAdd); // the user scrolls towards the end
    EXPECT_FALSE(screen->addButton()->isExtended());
    // One step back is enough to unfold the button.
    bar->triggerAction(QAbstractSlider::SliderSingleStepSub);
    EXPECT_TRUE(screen->addButton()->isExtended());

    const int loads = int(server.requestsTo("returns").size());
    QTest::mouseClick(screen->addButton(), Qt::LeftButton);
    ASSERT_EQ(nav->currentName(), "/create-return");
    auto *wizard = qobject_cast<CreateReturnScreen *>(nav->currentPage());
    ASSERT_TRUE(wizard);
    wizard->goBack(); // left without a return: nothing reloads
    ASSERT_EQ(nav->currentName(), "/home");
    // Gives an unwanted reload time to reach the server before the requests are counted.
    QTest::qWait(50);
    EXPECT_EQ(server.requestsTo("returns").size(), loads);

    QTest::mouseClick(screen->addButton(), Qt::LeftButton);
    // Takes the page pushed by this second click; the pointer to the one left above must not be
    // used again.
    wizard = qobject_cast<CreateReturnScreen *>(nav->currentPage());
    ASSERT_TRUE(wizard);
    // Search and details ask the same path, so the order of the queue decides: first the list of
    // matches, then the reference with its items.
    server.enqueue("GET", "returns/search-sale", FakeReply::json(ok(Json::array({Json{{"code", "TRX-1"}}}))));
    server.enqueue("GET", "returns/search-sale",
                   FakeReply::json(ok(Json{{"reference", Json{{"sale_id", 5}}},
                                           {"items", Json::array({Json{{"product_id", 1}, {"available_qty", 2}, {"return_price", 5000}}})}})));
    server.enqueue("POST", "returns/process", FakeReply::json(Json{{"success", true}, {"message", "Retur RTR-9 tersimpan"}}));
    wizard->findChild<QLineEdit *>(QStringLiteral("keywordField"))->setText(QStringLiteral("TRX-1"));
    awaitTask(wizard->searchTransactions());
    awaitTask(wizard->fetchTransactionDetails(wizard->searchResults()[0]));
    // One of the two pieces available, a quantity the wizard can submit.
    wizard->updateQty(0, QStringLiteral("1"));
    awaitTask(wizard->submitReturn());
    EXPECT_EQ(nav->currentName(), "/home");
    // Exactly one more list request, though the wizard sent three of its own under "returns/":
    // `requestsTo` does not count those sub-paths here. Waiting for the load to end as well keeps
    // the test from finishing in the middle of it.
    EXPECT_TRUE(waitFor([&] { return server.requestsTo("returns").size() == loads + 1 && !screen->isLoading(); }));
    EXPECT_EQ(snackText(), "Retur RTR-9 tersimpan");
}
