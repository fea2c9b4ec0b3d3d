// Inventory, in-transit and consignment reports against the fake back-office: requests,
// cards, rows as sent, the status filter that sends nothing, and failed or malformed replies.

#include <QComboBox>
#include <QLabel>
#include <QScrollBar>
#include <QStyle>
#include <QToolButton>

#include "core/ui/pill.h"
#include "report_page_fixture.h"
#include "screens/reports/consignment_report_screen.h"
#include "screens/reports/in_transit_audit_screen.h"
#include "screens/reports/inventory_report_screen.h"

using namespace report_test;
using reports::EmptyReportCard;
using reports::MiniMetric;
using reports::ReportTableCard;

namespace {
// Adds nothing to the fixture; it only gives these tests a suite name of their own.
class AuditReportsTest : public ReportPageFixture {};

// findChildren follows the object tree, not the layout, so the cards are sorted by height on the
// page. Index 0 is then the topmost card, which needs the layout to have placed them already.
QList<TransferCard *> transferCards(QWidget &screen) {
    auto list = screen.findChildren<TransferCard *>();
    std::sort(list.begin(), list.end(), [](TransferCard *a, TransferCard *b) { return a->y() < b->y(); });
    return list;
}

// Joins nothing and sorts nothing: the texts come in the order of the card's child objects, and
// the expected lists depend on that order.
QStringList metrics(TransferCard *card) {
    QStringList out;
    for (MiniMetric *m : card->findChildren<MiniMetric *>()) out << m->text();
    return out;
}

} // namespace

// ---------------------------------------------------------------------------------------------
// Inventory

TEST_F(AuditReportsTest, InventoryCardsAndBranches) {
    // The reply mixes numbers, numeric strings, missing fields and a bare 3 among the branches, so
    // one load covers the lenient reading of each. The checks follow without a wait, so open() has
    // to return with the reply already shown.
    auto screen = open<InventoryReportScreen>(
        "reports/inventory",
        ok(Json{{"summary", Json{{"total_cost", 1234567}, {"total_sale_value", "2000000"}, {"total_stock", 1234567}}},
                {"branches", Json::array({Json{{"branch_name", "Putra"}, {"total_stock", 12.9}, {"total_cost", 1234567},
                                               {"total_sale_value", 1500000}},
                                          Json{{"total_stock", "12.9"}, {"total_cost", "x"}}, 3})}}));
    EXPECT_EQ(server.lastRequest().apiPath(), "reports/inventory");
    // The opening range is seven days with both ends counted, 1 to 7 March, and the last of them
    // is the day that presetToday sends as today in the in-transit test.
    EXPECT_EQ(server.lastRequest().query, "start_date=2025-03-01&end_date=2025-03-07");
    // The opening range is not reported as a chosen preset.
    EXPECT_EQ(screen->periodFilter()->preset(), "");
    EXPECT_EQ(cardValue(*screen, "cardCost"), "Rp 1.234.567");
    EXPECT_EQ(card(*screen, "cardCost")->color(), kDeepRed);
    EXPECT_EQ(cardValue(*screen, "cardSaleValue"), "Rp 2.000.000");
    EXPECT_EQ(card(*screen, "cardSaleValue")->color(), kGreen);
    // Stock is a plain count without thousands separators, unlike the amounts with the same
    // digits.
    EXPECT_EQ(cardValue(*screen, "cardStock"), "1234567");
    EXPECT_EQ(card(*screen, "cardStock")->color(), QColor(0xFF3B82F6));

    auto *table = screen->findChild<ReportTableCard *>("inventoryTable");
    ASSERT_NE(table, nullptr);
    EXPECT_EQ(headers(table), QStringList({"CABANG", "STOK", "NILAI BELI", "NILAI JUAL"}));
    // The bare 3 is no object and yields no row, so two rows remain; the branch without a name
    // falls back to "Cabang".
    EXPECT_EQ(column(table, 0), QStringList({"Putra", "Cabang"}));
    // The number 12.9 is cut to 12, not rounded to 13, while the string "12.9" is not read as a
    // whole number and gives 0.
    EXPECT_EQ(column(table, 1), QStringList({"12", "0"}));
    EXPECT_EQ(column(table, 2), QStringList({"Rp 1.234.567", "—"})); // "x" is no amount, nor 0
    // The second branch has no sale value at all: a missing amount counts as zero, whereas the
    // unreadable one in the column before shows a dash.
    EXPECT_EQ(column(table, 3), QStringList({"Rp 1.500.000", "Rp 0"}));
    EXPECT_EQ(cellColor(table, 0, 2), kDeepRed);
    EXPECT_EQ(cellColor(table, 0, 3), kGreen);
    EXPECT_TRUE(table->offersRefresh()); // two short rows still reload on a pull

    // The server's totals beside an empty list; a failure adds its reason.
    answer("reports/inventory", ok(Json{{"summary", Json{{"total_stock", 5}}}, {"branches", Json::object()}}));
    // The answer is set before the click because the click sends the request. Here "branches" is
    // an object instead of a list, which counts as no rows and not as a failure, so the message
    // below stays empty.
    click(*screen, "presetMonth");
    ASSERT_TRUE(waitLoaded(*screen));
    EXPECT_EQ(cardValue(*screen, "cardStock"), "5");
    auto *empty = screen->findChild<EmptyReportCard *>();
    ASSERT_NE(empty, nullptr);
    EXPECT_EQ(empty->text(), "Belum ada data untuk periode ini");
    EXPECT_EQ(empty->message(), "");
    answer("reports/inventory", failed("Gagal"));
    click(*screen, "presetMonth");
    ASSERT_TRUE(waitLoaded(*screen));
    // A failed load clears the totals: the 5 of the previous reply must not linger beside the
    // error.
    EXPECT_EQ(cardValue(*screen, "cardStock"), "0");
    // The card is looked up again instead of through the earlier pointer, which need not outlive a
    // reload.
    EXPECT_EQ(screen->findChild<EmptyReportCard *>()->message(), "Gagal");
}

// ---------------------------------------------------------------------------------------------
// In-transit

TEST_F(AuditReportsTest, InTransitCardsBannerAndTransfers) {
    auto screen = open<InTransitAuditScreen>(
        "reports/in-transit",
        ok(Json{{"summary", Json{{"total_transfers", 5}, {"total_qty", "40"}, {"overdue_count", 2}}},
                {"transfers", Json::array({
                                  Json{{"transfer_code", "TRF-001"}, {"from_branch", "Gudang"}, {"to_branch", "Putri"},
                                       {"days_in_transit", 0}, {"created_at", "2025-01-05 14:30:00"}, {"total_qty", 2.0},
                                       {"item_count", 1}, {"sender_name", "Admin"}, {"status", "Dikirim"}},
                                  Json{{"transfer_code", "TRF-002"}, {"to_branch", "Putra"}, {"days_in_transit", 3},
                                       {"status", "Terkirim"}},
                                  Json{{"days_in_transit", "2"}, {"total_qty", "7"}, {"status", "dikirim"}},
                                  Json{{"days_in_transit", 1.5}},
                                  Json{{"days_in_transit", "1.5"}},
                              })}}));
    EXPECT_EQ(server.lastRequest().apiPath(), "reports/in-transit");
    EXPECT_EQ(server.lastRequest().query, "start_date=2025-03-01&end_date=2025-03-07");
    EXPECT_EQ(cardValue(*screen, "cardTransfers"), "5");
    EXPECT_EQ(cardValue(*screen, "cardQty"), "40");
    EXPECT_EQ(cardValue(*screen, "cardOverdue"), "2");
    // The summary has no "oldest_days", so the card shows 0 although one transfer is 3 days old:
    // the figure is not worked out from the list.
    EXPECT_EQ(cardValue(*screen, "cardOldest"), "0 Hari");
    EXPECT_EQ(screen->findChild<QLabel *>("inTransitBannerText")->text(),
              "Ada 5 transfer masih dalam perjalanan. Perlu ditindaklanjuti.");

    auto cards = transferCards(*screen);
    ASSERT_EQ(cards.size(), 5);
    // findChild returns a single match, so the age pill has to be the first one Qt meets inside
    // the card.
    const auto age = [](TransferCard *c) { return c->findChild<ui::Pill *>(); };
    EXPECT_EQ(age(cards[0])->text(), "< 1 hari");
    EXPECT_EQ(age(cards[0])->color(), kDarkGreen);
    EXPECT_FALSE(cards[0]->isLate());
    EXPECT_EQ(age(cards[1])->text(), "3 hari");
    EXPECT_EQ(age(cards[1])->color(), QColor(0xFFF57C00));
    EXPECT_TRUE(cards[1]->isLate());
    // A whole number sent as a string is read like a number, so "2" gives 2 days.
    EXPECT_EQ(age(cards[2])->text(), "2 hari");
    // The number 1.5 is cut to 1 day, but the string "1.5" on the next card is not a whole number
    // and falls to 0, shown as "< 1 hari".
    EXPECT_EQ(age(cards[3])->text(), "1 hari");
    EXPECT_EQ(age(cards[4])->text(), "< 1 hari");
    EXPECT_EQ(cards[0]->findChild<QLabel *>("transferCode")->text(), "TRF-001");
    EXPECT_EQ(cards[0]->findChild<QLabel *>("transferRoute")->text(), QString::fromUtf8("Gudang \u2192 Putri"));
    // A missing branch leaves a dash on its side of the arrow, so the route keeps its shape.
    EXPECT_EQ(cards[1]->findChild<QLabel *>("transferRoute")->text(), QString::fromUtf8("- \u2192 Putra"));
    EXPECT_EQ(cards[2]->findChild<QLabel *>("transferCode")->text(), "-");
    // The quantity keeps the form it was sent in, 2.0 and not 2, in contrast to the stock column
    // of the inventory report, which cuts fractions.
    EXPECT_EQ(metrics(cards[0]), QStringList({"Tanggal: 05 Jan 2025 14:30", "Qty: 2.0", "Item: 1", "Pengirim: Admin"}));
    // Missing fields differ by kind: the date and the sender become dashes, the item count becomes
    // 0.
    EXPECT_EQ(metrics(cards[2]), QStringList({"Tanggal: -", "Qty: 7", "Item: 0", "Pengirim: -"}));
}

TEST_F(AuditReportsTest, InTransitStatusFilterSendsNothingAndSurvivesReloads) {
    // The two statuses differ in case on purpose: "Terkirim" equals its filter entry, "dikirim"
    // does not equal "Dikirim", which shows that the filter compares exactly. "oldest_days" is a
    // string here and must still be read as 4.
    const Json reply = ok(Json{{"summary", Json{{"total_transfers", 2}, {"oldest_days", "4"}}},
                               {"transfers", Json::array({Json{{"transfer_code", "A"}, {"status", "Terkirim"}},
                                                          Json{{"transfer_code", "B"}, {"status", "dikirim"}}})}});
    auto screen = open<InTransitAuditScreen>("reports/in-transit", reply);
    auto *box = screen->findChild<QComboBox *>("statusFilter");
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(screen->periodFilter()->trailingWidget(), box);
    QStringList entries;
    for (int i = 0; i < box->count(); ++i) entries << box->itemText(i);
    EXPECT_EQ(entries, QStringList({"Semua Status", "Terkirim", "Dikirim"}));

    // Index 1 is "Terkirim", as the entries checked above show. Events are processed before the
    // cards are read so that pending updates of the list are done.
    box->setCurrentIndex(1);
    QApplication::processEvents();
    EXPECT_EQ(screen->statusFilter(), "Terkirim");
    auto cards = transferCards(*screen);
    ASSERT_EQ(cards.size(), 1);
    EXPECT_EQ(cards[0]->findChild<QLabel *>("transferCode")->text(), "A");

    // No transfer is exactly "Dikirim": the filter's text, an empty second line; the banner
    // and the cards still count every loaded transfer.
    box->setCurrentIndex(2);
    QApplication::processEvents();
    auto *empty = screen->findChild<EmptyReportCard *>();
    ASSERT_NE(empty, nullptr);
    EXPECT_EQ(empty->text(), "Tidak ada transfer dengan filter \"Dikirim\"");
    EXPECT_EQ(empty->message(), "");
    EXPECT_EQ(screen->findChild<QLabel *>("inTransitBannerText")->text(),
              "Ada 2 transfer masih dalam perjalanan. Perlu ditindaklanjuti.");
    EXPECT_EQ(cardValue(*screen, "cardTransfers"), "2");
    EXPECT_EQ(cardValue(*screen, "cardOldest"), "4 Hari");
    // Still the one request of the opening load: both filter changes worked on the transfers
    // already held.
    EXPECT_EQ(server.requestCount(), 1);

    // Reloads while "Dikirim" is chosen. No new answer is set, so the same two transfers come
    // back, and the filter has to be applied to them again instead of falling back to all
    // statuses.
    click(*screen, "presetToday");
    ASSERT_TRUE(waitLoaded(*screen));
    EXPECT_EQ(server.requestCount(), 2);
    EXPECT_EQ(server.lastRequest().query, "start_date=2025-03-07&end_date=2025-03-07");
    EXPECT_EQ(screen->statusFilter(), "Dikirim");
    EXPECT_EQ(box->currentText(), "Dikirim");
    EXPECT_EQ(screen->findChild<EmptyReportCard *>()->text(), "Tidak ada transfer dengan filter \"Dikirim\"");

    // Nothing on the way, all statuses: no banner and the all-clear texts.
    answer("reports/in-transit", ok(Json{{"transfers", Json::array()}}));
    // Back to all statuses first, since otherwise the empty list would show the filter's text. The
    // filter itself sends nothing; the preset click is what fetches the empty reply.
    box->setCurrentIndex(0);
    click(*screen, "presetWeek");
    ASSERT_TRUE(waitLoaded(*screen));
    // The banner must not exist at all; a merely hidden one would still be found.
    EXPECT_FALSE(screen->findChild<QWidget *>("inTransitBanner"));
    empty = screen->findChild<EmptyReportCard *>();
    ASSERT_NE(empty, nullptr);
    EXPECT_EQ(empty->text(), "Semua transfer sudah diterima");
    EXPECT_EQ(empty->message(), "Tidak ada stok tertahan di perjalanan");
    // The reply has no summary, so the 4 days of the earlier load have to be gone.
    EXPECT_EQ(cardValue(*screen, "cardOldest"), "0 Hari");

    // A failure must not claim that every transfer arrived: its reason replaces that line.
    answer("reports/in-transit", failed("Koneksi terputus"));
    click(*screen, "presetWeek");
    ASSERT_TRUE(waitLoaded(*screen));
    empty = screen->findChild<EmptyReportCard *>();
    ASSERT_NE(empty, nullptr);
    EXPECT_EQ(empty->message(), "Koneksi terputus");
    EXPECT_FALSE(screen->findChild<QWidget *>("inTransitBanner"));
}

// ---------------------------------------------------------------------------------------------
// Consignment

TEST_F(AuditReportsTest, ConsignmentCardsAndLines) {
    // The totals stand at the top level of the data here, not under a "summary" as in the other
    // two reports. The three lines cover full data, numeric strings with missing names, and an
    // explicit null.
    auto screen = open<ConsignmentReportScreen>(
        "reports/consignment",
        ok(Json{{"total_revenue", "150000"}, {"total_cost", 120000}, {"total_margin", -1500},
                {"transactions", Json::array({
                                     Json{{"sale_code", "TRX-1"}, {"product_name_snapshot", "Keripik"}, {"supplier_name", "Bu Sri"},
                                          {"qty", 2.0}, {"margin", -1500}},
                                     Json{{"qty", "3"}, {"margin", "2500"}},
                                     Json{{"sale_code", nullptr}},
                                 })}}));
    EXPECT_EQ(server.lastRequest().apiPath(), "reports/consignment");
    EXPECT_EQ(server.lastRequest().query, "start_date=2025-03-01&end_date=2025-03-07");
    EXPECT_EQ(cardValue(*screen, "cardRevenue"), "Rp 150.000");
    EXPECT_EQ(card(*screen, "cardRevenue")->color(), kDarkGreen);
    EXPECT_EQ(cardValue(*screen, "cardCost"), "Rp 120.000");
    EXPECT_EQ(card(*screen, "cardCost")->color(), kDeepRed);
    // The minus sign goes before the currency, not between it and the digits.
    EXPECT_EQ(cardValue(*screen, "cardMargin"), "-Rp 1.500");
    EXPECT_EQ(card(*screen, "cardMargin")->color(), kDeepRed);

    auto *table = screen->findChild<ReportTableCard *>("consignmentTable");
    ASSERT_NE(table, nullptr);
    EXPECT_EQ(headers(table), QStringList({"NO", "KODE PENJUALAN", "PRODUK", "SUPPLIER", "QTY", "MARGIN"}));
    // The numbers are row positions counted from 1; the reply carries none.
    EXPECT_EQ(column(table, 0), QStringList({"1", "2", "3"}));
    // An explicit null in the third line reads the same as the missing code in the second.
    EXPECT_EQ(column(table, 1), QStringList({"TRX-1", "-", "-"}));
    EXPECT_EQ(column(table, 2), QStringList({"Keripik", "-", "-"}));
    EXPECT_EQ(column(table, 3), QStringList({"Bu Sri", "-", "-"}));
    // The quantity is shown as sent, so 2.0 keeps its decimal and "3" has none; a missing one is
    // 0.
    EXPECT_EQ(column(table, 4), QStringList({"2.0", "3", "0"}));
    EXPECT_EQ(column(table, 5), QStringList({"-Rp 1.500", "Rp 2.500", "Rp 0"}));
    EXPECT_EQ(cellColor(table, 0, 5), kDeepRed);
    // The third line has no margin, which counts as 0, and zero takes the colour of a gain: only
    // the negative margin in the first row is red.
    EXPECT_EQ(cellColor(table, 2, 5), kDarkGreen);
    for (int c = 0; c < 6; ++c) {
        // The figures' headings stand over them.
        EXPECT_EQ(headerAlign(table, c), c >= 4 ? Qt::AlignRight : Qt::AlignLeft) << c;
        EXPECT_EQ(cellAlign(table, c), c >= 4 ? Qt::AlignRight : Qt::AlignLeft) << c;
    }
    // The chips are drawn for the light theme, the table's transparent background
    // notwithstanding.
    EXPECT_FALSE(reports::isDarkTheme(table->view()));

    // Narrower than its least width, the table scrolls sideways.
    screen->resize(600, 800);
    // The scroll range is only settled once the resize has been laid out, so events are processed
    // before it is read.
    QApplication::processEvents();
    EXPECT_GT(table->view()->horizontalScrollBar()->maximum(), 0);

    struct Case {
        const char *name;
        Json reply;
        const char *margin;
        QColor color;
        const char *message;
    };
    // Each reply leaves the screen without lines, but the margin differs: "abc" is present and
    // unreadable, so it shows a dash in grey, while a margin missing from a list or a failed reply
    // counts as 0. Only the failure brings a message.
    const Case cases[] = {
        {"totals, no lines", ok(Json{{"total_revenue", 1000}, {"total_margin", 0}, {"transactions", Json::array()}}), "Rp 0",
         kDarkGreen, ""},
        {"margin not a number", ok(Json{{"total_margin", "abc"}, {"transactions", "x"}}), "—", QColor::fromRgba(reports::kGrey), ""},
        {"data a list", ok(Json::array()), "Rp 0", kDarkGreen, ""},
        {"failure", failed("Sesi berakhir"), "Rp 0", kDarkGreen, "Sesi berakhir"},
    };
    // All cases run on the same screen, so each also checks that nothing of the one before
    // remains, such as the dash after "abc".
    for (const Case &c : cases) {
        // Names the case in a failure message, since the checks below share their lines.
        SCOPED_TRACE(c.name);
        answer("reports/consignment", c.reply);
        click(*screen, "presetMonth");
        ASSERT_TRUE(waitLoaded(*screen));
        EXPECT_EQ(cardValue(*screen, "cardMargin"), c.margin);
        EXPECT_EQ(card(*screen, "cardMargin")->color(), c.color);
        auto *empty = screen->findChild<EmptyReportCard *>();
        ASSERT_NE(empty, nullptr);
        EXPECT_EQ(empty->text(), "Belum ada transaksi konsinyasi");
        EXPECT_EQ(empty->message(), c.message);
    }
}

TEST(ReportColumns, ANarrowColumnFitsItsTextInTheTablesFont) {
    // The application's style sheet sets the text font of every widget; a column without a
    // weight of its own is measured in that font, not in the default one.
    const QString sheet = qApp->styleSheet();
    qApp->setStyleSheet(QStringLiteral("QWidget { font-family: \"DejaVu Sans\"; font-size: 18px; }"));
    reports::ReportColumn number{QStringLiteral("No")};
    number.weight = 0;
    auto *model = new reports::ReportTableModel({number, {QStringLiteral("Produk")}});
    reports::ReportTableView view(model);
    // The widest text of the first column, "2030", is in the second row, so a width taken from the
    // heading or the first row alone would be too small.
    model->setRows({{{"1", "Teh"}, {}}, {{"2030", "Kopi"}, {}}});
    view.resize(500, 300);
    // The view is shown and events are processed so that the style sheet's font and the column
    // widths are in effect before they are measured.
    view.show();
    QApplication::processEvents();
    // Row 1 holds "2030". The model's font may set only some properties; resolve() fills in the
    // others from the view, which gives the font the cell is drawn in.
    const QFont shown = model->data(model->index(1, 0), Qt::FontRole).value<QFont>().resolve(view.font());
    // Both sides count: with a style margin of 2 this is 24 + 2 * 3 = 30 pixels on top of the
    // text.
    const int margins = 2 * 12 + 2 * (view.style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, &view) + 1);
    // A lower bound, because a wider column still fits its text. It is an EXPECT so that a failure
    // does not leave the test before the style sheet is restored.
    EXPECT_GE(view.columnWidth(0), QFontMetrics(shown).horizontalAdvance("2030") + margins);
    qApp->setStyleSheet(sheet);
}
