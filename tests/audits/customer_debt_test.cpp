// The customer debt report through its widgets against the fake back-office: the search wait,
// what the search finds and what the cards then say, the range and its clear mark, the latest
// reply winning, and a failed load.

#include <QAction>
#include <QHeaderView>
#include <QLineEdit>
#include <QToolButton>

#include "audit_fixture.h"
#include "core/app_theme.h"
#include "core/ui/debouncer.h"
#include "screens/reports/customer_debt_list.h"
#include "screens/reports/customer_debt_report_screen.h"
#include "screens/reports/report_widgets.h"
#include "screens/transaction/period_filter.h"

using namespace audit_test;

namespace {

const Json kDebtItems = Json::array({
    Json{{"name", "Ani Lestari"}, {"identity_number", "S-1"}, {"rfid_number", "00A1B2"}, {"balance", "1500.50"}, {"outstanding_debt", 10000}},
    Json{{"name", "DANI"}, {"balance", "abc"}, {"outstanding_debt", "5000"}},
    Json{{"name", "Budi"}, {"identity_number", "S-3"}, {"rfid_number", ""}, {"balance", 2000}, {"outstanding_debt", 2500.0}},
    "not a customer",
});

Json report(Json items = kDebtItems, Json total = 99999) {
    return ok(Json{{"items", std::move(items)}, {"total_outstanding", std::move(total)}});
}

class CustomerDebtTest : public AuditFixture {
protected:
    CustomerDebtReportScreen *open(int width = 1200) {
        screen = std::make_unique<CustomerDebtReportScreen>(nullptr, [] { return friday(); });
        screen->resize(width, 800);
        screen->show();
        EXPECT_TRUE(idle());
        return screen.get();
    }
    bool idle() { return waitFor([&] { return !screen->isLoading(); }); }
    QString card(const char *name) const {
        auto *c = screen->findChild<reports::SummaryCard *>(QString::fromLatin1(name));
        return c ? c->value() : QStringLiteral("<none>");
    }
    QString label(const char *name) const {
        auto *l = screen->findChild<QLabel *>(QString::fromLatin1(name));
        return l ? l->text() : QStringLiteral("<none>");
    }
    QStringList names() const {
        QStringList out;
        for (int i : screen->filtered()) out << screen->rows()[i].name;
        return out;
    }
    QLineEdit *field() const { return screen->findChild<QLineEdit *>(QStringLiteral("debtSearch")); }
    QString cell(int row, int column) const {
        auto *m = screen->list()->model();
        return m->data(m->index(row, column)).toString();
    }

    std::unique_ptr<CustomerDebtReportScreen> screen;
};

} // namespace

TEST_F(CustomerDebtTest, ThreeKeysInARowSearchOnce300msAfterTheLast) {
    server.on("GET", "reports/customer-debt", FakeReply::json(report()));
    open();
    EXPECT_EQ(server.lastRequest().query, "date_from=2025-03-01&date_to=2025-03-07");
    const int requests = server.requestCount();
    ui::DebounceClock clock;
    ASSERT_EQ(screen->searchWait()->delayMs(), 300);
    QTest::keyClick(field(), Qt::Key_A);
    clock.advance(100);
    QTest::keyClick(field(), Qt::Key_N);
    clock.advance(100);
    QTest::keyClick(field(), Qt::Key_I);
    clock.advance(150); // the first key's wait would have ended by now
    EXPECT_EQ(screen->searchText(), "");
    clock.advance(149);
    EXPECT_EQ(screen->searchText(), "");
    EXPECT_EQ(names().size(), 3);
    clock.advance(1); // 300 ms after the last key
    EXPECT_EQ(screen->searchText(), "ani");
    EXPECT_EQ(names(), (QStringList{"Ani Lestari", "DANI"}));
    EXPECT_EQ(server.requestCount(), requests); // the search sends nothing
    EXPECT_FALSE(screen->searchWait()->isPending());

    // The clear button empties the field too, and the whole list is back after the wait.
    QToolButton *clear = nullptr; // the field's trailing button
    for (auto *b : field()->findChildren<QToolButton *>())
        if (b->isVisible() && (!clear || b->x() > clear->x())) clear = b;
    ASSERT_TRUE(clear);
    QTest::mouseClick(clear, Qt::LeftButton);
    EXPECT_EQ(field()->text(), "");
    clock.advance(299);
    EXPECT_EQ(screen->searchText(), "ani");
    clock.advance(1);
    EXPECT_EQ(screen->searchText(), "");
    EXPECT_EQ(names().size(), 3);
    EXPECT_EQ(server.requestCount(), requests);
}

TEST_F(CustomerDebtTest, TheSearchFindsNameIdentityOrCardAndTheCardsFollow) {
    server.on("GET", "reports/customer-debt", FakeReply::json(report()));
    open();
    struct Case {
        const char *search;
        QStringList names;
        const char *total, *count;
        const char *balance;
    };
    // DANI's balance is no number: every sum with it is unknown, never the sum of the others.
    const Case cases[] = {
        {"", {"Ani Lestari", "DANI", "Budi"}, "Rp 99.999", "3 Pelanggan", "—"}, // the server's total
        {"ani", {"Ani Lestari", "DANI"}, "Rp 15.000", "2 Pelanggan", "—"},
        {"  ANI  ", {"Ani Lestari", "DANI"}, "Rp 15.000", "2 Pelanggan", "—"},
        {"00a1", {"Ani Lestari"}, "Rp 10.000", "1 Pelanggan", "Rp 1.501"},
        {"s-3", {"Budi"}, "Rp 2.500", "1 Pelanggan", "Rp 2.000"},
        {"   ", {"Ani Lestari", "DANI", "Budi"}, "Rp 17.500", "3 Pelanggan", "—"}, // blanks: the rows' sum
        {"zzz", {}, "Rp 0", "0 Pelanggan", "Rp 0"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.search);
        screen->applySearch(QString::fromLatin1(c.search));
        EXPECT_EQ(names(), c.names);
        EXPECT_EQ(card("cardTotalDebt"), c.total);
        EXPECT_EQ(card("cardDebtorCount"), c.count);
        EXPECT_EQ(card("cardTotalBalance"), QString::fromUtf8(c.balance));
    }
    EXPECT_TRUE(screen->findChild<QWidget *>(QStringLiteral("debtEmpty"))->isVisible());
    EXPECT_EQ(label("debtEmptyTitle"), "Pencarian tidak ditemukan");
    EXPECT_EQ(label("debtEmptyText"), "Coba ubah kata kunci pencarian");

    // Wide: the identity column ("-" when missing, the card below it); narrow: the card under the name.
    screen->applySearch(QString());
    EXPECT_EQ(screen->list()->model()->columnCount(), 5);
    EXPECT_EQ(cell(0, 2), "S-1\nRFID: 00A1B2");
    EXPECT_EQ(cell(1, 2), "-");
    EXPECT_EQ(cell(1, 3), "—"); // a balance that is no number
    EXPECT_EQ(cell(2, 4), "Rp 2.500");
    screen->resize(600, 800);
    QApplication::processEvents();
    EXPECT_EQ(screen->list()->model()->columnCount(), 4);
    EXPECT_EQ(cell(0, 1), "Ani Lestari\nRFID: 00A1B2");
    EXPECT_EQ(cell(2, 1), "Budi");
}

// The line numbers stand clear of the card's edge, over the dividers (indented 16) and under
// their heading; the dividers show on the light and on the dark ground.
TEST_F(CustomerDebtTest, TheLineNumbersStandOverDividersThatShowInBothThemes) {
    server.on("GET", "reports/customer-debt", FakeReply::json(report()));
    const QFont font = qApp->font();
    const QPalette palette = qApp->palette();
    const QString styleSheet = qApp->styleSheet();
    // The columns where something other than the ground colour is drawn in `area`.
    const auto ink = [](const QImage &image, const QRect &area) {
        const QColor ground = image.pixelColor(area.topLeft());
        int first = -1, last = -1;
        for (int y = area.top(); y <= area.bottom(); ++y)
            for (int x = area.left(); x <= area.right(); ++x) {
                if (std::abs(image.pixelColor(x, y).lightness() - ground.lightness()) < 40) continue;
                first = first < 0 ? x : std::min(first, x);
                last = std::max(last, x);
            }
        return std::pair{first, last};
    };
    for (const bool dark : {false, true}) {
        SCOPED_TRACE(dark ? "dark" : "light");
        AppTheme::apply(dark ? AppTheme::darkTheme() : AppTheme::lightTheme(), qApp);
        open();
        QApplication::processEvents();
        debt::ListView *view = screen->list();
        const QImage picture = screen->grab().toImage();
        const auto onScreen = [&](QWidget *w, const QRect &r) { return r.translated(w->mapTo(screen.get(), QPoint())); };
        const QRect cell = onScreen(view->viewport(), view->visualRect(view->model()->index(0, 0)));
        const auto [left, right] = ink(picture, cell.adjusted(0, 2, 0, -3));
        ASSERT_GE(left, 0) << "the number shows";
        EXPECT_GE(left - cell.left(), 12) << "clear of the card's edge";
        EXPECT_GE(right - cell.left(), 16) << "over the divider, which starts at 16";
        QHeaderView *header = view->horizontalHeader();
        const auto [headLeft, headRight] =
            ink(picture, onScreen(header, QRect(0, 2, view->columnWidth(0), header->height() - 5)));
        ASSERT_GE(headLeft, 0) << "the heading shows";
        EXPECT_NEAR((left + right) / 2.0, (headLeft + headRight) / 2.0, 3.0) << "under its heading";
        const int x = cell.left() + view->columnViewportPosition(1) + 4; // under the name, clear of its text
        const QColor divider = picture.pixelColor(x, cell.bottom());
        const QColor ground = picture.pixelColor(x, cell.bottom() - 3);
        EXPECT_GE(std::abs(divider.lightness() - ground.lightness()), 8)
            << "the divider " << divider.name().toStdString() << " on " << ground.name().toStdString();
        screen.reset();
    }
    qApp->setFont(font);
    qApp->setPalette(palette);
    qApp->setStyleSheet(styleSheet);
}

// Beside the search field the period shows its whole range down to the narrowest page that
// keeps them side by side (a window of 1024 with the side menu open); the search gives way.
TEST_F(CustomerDebtTest, BesideTheSearchThePeriodShowsItsWholeRange) {
    server.on("GET", "reports/customer-debt", FakeReply::json(report()));
    open(1200);
    screen->periodFilter()->setPickedRange(QDate(2025, 8, 1), QDate(2025, 8, 31));
    ASSERT_TRUE(idle());
    for (const int width : {1200, 900, 740}) {
        SCOPED_TRACE(width);
        screen->resize(width, 800);
        QApplication::processEvents();
        EXPECT_EQ(label("periodRangeText"), screen->periodFilter()->rangeText());
        EXPECT_LT(std::abs(field()->y() - screen->periodFilter()->y()), field()->height()) << "side by side";
    }
}

TEST_F(CustomerDebtTest, ARangeReloadsKeepingTheSearchAndOnlyTheLatestReplyCounts) {
    server.enqueue("GET", "reports/customer-debt", FakeReply::json(report()));
    open();
    const ui::DateRangeOptions picker = screen->periodFilter()->pickerOptions();
    EXPECT_EQ(picker.firstDate, QDate(2020, 1, 1));
    EXPECT_TRUE(picker.forceLight);
    auto *month = screen->findChild<QWidget *>(QStringLiteral("presetMonth"));
    EXPECT_TRUE(!month || !month->isVisible()); // no presets
    screen->applySearch(QStringLiteral("ani"));

    // Picked, then cleared before the first reply came: the first reply changes nothing.
    server.enqueue("GET", "reports/customer-debt",
                   FakeReply::json(report(Json::array({Json{{"name", "Ani Lama"}, {"outstanding_debt", 1}}}))).withDelay(400));
    server.enqueue("GET", "reports/customer-debt",
                   FakeReply::json(report(Json::array({Json{{"name", "Ani Baru"}, {"outstanding_debt", 2}}}), 2)));
    screen->periodFilter()->setPickedRange(QDate(2025, 2, 1), QDate(2025, 2, 10));
    EXPECT_TRUE(screen->isLoading());
    // Only the list shows the progress; the cards and the search stay.
    EXPECT_TRUE(screen->findChild<QWidget *>(QStringLiteral("debtLoading"))->isVisible());
    EXPECT_TRUE(field()->isVisible());
    EXPECT_EQ(card("cardDebtorCount"), "2 Pelanggan");
    QTest::mouseClick(screen->findChild<QToolButton *>(QStringLiteral("periodClearMark")), Qt::LeftButton);
    ASSERT_TRUE(idle());
    QTest::qWait(550);
    const auto requests = server.requestsTo("reports/customer-debt");
    ASSERT_EQ(requests.size(), 3);
    EXPECT_EQ(requests[1].query, "date_from=2025-02-01&date_to=2025-02-10");
    EXPECT_EQ(requests[2].query, "date_from=2025-03-01&date_to=2025-03-07"); // back to the month so far
    EXPECT_EQ(screen->periodFilter()->rangeText(), "01/03/2025 - 07/03/2025");
    EXPECT_EQ(screen->searchText(), "ani");
    EXPECT_EQ(names(), QStringList{"Ani Baru"});
    EXPECT_EQ(card("cardTotalDebt"), "Rp 2");
}

TEST_F(CustomerDebtTest, AFailedLoadSaysWhyInPlaceOfAllSettled) {
    server.enqueue("GET", "reports/customer-debt", FakeReply::json(Json{{"success", false}, {"message", "Server sibuk"}}));
    open();
    EXPECT_TRUE(screen->rows().isEmpty());
    EXPECT_EQ(card("cardTotalDebt"), "Rp 0");
    EXPECT_EQ(card("cardDebtorCount"), "0 Pelanggan");
    EXPECT_EQ(label("debtEmptyTitle"), "Tidak ada data hutang cashless");
    EXPECT_EQ(label("debtEmptyText"), "Server sibuk");

    server.enqueue("GET", "reports/customer-debt", FakeReply::json(report(Json::array(), 0)));
    awaitTask(screen->loadReport());
    EXPECT_EQ(label("debtEmptyText"), "Semua transaksi cashless dalam kondisi lunas");
}
