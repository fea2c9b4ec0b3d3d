// Sales history and the period filter: preset dates, the request, rows read from replies of
// odd types, unfolding, and what a failed load leaves on screen.

#include <QApplication>
#include <QLabel>
#include <QPushButton>
#include <QTest>

#include "core/ui/date_range_picker.h"
#include "core/ui/dialogs.h"
#include "core/ui/refresh.h"
#include "core/ui/snack_bar.h"
#include "providers/auth_provider.h"
#include "core/utils/formatters.h"
#include "screens/transaction/history_screen.h"
#include "screens/transaction/period_filter.h"
#include "support/api_fixture.h"
#include "support/screen_probe.h"

namespace {

// The default time, 10:30, lies well inside the day, so a test that names only a date does not
// depend on what happens around midnight. The constructor used here takes no zone, so the value is
// local time.
QDateTime at(int y, int m, int d, int hh = 10, int mm = 30) { return QDateTime(QDate(y, m, d), QTime(hh, mm)); }

// The envelope of a successful reply. The rows are taken by value and moved in, so a list built in
// the call is not copied again.
Json ok(Json rows) { return Json{{"success", true}, {"data", std::move(rows)}}; }

// The total is 10000 whatever the items add up to, so a test must not expect the two to agree. The
// creation time goes in as the text given, which lets each test choose its form, with or without a
// trailing Z. The three texts must not be null pointers, because Json builds strings from them;
// rows with null or absent fields are written out by hand in the tests.
Json sale(int id, const char *code, const char *method, const char *createdAt, Json items) {
    return Json{{"sale_id", id}, {"sale_code", code}, {"total", 10000}, {"payment_method", method},
                {"created_at", createdAt}, {"items", std::move(items)}};
}

// A missing bar and a bar without its label both give an empty text, so a comparison with the
// expected message fails cleanly instead of reading through a null pointer.
QString snackText(QWidget *w) {
    QFrame *bar = ui::currentSnackBar(w);
    if (!bar) return {};
    auto *label = bar->findChild<QLabel *>("snackBarText");
    return label ? label->text() : QString();
}

} // namespace

// ---------------------------------------------------------------------------------------------
// Presets

TEST(PeriodPresets, Table) {
    // Both ends of a range count as part of it: for "today" start and end are the same date, not
    // one day apart.
    struct Case {
        const char *key;
        QDate today;
        QDate start;
        QDate end;
    };
    // A week starts on Monday and ends today, not on the coming Sunday. 2 April 2025 is a
    // Wednesday, so the start is two days back, 31 March; 1 January 2025 is also a Wednesday,
    // which gives 30 December of the year before.
    const Case cases[] = {
        {"today", QDate(2025, 3, 15), QDate(2025, 3, 15), QDate(2025, 3, 15)},
        {"week", QDate(2025, 3, 10), QDate(2025, 3, 10), QDate(2025, 3, 10)},  // Monday: that Monday
        {"week", QDate(2025, 3, 16), QDate(2025, 3, 10), QDate(2025, 3, 16)},  // Sunday: six days back
        {"week", QDate(2025, 4, 2), QDate(2025, 3, 31), QDate(2025, 4, 2)},    // across a month
        {"week", QDate(2025, 1, 1), QDate(2024, 12, 30), QDate(2025, 1, 1)},   // across a year
        {"month", QDate(2025, 3, 1), QDate(2025, 3, 1), QDate(2025, 3, 1)},    // the 1st: that one day
        {"month", QDate(2024, 2, 29), QDate(2024, 2, 1), QDate(2024, 2, 29)},
    };
    for (const auto &c : cases) {
        const auto range = PeriodFilter::presetRange(c.key, c.today);
        // Fatal on purpose: the next two lines read through the optional, which must not be done
        // when it is empty.
        ASSERT_TRUE(range) << c.key;
        EXPECT_EQ(range->first, c.start) << c.key << " " << c.today.toString(Qt::ISODate).toStdString();
        EXPECT_EQ(range->second, c.end) << c.key << " " << c.today.toString(Qt::ISODate).toStdString();
    }
    // An unknown key gives no range at all rather than a default one, so callers have to test the
    // result before using it.
    EXPECT_FALSE(PeriodFilter::presetRange("year", QDate(2025, 3, 15)));
    EXPECT_FALSE(PeriodFilter::presetRange("", QDate(2025, 3, 15)));
}

TEST(PeriodFilterWidget, VariantsAndPickerLimits) {
    PeriodFilterOptions options;
    // The filter takes its clock from the options, which makes the dates below fixed. One minute
    // before midnight still has to count as the 15th, both for the range shown and for the limit
    // counted from it.
    options.now = [] { return at(2025, 3, 15, 23, 59); };
    PeriodFilter history(options);
    EXPECT_EQ(history.rangeText(), "01/03/2025 - 15/03/2025");
    EXPECT_EQ(history.preset(), "");
    const ui::DateRangeOptions picker = history.pickerOptions();
    EXPECT_EQ(picker.firstDate, QDate(2024, 1, 1));
    EXPECT_EQ(picker.lastDate, QDate(2026, 3, 15)); // a year of 365 days later
    EXPECT_EQ(picker.language, ui::PickerLanguage::English);
    ASSERT_TRUE(picker.initialRange);
    EXPECT_EQ(picker.initialRange->first, QDate(2025, 3, 1));

    // Another screen's variant: a preset on opening, no presets shown, its own limits.
    PeriodFilterOptions report;
    // 12 March 2025 is a Wednesday, so the week preset has to reach two days back, to Monday the
    // 10th, without any button being pressed.
    report.now = [] { return at(2025, 3, 12); };
    report.initialPreset = "week";
    report.firstDate = QDate(2023, 6, 1);
    // The upper limit is a function of the current time, not a fixed date. The filter calls it
    // with its own clock, so here the last date that can be picked is 12 March 2025.
    report.lastDate = [](const QDateTime &now) { return now.date(); };
    report.pickerLanguage = ui::PickerLanguage::Indonesian;
    PeriodFilter withPreset(report);
    EXPECT_EQ(withPreset.preset(), "week");
    // The start text is in ISO order, the form the requests carry, while rangeText() gives
    // day/month/year for the reader.
    EXPECT_EQ(withPreset.startText(), "2025-03-10");
    EXPECT_EQ(withPreset.pickerOptions().lastDate, QDate(2025, 3, 12));
    EXPECT_EQ(withPreset.pickerOptions().language, ui::PickerLanguage::Indonesian);

    PeriodFilterOptions bare;
    bare.hasPresets = false;
    // No clock is set on these options, so the range checked below can only come from here and not
    // from the current date.
    bare.initialRange = std::make_pair(QDate(2025, 1, 1), QDate(2025, 1, 31));
    PeriodFilter noPresets(bare);
    // The window has to be shown before the check. Children of a window that is not shown report
    // themselves as not visible, so without this line the next check would pass even if the
    // buttons had been left on.
    noPresets.show();
    // The button must still exist, because the pointer is used without a test: leaving out the
    // presets hides the buttons but does not remove them.
    EXPECT_FALSE(noPresets.findChild<QPushButton *>("presetToday")->isVisible());
    EXPECT_EQ(noPresets.rangeText(), "01/01/2025 - 31/01/2025");
}

TEST(PeriodFilterWidget, NarrowWindowsPutTheRangeFieldBelowTheButtons) {
    // The filter is 40 pixels narrower than its window, so it is 560 or 1240 wide. Window and
    // filter fall on the same side of 720 in both runs, so the test does not settle which of the
    // two widths decides the layout.
    for (const int width : {600, 1280}) {
        QWidget window;
        window.resize(width, 400);
        auto *filter = new PeriodFilter({}, &window);
        filter->setGeometry(0, 0, width - 40, 120);
        window.show();
        // Lets pending layout and resize events run. Positions and sizes read before that could
        // still be those from before the layout.
        QApplication::processEvents();
        auto *week = filter->findChild<QPushButton *>("presetWeek");
        auto *field = filter->findChild<QPushButton *>("periodRangeField");
        EXPECT_EQ(week->height(), 46);
        if (width < 720) {
            // The right side is the last pixel row of the button. For a button at y 0 and 46 high
            // that is 45, so the field has to start at 46 or lower and may not overlap the button.
            EXPECT_GT(field->y(), week->y() + week->height() - 1) << width;
            // The three presets share one line. A field wider than three of them together has a
            // line of its own and is not squeezed in as a fourth column.
            EXPECT_GT(field->width(), 3 * week->width()) << width;
        } else {
            EXPECT_EQ(field->y(), week->y()) << width;
            EXPECT_EQ(week->width(), 120) << width;
            EXPECT_GT(field->x(), week->x()) << width;
        }
    }
}

// ---------------------------------------------------------------------------------------------
// The screen against the fake back-office

class HistoryScreenTest : public ApiFixture {
protected:
    // The user has to be in place before a screen opens, since the history request carries the
    // user's id: the 7 set here is the user_id the first test expects in the query. Waiting for
    // the coroutine keeps a test from starting while the update is still running.
    void SetUp() override {
        ApiFixture::SetUp();
        QCoro::waitFor(auth.updateUser(Json{{"user_id", 7}, {"username", "kasir1"}}));
    }

    // The clock captures the time by value, so "now" stands still for the whole life of the
    // screen. On return the request has reached the server, but its reply may not be on screen
    // yet; callers wait for idle() before they look at anything.
    std::unique_ptr<TransactionHistoryScreen> open(QDateTime now, int expectedRequests = 1) {
        auto screen = std::make_unique<TransactionHistoryScreen>(&auth, nullptr, [now] { return now; });
        screen->resize(1280, 800);
        screen->show();
        waitRequests(expectedRequests);
        return screen;
    }
    // The number is the total since the test began, not since the last call, so callers count
    // upwards. A timeout marks the test as failed but does not stop it, and the message tells how
    // many requests did arrive.
    void waitRequests(int n) {
        EXPECT_TRUE(server.waitForRequests(n, 5000)) << "expected " << n << " requests, got " << server.requestCount();
    }
    // Events are processed while waiting, without which the reply could not be handled. After five
    // seconds the result is false, so callers must assert it rather than ignore it.
    static bool idle(TransactionHistoryScreen &s) {
        return QTest::qWaitFor([&] { return !s.isLoading(); }, 5000);
    }
    static QList<QWidget *> rows(TransactionHistoryScreen &s) {
        QList<QWidget *> out;
        // Widgets with this name but no sale id, and rows that are hidden, are passed over.
        // Visibility is asked relative to the screen, so it does not matter whether the screen
        // itself is shown.
        for (QWidget *w : s.findChildren<QWidget *>("historyRow"))
            if (!w->property("saleId").isNull() && w->isVisibleTo(&s)) out << w;
        // The search returns widgets in the order of the object tree, which need not be the order
        // seen on screen. Sorting by y makes index 0 the topmost row. As y is relative to the
        // parent, this holds for rows that share one parent.
        std::sort(out.begin(), out.end(), [](QWidget *a, QWidget *b) { return a->y() < b->y(); });
        return out;
    }
    // The marker keeps a label that does not exist apart from one whose text is empty.
    static QString text(QWidget *row, const char *name) {
        auto *l = row->findChild<QLabel *>(name);
        return l ? l->text() : QStringLiteral("<none>");
    }

    // The screens hold its address. They are locals of the test bodies and so are destroyed before
    // this member.
    AuthProvider auth;
};

TEST_F(HistoryScreenTest, OpensWithTheMonthSoFarAndNoPreset) {
    server.on("GET", "transactions/history", FakeReply::json(ok(Json::array())));
    auto screen = open(at(2025, 3, 15));
    ASSERT_TRUE(idle(*screen));
    const RecordedRequest r = server.lastRequest();
    EXPECT_EQ(r.apiPath(), "transactions/history");
    // Comparing with a filled optional also fails when the parameter is absent, so a missing
    // parameter and an empty one are not confused.
    EXPECT_EQ(r.queryValue("user_id"), std::optional<QString>("7"));
    EXPECT_EQ(r.queryValue("start_date"), std::optional<QString>("2025-03-01"));
    EXPECT_EQ(r.queryValue("end_date"), std::optional<QString>("2025-03-15"));
    EXPECT_EQ(screen->findChild<QLabel *>("periodRangeText")->text(), "01/03/2025 - 15/03/2025");
    // The opening range has the very dates the month preset would give, 1 to 15 March, and still
    // no button is marked: the mark follows the chosen preset, not the dates.
    for (const char *b : {"presetToday", "presetWeek", "presetMonth"})
        EXPECT_FALSE(screen->findChild<QPushButton *>(b)->property("active").toBool()) << b;
    EXPECT_TRUE(screen->findChild<QWidget *>("historyEmpty")->isVisible());
    EXPECT_EQ(screen->findChild<QLabel *>("historyEmptyTitle")->text(), "Belum ada transaksi");
    EXPECT_EQ(screen->findChild<QLabel *>("historyEmptyText")->text(),
              "Transaksi yang sudah dilakukan akan muncul di sini");
}

TEST_F(HistoryScreenTest, PresetsAndPickedRangeRequestTheirDates) {
    server.on("GET", "transactions/history", FakeReply::json(ok(Json::array())));
    auto screen = open(at(2025, 3, 16)); // a Sunday
    ASSERT_TRUE(idle(*screen));

    // The total includes the load on opening, so the first press expects 2. The request is awaited
    // before idle(), so that the state read afterwards belongs to this load and not to the one
    // before. A failed assertion in here leaves only the lambda, not the test.
    auto press = [&](const char *name, int total) {
        QTest::mouseClick(screen->findChild<QPushButton *>(name), Qt::LeftButton);
        waitRequests(total);
        ASSERT_TRUE(idle(*screen));
    };
    press("presetWeek", 2);
    EXPECT_EQ(server.lastRequest().queryValue("start_date"), std::optional<QString>("2025-03-10"));
    EXPECT_EQ(server.lastRequest().queryValue("end_date"), std::optional<QString>("2025-03-16"));
    EXPECT_TRUE(screen->findChild<QPushButton *>("presetWeek")->property("active").toBool());
    press("presetWeek", 3); // the same preset again reloads again
    press("presetToday", 4);
    EXPECT_EQ(server.lastRequest().queryValue("start_date"), std::optional<QString>("2025-03-16"));
    EXPECT_EQ(server.lastRequest().queryValue("end_date"), std::optional<QString>("2025-03-16"));
    EXPECT_FALSE(screen->findChild<QPushButton *>("presetWeek")->property("active").toBool());

    // A picked range clears the preset and is requested as whole days.
    QTest::mouseClick(screen->findChild<QPushButton *>("periodRangeField"), Qt::LeftButton);
    QDialog *picker = nullptr;
    // The dialog is polled for because it need not be open yet when the click returns. The
    // condition also stores the pointer, so it is valid once the wait succeeds.
    ASSERT_TRUE(QTest::qWaitFor([&] { return (picker = ui::findOpenDialog("dateRangePicker")) != nullptr; }, 2000));
    auto *dialog = qobject_cast<ui::DateRangePickerDialog *>(picker);
    ASSERT_NE(dialog, nullptr);
    // The first date chosen becomes the start and the second the end; OK then closes the choice
    // and leads to the fifth request.
    dialog->chooseDate(QDate(2025, 2, 3));
    dialog->chooseDate(QDate(2025, 2, 9));
    QTest::mouseClick(dialog->findChild<QPushButton *>("dialogOk"), Qt::LeftButton);
    waitRequests(5);
    ASSERT_TRUE(idle(*screen));
    EXPECT_EQ(server.lastRequest().queryValue("start_date"), std::optional<QString>("2025-02-03"));
    EXPECT_EQ(server.lastRequest().queryValue("end_date"), std::optional<QString>("2025-02-09"));
    EXPECT_EQ(screen->periodFilter()->preset(), "");
    for (const char *b : {"presetToday", "presetWeek", "presetMonth"})
        EXPECT_FALSE(screen->findChild<QPushButton *>(b)->property("active").toBool()) << b;
    EXPECT_EQ(screen->findChild<QLabel *>("periodRangeText")->text(), "03/02/2025 - 09/02/2025");
}

TEST_F(HistoryScreenTest, RowsReadRepliesOfOddTypes) {
    Json odd = Json::object();
    odd["sale_id"] = "12";            // text id
    odd["sale_code"] = "TRX-12";
    odd["total"] = "12500.50";        // text amount
    odd["payment_method"] = "qris";
    odd["created_at"] = "2024-05-01 13:45:00";
    odd["items"] = Json::array({Json{{"product_id", "3"}, {"product_name", "Teh"}, {"qty", "3"}, {"price", "2500"}},
                                Json{{"product_name", "Roti"}, {"qty", 2.0}, {"price", 5000}}});
    Json utc = sale(13, "TRX-13", "rfid", "2024-05-01T23:10:00Z", Json::array());
    Json bare = Json{{"sale_id", 14}, {"sale_code", "TRX-14"}}; // no method, no items
    // A code that is null, absent or empty shows "-", as the other pages show one.
    const Json codeless = Json::array({Json{{"sale_id", 15}, {"sale_code", nullptr}}, Json{{"sale_id", 16}},
                                       Json{{"sale_id", 17}, {"sale_code", ""}}});
    server.on("GET", "transactions/history",
              FakeReply::json(ok(Json::array({odd, utc, bare, codeless[0], codeless[1], codeless[2]}))));
    auto screen = open(at(2024, 5, 20));
    ASSERT_TRUE(idle(*screen));
    const auto list = rows(*screen);
    ASSERT_EQ(list.size(), 6);
    // The three rows without a code come last in the reply and are found last on screen, so the
    // rows keep the order of the reply.
    for (int i = 3; i < 6; ++i) EXPECT_EQ(text(list[i], "historyRowCode"), "-") << i;

    EXPECT_EQ(text(list[0], "historyRowCode"), "TRX-12");
    EXPECT_EQ(text(list[0], "historyRowPayment"), "QRIS");
    // The label carries its colour as a property, so it can be compared as a colour without taking
    // a style sheet apart.
    EXPECT_EQ(list[0]->findChild<QLabel *>("historyRowPayment")->property("paymentColor").value<QColor>(),
              QColor(0xF9, 0x73, 0x16));
    // The count is of lines, not of units: 3 Teh and 2 Roti are five units but two items.
    EXPECT_EQ(text(list[0], "historyRowMeta"), QString::fromUtf8("01 May 2024, 13:45 · 2 item"));
    // The amount comes from the reply's own total, 12500.50, rounded up to the whole rupiah.
    // Adding the items would give 3 × 2500 + 2 × 5000 = 17500.
    EXPECT_EQ(text(list[0], "historyRowTotal"), "Rp 12.501");
    EXPECT_EQ(list[0]->property("saleId").toString(), "12");

    EXPECT_EQ(text(list[1], "historyRowPayment"), "rfid"); // kept as it came, in grey
    EXPECT_EQ(list[1]->findChild<QLabel *>("historyRowPayment")->property("paymentColor").value<QColor>(),
              QColor(0x94, 0xA3, 0xB8));
    // On a machine seven hours ahead of UTC, a conversion to local time would show 02 May, 06:10.
    // The date and time are shown as sent.
    EXPECT_EQ(text(list[1], "historyRowMeta"), QString::fromUtf8("01 May 2024, 23:10 · 0 item")); // UTC stays UTC

    // An absent payment method is shown as cash, unlike an unknown one such as "rfid", which keeps
    // its own text.
    EXPECT_EQ(text(list[2], "historyRowPayment"), "Tunai");
    // No time given: no date shown (never the time it was read, as if just sold); it keeps its place.
    EXPECT_EQ(text(list[2], "historyRowCode"), "TRX-14");
    EXPECT_EQ(text(list[2], "historyRowMeta"), QString::fromUtf8("- · 0 item"));
}

TEST_F(HistoryScreenTest, PaymentLabels) {
    struct Case {
        const char *method;
        const char *label;
        QColor color;
    };
    // Known methods are found in any case and get a fixed label and colour. An unknown one keeps
    // the spelling it came with, so "Kartu" stays "Kartu", and takes the grey.
    const Case cases[] = {
        {"cash", "Tunai", QColor(0x10, 0xB9, 0x81)},     {"TUNAI", "Tunai", QColor(0x10, 0xB9, 0x81)},
        {"Transfer", "Transfer", QColor(0x3B, 0x82, 0xF6)}, {"qris", "QRIS", QColor(0xF9, 0x73, 0x16)},
        {"rfid", "rfid", QColor(0x94, 0xA3, 0xB8)},       {"Kartu", "Kartu", QColor(0x94, 0xA3, 0xB8)},
    };
    for (const auto &c : cases) {
        const auto meta = TransactionHistoryScreen::paymentMeta(c.method);
        EXPECT_EQ(meta.label, c.label) << c.method;
        EXPECT_EQ(meta.color, c.color) << c.method;
    }
}

// A long code, payment method and product name keep the row to the window: the total and the
// item's figures stay in view, the texts end in "…", and every line's columns stand under the
// heading's.
TEST_F(HistoryScreenTest, LongTextsKeepTheFiguresInView) {
    // Five hundred wide letters without a space offer no place to wrap, so this text can only be
    // cut. The real product name below has spaces and tests the ordinary long case.
    const std::string endless(500, 'W');
    const std::string real = "Susu UHT Full Cream Rasa Cokelat Kemasan Kotak 250 ml Isi 24 Karton Edisi Promo Ramadhan Keluarga";
    const Json items = Json::array({Json{{"product_name", real}, {"qty", 3}, {"price", 2500}},
                                    Json{{"product_name", endless}, {"qty", 1}, {"price", 123456789}}});
    server.on("GET", "transactions/history",
              FakeReply::json(ok(Json::array({sale(1, endless.c_str(), endless.c_str(), "2025-03-10 08:00:00", items)}))));
    auto screen = open(at(2025, 3, 15));
    ASSERT_TRUE(idle(*screen));
    // The same screen shrinks from 1280 to 800, so the second pass checks that a row already laid
    // out adapts to less room.
    for (const int width : {1280, 800}) {
        SCOPED_TRACE(width);
        screen->resize(width, 800);
        const auto shown = rows(*screen);
        ASSERT_EQ(shown.size(), 1);
        // A click toggles the row. In the second pass it may already be unfolded, and a click
        // without this test would fold it again and hide the lines to be measured.
        if (!shown[0]->findChild<QWidget *>("historyRowDetails")->isVisible())
            QTest::mouseClick(shown[0], Qt::LeftButton, {}, QPoint(20, 20));
        QApplication::processEvents();
        // The list is joined into one text so that a failure prints the widgets that stick out
        // instead of only a count.
        EXPECT_EQ(test_support::widgetsPastRightEdge(screen.get()).join(QLatin1Char('\n')).toStdString(), "");
        auto *total = shown[0]->findChild<QLabel *>("historyRowTotal");
        // A label at least as wide as its size hint has room for its whole text, so the amount is
        // not clipped.
        EXPECT_GE(total->width(), total->sizeHint().width());
        auto *code = shown[0]->findChild<QLabel *>("historyRowCode");
        EXPECT_FALSE(code->toolTip().isEmpty()); // cut, and whole in its tooltip
        const QWidget *header = shown[0]->findChild<QWidget *>("historyItemsHeader");
        // Columns 1 to 3 hold quantity, price and line total, which must be whole. Column 0, the
        // product name, is left out because it may be cut. Each x is relative to the cell's
        // parent, so equal values mean equal columns as long as the lines and the heading begin at
        // the same left edge.
        for (QWidget *line : shown[0]->findChildren<QWidget *>("historyItemLine"))
            for (int c = 1; c < 4; ++c) {
                auto *cell = line->findChild<QLabel *>(QStringLiteral("historyItemCell%1").arg(c));
                EXPECT_GE(cell->width(), cell->sizeHint().width()) << "column " << c;
                EXPECT_EQ(cell->x(), header->findChild<QLabel *>(QStringLiteral("historyItemCell%1").arg(c))->x()) << "column " << c;
            }
    }
}

TEST_F(HistoryScreenTest, UnfoldingOneRowFoldsTheOtherAndSurvivesAReload) {
    const Json items = Json::array({Json{{"product_name", "Teh"}, {"qty", 3}, {"price", 2500}}});
    const Json list = Json::array({sale(1, "TRX-1", "cash", "2025-03-10 08:00:00", items),
                                   sale(2, "TRX-2", "cash", "2025-03-10 09:00:00", items)});
    server.on("GET", "transactions/history", FakeReply::json(ok(list)));
    auto screen = open(at(2025, 3, 15));
    ASSERT_TRUE(idle(*screen));
    auto shown = rows(*screen);
    ASSERT_EQ(shown.size(), 2);
    auto details = [](QWidget *row) { return row->findChild<QWidget *>("historyRowDetails"); };

    QTest::mouseClick(shown[0], Qt::LeftButton, {}, QPoint(20, 20));
    EXPECT_TRUE(details(shown[0])->isVisible());
    EXPECT_FALSE(details(shown[1])->isVisible());
    // Columns of the unfolded row, in capitals, and one line per item.
    EXPECT_EQ(details(shown[0])->findChild<QWidget *>("historyItemsHeader")->findChild<QLabel *>("historyItemCell0")->text(),
              "PRODUK");
    QWidget *line = details(shown[0])->findChild<QWidget *>("historyItemLine");
    ASSERT_NE(line, nullptr);
    EXPECT_EQ(line->findChild<QLabel *>("historyItemCell0")->text(), "Teh");
    EXPECT_EQ(line->findChild<QLabel *>("historyItemCell1")->text(), "3");
    EXPECT_EQ(line->findChild<QLabel *>("historyItemCell2")->text(), "Rp 2.500");
    // The reply holds no line total; the screen works it out as 3 × 2500 = 7500.
    EXPECT_EQ(line->findChild<QLabel *>("historyItemCell3")->text(), "Rp 7.500");

    QTest::mouseClick(shown[1], Qt::LeftButton, {}, QPoint(20, 20));
    EXPECT_FALSE(details(shown[0])->isVisible());
    EXPECT_TRUE(details(shown[1])->isVisible());
    // The open row is remembered as a single id in text form. This is why opening one row folds
    // the other, and how the row can be found again after a reload.
    EXPECT_EQ(screen->expandedId(), std::optional<QString>("2"));

    // A reload keeps sale 2 unfolded.
    QCoro::waitFor(screen->findChild<ui::RefreshAction *>()->refresh());
    ASSERT_TRUE(idle(*screen));
    // The rows are looked up again because a reload may build new widgets; pointers taken before
    // it must not be used any more.
    shown = rows(*screen);
    ASSERT_EQ(shown.size(), 2);
    EXPECT_TRUE(details(shown[1])->isVisible());

    // The point is given because a click without one goes to the middle of the widget, and the
    // middle moves down as the row unfolds.
    QTest::mouseClick(shown[1], Qt::LeftButton, {}, QPoint(20, 20));
    EXPECT_FALSE(details(shown[1])->isVisible());
    // Folding the open row also clears the remembered id, so nothing is left to unfold at the next
    // load.
    EXPECT_FALSE(screen->expandedId());
}

// A recorded line's price that is no money (unreadable, below zero) is marked as every page
// marks a product's price, never "—" alone or a negative amount.
TEST_F(HistoryScreenTest, ALinePriceThatIsNoMoneyIsMarked) {
    // The text "5.000" could be five, or five thousand with dots as thousands separators, and it
    // is marked instead of being read as either. A null is marked too, not shown as zero.
    const struct {
        Json price;
        QString shown;
    } cases[] = {{2500, "Rp 2.500"}, {-5000, Formatters::kInvalidPrice}, {"5.000", Formatters::kInvalidPrice},
                 {nullptr, Formatters::kInvalidPrice}, {"abc", Formatters::kInvalidPrice}};
    Json items = Json::array();
    for (const auto &c : cases) items.push_back(Json{{"product_name", "Teh"}, {"qty", 2}, {"price", c.price}});
    server.on("GET", "transactions/history", FakeReply::json(ok(Json::array({sale(1, "TRX-1", "cash", "2025-03-10 08:00:00", items)}))));
    auto screen = open(at(2025, 3, 15));
    ASSERT_TRUE(idle(*screen));
    QWidget *row = rows(*screen).value(0);
    // value(0) gives a null pointer for an empty list, so a missing row ends the test here and is
    // not an access out of range.
    ASSERT_NE(row, nullptr);
    QTest::mouseClick(row, Qt::LeftButton, {}, QPoint(20, 20));
    const QList<QWidget *> lines = row->findChildren<QWidget *>("historyItemLine");
    // A price that cannot be read does not remove its line: all five stay. The lines are not
    // sorted here, so index i relies on their being created in the order of the reply.
    ASSERT_EQ(lines.size(), int(std::size(cases)));
    for (int i = 0; i < lines.size(); ++i) {
        SCOPED_TRACE(cases[i].price.dump());
        const QLabel *price = lines[i]->findChild<QLabel *>("historyItemCell2");
        EXPECT_EQ(price->text(), cases[i].shown);
        // The reason appears as a tooltip on marked prices only; a valid price has none.
        EXPECT_EQ(price->toolTip(), cases[i].shown == Formatters::kInvalidPrice ? Formatters::kInvalidPriceWhy : QString());
    }
}

TEST_F(HistoryScreenTest, AnUnreadableRowIsLeftOutAndCountedTheRestIsShown) {
    const Json good = sale(1, "TRX-1", "cash", "2025-03-10 08:00:00", Json::array());
    struct Case {
        const char *name;
        Json bad;
    };
    // A field of the wrong type is not treated like an absent one. A sale without a code is shown
    // with "-", but a number in its place rejects the row, and one bad item rejects the whole
    // sale, not just that item.
    const Case cases[] = {
        {"a number for the sale code", Json{{"sale_id", 4}, {"sale_code", 4004}}},
        {"a flag for the payment method", Json{{"sale_id", 5}, {"sale_code", "TRX-5"}, {"payment_method", true}}},
        {"not a map", Json(7)},
        {"items not a list", Json{{"sale_id", 6}, {"sale_code", "TRX-6"}, {"items", "none"}}},
        {"an item that is no map", sale(7, "TRX-7", "cash", "2025-03-11 08:00:00", Json::array({3}))},
        {"a number for a product name",
         sale(8, "TRX-8", "cash", "2025-03-11 08:00:00", Json::array({Json{{"product_name", 12}, {"qty", 1}}}))},
    };
    int expectedRequests = 0;
    std::unique_ptr<TransactionHistoryScreen> screen;
    for (const Case &c : cases) {
        // Quantities and ids sent as whole reals read as whole numbers.
        const Json reals = sale(2, "TRX-2", "qris", "2025-03-10 09:00:00",
                                Json::array({Json{{"product_id", 12.0}, {"product_name", "Teh"}, {"qty", 3.0},
                                                  {"price", 2500}}}));
        // The bad row stands between two good ones, so the test shows that reading goes on after
        // it.
        server.enqueue("GET", "transactions/history", FakeReply::json(ok(Json::array({good, c.bad, reals}))));
        if (!screen) {
            screen = open(at(2025, 3, 15));
        } else {
            // The message is the same for every case. If the old bar were left up, the check below
            // could pass on the text of the previous case.
            ui::hideSnackBar(screen.get());
            // Serves as the reload: pressing a preset sends a request even when its dates have not
            // changed.
            QTest::mouseClick(screen->findChild<QPushButton *>("presetMonth"), Qt::LeftButton);
        }
        // On the first pass open() has already waited for this one request, so the wait returns at
        // once; later passes need it.
        waitRequests(++expectedRequests);
        ASSERT_TRUE(idle(*screen)) << c.name;
        const auto shown = rows(*screen);
        ASSERT_EQ(shown.size(), 2) << c.name;
        EXPECT_EQ(text(shown[0], "historyRowCode"), "TRX-1") << c.name;
        EXPECT_EQ(text(shown[1], "historyRowCode"), "TRX-2") << c.name;
        // The number counts the rows skipped in this load only; it stays 1 over all the cases and
        // does not add up.
        EXPECT_EQ(snackText(screen.get()), QStringLiteral("1 transaksi tidak dapat dibaca dan dilewati.")) << c.name;
        ASSERT_EQ(screen->transactions().size(), 2);
        // The bad row is missing from the model as well as from the screen, so index 1 is the sale
        // with the real numbers. value(0) gives a default item if there are none, which then fails
        // the comparisons.
        const TransactionItemModel item = screen->transactions()[1].items.value(0);
        EXPECT_EQ(item.qty, 3) << c.name;
        EXPECT_EQ(item.productId, 12) << c.name;
    }
}

TEST_F(HistoryScreenTest, FailedRequestShowsTheEmptyPanelWithoutMessage) {
    // A failed request ends in the same panel as an empty history, and the server's own message is
    // not shown anywhere on the snack bar.
    server.on("GET", "transactions/history", FakeReply::json({{"message", "boom"}}, 500));
    auto screen = open(at(2025, 3, 15));
    ASSERT_TRUE(idle(*screen));
    EXPECT_TRUE(screen->findChild<QWidget *>("historyEmpty")->isVisible());
    EXPECT_EQ(ui::currentSnackBar(screen.get()), nullptr);
}

TEST_F(HistoryScreenTest, NoSignedInUserMakesNoRequest) {
    // A provider of its own is needed, because SetUp() signs a user in on the shared one. It is
    // declared before the screen and therefore outlives it.
    AuthProvider nobody;
    TransactionHistoryScreen screen(&nobody, nullptr, [] { return at(2025, 3, 15); });
    screen.show();
    ASSERT_TRUE(idle(screen));
    // With nothing to load, idle() may return at once. The extra 50 ms of event handling give an
    // unwanted request time to reach the server before the count is read.
    QTest::qWait(50);
    EXPECT_EQ(server.requestCount(), 0);
    EXPECT_TRUE(screen.findChild<QWidget *>("historyEmpty")->isVisible());
}
