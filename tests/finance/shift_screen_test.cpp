// The shift page: opening with typed amounts, the open shift's figures by role, the close
// confirmation and its banner, the history, and a shift opened without the server.
#include "screens/shift/shift_screen.h"

#include <QPushButton>
#include <limits>

#include "finance_fixture.h"
#include "core/ui/widgets.h"
#include "screens/shift/shift_close_dialog.h"
#include "widgets/layout/page_table.h"

using namespace finance_test;

namespace {

const char *kOpenShift = R"({"success":true,"data":{
    "active_shift":{"shift_id":9,"shift_code":"S-9","opened_at":"2026-01-05T08:05:00","opening_cash":500000},
    "shift_summary":{"total_sales":1250000,"cash_sales":1000000,"non_cash_sales":250000},
    "shift_trx_count":7,"shift_history":[]}})";

class ShiftScreenTest : public FinanceFixture {
protected:
    // Every refresh answers with `dashboard`.
    void SetUp() override {
        FinanceFixture::SetUp();
        server.on("GET", "shifts/dashboard", [this](const RecordedRequest &) { return FakeReply::json(dashboard); });
    }

    ShiftScreen *openScreen() {
        auto *screen = host(new ShiftScreen(&provider));
        EXPECT_TRUE(waitFor([&] { return refreshed(); }));
        settle(50);
        return screen;
    }
    QLineEdit *cash() { return find<QLineEdit>("shiftCash"); }
    // The refresh has been answered and the page drawn from it: the provider leaves its
    // loading state before it stores the shift locally, and only then tells the page.
    bool refreshed() {
        return !provider.isShiftLoading() && !shown("shiftLoading") && server.requestsTo("shifts/dashboard").size() > 0;
    }

    Json dashboard = j(R"({"success":true,"data":{"shift_history":[]}})");
};

} // namespace

TEST_F(ShiftScreenTest, PageTwoIsTheShiftScreenAndShowsLoadingWhileItRefreshes) {
    signIn();
    PageContext context;
    context.auth = &provider;
    QWidget *page = pages::build(2, context);
    ASSERT_NE(qobject_cast<ShiftScreen *>(page), nullptr);
    host(page);
    ASSERT_TRUE(waitFor([&] { return provider.isShiftLoading(); }));
    ASSERT_TRUE(shown("shiftLoading"));
    QStringList texts;
    for (auto *l : find("shiftLoading")->findChildren<QLabel *>()) texts << l->text();
    EXPECT_TRUE(texts.contains(QStringLiteral("Memuat data shift..."))) << texts.join('|').toStdString();
    ASSERT_TRUE(waitFor([&] { return refreshed(); }));
    settle(50);
    EXPECT_TRUE(shown("shiftOpenCard"));
    EXPECT_TRUE(shown("shiftHistoryEmpty"));
}

TEST_F(ShiftScreenTest, OpeningReadsRupiahAndRefusesWhatItCannotRead) {
    signIn();
    openScreen();
    server.on("POST", "shifts/open", FakeReply::json(j(R"({"success":false,"message":"Shift masih terbuka."})")));
    const struct {
        const char *typed;
        const char *sent;      // starting_balance sent; nullptr: nothing sent
        QString snack;
        ui::SnackKind kind;
    } cases[] = {
        {"", nullptr, QString(), ui::SnackKind::Normal},
        {" ", nullptr, ShiftScreen::kInvalidAmount, ui::SnackKind::Warning},
        {"-50", nullptr, ShiftScreen::kInvalidAmount, ui::SnackKind::Warning},
        {"abc", nullptr, ShiftScreen::kInvalidAmount, ui::SnackKind::Warning},
        {"1.500.000", "1500000.0", QStringLiteral("Shift masih terbuka."), ui::SnackKind::Error},
        {"150,5", "150.5", QStringLiteral("Shift masih terbuka."), ui::SnackKind::Error},
    };
    for (const auto &c : cases) {
        clearSnack();
        server.clearRequests();
        type(cash(), QString::fromLatin1(c.typed));
        click("shiftOpenButton");
        settle();
        if (c.sent) {
            ASSERT_TRUE(waitFor([&] { return !snackText().isEmpty(); })) << c.typed;
            ASSERT_EQ(server.requestsTo("shifts/open").size(), 1) << c.typed;
            EXPECT_EQ(server.requestsTo("shifts/open")[0].formValue("starting_balance"), QString::fromLatin1(c.sent));
        } else {
            EXPECT_EQ(server.requestsTo("shifts/open").size(), 0) << c.typed;
        }
        EXPECT_EQ(snackText(), c.snack) << c.typed;
        if (!c.snack.isEmpty()) EXPECT_TRUE(snackIs(c.kind)) << c.typed;
        EXPECT_EQ(cash()->text(), QString::fromLatin1(c.typed)); // kept after every refusal
        EXPECT_TRUE(find<QPushButton>("shiftOpenButton")->isEnabled());
    }

    // `status` "success" without `success` true opens no shift, nor says one was opened.
    server.clearScript();
    server.enqueue("POST", "shifts/open", FakeReply::json(j(R"({"status":"success","message":"Shift dibuka"})")));
    clearSnack();
    type(cash(), QStringLiteral("1.500.000"));
    click("shiftOpenButton");
    ASSERT_TRUE(waitFor([&] { return !snackText().isEmpty(); }));
    EXPECT_TRUE(snackIs(ui::SnackKind::Error)) << snackText().toStdString();
    EXPECT_FALSE(provider.hasActiveShift());
    EXPECT_EQ(cash()->text(), QStringLiteral("1.500.000"));

    // Accepted: green, the field emptied, the open shift shown.
    server.clearScript();
    server.on("GET", "shifts/dashboard", [this](const RecordedRequest &) { return FakeReply::json(dashboard); });
    server.enqueue("POST", "shifts/open", FakeReply::json(j(R"({"success":true,"message":"ok","data":{"shift":
        {"shift_id":31,"shift_code":"S-31","opened_at":"2025-03-04 07:31:00","opening_cash":1500000}}})")));
    type(cash(), QStringLiteral("1.500.000"));
    click("shiftOpenButton");
    ASSERT_TRUE(waitFor([&] { return snackText() == QLatin1String("Shift berhasil dibuka! Selamat bertugas."); }));
    EXPECT_TRUE(snackIs(ui::SnackKind::Success));
    EXPECT_TRUE(cash()->text().isEmpty());
    // The open shift is drawn once the page has rebuilt, which may come after the message.
    EXPECT_TRUE(waitFor([&] { return shown("shiftHeader"); }));
    EXPECT_EQ(textOf("shiftStatOpeningValue"), QStringLiteral("Rp 1.500.000"));
    EXPECT_EQ(textOf("shiftHeaderLine"), QStringLiteral("S-31 · Dibuka 04 Mar 2025 07:31"));
}

TEST_F(ShiftScreenTest, TheOpenShiftShowsItsFiguresAndHidesSalesFromCashiers) {
    const struct {
        const char *user;
        const char *shift;
        const char *summary;
        bool seesSales;
        const char *opening;
        const char *systemBalance;  // only for those who see sales
        const char *headerLine;
    } cases[] = {
        // Expected cash counts cash sales only; card sales never enter the drawer.
        {R"({"user_id":12,"role":"admin"})", R"({"shift_id":9,"shift_code":"S-9","opened_at":"2026-01-05T08:05:00","opening_cash":500000})",
         R"({"total_sales":1250000,"cash_sales":1000000})", true, "Rp 500.000", "Saldo Akhir (Sistem): Rp 1.500.000",
         "S-9 · Dibuka 05 Jan 2026 08:05"},
        // Without cash_sales the whole figure stands in; an opening time that does not parse shows as it is.
        {R"({"user_id":12})", R"({"shift_id":9,"shift_code":"S-9","opened_at":"kemarin pagi","opening_cash":"500000"})",
         R"({"total_sales":1250000})", true, "Rp 500.000", "Saldo Akhir (Sistem): Rp 1.750.000", "S-9 · Dibuka kemarin pagi"},
        // A record without opening_cash takes starting_balance; without opened_at the code stands alone.
        {R"({"user_id":12,"role":"Manager"})", R"({"shift_id":"offline-2025-03-04","shift_code":"OFFLINE-2025-03-04","starting_balance":50000,"offline":true})",
         "null", true, "Rp 50.000", "Saldo Akhir (Sistem): Rp 50.000", "OFFLINE-2025-03-04"},
        {R"({"user_id":12,"role":"KASIR"})", R"({"shift_id":9,"shift_code":"S-9","opening_cash":500000})",
         R"({"total_sales":1250000,"cash_sales":1000000})", false, "Rp 500.000", "", "S-9"},
        {R"({"user_id":12,"portal":"Cashier"})", R"({"shift_id":9,"opening_cash":500000})",
         R"({"total_sales":1250000})", false, "Rp 500.000", "", "-"},
        // Figures whose sum overflows: the expected cash is unknown, not 0.
        {R"({"user_id":12,"role":"admin"})", R"({"shift_id":9,"shift_code":"S-9","opening_cash":1e308})",
         R"({"total_sales":1e308,"cash_sales":1e308})", true, nullptr, "Saldo Akhir (Sistem): \u2014", "S-9"},
        // Figures that are given but no number are unknown, and so is the sum they enter: an
        // opening cash of null does not count as 0, nor cash sales of "5.000" as 5.
        {R"({"user_id":12,"role":"admin"})", R"({"shift_id":9,"shift_code":"S-9","opening_cash":null})",
         R"({"total_sales":1250000,"cash_sales":1000000})", true, "\u2014", "Saldo Akhir (Sistem): \u2014", "S-9"},
        {R"({"user_id":12,"role":"admin"})", R"({"shift_id":9,"shift_code":"S-9","opening_cash":500000})",
         R"({"total_sales":1250000,"cash_sales":"5.000"})", true, "Rp 500.000", "Saldo Akhir (Sistem): \u2014", "S-9"},
    };
    for (const auto &c : cases) {
        signIn(c.user);
        dashboard = j((std::string(R"({"success":true,"data":{"active_shift":)") + c.shift + R"(,"shift_summary":)" +
                       c.summary + R"(,"shift_trx_count":7}})")
                          .c_str());
        ShiftScreen *screen = openScreen();
        if (c.opening) EXPECT_EQ(textOf("shiftStatOpeningValue"), QString::fromUtf8(c.opening)) << c.user;
        EXPECT_EQ(textOf("shiftStatCountValue"), QStringLiteral("7"));
        EXPECT_EQ(textOf("shiftHeaderLine"), QString::fromUtf8(c.headerLine)) << c.user;
        EXPECT_EQ(find("shiftStatSales") != nullptr, c.seesSales) << c.user;
        EXPECT_EQ(find("shiftSystemBalance") != nullptr, c.seesSales) << c.user;
        if (c.seesSales) EXPECT_EQ(textOf("shiftSystemBalance"), QString::fromUtf8(c.systemBalance)) << c.user;
        EXPECT_FALSE(shown("shiftHistory")); // no history while a shift is open
        delete screen;
    }
}

TEST(ShiftCloseBanner, JudgesTheDifferenceToTheCent) {
    const struct { double difference; const char *tone; const char *title; } cases[] = {
        {0.0, "balanced", "Saldo sesuai. Siap untuk audit."},
        {0.005, "balanced", "Saldo sesuai. Siap untuk audit."},
        {-0.005, "balanced", "Saldo sesuai. Siap untuk audit."},
        {0.01, "over", "Selisih Lebih: Rp 0"},
        {0.4, "over", "Selisih Lebih: Rp 0"},
        {100, "over", "Selisih Lebih: Rp 100"},
        {-0.01, "short", "Selisih Kurang: Rp 0"},
        {-100, "short", "Selisih Kurang: Rp 100"},
        {-1750000, "short", "Selisih Kurang: Rp 1.750.000"},
        // An expected cash that overflowed leaves the difference unknown, not short.
        {-std::numeric_limits<double>::infinity(), "unknown", "Selisih tidak dapat dihitung"},
        {std::numeric_limits<double>::infinity(), "unknown", "Selisih tidak dapat dihitung"},
        {std::numeric_limits<double>::quiet_NaN(), "unknown", "Selisih tidak dapat dihitung"},
    };
    for (const auto &c : cases) {
        const shift_close::Verdict v = shift_close::verdict(c.difference);
        EXPECT_EQ(v.tone, QString::fromLatin1(c.tone)) << c.difference;
        EXPECT_EQ(v.title, QString::fromUtf8(c.title)) << c.difference;
    }
}

TEST_F(ShiftScreenTest, ClosingConfirmsTheCountedCashAndPostsIt) {
    signIn();
    dashboard = j(kOpenShift);
    openScreen();

    // An empty field is refused before any dialog: a shift is never closed at 0 by mistake.
    click("shiftCloseButton");
    settle();
    EXPECT_EQ(snackText(), ShiftScreen::kInvalidAmount);
    EXPECT_TRUE(snackIs(ui::SnackKind::Warning));
    EXPECT_EQ(ui::findOpenDialog("shiftCloseDialog"), nullptr);

    // "Batal": nothing sent, the field keeps its text.
    type(cash(), QStringLiteral("1.500.000"));
    click("shiftCloseButton");
    QDialog *d = dialog("shiftCloseDialog");
    ASSERT_NE(d, nullptr);
    auto value = [&](const char *key) {
        auto *l = d->findChild<QLabel *>(QStringLiteral("closeValue_") + QLatin1String(key));
        return l ? l->text() : QStringLiteral("(none)");
    };
    EXPECT_EQ(value("shift"), QStringLiteral("S-9"));
    EXPECT_EQ(value("opened"), QStringLiteral("05 Jan 2026 08:05"));
    EXPECT_EQ(value("opening"), QStringLiteral("Rp 500.000"));
    EXPECT_EQ(value("sales"), QStringLiteral("Rp 1.250.000"));
    EXPECT_EQ(value("count"), QStringLiteral("7"));
    EXPECT_EQ(value("expected"), QStringLiteral("Rp 1.500.000"));
    EXPECT_EQ(value("counted"), QStringLiteral("Rp 1.500.000"));
    EXPECT_EQ(d->findChild<QFrame *>("closeBanner")->property("tone"), QStringLiteral("balanced"));
    QTest::keyClick(d, Qt::Key_Escape);
    settle(50);
    EXPECT_TRUE(d->isVisible()); // Escape does not close it
    click(d->findChild<QPushButton *>("closeCancel"));
    settle();
    EXPECT_EQ(server.requestsTo("shifts/close").size(), 0);
    EXPECT_EQ(cash()->text(), QStringLiteral("1.500.000"));

    // Yes: the counted cash is posted, the field emptied, the history shown after the refresh.
    server.enqueue("POST", "shifts/close", FakeReply::json(j(R"({"success":true,"message":"Shift ditutup"})")));
    dashboard = j(R"({"success":true,"data":{"shift_history":[{"shift_code":"S-9","opened_at":"2026-01-05T08:05:00",
        "closed_at":"tadi sore","total_sales":1250000,"total_transactions":7,"ending_balance":1500000},{"shift_code":"S-8"}]}})");
    clearSnack();
    type(cash(), QStringLiteral("1.500.100"));
    click("shiftCloseButton");
    d = dialog("shiftCloseDialog");
    ASSERT_NE(d, nullptr);
    EXPECT_EQ(d->findChild<QLabel *>("closeBannerTitle")->text(), QStringLiteral("Selisih Lebih: Rp 100"));
    click(d->findChild<QPushButton *>("closeConfirm"));
    ASSERT_TRUE(waitFor([&] { return !snackText().isEmpty(); }));
    EXPECT_EQ(snackText(), QStringLiteral("Shift berhasil ditutup. Terima kasih atas kerja keras Anda!"));
    EXPECT_EQ(server.requestsTo("shifts/close")[0].body, "shift_id=9&ending_balance=1500100.0");
    ASSERT_TRUE(waitFor([&] { return shown("shiftHistory") && !provider.isShiftLoading(); }));
    settle(50);
    EXPECT_TRUE(cash()->text().isEmpty());
    const auto items = window.findChildren<QWidget *>("shiftHistoryItem");
    ASSERT_EQ(items.size(), 2);
    EXPECT_EQ(findIn<QLabel>(items[0], "shiftHistoryClosed")->text(), QStringLiteral("tadi sore"));
    EXPECT_EQ(findIn<QLabel>(items[0], "shiftHistorySalesValue")->text(), QStringLiteral("Rp 1.250.000"));
    EXPECT_EQ(findIn<QLabel>(items[0], "shiftHistoryOpened")->text(), QStringLiteral("Dibuka 05 Jan 2026 08:05"));
    EXPECT_EQ(findIn<QLabel>(items[1], "shiftHistoryCode")->text(), QStringLiteral("S-8"));
    EXPECT_EQ(findIn<QLabel>(items[1], "shiftHistoryCountValue")->text(), QStringLiteral("0"));
    EXPECT_EQ(findIn<QLabel>(items[1], "shiftHistoryOpened"), nullptr);
}

// A long shift code and an opening time as the server sent it end in "…" beside their captions
// (the whole text as tooltip), and the short cash's explanation keeps the lines it wraps to.
TEST_F(ShiftScreenTest, TheCloseDialogCutsLongTextsAndKeepsTheBannersLines) {
    signIn();
    const QString code = QStringLiteral("SH-20250805-501 ").repeated(8).trimmed();
    const QString opened = QStringLiteral("2025-08-05 10:00:00 ").repeated(6).trimmed();
    Json reply = j(kOpenShift);
    reply["data"]["active_shift"]["shift_code"] = code.toStdString();
    reply["data"]["active_shift"]["opened_at"] = opened.toStdString();
    dashboard = reply;
    openScreen();
    type(cash(), QStringLiteral("450.000"));
    click("shiftCloseButton");
    QDialog *d = dialog("shiftCloseDialog");
    ASSERT_NE(d, nullptr);
    settle(50);
    EXPECT_LE(d->width(), 440);
    for (const auto &[key, text] : {std::pair{"shift", code}, std::pair{"opened", opened}}) {
        auto *l = d->findChild<QLabel *>(QStringLiteral("closeValue_") + QLatin1String(key));
        ASSERT_NE(l, nullptr) << key;
        EXPECT_EQ(l->text(), text);
        EXPECT_TRUE(l->property(ui::kElidesTextProperty).toBool()) << key << ": cut without \"…\"";
        EXPECT_LT(l->width(), l->fontMetrics().horizontalAdvance(text)) << key;
        EXPECT_EQ(l->toolTip(), text) << key;
    }
    auto *detail = d->findChild<QLabel *>(QStringLiteral("closeBannerDetail"));
    ASSERT_NE(detail, nullptr);
    EXPECT_GE(detail->height(), detail->heightForWidth(detail->width())) << "its wrapped lines are squashed";
    click(d->findChild<QPushButton *>("closeCancel"));
    settle();
}

TEST_F(ShiftScreenTest, ACashierClosesWithoutSeeingSalesAndAFailureIsRed) {
    signIn(R"({"user_id":12,"role":"kasir"})");
    dashboard = j(kOpenShift);
    openScreen();
    server.enqueue("POST", "shifts/close", FakeReply::json(j(R"({"success":false})")));
    type(cash(), QStringLiteral("0"));
    click("shiftCloseButton");
    QDialog *d = dialog("shiftCloseDialog");
    ASSERT_NE(d, nullptr);
    EXPECT_EQ(d->findChild<QWidget *>("closeRow_sales"), nullptr);
    EXPECT_EQ(d->findChild<QLabel *>("closeValue_expected")->text(), QStringLiteral("Rp 1.500.000"));
    EXPECT_EQ(d->findChild<QLabel *>("closeBannerTitle")->text(), QStringLiteral("Selisih Kurang: Rp 1.500.000"));
    click(d->findChild<QPushButton *>("closeConfirm"));
    ASSERT_TRUE(waitFor([&] { return !snackText().isEmpty(); }));
    EXPECT_EQ(snackText(), QStringLiteral("Gagal menutup shift"));
    EXPECT_TRUE(snackIs(ui::SnackKind::Error));
    EXPECT_EQ(server.requestsTo("shifts/close")[0].body, "shift_id=9&ending_balance=0.0");
    EXPECT_TRUE(cash()->text().isEmpty());
    EXPECT_TRUE(provider.hasActiveShift());
}

// A closing is taken on `success` true and a whole yes alone: half a yes, a yes with a no beside
// it at any depth, a shift still open, or words the reader does not know may or may not have
// closed the shift, and the screen says so rather than either, with the server's words.
TEST_F(ShiftScreenTest, AClosingOfUnknownOutcomeSaysTheShiftMayBeClosed) {
    signIn(R"({"user_id":12,"role":"kasir"})");
    dashboard = j(kOpenShift);
    openScreen();
    const std::pair<const char *, const char *> replies[] = {
        {R"({"status":"success","message":"Shift ditutup"})", "Shift ditutup"},
        {R"({"success":true,"data":{"status":"failed","message":"Shift masih dipakai"}})", "Shift masih dipakai"},
        {R"({"success":true,"status":"error","message":"Shift tidak dapat ditutup"})", "Shift tidak dapat ditutup"},
        {R"({"success":true,"data":{"data":{"status":"failed"}}})", nullptr},
        {R"({"success":true,"data":{"status":"open"}})", nullptr},
        {R"({"success":true,"message":"Shift masih terbuka"})", "Shift masih terbuka"},
    };
    for (const auto &[reply, words] : replies) {
        SCOPED_TRACE(reply);
        clearSnack();
        server.enqueue("POST", "shifts/close", FakeReply::json(j(reply)));
        type(cash(), QStringLiteral("1.500.000"));
        click("shiftCloseButton");
        QDialog *d = dialog("shiftCloseDialog");
        ASSERT_NE(d, nullptr);
        click(d->findChild<QPushButton *>("closeConfirm"));
        ASSERT_TRUE(waitFor([&] { return !snackText().isEmpty(); }));
        // With the server's own words, which tell the cashier what to look for.
        EXPECT_EQ(snackText(), QStringLiteral("Jawaban server tidak jelas: shift mungkin sudah ditutup. "
                                              "Periksa riwayat shift sebelum menutup lagi.") +
                                   (words ? QStringLiteral(" Pesan server: ") + QString::fromUtf8(words) : QString()));
        EXPECT_TRUE(snackIs(ui::SnackKind::Error));
        EXPECT_TRUE(provider.hasActiveShift());
    }
}

TEST_F(ShiftScreenTest, AShiftOpenedWithoutTheServerStaysThroughAnOfflineRefresh) {
    signIn(R"({"user_id":7,"full_name":"Siti Aminah","role":"kasir","mode":"offline"})");
    prepareOffline(Json::array({Json{{"bump_user_id", 7}}}));
    openScreen();
    type(cash(), QStringLiteral("250.000"));
    click("shiftOpenButton");
    ASSERT_TRUE(waitFor([&] { return shown("shiftHeader"); }));
    EXPECT_EQ(snackText(), QStringLiteral("Shift berhasil dibuka! Selamat bertugas."));
    EXPECT_EQ(server.requestsTo("shifts/open").size(), 0);
    EXPECT_EQ(textOf("shiftHeaderLine"), QStringLiteral("OFFLINE-2025-03-04"));
    EXPECT_EQ(textOf("shiftStatOpeningValue"), QStringLiteral("Rp 250.000"));
    EXPECT_EQ(textOf("shiftUserName"), QStringLiteral("Siti Aminah"));

    server.stop();
    auth_test::wait(provider.checkActiveShift());
    settle(50);
    EXPECT_TRUE(shown("shiftHeader"));
    EXPECT_EQ(textOf("shiftStatOpeningValue"), QStringLiteral("Rp 250.000"));
}
