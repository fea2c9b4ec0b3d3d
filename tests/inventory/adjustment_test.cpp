// Stock adjustment against the fake back-office: the product search (trimmed, after the wait,
// a stale reply dropped), choosing and resetting, the preview, the checks in their order, the
// request and what each reply does to the form.

#include <QFontMetrics>
#include <QPlainTextEdit>
#include <QToolButton>
#include <algorithm>
#include <cmath>

#include "core/app_theme.h"
#include "core/ui/digits_field.h"
#include "core/ui/resend_guard.h"
#include "inventory_fixture.h"
#include "screens/inventory/inventory_ui.h"
#include "screens/inventory/stock_adjustment_screen.h"
#include "support/app_look_guard.h"

using namespace inventory_test;

namespace {

Json product(int id, const char *name, Json stock, const char *code = "") {
    return Json{{"product_id", id}, {"product_name", name}, {"product_code", code}, {"stock", stock}};
}

} // namespace

class AdjustmentTest : public InventoryFixture {
protected:
    StockAdjustmentScreen *openScreen() {
        signIn(Json{{"user_id", 7}, {"full_name", "Admin"}});
        auto *s = new StockAdjustmentScreen(&auth, [this](int page) { navigated << page; });
        screen = s;
        layout->addWidget(s);
        return s;
    }
    QLineEdit *search() { return find<QLineEdit>("adjustSearch"); }
    ui::DigitsField *qty() { return find<ui::DigitsField>("adjustQty"); }
    QPlainTextEdit *notes() { return find<QPlainTextEdit>("adjustNotes"); }
    // Types a search, waits for its reply and picks the row at `index`.
    void choose(StockAdjustmentScreen *s, const QString &text, int index = 0) {
        const int before = server.requestCount();
        type(search(), text);
        ASSERT_TRUE(waitRequests(before + 1));
        ASSERT_TRUE(waitFor([&] { return !s->isSearching() && !visible("adjustResultRow").isEmpty(); }));
        click(visible("adjustResultRow").at(index));
        ASSERT_TRUE(s->selectedProduct().has_value());
    }
    QList<int> navigated;
};

TEST_F(AdjustmentTest, SearchWaitsTrimsAndDropsAStaleReply) {
    auto *s = openScreen();
    // A blank text asks nothing and keeps the panel closed.
    type(search(), "   ");
    QTest::qWait(StockAdjustmentScreen::kSearchDelayMs + 150);
    EXPECT_EQ(server.requestCount(), 0);
    EXPECT_FALSE(find("adjustResults")->isVisible());

    // The first text's reply comes late, after the reply to the edited text: it is dropped.
    server.enqueue("GET", "products", FakeReply::json(ok(Json::array({product(1, "Gula Lama", 3)}))).withDelay(700));
    server.enqueue("GET", "products", FakeReply::json(ok(Json::array({product(2, "Gula Pasir", 10, "GP-01")}))));
    search()->clear();
    type(search(), " gu");
    EXPECT_TRUE(find("adjustResults")->isVisible());
    EXPECT_TRUE(find("adjustResultsLoading")->isVisible()); // at once, before the wait ends
    ASSERT_TRUE(waitRequests(1));
    EXPECT_EQ(server.requests()[0].target, "/api/v1/products?search=gu");
    type(search(), "l");
    ASSERT_TRUE(waitRequests(2));
    EXPECT_EQ(server.requests()[1].target, "/api/v1/products?search=gul");
    ASSERT_TRUE(waitFor([&] { return !s->isSearching(); }));
    QTest::qWait(900); // the late reply has come and gone
    EXPECT_EQ(texts("adjustResultRow", "adjustResultName"), QStringList{"Gula Pasir"});
    EXPECT_EQ(texts("adjustResultRow", "adjustResultStock"), QStringList{"Stok: 10"});

    // A failed search reads as nothing found, without a message.
    server.enqueue("GET", "products", FakeReply::json(Json{{"success", false}, {"message", "Server sibuk"}}, 500));
    type(search(), "a");
    ASSERT_TRUE(waitRequests(3));
    ASSERT_TRUE(waitFor([&] { return !s->isSearching(); }));
    EXPECT_TRUE(find("adjustResultsNone")->isVisible());
    EXPECT_EQ(find<QLabel>("adjustResultsNone")->text(), "Produk tidak ditemukan");
    EXPECT_TRUE(snackText().isEmpty());
}

TEST_F(AdjustmentTest, ChoosingFillsTheFormAndTypingAgainSearchesTheEditedText) {
    server.on("GET", "products", FakeReply::json(ok(Json::array({product(5, "Teh Botol", "12.9", "TB-5")}))));
    auto *s = openScreen();
    choose(s, "teh");
    EXPECT_EQ(search()->text(), "Teh Botol");
    EXPECT_FALSE(find("adjustResults")->isVisible());
    EXPECT_EQ(find<QLabel>("adjustCurrentStock")->text(), "12");
    EXPECT_EQ(find<QLabel>("adjustProductCode")->text(), "(TB-5)");
    EXPECT_TRUE(find<QPushButton>("adjustSave")->isEnabled());
    QTest::qWait(StockAdjustmentScreen::kSearchDelayMs + 100);
    EXPECT_EQ(server.requestCount(), 1); // setting the chosen name searches nothing

    // One more letter drops the choice, empties the field and searches the edited text.
    search()->setFocus();
    search()->end(false);
    QTest::keyClicks(search(), "x");
    EXPECT_FALSE(s->selectedProduct().has_value());
    EXPECT_TRUE(search()->text().isEmpty());
    EXPECT_FALSE(find<QPushButton>("adjustSave")->isEnabled());
    ASSERT_TRUE(waitRequests(2));
    EXPECT_EQ(server.lastRequest().target, "/api/v1/products?search=Teh+Botolx");
}

TEST_F(AdjustmentTest, PreviewFollowsModeAndQuantity) {
    struct Case {
        Json stock;
        bool add;
        const char *qty;
        const char *preview;
        const char *banner;
    };
    const Case cases[] = {
        {10, true, "5", "Stok akan bertambah dari 10 menjadi 15", "10"},
        {3, false, "5", "Stok akan berkurang dari 3 menjadi 0", "3"},
        // A reduction is not held under 999999: the stock it leaves is shown.
        {1500000, false, "1", "Stok akan berkurang dari 1500000 menjadi 1499999", "1500000"},
        {999999, true, "10", "Stok akan bertambah dari 999999 menjadi 1000009", "999999"},
        // A stock that could not be read gives no figure to start from, nor one to end at.
        {"5.000", true, "5", "Stok akan bertambah dari \u2014 menjadi \u2014", "\u2014"},
        {"abc", false, "1", "Stok akan berkurang dari \u2014 menjadi \u2014", "\u2014"},
        {nullptr, true, "1", "Stok akan bertambah dari \u2014 menjadi \u2014", "\u2014"},
        {1e308, false, "1", "Stok akan berkurang dari \u2014 menjadi \u2014", "\u2014"},
    };
    for (const Case &c : cases) {
        server.clearScript();
        server.on("GET", "products", FakeReply::json(ok(Json::array({product(1, "Beras", c.stock)}))));
        auto *s = openScreen();
        choose(s, "be");
        click(find(c.add ? "adjustModeAdd" : "adjustModeReduce"));
        qty()->clear();
        type(qty(), c.qty);
        EXPECT_EQ(find<QLabel>("adjustPreview")->text(), QString::fromUtf8(c.preview)) << c.preview;
        EXPECT_EQ(find<QLabel>("adjustCurrentStock")->text(), QString::fromUtf8(c.banner)) << c.preview;
        EXPECT_EQ(find<QLabel>("adjustPreview")->palette().color(QPalette::WindowText),
                  c.add ? inventory::kGreen : inventory::kRed);
        delete s;
    }
}

TEST_F(AdjustmentTest, StepperAndTypedQuantities) {
    openScreen();
    auto *minus = find<QToolButton>("adjustMinus");
    auto *plus = find<QToolButton>("adjustPlus");
    EXPECT_EQ(qty()->text(), "1");
    click(minus);
    EXPECT_EQ(qty()->text(), "1"); // not below 1
    qty()->clear();
    click(minus);
    EXPECT_EQ(qty()->text(), ""); // an empty field stays empty
    click(plus);
    EXPECT_EQ(qty()->text(), "1");
    click(plus);
    EXPECT_EQ(qty()->text(), "2");
    qty()->clear();
    type(qty(), "0");
    EXPECT_EQ(qty()->text(), "1");
    qty()->clear();
    type(qty(), "9999999999999999999"); // beyond a 64-bit number
    EXPECT_EQ(qty()->text(), "1");
}

TEST_F(AdjustmentTest, ChecksRunInOrderThenTheRequestIsSent) {
    server.on("GET", "products", FakeReply::json(ok(Json::array({product(9, "Sabun", 40)}))));
    server.enqueue("POST", "stock/adjust", FakeReply::json(Json{{"success", true}, {"message", Json::array({"ok"})}}));
    auto *s = openScreen();
    auto save = [&] { click(find("adjustSave")); };

    s->saveAdjustment(); // the button is disabled without a product
    EXPECT_EQ(snackText(), "Pilih produk terlebih dahulu");
    choose(s, "sa");
    click(find("adjustModeReduce"));
    qty()->clear();
    save();
    EXPECT_EQ(snackText(), "Jumlah harus lebih dari 0");
    type(qty(), "3");
    notes()->setPlainText("   \n ");
    save();
    EXPECT_EQ(snackText(), "Alasan penyesuaian wajib diisi");
    notes()->setPlainText("  Barang rusak di rak  ");
    signIn(Json{{"full_name", "Tanpa Id"}});
    save();
    EXPECT_TRUE(snackShows("User tidak valid", inventory::kRed));
    EXPECT_EQ(server.requestsTo("stock/adjust").size(), 0);

    // Booked: a `message` that is no text gives the default; the form resets, the mode stays.
    signIn(Json{{"user_id", 7}});
    save();
    ASSERT_TRUE(waitFor([&] { return server.requestsTo("stock/adjust").size() == 1 && !s->isSaving(); }));
    EXPECT_EQ(server.requestsTo("stock/adjust")[0].body, "product_id=9&qty_delta=-3&user_id=7&notes=Barang+rusak+di+rak");
    EXPECT_TRUE(snackShows("Stok berhasil disesuaikan", inventory::kGreen));
    EXPECT_FALSE(s->selectedProduct().has_value());
    EXPECT_TRUE(search()->text().isEmpty());
    EXPECT_EQ(qty()->text(), "1");
    EXPECT_TRUE(notes()->toPlainText().isEmpty());
    EXPECT_FALSE(s->isAddMode());
}

TEST_F(AdjustmentTest, AFailedReplyKeepsTheEntries) {
    server.on("GET", "products", FakeReply::json(ok(Json::array({product(9, "Sabun", 40)}))));
    server.enqueue("POST", "stock/adjust", FakeReply::json(Json{{"status", "error"}, {"message", "Tidak ada koneksi internet."}}));
    server.enqueue("POST", "stock/adjust", FakeReply::json(Json{{"success", false}}));
    auto *s = openScreen();
    choose(s, "sa");
    qty()->clear();
    type(qty(), "4");
    notes()->setPlainText("Salah hitung");
    for (const char *expected : {"Tidak ada koneksi internet.", "Gagal menyimpan"}) {
        const int before = int(server.requestsTo("stock/adjust").size());
        click(find("adjustSave"));
        ASSERT_TRUE(waitFor([&] { return int(server.requestsTo("stock/adjust").size()) == before + 1 && !s->isSaving(); }));
        EXPECT_TRUE(snackShows(expected, inventory::kRed));
        EXPECT_TRUE(s->selectedProduct().has_value());
        EXPECT_EQ(qty()->text(), "4");
        EXPECT_EQ(notes()->toPlainText(), "Salah hitung");
        EXPECT_TRUE(find<QPushButton>("adjustSave")->isEnabled());
    }
    EXPECT_EQ(server.requestsTo("stock/adjust")[0].body, "product_id=9&qty_delta=4&user_id=7&notes=Salah+hitung");
}

// Only a reply that says the adjustment was booked clears the form; every other one keeps
// what was typed, and one whose outcome is unknown says the stock may have been changed.
TEST_F(AdjustmentTest, OnlyABookedReplyClearsTheForm) {
    const QString unknown = QStringLiteral("Tidak ada jawaban dari server: Penyesuaian stok mungkin sudah tercatat. "
                                           "Periksa daftar sebelum mengirim lagi.");
    const QString unreadable = QStringLiteral("Jawaban server tidak dapat dibaca: Penyesuaian stok mungkin sudah tercatat. "
                                              "Periksa daftar sebelum mengirim lagi.");
    // An answer read, but one that says no one thing.
    const QString unclear = QStringLiteral("Jawaban server tidak jelas: Penyesuaian stok mungkin sudah tercatat. "
                                           "Periksa daftar sebelum mengirim lagi.");
    struct Case {
        const char *name;
        FakeReply reply;
        QString snack;
        bool booked;
    };
    const QList<Case> cases = {
        {"list with a refusal", FakeReply::json(Json::array({Json{{"success", false}, {"message", "Stok sedang dikunci"}}})),
         "Stok sedang dikunci", false},
        {"empty list", FakeReply::json(Json::array()), unreadable, false},
        {"success false", FakeReply::json(Json{{"success", false}, {"message", "Penyesuaian ditolak"}}), "Penyesuaian ditolak",
         false},
        {"a no inside data alone", FakeReply::json(Json{{"data", Json{{"status", "error"}}}}), "Gagal menyimpan", false},
        // A yes that something contradicts, at any level, or one in another shape: the adjustment
        // may be booked.
        // (With the server's own words, which tell the user what to look for.)
        {"success false, status success",
         FakeReply::json(Json{{"success", false}, {"status", "success"}, {"message", "Stok dikunci"}}),
         unclear + " Pesan server: Stok dikunci", false},
        {"success true, status error", FakeReply::json(Json{{"success", true}, {"status", "error"}}), unclear, false},
        {"success true, data status failed", FakeReply::json(Json{{"success", true}, {"data", Json{{"status", "failed"}}}}),
         unclear, false},
        {"success true, errors", FakeReply::json(Json{{"success", true}, {"errors", Json{{"qty", {"Stok kurang"}}}}}),
         unclear, false},
        {"status success, message says it failed",
         FakeReply::json(Json{{"status", "success"}, {"message", "Penyesuaian gagal disimpan"}}),
         unclear + " Pesan server: Penyesuaian gagal disimpan", false},
        {"success true, a failure two levels in", FakeReply::json(Json{{"success", true}, {"data", Json{{"data", Json{{"status", "failed"}}}}}}),
         unclear, false},
        {"success true, Not allowed", FakeReply::json(Json{{"success", true}, {"message", "Not allowed"}}),
         unclear + " Pesan server: Not allowed", false},
        // A server error never says the adjustment was not booked.
        {"500", FakeReply::json(Json{{"message", "Server Error"}}, 500),
         "Server mengalami gangguan (500): Penyesuaian stok mungkin sudah tercatat. Periksa daftar sebelum mengirim lagi. "
         "Pesan server: Server Error", false},
        {"success 1", FakeReply::json(Json{{"success", 1}}), unclear, false},
        {"half a yes: status OK", FakeReply::json(Json{{"status", "OK"}}), unclear, false},
        {"empty object", FakeReply::json(Json::object()), unclear, false},
        {"502", FakeReply::text("", 502), unknown, false},
        {"booked", FakeReply::json(Json{{"success", true}}), "Stok berhasil disesuaikan", true},
    };
    server.on("GET", "products", FakeReply::json(ok(Json::array({product(9, "Sabun", 40)}))));
    auto *s = openScreen();
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        server.enqueue("POST", "stock/adjust", c.reply);
        if (!s->selectedProduct()) choose(s, "sa");
        qty()->clear();
        type(qty(), "4");
        notes()->setPlainText(QStringLiteral("Salah hitung ") + QString::fromUtf8(c.name)); // a new body each time
        clearSnack();
        const int before = int(server.requestsTo("stock/adjust").size());
        click(find("adjustSave"));
        ASSERT_TRUE(waitFor([&] { return int(server.requestsTo("stock/adjust").size()) == before + 1 && !s->isSaving(); }));
        EXPECT_TRUE(snackShows(c.snack, c.booked ? inventory::kGreen : inventory::kRed));
        EXPECT_EQ(s->selectedProduct().has_value(), !c.booked);
        EXPECT_EQ(notes()->toPlainText().isEmpty(), c.booked);
    }
}

// The same adjustment after an unknown outcome goes again only when the user says so.
TEST_F(AdjustmentTest, AfterNoAnswerTheSameAdjustmentAsksBeforeItIsSentAgain) {
    server.on("GET", "products", FakeReply::json(ok(Json::array({product(9, "Sabun", 40)}))));
    server.enqueue("POST", "stock/adjust", FakeReply::json(Json{{"success", true}}).withDelay(4000));
    auto *s = openScreen();
    choose(s, "sa");
    notes()->setPlainText("Barang rusak");
    ApiService::setTimeoutsForTesting(1000, std::nullopt); // the adjustment's own time only
    click(find("adjustSave"));
    ASSERT_TRUE(waitFor([&] { return server.requestsTo("stock/adjust").size() == 1 && !s->isSaving(); }));
    EXPECT_TRUE(snackShows(QStringLiteral("Tidak ada jawaban dari server: Penyesuaian stok mungkin sudah tercatat. "
                                          "Periksa daftar sebelum mengirim lagi."),
                           inventory::kRed));
    ApiService::setTimeoutsForTesting(std::nullopt, std::nullopt);
    EXPECT_EQ(notes()->toPlainText(), "Barang rusak");

    // Declined: nothing goes.
    click(find("adjustSave"));
    ASSERT_TRUE(answerConfirm(false, ui::ResendGuard::kAskTitle));
    QTest::qWait(100);
    EXPECT_EQ(server.requestsTo("stock/adjust").size(), 1);
    // Confirmed: the same body goes once more.
    server.enqueue("POST", "stock/adjust", FakeReply::json(Json{{"success", true}}));
    click(find("adjustSave"));
    ASSERT_TRUE(answerConfirm(true, ui::ResendGuard::kAskTitle));
    ASSERT_TRUE(waitFor([&] { return server.requestsTo("stock/adjust").size() == 2 && !s->isSaving(); }));
    EXPECT_EQ(server.requestsTo("stock/adjust")[1].body, server.requestsTo("stock/adjust")[0].body);
    EXPECT_TRUE(snackShows("Stok berhasil disesuaikan", inventory::kGreen));
    // Another adjustment later goes without a question.
    choose(s, "sa");
    notes()->setPlainText("Barang rusak");
    server.enqueue("POST", "stock/adjust", FakeReply::json(Json{{"success", true}}));
    click(find("adjustSave"));
    ASSERT_TRUE(waitFor([&] { return server.requestsTo("stock/adjust").size() == 3 && !s->isSaving(); }));
    EXPECT_EQ(ui::findOpenDialog(QStringLiteral("confirmDialog")), nullptr);
}

TEST_F(AdjustmentTest, TheHistoryButtonOpensPage9AndTheLayoutFollowsTheWindow) {
    auto *s = openScreen();
    click(find("adjustHistory"));
    EXPECT_EQ(navigated, QList<int>{9});
    EXPECT_TRUE(waitFor([&] { return !s->isNarrowArrangement(); }));
    EXPECT_TRUE(waitFor([&] { return find("adjustFormPanel")->y() == find("adjustGuidePanel")->y(); })); // side by side
    window.resize(600, 800);
    ASSERT_TRUE(waitFor([&] { return s->isNarrowArrangement(); }));
    EXPECT_TRUE(waitFor([&] {
        return find("adjustFormPanel")->y() + find("adjustFormPanel")->height() < find("adjustGuidePanel")->y() + 1;
    })); // one column
}

// The clamped label lays its text out once per width and keeps the lines: they must follow a new
// text (set either way), a new font and a new width, never a stale layout.
TEST(ClampedLabelTest, TheLinesFollowTheTextTheFontAndTheWidth) {
    using inventory::ClampedLabel;
    const QString words = QStringLiteral("Teh Manis Dingin Ukuran Besar Dengan Es Batu Tambahan");
    ClampedLabel label(words, 2);
    QFont small = label.font();
    small.setPixelSize(10);
    label.setFont(small);
    EXPECT_EQ(label.shownLines(4000), QStringList{words});
    const QStringList narrow = label.shownLines(120);
    ASSERT_EQ(narrow.size(), 2);
    EXPECT_TRUE(narrow.last().endsWith(QChar(0x2026))) << narrow.join('|').toStdString();

    label.setFullText(QStringLiteral("Roti"));
    EXPECT_EQ(label.shownLines(120), QStringList{QStringLiteral("Roti")});
    label.setText(QStringLiteral("Kopi Susu")); // the QLabel's own setter
    EXPECT_EQ(label.shownLines(120), QStringList{QStringLiteral("Kopi Susu")});

    QFont large = small;
    large.setPixelSize(60);
    label.setFont(large);
    EXPECT_EQ(label.shownLines(120).size(), 2) << "the lines of the smaller font were kept";

    // One line at most: one line's height at every width.
    ClampedLabel one(words, 1);
    one.setFont(small);
    const QMargins m = one.contentsMargins();
    for (int width : {20, 120, 4000})
        EXPECT_EQ(one.heightForWidth(width), QFontMetrics(small).lineSpacing() + m.top() + m.bottom()) << width;
}

namespace {

double luminance(const QColor &c) {
    const auto channel = [](double v) { return v <= 0.03928 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4); };
    return 0.2126 * channel(c.redF()) + 0.7152 * channel(c.greenF()) + 0.0722 * channel(c.blueF());
}

double contrast(const QColor &a, const QColor &b) {
    const double la = luminance(a), lb = luminance(b);
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

struct DisabledLook {
    QColor fill;     // beside the label
    double contrast; // of the label's most contrasting pixel on the fill
};

// A disabled button as drawn on a card of the theme.
DisabledLook disabledLook(QPushButton *button, const QColor &card) {
    QWidget ground;
    ground.setAutoFillBackground(true);
    QPalette p = ground.palette();
    p.setColor(QPalette::Window, card);
    ground.setPalette(p);
    ground.resize(320, 80);
    button->setParent(&ground);
    button->setGeometry(10, 10, 300, 48);
    button->setEnabled(false);
    ground.show();
    QApplication::processEvents();
    // The card and the button over it: a half-transparent fill shows on what is behind it.
    const QImage shot = ground.grab(button->geometry()).toImage();
    const QColor fill = shot.pixelColor(12, shot.height() / 2);
    double most = 1.0;
    for (int y = 6; y < shot.height() - 6; ++y)
        for (int x = 16; x < shot.width() - 16; ++x) most = std::max(most, contrast(fill, shot.pixelColor(x, y)));
    button->setParent(nullptr);
    return {fill, most};
}

} // namespace

// The save buttons of the stock correction and the transfer keep the accent at half opacity when
// disabled, with a label that reads on it at least as well as a disabled button's of the theme,
// in either theme. (No icon: the label alone is measured.)
TEST(BusyButtonTest, ADisabledLabelReadsOnTheHalfFillAsOnTheThemesDisabledFill) {
    const test_support::AppLookGuard look;
    for (const bool dark : {false, true}) {
        SCOPED_TRACE(dark ? "dark" : "light");
        const ThemeData theme = dark ? AppTheme::darkTheme() : AppTheme::lightTheme();
        AppTheme::apply(theme, qApp);
        inventory::BusyButton busy(QStringLiteral("Simpan Penyesuaian"), QString(), QColor::fromRgba(AppTheme::accent));
        QPushButton plain(QStringLiteral("Simpan Penyesuaian"));
        const DisabledLook half = disabledLook(&busy, theme.card);
        const DisabledLook themes = disabledLook(&plain, theme.card);
        EXPECT_GT(themes.contrast, 1.8) << "the measure finds the theme's disabled label";
        EXPECT_GE(half.contrast, themes.contrast);
        // The fill is still the accent at half opacity over the card.
        const QColor fill = half.fill;
        const QColor accent = QColor::fromRgba(AppTheme::accent);
        EXPECT_NEAR(fill.red(), (accent.red() + theme.card.red()) / 2, 3);
        EXPECT_NEAR(fill.green(), (accent.green() + theme.card.green()) / 2, 3);
    }
}
