// The history tab: its period presets and status filter as requests, the table's readings of
// a settlement row, and the detail dialog.

#include "core/ui/date_range_picker.h"
#include "core/ui/widgets.h"
#include "purchasing_fixture.h"
#include "screens/purchasing/settlement_history.h"
#include "screens/transaction/period_filter.h"

#include <QCalendarWidget>

using namespace purchasing_test;

// Opens the consignment screen on a fixed day, switches to its history tab, and checks which query
// each control sends and how the reply is drawn. openHistory registers the settlements reply
// before the screen exists and returns once the first list has loaded; press and lastListQuery
// build on that. The helpers tell a new request from earlier ones by comparing the length of the
// server's request log before and after a click, because that log keeps growing within a test. The
// detail tests then queue one reply for each click on a row's detail button.
class HistoryTest : public PurchasingFixture {
protected:
    void SetUp() override {
        PurchasingFixture::SetUp();
        // An empty summary with a total of 0 gives the screen an answer when it opens. The tests
        // here look only at the history tab.
        server.on("GET", "purchases/consignment/summary", FakeReply::json(summaryReply(Json::array(), 0)));
    }
    ConsignmentScreen *openHistory(QDate today, Json settlements = Json::array()) {
        server.on("GET", "purchases/consignment/settlements", FakeReply::json(settlementsReply(settlements)));
        ConsignmentScreen *s = openConsignment(clockAt(today));
        // Counted after the screen has opened and before the click, so only a request caused by
        // switching the tab can satisfy the wait.
        const int before = int(server.requestsTo("purchases/consignment/settlements").size());
        QTest::mouseClick(find<QWidget>("segmentRiwayat"), Qt::LeftButton);
        // Expectations and not assertions, because a gtest ASSERT can only be used in a function
        // that returns void. The second wait is needed too: a request is logged before its reply
        // has been taken in.
        EXPECT_TRUE(waitFor([&] { return int(server.requestsTo("purchases/consignment/settlements").size()) == before + 1; }));
        EXPECT_TRUE(waitFor([&] { return !s->state()->isLoadingSettlements(); }));
        return s;
    }
    // Needs at least one settlements request in the log, which openHistory provides.
    QByteArray lastListQuery() { return server.requestsTo("purchases/consignment/settlements").last().query; }
    // Presses a button and waits for the list it reloads.
    void press(const char *name) {
        // Waits for the request only, not for its reply. The query can be read straight
        // afterwards, but a test that looks at rows must also wait for loading to end.
        const int before = int(server.requestsTo("purchases/consignment/settlements").size());
        QTest::mouseClick(find<QPushButton>(name), Qt::LeftButton);
        ASSERT_TRUE(waitFor([&] { return int(server.requestsTo("purchases/consignment/settlements").size()) == before + 1; }));
    }
};

TEST_F(HistoryTest, PresetsSendMidnightDaysWeeksFromMonday) {
    // A week starts on the Monday on or before today and ends today. Sunday 9 March goes back six
    // days to the 3rd, while Monday the 10th is a week of one day. In the same way, a month opened
    // on the 1st is a single day.
    const struct {
        QDate today;
        const char *preset;
        const char *query;
    } cases[] = {
        {QDate(2025, 3, 9), "presetWeek", "start_date=2025-03-03&end_date=2025-03-09"},  // a Sunday
        {QDate(2025, 3, 10), "presetWeek", "start_date=2025-03-10&end_date=2025-03-10"}, // a Monday
        {QDate(2025, 3, 9), "presetToday", "start_date=2025-03-09&end_date=2025-03-09"},
        {QDate(2025, 3, 1), "presetMonth", "start_date=2025-03-01&end_date=2025-03-01"},
    };
    for (const auto &c : cases) {
        ConsignmentScreen *s = openHistory(c.today);
        // On opening: the first of the month to today, no preset.
        EXPECT_EQ(lastListQuery(), QStringLiteral("start_date=%1&end_date=%2")
                                       .arg(QDate(c.today.year(), c.today.month(), 1).toString("yyyy-MM-dd"),
                                            c.today.toString("yyyy-MM-dd"))
                                       .toLatin1());
        press(c.preset);
        EXPECT_EQ(lastListQuery(), c.query) << c.preset;
        // A property that was never set reads as false here, so the button must have been marked
        // by the press.
        EXPECT_TRUE(find<QPushButton>(c.preset)->property("active").toBool());
        // Each case opens its own screen. The old one goes first, so that the lookups by object
        // name in the next round cannot find its widgets.
        delete s;
    }
}

TEST_F(HistoryTest, StatusAndPickedRangeReload) {
    ConsignmentScreen *s = openHistory(QDate(2025, 3, 20));
    auto *status = find<QComboBox>("settlementStatusFilter");
    EXPECT_EQ(status->currentText(), "Semua Status");
    // The combo box is not a button that press could handle, so the wait looks for the query
    // itself to change.
    ui::chooseValue(status, "void");
    ASSERT_TRUE(waitFor([&] { return lastListQuery().endsWith("status=void"); }));
    press("presetMonth");
    // Choosing a preset changes the dates and leaves the status filter in force.
    EXPECT_EQ(lastListQuery(), "start_date=2025-03-01&end_date=2025-03-20&status=void");
    ui::chooseValue(status, "");
    // The value for all statuses drops the parameter altogether; an empty "status=" would not
    // pass.
    ASSERT_TRUE(waitFor([&] { return !lastListQuery().contains("status"); }));

    QTest::mouseClick(find<QPushButton>("periodRangeField"), Qt::LeftButton);
    ui::DateRangePickerDialog *picker = nullptr;
    ASSERT_TRUE(waitFor([&] { return (picker = qobject_cast<ui::DateRangePickerDialog *>(ui::findOpenDialog("dateRangePicker"))); }));
    // The calendar is bounded by 1 January 2024 and the day of the injected clock.
    EXPECT_EQ(picker->findChild<QCalendarWidget *>("dateRangeCalendar")->minimumDate(), QDate(2024, 1, 1));
    EXPECT_EQ(picker->findChild<QCalendarWidget *>("dateRangeCalendar")->maximumDate(), QDate(2025, 3, 20));
    EXPECT_EQ(picker->findChild<QPushButton *>("dialogCancel")->text(), ui::DateRangePickerDialog::texts(ui::PickerLanguage::Indonesian).cancel);
    picker->chooseDate(QDate(2025, 3, 1));
    picker->chooseDate(QDate(2025, 3, 20));
    QTest::mouseClick(picker->findChild<QPushButton *>("dialogOk"), Qt::LeftButton);
    // The picked range, 1 to 20 March, is the one the month preset gave, so the query cannot show
    // when the choice has landed. The preset name becoming empty can.
    ASSERT_TRUE(waitFor([&] { return s->history()->period()->preset().isEmpty(); }));
    ASSERT_TRUE(waitFor([&] { return !s->state()->isLoadingSettlements(); }));
    EXPECT_EQ(lastListQuery(), "start_date=2025-03-01&end_date=2025-03-20");
    // A picked range counts as no preset, even when its days match one.
    EXPECT_FALSE(find<QPushButton>("presetMonth")->property("active").toBool());
}

TEST_F(HistoryTest, RowsReadEachSettlementLeniently) {
    // Each record lacks or spoils something different: an id or total sent as text, a date that is
    // no date, an entry that is no object, a fractional id, and a total at the largest whole
    // number up to which a double is still exact. Each must still give a row.
    openHistory(QDate(2025, 3, 20),
                Json::array({Json{{"consignment_settlement_id", 1}, {"settlement_code", "SET-1"}, {"supplier_name", "Bu Ani"},
                                  {"settlement_date", "2024-05-01 13:45:00"}, {"payment_method", "qris"}, {"total_amount", 9550}},
                             Json{{"consignment_settlement_id", "2"}, {"settlement_code", "SET-2"}, {"status", "void"},
                                  {"settlement_date", "rusak"}, {"payment_method", "debit"}, {"total_amount", "1500.4"}},
                             "not a record",
                             Json{{"consignment_settlement_id", 4.5}, {"payment_method", ""}, {"status", "active"}},
                             Json{{"consignment_settlement_id", 5}, {"total_amount", 9007199254740991.0}}}));
    const QList<QWidget *> r = rows("settlementRow");
    ASSERT_EQ(r.size(), 5);
    // The number is the position in the list and not the id: the record with id 4.5 is simply 4.
    EXPECT_EQ(rowTexts("settlementRow", "settlementNo"), (QStringList{"1", "2", "3", "4", "5"}));
    EXPECT_EQ(rowTexts("settlementRow", "settlementCode"), (QStringList{"SET-1", "SET-2", "-", "-", "-"}));
    EXPECT_EQ(rowTexts("settlementRow", "settlementSupplier"), (QStringList{"Bu Ani", "-", "-", "-", "-"}));
    // The time of day is dropped, and a date that is missing or unreadable gives a dash.
    EXPECT_EQ(rowTexts("settlementRow", "settlementDate"), (QStringList{"01 May 2024", "-", "-", "-", "-"}));
    EXPECT_EQ(rowTexts("settlementRow", "settlementMethod"), (QStringList{"QRIS", "Debit", "-", "-", "-"}));
    // A total sent as text is read and rounded, so "1500.4" becomes 1.500. A missing one shows as
    // Rp 0.
    EXPECT_EQ(rowTexts("settlementRow", "settlementTotal"),
              (QStringList{"Rp 9.550", "Rp 1.500", "Rp 0", "Rp 0", "Rp 9.007.199.254.740.991"}));
    // A total wider than its column shows where it is cut ("…"), never a clipped other number.
    for (QWidget *row : r) {
        auto *total = row->findChild<ui::ElidedLabel *>("settlementTotal");
        ASSERT_NE(total, nullptr);
        const QString drawn = total->drawnText(total->contentsRect().width());
        EXPECT_TRUE(drawn == total->text() || drawn.endsWith(QChar(0x2026))) << drawn.toStdString();
    }
    const QColor green(0x16, 0xA3, 0x4A), red(0xDC, 0x26, 0x26);
    // Only "void" is red here. A missing status, the entry that is no object and an explicit
    // "active" all read as Active.
    const std::pair<const char *, QColor> chips[] = {{"Active", green}, {"Void", red}, {"Active", green}, {"Active", green}};
    for (int i = 0; i < 4; ++i) {
        auto *chip = r[i]->findChild<ui::Pill *>("settlementStatus");
        EXPECT_EQ(chip->text(), chips[i].first) << i;
        EXPECT_EQ(chip->color(), chips[i].second) << i;
    }
    // Only an integer id opens a detail.
    const bool enabled[] = {true, true, false, false};
    for (int i = 0; i < 4; ++i) EXPECT_EQ(r[i]->findChild<QToolButton *>("settlementDetail")->isEnabled(), enabled[i]) << i;

    // A narrow window leaves out the supplier and method columns.
    window.resize(600, 800);
    // The rows are looked up again on each try instead of using the list from before the resize,
    // and the count is tested before row 0 is taken. As findChild also finds hidden widgets, the
    // supplier label must be absent, not just hidden.
    ASSERT_TRUE(waitFor([&] { return rows("settlementRow").size() == 5 && !rows("settlementRow")[0]->findChild<QLabel *>("settlementSupplier"); }));
    EXPECT_EQ(rowTexts("settlementRow", "settlementDate"), (QStringList{"01 May 2024", "-", "-", "-", "-"}));
    EXPECT_FALSE(rows("settlementRow")[0]->findChild<QLabel *>("settlementMethod"));
}

TEST_F(HistoryTest, DetailDialogOrItsFailure) {
    // The row's total of 8000 differs from the 7750 in the detail reply, so the dialog's total
    // shows which of the two it was filled from.
    openHistory(QDate(2025, 3, 20),
                Json::array({Json{{"consignment_settlement_id", 7}, {"settlement_code", "SET-7"}, {"supplier_name", "UD Darto"},
                                  {"status", "void"}, {"total_amount", 8000}}}));
    server.enqueue("GET", "purchases/consignment/settlements/7",
                   FakeReply::json(ok(Json{{"settlement", Json{{"settlement_code", "SET-7"}, {"supplier_name", "UD Darto"},
                                                               {"settlement_date", "2025-03-18 14:30:00"}, {"payment_method", "transfer"},
                                                               {"status", "void"}, {"total_amount", "7750"}}},
                                           {"items", Json::array({Json{{"product_name_snapshot", "Kacang Curah"}, {"qty", "2.5"},
                                                                       {"consignment_unit_cost", 300}},
                                                                  Json{{"qty", 1}, {"consignment_unit_cost", "7000"}}})}})));
    // The same button serves all three openings, which relies on the list not being rebuilt in
    // between.
    QToolButton *detail = rows("settlementRow")[0]->findChild<QToolButton *>("settlementDetail");
    QTest::mouseClick(detail, Qt::LeftButton);
    QDialog *d = nullptr;
    ASSERT_TRUE(waitFor([&] { return (d = ui::findOpenDialog("settlementDetailDialog")); }));
    // Captures the pointer by reference, so after the second dialog is assigned to it the same
    // helper reads that one.
    const auto label = [&d](const char *name) { return d->findChild<QLabel *>(QString::fromLatin1(name))->text(); };
    EXPECT_EQ(label("settlementDetailTitle"), "Settlement #SET-7");
    // The dialog shows the date as it was sent, with its time, unlike the reformatted day in the
    // list.
    EXPECT_EQ(label("settlementDetailDate"), "2025-03-18 14:30:00");
    EXPECT_EQ(label("settlementDetailMethod"), "Transfer");
    EXPECT_EQ(d->findChild<ui::Pill *>("settlementDetailStatus")->text(), "VOID");
    EXPECT_EQ(label("settlementDetailTotal"), "Rp 7.750");
    QStringList items;
    for (QWidget *w : d->findChildren<QWidget *>("settlementDetailItem"))
        items << w->findChild<QLabel *>("settlementDetailItemName")->text() + " | " +
                     w->findChild<QLabel *>("settlementDetailItemQty")->text() + " | " +
                     w->findChild<QLabel *>("settlementDetailItemTotal")->text();
    // Each line's amount is quantity times unit cost: 2.5 x 300 = 750 and 1 x 7.000 = 7.000,
    // together the 7.750 of the header.
    EXPECT_EQ(items, (QStringList{"Kacang Curah | 2.5 x Rp 300 | Rp 750", "- | 1 x Rp 7.000 | Rp 7.000"}));
    QTest::mouseClick(d->findChild<QPushButton *>("settlementDetailClose"), Qt::LeftButton);
    // The old dialog must be gone before the next click, or the lookup by name could return it
    // again.
    ASSERT_TRUE(waitFor([&] { return !ui::findOpenDialog("settlementDetailDialog"); }));

    // An unreadable header shows the tapped row, without items.
    server.enqueue("GET", "purchases/consignment/settlements/7", FakeReply::json(ok(Json{{"settlement", "x"}, {"items", Json::array({1})}})));
    QTest::mouseClick(detail, Qt::LeftButton);
    ASSERT_TRUE(waitFor([&] { return (d = ui::findOpenDialog("settlementDetailDialog")); }));
    EXPECT_EQ(label("settlementDetailSupplier"), "UD Darto");
    // The row carries no date either, so nothing is left to fall back on.
    EXPECT_EQ(label("settlementDetailDate"), "-");
    EXPECT_EQ(label("settlementDetailTotal"), "Rp 8.000");
    EXPECT_TRUE(d->findChildren<QWidget *>("settlementDetailItem").isEmpty());
    d->reject();
    ASSERT_TRUE(waitFor([&] { return !ui::findOpenDialog("settlementDetailDialog"); }));

    // A detail that failed to load is said so in red.
    server.enqueue("GET", "purchases/consignment/settlements/7", FakeReply::json(Json{{"status", "error"}}));
    QTest::mouseClick(detail, Qt::LeftButton);
    // The reply has no message of its own, so the fixed text is shown.
    ASSERT_TRUE(waitFor([&] { return snackText() == "Gagal memuat data"; }));
    EXPECT_TRUE(snackIs(QColor(0xDC, 0x26, 0x26)));
    EXPECT_FALSE(ui::findOpenDialog("settlementDetailDialog"));
}
