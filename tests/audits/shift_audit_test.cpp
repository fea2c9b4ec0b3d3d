// The shift audit through its widgets against the fake back-office: the opening request, the
// difference classes, which rows are closed, the count fallback, the running-shift card that
// follows the sign-in state without a request, and the table's least width.

#include <QPushButton>
#include <QScrollBar>
#include <limits>

#include "audit_fixture.h"
#include "core/ui/refresh.h"
#include "core/utils/formatters.h"
#include "screens/reports/report_table.h"
#include "screens/reports/report_widgets.h"
#include "screens/reports/shift_audit_report_screen.h"
#include "screens/transaction/period_filter.h"

using namespace audit_test;
using reports::SummaryCard;

namespace {

Json row(const char *code, Json status, Json extra = Json::object()) {
    Json r{{"shift_code", code}, {"operator_name", "Siti Aminah"}, {"branch_name", "Kantin Putra"},
           {"opened_at", "2025-03-05 06:30:00"}, {"closed_at", "2025-03-05 15:30:00"}, {"opening_cash", 100000},
           {"expected_cash", "740000"}, {"closing_cash", 739500}, {"difference_cash", -500}};
    if (!status.is_null()) r["status"] = status;
    for (auto &[k, v] : extra.items()) r[k] = v;
    return r;
}

class ShiftAuditTest : public AuditFixture {
protected:
    ShiftAuditReportScreen *open(int width = 1200) {
        signIn(kAdmin);
        screen = std::make_unique<ShiftAuditReportScreen>(&auth, nullptr, [] { return friday(); });
        screen->resize(width, 800);
        screen->show();
        EXPECT_TRUE(idle());
        return screen.get();
    }
    bool idle() { return waitFor([&] { return !screen->isLoading(); }); }
    void reload(const Json &reply) {
        server.enqueue("GET", "reports/shifts", FakeReply::json(reply));
        awaitTask(screen->load());
        QApplication::processEvents();
    }
    SummaryCard *card(const char *name) const { return screen->findChild<SummaryCard *>(QString::fromLatin1(name)); }
    QString caption(const char *name) const {
        auto *c = card(name)->findChild<QLabel *>(QStringLiteral("summaryCaption"));
        return c ? c->text() : QString();
    }
    QString text(const char *name) const {
        auto *l = screen->findChild<QLabel *>(QString::fromLatin1(name));
        return l ? l->text() : QStringLiteral("<none>");
    }
    reports::ReportTableCard *table() const { return screen->findChild<reports::ReportTableCard *>(QStringLiteral("shiftTable")); }

    std::unique_ptr<ShiftAuditReportScreen> screen;
};

} // namespace

TEST_F(ShiftAuditTest, OpensOnTheMonthAndClassesDifferencesByExactZero) {
    server.enqueue("GET", "reports/shifts", FakeReply::json(ok(Json::object())));
    open();
    EXPECT_EQ(server.lastRequest().query, "start_date=2025-03-01&end_date=2025-03-07");
    EXPECT_EQ(screen->periodFilter()->preset(), "month");
    EXPECT_TRUE(screen->findChild<QPushButton *>(QStringLiteral("presetMonth"))->property("active").toBool());
    EXPECT_EQ(card("cardTotalDifference")->value(), "Rp 0"); // a failed or empty report is balanced
    EXPECT_EQ(caption("cardTotalDifference"), "Saldo pas");

    struct Case {
        Json difference;
        const char *value;
        const char *caption;
        QRgb color;
    };
    const Case cases[] = {
        {0, "Rp 0", "Saldo pas", 0xFF10B981},
        {0.3, "+Rp 0", "Kasir kelebihan", 0xFFF97316}, // above zero, however small
        {"2500", "+Rp 2.500", "Kasir kelebihan", 0xFFF97316},
        {-1500, "-Rp 1.500", "Kasir kurang setor", 0xFFDC2626},
        {-0.2, "Rp 0", "Kasir kurang setor", 0xFFDC2626}, // below zero, however small
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.difference.dump());
        reload(ok(Json{{"summary", Json{{"total_difference", c.difference}}}}));
        EXPECT_EQ(card("cardTotalDifference")->value(), c.value);
        EXPECT_EQ(caption("cardTotalDifference"), c.caption);
        EXPECT_EQ(card("cardTotalDifference")->color(), QColor::fromRgba(c.color));
    }
    // A difference that is not finite, or beyond any shop's figure, is unknown: neither short nor
    // over, and no sign.
    for (const double unknown : {std::numeric_limits<double>::infinity(), -std::numeric_limits<double>::infinity(),
                                 std::numeric_limits<double>::quiet_NaN(), 1e308, -1e308}) {
        EXPECT_EQ(ShiftAuditReportScreen::differenceText(unknown), Formatters::kUnknown);
        EXPECT_EQ(ShiftAuditReportScreen::differenceClass(unknown).caption, QStringLiteral("Selisih tidak diketahui"));
        EXPECT_EQ(ShiftAuditReportScreen::differenceClass(unknown).color, QColor::fromRgba(reports::kGrey));
    }
}

TEST_F(ShiftAuditTest, RowsAreClosedOnlyWhenTheStatusIsExactlyClosed) {
    server.enqueue("GET", "reports/shifts",
                   FakeReply::json(ok(Json{{"summary", Json{{"total_shifts", 0}, {"closed_shifts", "1"}}},
                                           {"history", Json::array({row("SH-1", "closed"), row("SH-2", "Closed"),
                                                                    row("SH-3", nullptr, Json{{"branch_name", ""}, {"operator_name", nullptr}}),
                                                                    "not a row"})}})));
    open(700); // narrower than the table
    EXPECT_EQ(card("cardTotalShifts")->value(), "3"); // no total: the rows counted
    EXPECT_EQ(card("cardOpenShifts")->value(), "0");  // never counted from rows
    EXPECT_EQ(card("cardClosedShifts")->value(), "1");
    ASSERT_TRUE(table());
    const auto rows = table()->model()->rows();
    ASSERT_EQ(rows.size(), 3);
    const QStringList closed = rows[0].cells;
    EXPECT_EQ(closed[1], "SH-1\nSiti Aminah\nKANTIN PUTRA");
    EXPECT_EQ(closed[2], "Buka: 05 Mar 2025 06:30\nTutup: 05 Mar 2025 15:30");
    EXPECT_EQ(closed[3], "TUTUP");
    EXPECT_EQ(closed[4], "Akhir: Rp 739.500\nAwal: Rp 100.000 · Harap: Rp 740.000");
    EXPECT_EQ(closed[5], "-Rp 500");
    for (int i : {1, 2}) { // "Closed" and no status: running shifts, closing figures ignored
        const QStringList open = rows[i].cells;
        EXPECT_EQ(open[0], QString::number(i + 1));
        EXPECT_EQ(open[2], "Buka: 05 Mar 2025 06:30\nTutup:  (Sedang Buka)");
        EXPECT_EQ(open[3], "BUKA");
        EXPECT_EQ(open[4], "Akhir: -\nAwal: Rp 100.000 · Harap: -");
        EXPECT_EQ(open[5], "-");
    }
    EXPECT_EQ(rows[2].cells[1], "SH-3\n-"); // no branch line, no operator

    // Never narrower than 900, its columns and the scroll bar beside them: a narrow card scrolls
    // sideways; the pull works on a short table.
    auto *view = table()->view();
    int width = view->width() - view->viewport()->width();
    for (int c = 0; c < 6; ++c) width += view->columnWidth(c);
    EXPECT_GE(width, 900);
    EXPECT_GT(view->horizontalScrollBar()->maximum(), 0);
    // The body's edge through the balances: every row marked there ("…"), so that no balance
    // reads as a smaller one; scrolled to the end, none.
    QScrollBar *sideways = view->horizontalScrollBar();
    sideways->setValue(sideways->value() + view->columnViewportPosition(4) + view->columnWidth(4) / 2 - view->viewport()->width());
    EXPECT_EQ(view->rowsCutAtTheEdge(), (QList<int>{0, 1, 2}));
    sideways->setValue(sideways->maximum());
    EXPECT_TRUE(view->rowsCutAtTheEdge().isEmpty());
    sideways->setValue(0);
    EXPECT_TRUE(table()->offersRefresh());

    reload(ok(Json{{"summary", Json{{"total_shifts", 5}}}, {"history", Json::array()}}));
    EXPECT_EQ(card("cardTotalShifts")->value(), "5");
    EXPECT_FALSE(table());
    EXPECT_EQ(screen->findChild<reports::EmptyReportCard *>(QStringLiteral("shiftEmptyCard"))->text(),
              "Tidak ada riwayat shift pada periode ini.");
}

// A status that is no word (a server's text with combining marks, signs) is not read as a
// running shift: the row claims no state, no closing and no figures, unless it is the running
// shift the card names; words stay as they read.
TEST_F(ShiftAuditTest, AStatusThatIsNoWordClaimsNoState) {
    const std::string marks = "\u0308\u0308\u0308\u0308\u0308\u0308\u0308\u0308";
    Json history = Json::array({row("SH-1", "closed" + marks), row("SH-2", "open" + marks), row("SH-3", "closed!"),
                                row("SH-4", "open"), row("SH-5", "closed"), row("SH-6", "open" + marks)});
    for (int i = 0; i < 6; ++i) history[size_t(i)]["shift_id"] = i + 1;
    server.enqueue("GET", "reports/shifts",
                   FakeReply::json(ok(Json{{"summary", Json{{"open_shifts", 1}}}, {"history", history},
                                           {"active_shift", Json{{"shift_id", 6}, {"shift_code", "SH-6"}}}})));
    open();
    ASSERT_TRUE(table());
    const auto rows = table()->model()->rows();
    ASSERT_EQ(rows.size(), 6);
    EXPECT_EQ(rows[5].cells[3], "BUKA") << "the running shift the card names";
    const struct {
        const char *badge, *times, *balance, *difference;
    } expected[] = {
        {"-", "Buka: 05 Mar 2025 06:30\nTutup: -", "Akhir: -\nAwal: Rp 100.000 · Harap: -", "-"},
        {"-", "Buka: 05 Mar 2025 06:30\nTutup: -", "Akhir: -\nAwal: Rp 100.000 · Harap: -", "-"},
        {"-", "Buka: 05 Mar 2025 06:30\nTutup: -", "Akhir: -\nAwal: Rp 100.000 · Harap: -", "-"},
        {"BUKA", "Buka: 05 Mar 2025 06:30\nTutup:  (Sedang Buka)", "Akhir: -\nAwal: Rp 100.000 · Harap: -", "-"},
        {"TUTUP", "Buka: 05 Mar 2025 06:30\nTutup: 05 Mar 2025 15:30", "Akhir: Rp 739.500\nAwal: Rp 100.000 · Harap: Rp 740.000",
         "-Rp 500"},
    };
    for (int i = 0; i < 5; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(rows[i].cells[2], QString::fromUtf8(expected[i].times));
        EXPECT_EQ(rows[i].cells[3], QString::fromUtf8(expected[i].badge));
        EXPECT_EQ(rows[i].cells[4], QString::fromUtf8(expected[i].balance));
        EXPECT_EQ(rows[i].cells[5], QString::fromUtf8(expected[i].difference));
    }
    EXPECT_EQ(card("cardOpenShifts")->value(), "1");
}

// A card just wider than the table's least width, its rows scrolling: the body's scroll bar
// stands beside the columns, which share what is left without scrolling sideways, and the
// headings stand as far in as the cells' lines.
TEST_F(ShiftAuditTest, AtItsLeastWidthTheColumnsLeaveTheScrollBarOut) {
    Json history = Json::array();
    for (int i = 0; i < 8; ++i)
        history.push_back(row("SH-DEMO-0400", "closed", Json{{"operator_name", "Rizki Ramadhan"}, {"branch_name", "Koperasi Pusat"},
                                                            {"opening_cash", 500000}, {"expected_cash", 567000},
                                                            {"closing_cash", 552000}, {"difference_cash", -15000}}));
    server.on("GET", "reports/shifts", FakeReply::json(ok(Json{{"history", history}})));
    open(952); // the card 904 wide, as in the least window with the menu folded
    ASSERT_TRUE(table());
    auto *view = table()->view();
    ASSERT_TRUE(view->verticalScrollBar()->isVisible());
    ASSERT_GE(view->width(), 900);
    int columns = 0;
    for (int c = 0; c < 6; ++c) columns += view->columnWidth(c);
    EXPECT_LE(columns, view->viewport()->width());
    EXPECT_EQ(view->horizontalScrollBar()->maximum(), 0);
    for (int c = 0; c < 6; ++c) EXPECT_FALSE(view->isCut(view->model()->index(0, c))) << c;
}

TEST_F(ShiftAuditTest, TheRunningShiftCardFollowsTheSignInStateWithoutARequest) {
    server.on("GET", "reports/shifts", FakeReply::json(ok(Json{{"history", Json::array()}})));
    open();
    EXPECT_FALSE(screen->findChild<QWidget *>(QStringLiteral("activeShiftCard")));
    const int requests = int(server.requestsTo("reports/shifts").size());

    // The user opens a shift elsewhere: the card appears from the sign-in state.
    server.enqueue("GET", "shifts/dashboard", FakeReply::json(ok(Json{{"active_shift", Json{{"shift_id", 41}}}})));
    awaitTask(auth.checkActiveShift());
    QApplication::processEvents();
    ASSERT_TRUE(screen->findChild<QWidget *>(QStringLiteral("activeShiftCard")));
    EXPECT_EQ(text("activeShiftCode"), "#41");
    EXPECT_EQ(text("activeShiftOperator"), "-");
    EXPECT_EQ(text("activeShiftOpened"), "-");
    EXPECT_EQ(text("activeShiftCash"), "Rp 0");
    EXPECT_FALSE(screen->findChild<QLabel *>(QStringLiteral("activeShiftBranch")));
    EXPECT_EQ(server.requestsTo("reports/shifts").size(), requests);

    // The report's own running shift comes first.
    reload(ok(Json{{"active_shift", Json{{"shift_code", "SH-9"}, {"username", "kasir2"}, {"branch_name", "Kantin Putri"},
                                         {"opened_at", "2025-03-07T06:15:00"}, {"opening_cash", "400000"}}}}));
    EXPECT_EQ(text("activeShiftCode"), "#SH-9");
    EXPECT_EQ(text("activeShiftOperator"), "kasir2");
    EXPECT_EQ(text("activeShiftBranch"), "Kantin Putri");
    EXPECT_EQ(text("activeShiftOpened"), "07 Mar 2025 06:15");
    EXPECT_EQ(text("activeShiftCash"), "Rp 400.000");

    // The shift closes: the sign-in state no longer has one and the report has none.
    reload(ok(Json{{"active_shift", nullptr}}));
    server.enqueue("GET", "shifts/dashboard", FakeReply::json(ok(Json{{"active_shift", nullptr}})));
    awaitTask(auth.checkActiveShift());
    QApplication::processEvents();
    EXPECT_FALSE(screen->findChild<QWidget *>(QStringLiteral("activeShiftCard")));
}

// Long names on the running-shift card: the operator and the opening time keep their room (the
// time whole, the operator at least its first words) while the branch gives way to "…".
TEST_F(ShiftAuditTest, TheRunningShiftCardKeepsTheOperatorAndTimeBesideALongBranch) {
    const QString branch = QStringLiteral("Kantin Putri Gedung Asrama Timur Lantai Dua ").repeated(3).trimmed(); // 100+ characters
    const QString operatorName = QStringLiteral("Nur Aisyah binti Abdullah Rahman Hakim");
    server.on("GET", "reports/shifts",
              FakeReply::json(ok(Json{{"history", Json::array()},
                                      {"active_shift", Json{{"shift_code", "SH-DEMO-0499"}, {"operator_name", operatorName.toStdString()},
                                                            {"branch_name", branch.toStdString()},
                                                            {"opened_at", "2025-03-07 06:15:00"}, {"opening_cash", 400000}}}})));
    for (const int width : {1200, 760}) {
        SCOPED_TRACE(width);
        open(width);
        QApplication::processEvents();
        auto *op = screen->findChild<QLabel *>(QStringLiteral("activeShiftOperator"));
        auto *time = screen->findChild<QLabel *>(QStringLiteral("activeShiftOpened"));
        auto *place = screen->findChild<QLabel *>(QStringLiteral("activeShiftBranch"));
        ASSERT_TRUE(op && time && place);
        EXPECT_EQ(time->text(), "07 Mar 2025 06:15");
        EXPECT_GE(time->width(), time->fontMetrics().horizontalAdvance(time->text())) << "the time is whole";
        EXPECT_GE(op->width(), op->fontMetrics().horizontalAdvance(QStringLiteral("Nur Aisyah…")));
        EXPECT_LT(place->width(), place->fontMetrics().horizontalAdvance(branch)) << "the branch gives way";
        EXPECT_EQ(place->toolTip(), branch);
    }
}
