// The report template against the fake back-office over HTTPS (the request, a failure, a page
// closed mid-request, loads that overlap), and the frame pieces: where the pull is offered,
// the summary cards' arrangement, the table's columns.

#include <QApplication>
#include <QLabel>
#include <QHeaderView>
#include <QHelpEvent>
#include <QPushButton>
#include <QScrollBar>
#include <QShortcut>
#include <QTest>
#include <QToolButton>
#include <QToolTip>
#include <QVBoxLayout>

#include "core/ui/pill.h"
#include "core/ui/refresh.h"
#include "core/ui/screen_guard.h"
#include "screens/reports/report_page.h"
#include "screens/reports/report_table.h"
#include "screens/reports/report_utils.h"
#include "screens/reports/report_widgets.h"
#include "screens/reports/rich_cells.h"
#include "support/api_fixture.h"

using namespace reports;

namespace {

Json ok(Json data) { return Json{{"success", true}, {"status", "success"}, {"data", std::move(data)}}; }

Json rowsOf(int n) {
    Json rows = Json::array();
    for (int i = 0; i < n; ++i) rows.push_back(Json{{"date", "2025-03-0" + std::to_string(i % 9 + 1)}, {"trx", i}, {"revenue", i * 1000}});
    return rows;
}

// A report page as the report screens build it: one summary card and a table card.
class SampleReport : public ReportPage {
public:
    explicit SampleReport(QDateTime now, bool alwaysScrollable = false)
        : ReportPage(options(now), nullptr), m_always(alwaysScrollable) {
        start();
    }

    Json summary = Json::object();
    Json rows = Json::array();
    int applied = 0;
    static inline int appliedEver = 0; // outlives the pages

protected:
    Json queryParameters() const override {
        Json q = ReportPage::queryParameters();
        q["branch_id"] = "3";
        return q;
    }
    void applyData(const Json &data) override {
        ++applied;
        ++appliedEver;
        summary = objectOf(data, "summary");
        rows = asList(json::member(data, "rows"));
    }
    void buildSections(QVBoxLayout *column) override {
        column->addWidget(new SummaryCardRow({{QStringLiteral("cardTrx"), QStringLiteral("receipt_long"),
                                               QStringLiteral("Total Transaksi"),
                                               QString::number(parseInt(json::member(summary, "total_transactions"))),
                                               QColor::fromRgba(kBlue)}}));
        column->addSpacing(12);
        if (rows.empty()) {
            column->addWidget(new EmptyReportCard(QStringLiteral("bar_chart"), EmptyReportCard::kDefaultText, failureMessage()), 1);
            return;
        }
        ReportTableCard::Options o;
        o.reload = [this]() -> QCoro::Task<> { co_await load(); };
        o.alwaysScrollable = m_always;
        auto *card = new ReportTableCard({{"Tanggal"}, {"Transaksi", true}, {"Omzet", true}}, o);
        QList<ReportRow> shown;
        for (const Json &r : rows)
            shown.append({{json::textOf(r, "date"), QString::number(parseInt(json::member(r, "trx"))),
                           QString::number(parseNum(json::member(r, "revenue")))},
                          {}});
        card->setRows(shown);
        column->addWidget(card, 1);
    }

private:
    static Options options(QDateTime now) {
        Options o;
        o.objectName = QStringLiteral("sampleReport");
        o.endpoint = ApiConstants::consignmentReport();
        o.period = templatePeriod([now] { return now; });
        return o;
    }
    bool m_always;
};

class ReportFrameTest : public ApiFixture {
protected:
    std::unique_ptr<SampleReport> open(QDateTime now, int height = 700, bool always = false) {
        auto page = std::make_unique<SampleReport>(now, always);
        page->resize(1100, height);
        page->show();
        return page;
    }
    static bool idle(SampleReport &p) { return QTest::qWaitFor([&] { return !p.isLoading(); }, 5000); }
    static QString card(SampleReport &p) {
        auto *c = p.findChild<SummaryCard *>("cardTrx");
        return c ? c->value() : QString();
    }
};

// The tooltip a cell shows when the pointer rests on it (empty: none).
QString tooltipOf(QAbstractItemView &view, const QModelIndex &index) {
    const auto takeDown = [] { // a hidden tooltip lingers a moment: only a new one counts
        QToolTip::hideText();
        for (QWidget *w : QApplication::topLevelWidgets())
            if (w->inherits("QTipLabel")) w->hide();
    };
    takeDown();
    const QPoint at = view.visualRect(index).center();
    QHelpEvent help(QEvent::ToolTip, at, view.viewport()->mapToGlobal(at));
    QApplication::sendEvent(view.viewport(), &help);
    const QString tip = QToolTip::isVisible() ? QToolTip::text() : QString();
    takeDown();
    return tip;
}

} // namespace

TEST_F(ReportFrameTest, OpensOnTheMonthSoFarAndSendsTheDatesFirst) {
    server.on("GET", "reports/consignment", FakeReply::json(ok(Json{{"summary", Json{{"total_transactions", "1250"}}}})));
    auto page = open(QDateTime(QDate(2025, 3, 1), QTime(9, 15)));  // the first of a month
    EXPECT_TRUE(page->findChild<QWidget *>("reportLoading")->isVisible());
    EXPECT_FALSE(page->periodFilter()->isVisible()); // the spinner alone
    ASSERT_TRUE(idle(*page));
    const RecordedRequest r = server.lastRequest();
    EXPECT_EQ(r.apiPath(), "reports/consignment");
    EXPECT_EQ(r.query, "start_date=2025-03-01&end_date=2025-03-01&branch_id=3");
    EXPECT_EQ(page->periodFilter()->preset(), "");
    EXPECT_TRUE(page->periodFilter()->isVisible());
    EXPECT_EQ(card(*page), "1250"); // a count: plain digits
    EXPECT_EQ(page->findChild<EmptyReportCard *>()->text(), "Belum ada data untuk periode ini");
    EXPECT_EQ(page->findChild<EmptyReportCard *>()->message(), "");
}

TEST_F(ReportFrameTest, AFailureShowsItsReasonInTheEmptyCardAndAPresetRetries) {
    server.enqueue("GET", "reports/consignment", FakeReply::json(Json{{"success", false}, {"message", "Akses ditolak"}}, 403));
    server.enqueue("GET", "reports/consignment", FakeReply::json(Json{{"success", false}}));
    server.enqueue("GET", "reports/consignment", FakeReply::json(ok(Json{{"rows", rowsOf(3)}})));
    auto page = open(QDateTime(QDate(2025, 3, 12), QTime(10, 0)));
    ASSERT_TRUE(idle(*page));
    EXPECT_EQ(card(*page), "0");
    auto *empty = page->findChild<EmptyReportCard *>();
    ASSERT_NE(empty, nullptr);
    EXPECT_EQ(empty->message(), "Akses ditolak");
    EXPECT_FALSE(page->findChild<ui::RefreshAction *>()); // no pull on the empty card

    QTest::mouseClick(page->findChild<QPushButton *>("presetWeek"), Qt::LeftButton);
    ASSERT_TRUE(idle(*page));
    EXPECT_EQ(server.lastRequest().queryValue("start_date"), std::optional<QString>("2025-03-10"));
    EXPECT_EQ(page->findChild<EmptyReportCard *>()->message(), "Gagal memuat data laporan.");

    QTest::mouseClick(page->findChild<QPushButton *>("presetToday"), Qt::LeftButton);
    ASSERT_TRUE(idle(*page));
    EXPECT_FALSE(page->findChild<EmptyReportCard *>());
    EXPECT_EQ(page->failureMessage(), "");
    EXPECT_EQ(page->findChild<ReportTableCard *>()->model()->rowCount(), 3);
}

TEST_F(ReportFrameTest, OnlyTheLatestOfOverlappingLoadsIsApplied) {
    server.enqueue("GET", "reports/consignment", FakeReply::json(ok(Json{{"summary", Json{{"total_transactions", 1}}}})));
    auto page = open(QDateTime(QDate(2025, 3, 12), QTime(10, 0)));
    ASSERT_TRUE(idle(*page));
    // The older request answers last.
    server.enqueue("GET", "reports/consignment",
                   FakeReply::json(ok(Json{{"summary", Json{{"total_transactions", 2}}}})).withDelay(400));
    server.enqueue("GET", "reports/consignment", FakeReply::json(ok(Json{{"summary", Json{{"total_transactions", 3}}}})));
    auto older = page->load();
    QTest::qWait(50);
    auto newer = page->load();
    awaitTask(std::move(newer));
    EXPECT_FALSE(page->isLoading());
    EXPECT_EQ(card(*page), "3");
    awaitTask(std::move(older));
    EXPECT_FALSE(page->isLoading());
    EXPECT_EQ(card(*page), "3");
    EXPECT_EQ(page->applied, 2); // the older reply was dropped
}

TEST_F(ReportFrameTest, APageClosedMidRequestChangesNothing) {
    server.enqueue("GET", "reports/consignment", FakeReply::json(ok(Json{{"rows", rowsOf(2)}})).withDelay(300));
    const int before = SampleReport::appliedEver;
    auto page = open(QDateTime(QDate(2025, 3, 12), QTime(10, 0)));
    ASSERT_TRUE(server.waitForRequests(1, 5000));
    page.reset();
    QTest::qWait(600); // the reply has come and gone
    EXPECT_EQ(SampleReport::appliedEver, before);

    // A page its navigator removed (still deleting) drops the reply too.
    server.enqueue("GET", "reports/consignment", FakeReply::json(ok(Json{{"rows", rowsOf(2)}})).withDelay(200));
    auto removed = open(QDateTime(QDate(2025, 3, 12), QTime(10, 0)));
    ASSERT_TRUE(server.waitForRequests(2, 5000));
    removed->setProperty(ui::kDisposedProperty, true);
    QTest::qWait(500);
    EXPECT_EQ(removed->applied, 0);
    EXPECT_TRUE(removed->isLoading());
}

TEST_F(ReportFrameTest, ThePullIsOfferedWhereItActs) {
    struct Case {
        int rows;
        int height;
        bool always;
        bool offered;
    };
    const Case cases[] = {
        {40, 600, false, true},   // taller than the card
        {2, 900, false, false},   // fits, not always scrollable
        {2, 900, true, true},     // fits, always scrollable
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.rows);
        server.clearScript();
        server.on("GET", "reports/consignment", FakeReply::json(ok(Json{{"rows", rowsOf(c.rows)}})));
        auto page = open(QDateTime(QDate(2025, 3, 12), QTime(10, 0)), c.height, c.always);
        ASSERT_TRUE(idle(*page));
        QApplication::processEvents();
        auto *card = page->findChild<ReportTableCard *>();
        ASSERT_NE(card, nullptr);
        EXPECT_EQ(card->offersRefresh(), c.offered);
        EXPECT_EQ(card->refreshAction()->button()->isVisible(), c.offered);
        // Without its button the band above the table goes too: the table starts at the card's top.
        EXPECT_EQ(card->view()->y() > card->contentsMargins().top() + 1, c.offered);
        if (!c.offered) continue;
        // F5 replaces everything by the spinner until the reply has been read.
        const int before = server.requestCount();
        card->view()->setFocus();
        QTest::keyClick(card->view(), Qt::Key_F5);
        EXPECT_TRUE(page->isLoading());
        EXPECT_TRUE(page->findChild<QWidget *>("reportLoading")->isVisible());
        ASSERT_TRUE(idle(*page));
        EXPECT_EQ(server.requestCount(), before + 1);
    }
}

TEST(ReportFrame, F5OfAnOfferedPullWinsOverTheWindowsOwnF5) {
    QWidget window;
    window.resize(500, 400);
    auto *column = new QVBoxLayout(&window);
    int shellReloads = 0;
    auto *shell = new QShortcut(QKeySequence(Qt::Key_F5), &window);
    QObject::connect(shell, &QShortcut::activated, [&] { ++shellReloads; });
    int pageReloads = 0;
    ReportTableCard::Options o;
    o.reload = [&pageReloads]() -> QCoro::Task<> {
        ++pageReloads;
        co_return;
    };
    o.alwaysScrollable = true;
    auto *card = new ReportTableCard({{"A"}, {"B", true}}, o);
    card->setRows({{{"x", "1"}, {}}});
    column->addWidget(card);
    window.show();
    QApplication::setActiveWindow(&window);
    card->view()->setFocus();
    QTest::keyClick(card->view(), Qt::Key_F5);
    EXPECT_EQ(pageReloads, 1);
    EXPECT_EQ(shellReloads, 0);
    card->setRows({}); // no rows: no pull, F5 is the window's again
    QTest::keyClick(card->view(), Qt::Key_F5);
    EXPECT_EQ(pageReloads, 1);
    EXPECT_EQ(shellReloads, 1);
}

// The summary cards: stacked on a window narrower than 720; else as many a row as show their
// headings and figures whole, at equal widths 12 apart, the rows as even as they can be (four
// cards that need two rows stand 2 + 2), 8 apart.
TEST(ReportFrame, SummaryCardsWrapRatherThanCutTheirFigures) {
    struct Case {
        int width; // of the window
        int cards;
        const char *value;
        int perRow;
        int row = 0; // the row's width (0: the window's)
    };
    const QList<Case> cases = {
        {719, 3, "Rp 1.250.000", 1},
        {720, 3, "Rp 1.250", 3},
        {1600, 4, "Rp 1.250.000.000.000", 4},
        {1024, 4, "Rp 1.250.000.000", 2, 700}, // a page beside the open side menu: two rows of two
        {720, 3, "Rp 1.250.000.000.000", 2},
        {760, 4, "Rp 18.446.744.073.709.551.616.000.000", 1},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(QStringLiteral("%1 px, %2 cards of %3").arg(c.width).arg(c.cards).arg(QLatin1String(c.value)).toStdString());
        QWidget window;
        window.resize(c.width, 600);
        auto *layout = new QVBoxLayout(&window);
        const int inset = c.row > 0 ? (c.width - c.row) / 2 : 0;
        layout->setContentsMargins(inset, 0, inset, 0);
        QList<SummaryCardData> data;
        for (int i = 0; i < c.cards; ++i)
            data.append({QStringLiteral("card%1").arg(i), "payments", "Total Omzet", QString::fromUtf8(c.value), QColor::fromRgba(kGreen), {}, {}, true});
        data[1].value = "1";
        auto *row = new SummaryCardRow(data);
        layout->addWidget(row);
        layout->addStretch(1);
        window.show();
        for (int round = 0; round < 4; ++round) QApplication::processEvents();
        const auto cards = row->cards();
        EXPECT_EQ(row->cardsPerRow(), c.perRow);
        EXPECT_EQ(row->isStacked(), c.perRow == 1);
        if (c.perRow > 1) {
            EXPECT_EQ(cards[1]->x() - (cards[0]->x() + cards[0]->width()), 12);
            EXPECT_NEAR(cards[0]->width(), cards[1]->width(), 1); // equal whatever the content
        }
        if (c.perRow < c.cards) {
            EXPECT_EQ(cards[c.perRow]->y() - (cards[0]->y() + cards[0]->height()), 8) << "the next row 8 below";
            EXPECT_EQ(cards[c.perRow]->x(), cards[0]->x());
        }
        if (c.perRow == 1) EXPECT_EQ(cards[0]->width(), c.width - 2 * inset);
        // Every card's figure and heading whole, unless one card alone is narrower than they are.
        for (SummaryCard *card : cards) {
            const auto *value = card->findChild<QLabel *>("summaryValue");
            if (c.perRow > 1 || card->wholeWidth() <= c.width) EXPECT_EQ(value->text(), card->value());
        }
        EXPECT_EQ(cards[0]->findChild<QLabel *>("summaryLabel")->text(), "TOTAL OMZET");
    }
}

TEST(ReportFrame, TableColumnsAndWidth) {
    auto *owned = new ReportTableModel({{"Produk"}, {"Qty", true}, {"Kode", false, Qt::AlignCenter}, {"Laba", true, {}, false}});
    ReportTableView view(owned); // takes the model without a parent
    ReportTableModel &model = *owned;
    model.setRows({{{"Teh", "12", "T-1", "900"}, {}}});
    EXPECT_EQ(model.headerData(0, Qt::Horizontal).toString(), "PRODUK");
    const auto align = [&](int c) { return model.data(model.index(0, c), Qt::TextAlignmentRole).value<Qt::Alignment>(); };
    const auto bold = [&](int c) { return model.data(model.index(0, c), Qt::FontRole).value<QFont>().bold(); };
    EXPECT_TRUE(align(0) & Qt::AlignLeft);
    EXPECT_FALSE(bold(0));
    EXPECT_TRUE(align(1) & Qt::AlignRight);
    EXPECT_TRUE(bold(1));
    EXPECT_TRUE(align(2) & Qt::AlignHCenter);
    EXPECT_TRUE(align(3) & Qt::AlignRight);
    EXPECT_FALSE(bold(3));

    view.resize(600, 300);
    view.show();
    QApplication::processEvents();
    int sum = 0;
    for (int c = 0; c < 4; ++c) sum += view.columnWidth(c);
    EXPECT_EQ(sum, view.viewport()->width()); // exactly as wide as the card
    EXPECT_FALSE(view.horizontalScrollBar()->isVisible());
    view.setMinimumTableWidth(900);
    QApplication::processEvents();
    sum = 0;
    for (int c = 0; c < 4; ++c) sum += view.columnWidth(c);
    EXPECT_EQ(sum, 900);
    EXPECT_GT(view.horizontalScrollBar()->maximum(), 0); // scrolls sideways
    EXPECT_FALSE(view.isSortingEnabled());
}

// Short of room the columns of text (at the left or in the middle) give way with "…" while the
// figures (at the right, numeric or not) keep their width: the table scrolls sideways only when
// the texts are down to their headers' width, or when a column says it never gives way.
TEST(ReportFrame, TextColumnsGiveWayBeforeFiguresScroll) {
    const QString realName = QStringLiteral("Susu UHT Full Cream Rasa Cokelat Kemasan Kotak 250 ml Isi 24 Karton Edisi Promo "
                                            "Ramadhan Keluarga");
    const QString endless = QString(500, QLatin1Char('W'));
    struct Case {
        const char *what;
        int width;
        std::optional<int> nameGivesWay;
        bool scrolls;
    };
    const Case cases[] = {
        {"wide window", 1400, {}, false},
        {"small window", 700, {}, false},
        {"texts down to their headers", 330, {}, true},
        {"a name that never gives way", 700, 0, true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        ReportColumn name{QStringLiteral("Produk")};
        name.givesWay = c.nameGivesWay;
        ReportColumn count{QStringLiteral("Terjual")};
        count.align = Qt::AlignRight; // a figure without the numeric look
        const QList<ReportColumn> columns{name, {QStringLiteral("Kode"), false, Qt::AlignCenter}, count,
                                          {QStringLiteral("Revenue"), true}};
        auto *model = new ReportTableModel(columns);
        ReportTableView view(model);
        model->setRows({{{realName, endless, QStringLiteral("1.234"), QStringLiteral("Rp 123.456.789")}, {}},
                        {{endless, QStringLiteral("K-1"), QStringLiteral("7"), QStringLiteral("Rp 1.000")}, {}}});
        view.resize(c.width, 300);
        view.show();
        QApplication::processEvents();
        EXPECT_EQ(view.horizontalScrollBar()->maximum() > 0, c.scrolls);
        for (int column : {2, 3}) {
            EXPECT_GE(view.columnWidth(column), view.neededWidth(column)) << "figure column " << column;
            for (int row : {0, 1}) EXPECT_FALSE(view.isCut(model->index(row, column)));
        }
        EXPECT_EQ(view.isCut(model->index(1, 0)), c.nameGivesWay != 0); // the endless name, where it gives way
        if (!c.scrolls) {
            int sum = 0;
            for (int column = 0; column < 4; ++column) sum += view.columnWidth(column);
            EXPECT_EQ(sum, view.viewport()->width());
        }
    }
}

// A cell cut short shows its whole text as tooltip, whether its column is too narrow or its
// cell cuts the text at a width of its own; a cell shown whole shows none.
TEST(ReportFrame, CutCellsShowTheirWholeTextAsTooltip) {
    const QString reason = QStringLiteral("Susu rusak saat pengiriman dari gudang pusat");
    auto *model = new ReportTableModel({{QStringLiteral("Kode")}, {QStringLiteral("Alasan")}});
    ReportTableView view(model);
    view.setItemDelegate(new RichCellDelegate(&view, [&](const QModelIndex &i) {
        RichCell cell = RichCell::plain(i.data().toString());
        if (i.column() == 1 && i.row() == 0) cell.maxTextWidth = 60;
        return cell;
    }));
    model->setRows({{{QStringLiteral("RTR-1"), reason}, {}}, {{QStringLiteral("RTR-2"), QStringLiteral("Bocor")}, {}}});
    view.resize(600, 200);
    view.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&view));
    const auto tipAt = [&](int row, int column) { return tooltipOf(view, model->index(row, column)); };
    EXPECT_FALSE(view.isCut(model->index(0, 1))) << "its column holds the 60 pixels the cell shows";
    EXPECT_EQ(tipAt(0, 1), reason);
    EXPECT_EQ(tipAt(1, 1), QString());
    EXPECT_EQ(tipAt(0, 0), QString());

    view.setColumnWidth(0, 30); // the code cut by its column
    EXPECT_TRUE(view.isCut(model->index(0, 0)));
    EXPECT_EQ(tipAt(0, 0), QStringLiteral("RTR-1"));
}

namespace {

// How wide the painting in a cell is across its middle line: from the first to the last pixel
// that is not the cell's ground (as at its left edge).
int paintedWidth(ReportTableView &view, const QModelIndex &index) {
    const QImage image = view.viewport()->grab().toImage();
    const QRect cell = view.visualRect(index);
    const int y = cell.center().y();
    const QRgb ground = image.pixel(cell.left() + 1, y);
    int first = -1, last = -1;
    for (int x = cell.left(); x <= cell.right() && x < image.width(); ++x)
        if (image.pixel(x, y) != ground) {
            if (first < 0) first = x;
            last = x;
        }
    return first < 0 ? 0 : last - first + 1;
}

} // namespace

// Badges and chips keep their size while the texts beside them give way: a short one whole, a
// long one cut with "…" at a badge's widest (the whole text as tooltip), and the table, short of
// room, cuts the free text before it scrolls.
TEST(ReportFrame, BadgesAndChipsKeepTheirSizeWhileTextsGiveWay) {
    const QString endless = QString(500, QLatin1Char('W'));
    const QString name = QStringLiteral("Susu UHT Full Cream Rasa Cokelat Kemasan Kotak 250 ml Isi 24 Karton");
    for (const bool painted : {false, true}) {
        SCOPED_TRACE(painted ? "badges painted by the rich cells" : "chips of the report frame");
        ReportColumn kind{QStringLiteral("Status")};
        if (painted) kind.extraWidth = RichCell::kBadgeRoom;
        else kind.chip = true;
        auto *model = new ReportTableModel({{QStringLiteral("Produk")}, kind, {QStringLiteral("Revenue"), true}});
        ReportTableView view(model);
        if (painted)
            view.setItemDelegate(new RichCellDelegate(&view, [](const QModelIndex &i) {
                return i.column() == 1 ? RichCell::badge(i.data().toString(), QColor(0xFF3B82F6)) : RichCell::plain(i.data().toString());
            }));
        model->setRows({{{name, QStringLiteral("Pending"), QStringLiteral("Rp 5.000")}, {}},
                        {{QStringLiteral("Roti"), endless, QStringLiteral("Rp 7.000")}, {}}});
        view.resize(520, 300);
        view.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&view));
        EXPECT_EQ(view.horizontalScrollBar()->maximum(), 0) << "the name gave way";
        EXPECT_TRUE(view.isCut(model->index(0, 0)));
        EXPECT_FALSE(view.isCut(model->index(0, 1))) << "a short status stays whole";
        EXPECT_EQ(tooltipOf(view, model->index(0, 1)), QString());
        EXPECT_LT(view.columnWidth(1), 300) << "a long status does not widen its column";
        EXPECT_EQ(tooltipOf(view, model->index(1, 1)), endless);

        // In a column wider than a badge, the long one is painted no wider than a badge's widest
        // (its text cut at a badge's widest, not at the cell's width).
        view.resize(1500, 300);
        QApplication::processEvents();
        QFont font = model->data(model->index(1, 1), Qt::FontRole).value<QFont>().resolve(view.font());
        if (painted) {
            font.setBold(true);
            font.setPixelSize(11); // a badge's label
        }
        const int widest = ui::chipWidest(QFontMetrics(font)) + (painted ? 2 * 10 + 2 : 16 + 2);
        ASSERT_GT(view.columnWidth(1), widest + 100) << "the column must be wider than a badge";
        EXPECT_LE(paintedWidth(view, model->index(1, 1)), widest);
        EXPECT_GT(paintedWidth(view, model->index(1, 1)), widest / 2) << "the long badge is painted";

        // Short statuses only, and too little room for the name and them: the name goes down
        // to its header, the statuses stay whole, and what is still missing scrolls.
        model->setRows({{{name, QStringLiteral("Pending"), QStringLiteral("Rp 5.000")}, {}},
                        {{name, QStringLiteral("Disetujui"), QStringLiteral("Rp 7.000")}, {}}});
        view.resize(230, 300);
        QApplication::processEvents();
        for (int row : {0, 1}) EXPECT_FALSE(view.isCut(model->index(row, 1))) << "row " << row;
        EXPECT_TRUE(view.isCut(model->index(0, 0)));
    }
}

// A metric chip keeps a chip's size: a short one whole, a long value from the server cut with
// "…" (the whole text as tooltip) at the widest a chip gets.
TEST(ReportFrame, MiniMetricKeepsAChipsSize) {
    MiniMetric shortOne(QStringLiteral("Tanggal"), QStringLiteral("05 Agu 2025, 10.00"));
    MiniMetric longOne(QStringLiteral("Pengirim"), QString(500, QLatin1Char('W')));
    for (MiniMetric *m : {&shortOne, &longOne}) {
        m->adjustSize();
        m->show();
    }
    QApplication::processEvents();
    auto *shortText = shortOne.findChild<QLabel *>("miniMetricText");
    EXPECT_GE(shortText->width(), shortText->fontMetrics().horizontalAdvance(shortText->text()));
    EXPECT_LE(longOne.width(), 400);
    EXPECT_FALSE(longOne.findChild<QLabel *>("miniMetricText")->toolTip().isEmpty());
}

TEST(ReportFrame, ShareBarClampsTheBarNotTheText) {
    ShareBar over("Tunai (Cash)", "Rp 150", 150.0, QColor::fromRgba(kGreen));
    EXPECT_DOUBLE_EQ(over.fraction(), 1.0);
    EXPECT_EQ(over.shareText(), "150.0% dari total");
    ShareBar under("Cashless", "-Rp 50", -50.0, QColor::fromRgba(kBlue));
    EXPECT_DOUBLE_EQ(under.fraction(), 0.0);
    EXPECT_EQ(under.shareText(), "-50.0% dari total");
    MiniMetric chip("Terkirim", "3");
    EXPECT_EQ(chip.text(), "Terkirim: 3");
}

TEST(ReportFrame, ScaffoldInsetsTheContentAndFloatsItsButton) {
    auto *content = new QWidget;
    auto *button = new QPushButton("Tambah");
    ReportScaffold page(content, button);
    page.resize(800, 600);
    page.show();
    QApplication::processEvents();
    EXPECT_EQ(content->geometry(), QRect(24, 0, 800 - 48, 600 - 24));
    EXPECT_EQ(button->parentWidget(), &page);
    EXPECT_EQ(button->geometry().right(), 800 - 16 - 1);
    EXPECT_EQ(button->geometry().bottom(), 600 - 16 - 1);
    EXPECT_EQ(page.palette().color(QPalette::Window), QColor::fromRgba(kLightPage));
}

// Short of room the free text gives way first, then the date takes a shorter form (the widest
// that fits, the rest of its width going back to the text), and the code stays whole until
// both are down to their least.
TEST(ReportFrame, ADateTakesAShorterFormBeforeACodeIsCut) {
    const QString name = QStringLiteral("Admin Kantin Putra Gedung Timur Lantai Dua Pondok Pesantren Modern");
    ReportColumn code{.header = QStringLiteral("Kode Retur"), .bold = true, .givesWay = 1};
    ReportColumn date{.header = QStringLiteral("Tanggal"), .givesWay = 2,
                      .shorterForms = {QStringLiteral("00/00/00 00:00"), QStringLiteral("00/00/00")}};
    ReportColumn who{.header = QStringLiteral("Operator"), .givesWay = 3};
    auto *model = new ReportTableModel({code, date, who, {QStringLiteral("Refund"), true}});
    ReportTableView view(model);
    view.setItemDelegate(new RichCellDelegate(&view, [](const QModelIndex &i) {
        RichCell cell = RichCell::plain(i.data().toString());
        if (i.column() == 1)
            for (const QString &form : {QStringLiteral("04/08/25 11:50"), QStringLiteral("04/08/25")})
                cell.shorter.append({CellLine{CellRun{form}}});
        return cell;
    }));
    model->setRows({{{QStringLiteral("RTR-20250804-011"), QStringLiteral("04/08/2025 11:50"), name, QStringLiteral("Rp 7.000")}, {}}});
    view.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&view));
    const int inset = 2 * RichCellDelegate::kTextInset + 2;
    const auto least = [&](int column) {
        return view.horizontalHeader()->fontMetrics().horizontalAdvance(model->headerData(column, Qt::Horizontal).toString()) + inset;
    };
    const QFontMetrics fm(model->columnFont(1).resolve(view.font()));
    const int fullDate = view.neededWidth(1);
    const int medium = fm.horizontalAdvance(QStringLiteral("00/00/00 00:00")) + inset;
    const int shortest = std::max(fm.horizontalAdvance(QStringLiteral("00/00/00")) + inset, least(1));
    bool shortened = false;
    for (int width = view.neededWidth(0) + fullDate + view.neededWidth(2) + view.neededWidth(3) + 40; width > 200; width -= 20) {
        SCOPED_TRACE(width);
        view.resize(width, 200);
        QApplication::processEvents();
        const int dateWidth = view.columnWidth(1);
        if (dateWidth < fullDate) {
            shortened = true;
            EXPECT_TRUE(view.isCut(model->index(0, 2))) << "the date shortens only after the operator gave way";
            // At a form's width: the room the form leaves goes back to the operator.
            EXPECT_TRUE(dateWidth == medium || dateWidth == shortest) << dateWidth;
        }
        if (view.isCut(model->index(0, 0))) {
            EXPECT_EQ(dateWidth, shortest) << "the code is cut only after the date";
            EXPECT_EQ(view.columnWidth(2), least(2)) << "and after the operator";
        }
    }
    EXPECT_TRUE(shortened) << "the widths tried never shortened the date";
}
