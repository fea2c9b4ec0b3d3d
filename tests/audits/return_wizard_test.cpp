// The return wizard driven through its widgets against the fake back-office: the whole road
// with the form body byte for byte, every message it shows, the step moves, a stale detail
// reply, the keyword as a query value, and the quantity limits.

#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QToolButton>

#include "core/ui/dialogs.h"
#include "core/ui/resend_guard.h"
#include "audit_fixture.h"
#include "core/api_activity.h"
#include "core/app_theme.h"
#include "support/app_look_guard.h"
#include "screens/reports/create_return_screen.h"
#include "screens/reports/returns_data.h"

using namespace audit_test;

namespace {

const Json kMatches = Json::array({
    Json{{"code", "TRX-1"}, {"entity", "Ahmad Hidayat"}, {"phone", "0812"}, {"total", "17000"}, {"date", "2025-03-05 07:45:00"}},
    Json{{"code", "TRX-2"}, {"total", 9000}, {"date", "kemarin"}},
});

Json detail(Json reference, Json items) {
    return ok(Json{{"reference", std::move(reference)}, {"entity", "Ahmad Hidayat"}, {"items", std::move(items)}});
}

const Json kItems = Json::array({
    Json{{"product_id", 1}, {"product_name", "Roti Cokelat"}, {"available_qty", 3}, {"return_price", 1500}},
    Json{{"product_id", "10"}, {"variant_id", 72}, {"product_name_snapshot", "Kaos Santri"}, {"product_name", "Kaos"},
         {"variant_name", "M"}, {"available_qty", "2"}, {"return_price", "45000"}},
    Json{{"product_id", 5}, {"product_name", "Teh Manis"}, {"available_qty", 4}, {"return_price", 6000}},
});

class ReturnWizardTest : public AuditFixture {
protected:
    void SetUp() override {
        AuditFixture::SetUp();
        signIn(kAdmin);
        shell();
        fresh();
    }
    // A new wizard over the shell, with nothing scripted.
    void fresh() {
        clearSnack();
        if (wizard) nav->pop();
        server.clearScript();
        successes = 0;
        wizard = new CreateReturnScreen(&auth, [this] { ++successes; });
        (void)nav->pushPage(QStringLiteral("/create-return"), wizard);
    }

    template <class T = QWidget> T *find(const char *name) const {
        return wizard ? wizard->findChild<T *>(QString::fromLatin1(name)) : nullptr;
    }
    template <class T = QWidget> QList<T *> all(const char *name) const {
        return wizard ? wizard->findChildren<T *>(QString::fromLatin1(name)) : QList<T *>();
    }
    void click(QAbstractButton *b) {
        ASSERT_TRUE(b);
        QTest::mouseClick(b, Qt::LeftButton);
    }
    bool idle() { return waitFor([&] { return wizard && !wizard->isLoading() && !wizard->isSubmitting(); }); }

    void search(const QString &keyword) {
        auto *field = find<QLineEdit>("keywordField");
        field->clear();
        QTest::keyClicks(field, keyword);
        QTest::keyClick(field, Qt::Key_Return);
        ASSERT_TRUE(idle());
    }
    // Search, then choose the first match; the detail reply is `detailReply`.
    void toStep3(const Json &detailReply) {
        server.enqueue("GET", "returns/search-sale", FakeReply::json(ok(kMatches)));
        server.enqueue("GET", "returns/search-sale", FakeReply::json(detailReply));
        search(QStringLiteral("trx"));
        ASSERT_EQ(wizard->step(), 2);
        click(all<QPushButton>("pickMatch").value(0));
        ASSERT_TRUE(idle());
    }
    // TRX-1 found, one of its first item returned as "rusak", sent and answered with `reply`.
    void sendOneAnswered(const Json &reply) {
        toStep3(detail(Json{{"sale_id", 77}, {"sale_code", "TRX-1"}}, kItems));
        typeQty(0, QStringLiteral("1"));
        find<QPlainTextEdit>("reasonField")->setPlainText(QStringLiteral("rusak"));
        server.enqueue("POST", "returns/process", FakeReply::json(reply));
        click(find<QPushButton>("processButton"));
        ASSERT_TRUE(idle());
    }
    void typeQty(int row, const QString &text) {
        QLineEdit *field = all<QLineEdit>("qtyField").value(row);
        ASSERT_TRUE(field);
        field->selectAll();
        if (text.isEmpty()) QTest::keyClick(field, Qt::Key_Backspace);
        else QTest::keyClicks(field, text);
    }
    QString label(const char *name) const {
        auto *l = find<QLabel>(name);
        return l ? l->text() : QStringLiteral("<none>");
    }
    bool snackIsError() const {
        QFrame *bar = ui::currentSnackBar(nav.get());
        return bar && bar->styleSheet().contains(ui::snackColor(ui::SnackKind::Error).name(QColor::HexArgb));
    }

    QPointer<CreateReturnScreen> wizard;
    int successes = 0;
};

} // namespace

TEST_F(ReturnWizardTest, ReturnsTwoItemsAndSendsTheFormInItsOrder) {
    EXPECT_EQ(label("appBarTitle"), "Tambah Transaksi Retur");
    server.enqueue("GET", "returns/search-sale", FakeReply::json(ok(kMatches)));
    server.enqueue("GET", "returns/search-sale", FakeReply::json(detail(Json{{"sale_id", 77}, {"sale_code", "TRX-1"}}, kItems)));
    server.enqueue("POST", "returns/process", FakeReply::json(Json{{"success", true}}));

    search(QStringLiteral(" trx "));
    EXPECT_EQ(server.lastRequest().apiPath(), "returns/search-sale");
    EXPECT_EQ(server.lastRequest().query, "code=trx&list=1");
    ASSERT_EQ(wizard->step(), 2);
    EXPECT_EQ(label("resultsHeading"), "Hasil Pencarian Transaksi (2)");
    const auto dates = all<QLabel>("matchDate");
    ASSERT_EQ(dates.size(), 2);
    EXPECT_EQ(dates[0]->text(), "Tanggal: 05/03/2025 07:45");
    EXPECT_EQ(dates[1]->text(), "Tanggal: kemarin"); // no date: as received, never "now"
    const auto parties = all<QLabel>("matchParty");
    EXPECT_EQ(parties[0]->text(), "Pihak: Ahmad Hidayat (0812)");
    EXPECT_EQ(parties[1]->text(), "Pihak: Umum ");
    EXPECT_EQ(all<QLabel>("matchTotal")[0]->text(), "Rp 17.000");

    click(all<QPushButton>("pickMatch")[0]);
    ASSERT_TRUE(idle());
    EXPECT_EQ(server.lastRequest().query, "code=TRX-1"); // the detail: `code` alone
    ASSERT_EQ(wizard->step(), 3);
    EXPECT_EQ(label("referenceCode"), "TRX-1");
    EXPECT_EQ(label("referenceEntity"), "Ahmad Hidayat");
    const auto names = all<QLabel>("itemName");
    ASSERT_EQ(names.size(), 3);
    EXPECT_EQ(names[1]->text(), "Kaos Santri");
    EXPECT_EQ(all<QLabel>("itemInfo")[1]->text(), "Harga: Rp 45.000 • Tersedia: 2 pcs");
    EXPECT_FALSE(find<QPushButton>("processButton")->isEnabled());

    typeQty(0, QStringLiteral("2"));
    EXPECT_EQ(label("estimateValue"), "Rp 3.000");
    EXPECT_TRUE(find<QPushButton>("processButton")->isEnabled());
    typeQty(1, QStringLiteral("1"));
    EXPECT_EQ(label("estimateValue"), "Rp 48.000");
    find<QPlainTextEdit>("reasonField")->setPlainText(QStringLiteral("  Roti basi & kaos sobek  "));

    click(find<QPushButton>("processButton"));
    ASSERT_TRUE(waitFor([&] { return !wizard; }));
    const RecordedRequest post = server.requestsTo("returns/process").value(0);
    EXPECT_EQ(post.method, "POST");
    EXPECT_EQ(post.body, "reference_id=77&return_type=sales"
                         "&items%5B0%5D%5Bproduct_id%5D=1&items%5B0%5D%5Bvariant_id%5D=0"
                         "&items%5B0%5D%5Bqty%5D=2.0&items%5B0%5D%5Bprice%5D=1500.0"
                         "&items%5B1%5D%5Bproduct_id%5D=10&items%5B1%5D%5Bvariant_id%5D=72"
                         "&items%5B1%5D%5Bqty%5D=1.0&items%5B1%5D%5Bprice%5D=45000.0"
                         "&reason=Roti+basi+%26+kaos+sobek&user_id=10");
    EXPECT_EQ(successes, 1);
    EXPECT_EQ(nav->currentName(), "/home");
    EXPECT_EQ(snackText(), CreateReturnScreen::kReturnDone);
}

TEST_F(ReturnWizardTest, EveryOutcomeHasItsMessage) {
    struct Case {
        const char *name;
        std::function<void()> act;
        QString text;
        int step;
        bool error = false;
    };
    const Json good = detail(Json{{"sale_id", 77}, {"sale_code", "TRX-1"}}, kItems);
    const QList<Case> cases{
        {"blank keyword", [&] { search(QStringLiteral("   ")); }, CreateReturnScreen::kEnterKeyword, 1},
        {"no match",
         [&] {
             server.enqueue("GET", "returns/search-sale", FakeReply::json(ok(Json::array())));
             search(QStringLiteral("zzz"));
         },
         CreateReturnScreen::kNoMatch, 1},
        {"search refused with a message",
         [&] {
             server.enqueue("GET", "returns/search-sale", FakeReply::json(Json{{"success", false}, {"message", "Server sibuk"}}, 500));
             search(QStringLiteral("trx"));
         },
         QStringLiteral("Server sibuk"), 1},
        {"search data that is no list",
         [&] {
             server.enqueue("GET", "returns/search-sale", FakeReply::json(Json{{"success", true}, {"data", Json::object()}}));
             search(QStringLiteral("trx"));
         },
         CreateReturnScreen::kSearchFailed, 1},
        {"detail failed", [&] { toStep3(Json{{"status", "error"}}); }, CreateReturnScreen::kDetailFailed, 2},
        // A code too long to be taken whole reads as none: nothing is asked by an empty code.
        {"a match whose code cannot be read",
         [&] {
             Json matches = kMatches;
             matches[0]["code"] = std::string(5000, 'T');
             server.enqueue("GET", "returns/search-sale", FakeReply::json(ok(matches)));
             search(QStringLiteral("trx"));
             ASSERT_EQ(wizard->step(), 2);
             click(all<QPushButton>("pickMatch").value(0));
             ASSERT_TRUE(idle());
         },
         CreateReturnScreen::kDetailFailed, 2},
        {"nothing to return",
         [&] {
             toStep3(good);
             awaitTask(wizard->submitReturn());
         },
         CreateReturnScreen::kPickAnItem, 3},
        {"a reference without its id",
         [&] {
             toStep3(detail(Json{{"sale_code", "TRX-1"}}, kItems));
             typeQty(0, QStringLiteral("1"));
             click(find<QPushButton>("processButton"));
         },
         CreateReturnScreen::kPickAnItem, 3},
        {"refused without a message", [&] { sendOneAnswered(Json{{"success", false}}); }, CreateReturnScreen::kReturnFailed, 3, true},
        {"refused with a message",
         [&] { sendOneAnswered(Json{{"success", false}, {"message", "Jumlah retur melebihi sisa"}}); },
         QStringLiteral("Jumlah retur melebihi sisa"), 3, true},
        {"a no inside data alone",
         [&] { sendOneAnswered(Json{{"data", Json{{"status", "failed"}, {"message", "Retur ditolak"}}}}); },
         QStringLiteral("Retur ditolak"), 3, true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        fresh();
        const int requestsBefore = server.requestCount();
        c.act();
        ASSERT_TRUE(wizard);
        EXPECT_EQ(snackText(), c.text);
        EXPECT_EQ(wizard->step(), c.step);
        EXPECT_EQ(snackIsError(), c.error);
        EXPECT_EQ(successes, 0);
        if (QString::fromLatin1(c.name) == QLatin1String("blank keyword")) EXPECT_EQ(server.requestCount(), requestsBefore);
        if (QString::fromLatin1(c.name) == QLatin1String("a match whose code cannot be read"))
            EXPECT_EQ(server.requestCount(), requestsBefore + 1); // the search alone
        if (c.text == CreateReturnScreen::kPickAnItem) EXPECT_TRUE(server.requestsTo("returns/process").isEmpty());
        if (c.error) { // a failed return keeps what was typed
            EXPECT_EQ(all<QLineEdit>("qtyField")[0]->text(), "1");
            EXPECT_EQ(find<QPlainTextEdit>("reasonField")->toPlainText(), "rusak");
        }
    }
}

// A return answered with nothing readable (an object without markers, a list, a yes and a no
// at once, `status` "success" without the `success` true a return is taken on) may have been
// booked: the form stays, the history reloads, and the same return goes again only after the
// user confirms.
TEST_F(ReturnWizardTest, AReturnWithoutAReadableAnswerAsksBeforeItGoesAgain) {
    // Each with the server's own words the user sees beside the warning.
    // (A list could not be read as an answer; the others were read but said no one thing.)
    const std::tuple<Json, QString, QString> replies[] = {
        {Json::object(), QString(), QStringLiteral("tidak jelas")},
        {Json::array({Json{{"success", true}}}), QString(), QStringLiteral("tidak dapat dibaca")},
        {Json{{"success", true}, {"status", "error"}, {"message", "Retur ditolak"}}, QStringLiteral("Retur ditolak"),
         QStringLiteral("tidak jelas")},
        {Json{{"success", true}, {"data", Json{{"status", "failed"}}}}, QString(), QStringLiteral("tidak jelas")},
        {Json{{"success", true}, {"data", Json{{"data", Json{{"status", "failed"}}}}}}, QString(), QStringLiteral("tidak jelas")},
        {Json{{"status", "success"}, {"message", "Retur dicatat"}}, QStringLiteral("Retur dicatat"), QStringLiteral("tidak jelas")},
    };
    for (const auto &[unreadable, words, why] : replies) {
        SCOPED_TRACE(unreadable.dump());
        fresh();
        server.clearRequests();
        sendOneAnswered(unreadable);
        EXPECT_EQ(snackText(), QStringLiteral("Jawaban server ") + why + QStringLiteral(": Retur mungkin sudah tercatat. "
                                              "Periksa daftar sebelum mengirim lagi.") +
                                   (words.isEmpty() ? QString() : QStringLiteral(" Pesan server: ") + words));
        EXPECT_TRUE(snackIsError());
        EXPECT_EQ(successes, 1) << "the history reloads";
        EXPECT_EQ(wizard->step(), 3);
        EXPECT_EQ(all<QLineEdit>("qtyField")[0]->text(), "1");

        const auto answer = [&](bool yes) {
            QDialog *d = nullptr;
            if (!waitFor([&] { return (d = ui::findOpenDialog(QStringLiteral("confirmDialog"))) != nullptr; })) return false;
            EXPECT_EQ(d->findChild<QLabel *>(QStringLiteral("dialogTitle"))->text(), ui::ResendGuard::kAskTitle);
            QTest::mouseClick(d->findChild<QPushButton *>(yes ? "dialogOk" : "dialogCancel"), Qt::LeftButton);
            return true;
        };
        click(find<QPushButton>("processButton"));
        ASSERT_TRUE(answer(false));
        QTest::qWait(100);
        EXPECT_EQ(server.requestsTo("returns/process").size(), 1);

        server.enqueue("POST", "returns/process", FakeReply::json(Json{{"success", true}}));
        click(find<QPushButton>("processButton"));
        ASSERT_TRUE(answer(true));
        ASSERT_TRUE(waitFor([&] { return server.requestsTo("returns/process").size() == 2; }));
        EXPECT_EQ(server.requestsTo("returns/process")[0].body, server.requestsTo("returns/process")[1].body);
        // Booked at last: the next return of the same items goes without a question once this
        // answer is read.
        ASSERT_TRUE(waitFor([&] { return successes == 2; }));
    }
}

TEST_F(ReturnWizardTest, StepsMoveByTheirButtonsAndBackKeepsWhatWasEntered) {
    const Json reply = detail(Json{{"sale_id", 77}, {"sale_code", "TRX-1"}}, kItems);
    toStep3(reply);
    ASSERT_EQ(wizard->step(), 3);
    EXPECT_EQ(find<QWidget>("stepCircle1")->property("state"), "done");
    EXPECT_EQ(find<QWidget>("stepCircle3")->property("state"), "current");
    typeQty(0, QStringLiteral("2"));
    find<QPlainTextEdit>("reasonField")->setPlainText(QStringLiteral("rusak"));

    click(find<QToolButton>("backButton"));
    EXPECT_EQ(wizard->step(), 2);
    // Coming back to step 3 takes a new detail request, and every quantity starts at 0 again.
    server.enqueue("GET", "returns/search-sale", FakeReply::json(reply));
    click(all<QPushButton>("pickMatch")[0]);
    ASSERT_TRUE(idle());
    EXPECT_EQ(wizard->step(), 3);
    EXPECT_EQ(all<QLineEdit>("qtyField")[0]->text(), "");
    EXPECT_EQ(wizard->estimate(), 0.0);
    EXPECT_EQ(find<QPlainTextEdit>("reasonField")->toPlainText(), "rusak");

    click(find<QPushButton>("otherTransactionButton"));
    EXPECT_EQ(wizard->step(), 2);
    click(find<QPushButton>("changeSearchButton"));
    EXPECT_EQ(wizard->step(), 1);
    EXPECT_EQ(find<QWidget>("stepCircle1")->property("state"), "current");
    EXPECT_EQ(find<QLineEdit>("keywordField")->text(), "trx");
    EXPECT_EQ(wizard->searchResults().size(), 2u);

    // Back on step 1 closes the page, without a request and without onSuccess.
    const int requests = server.requestCount();
    click(find<QToolButton>("backButton"));
    ASSERT_TRUE(waitFor([&] { return !wizard; }));
    EXPECT_EQ(nav->currentName(), "/home");
    EXPECT_EQ(server.requestCount(), requests);
    EXPECT_EQ(successes, 0);
}

// The grey of a later step and the white "PROSES RETUR" on the band stay as they are in the light
// theme; in the dark one they take the theme's colours instead of glaring: a later step on the
// disabled fill with its number in the muted text, the button on the card's colour. A disabled
// button takes the theme's disabled fill in either theme.
TEST_F(ReturnWizardTest, TheStepsAndTheProcessButtonTakeTheDarkThemesColours) {
    const test_support::AppLookGuard look;
    const Json reply = detail(Json{{"sale_id", 77}, {"sale_code", "TRX-1"}}, kItems);
    const auto centreOf = [&](const char *name) {
        // As it shows on the page, over what stands behind it.
        QWidget *w = find(name);
        const QPoint at = w->mapTo(wizard.data(), QPoint(6, w->height() / 2));
        return wizard->grab(QRect(at, QSize(1, 1))).toImage().pixelColor(0, 0).name().toStdString();
    };
    const auto hex = [](const QColor &c) { return c.name().toStdString(); };
    for (const ThemeData &theme : {AppTheme::lightTheme(), AppTheme::darkTheme()}) {
        SCOPED_TRACE(theme.dark ? "dark" : "light");
        AppTheme::apply(theme, qApp);
        fresh();
        EXPECT_EQ(centreOf("stepCircle3"), hex(theme.dark ? theme.disabledFill : QColor(0xFF94A3B8)));
        const QString digit = find("stepCircle3")->findChild<QLabel *>(QStringLiteral("stepNumber"))->styleSheet();
        EXPECT_TRUE(digit.contains(theme.dark ? theme.secondaryText.name() : QStringLiteral("#ffffff"))) << digit.toStdString();
        // A search that runs disables its button.
        server.enqueue("GET", "returns/search-sale", FakeReply::json(ok(kMatches)).withDelay(300));
        QTest::keyClicks(find<QLineEdit>("keywordField"), QStringLiteral("trx"));
        click(find<QPushButton>("searchButton"));
        ASSERT_FALSE(find<QPushButton>("searchButton")->isEnabled());
        EXPECT_EQ(centreOf("searchButton"), hex(theme.disabledFill));
        ASSERT_TRUE(idle());
        click(find<QPushButton>("changeSearchButton"));
        toStep3(reply);
        ASSERT_EQ(wizard->step(), 3);
        EXPECT_EQ(centreOf("processButton"), hex(theme.disabledFill)) << "nothing to return yet";
        typeQty(0, QStringLiteral("1"));
        ASSERT_TRUE(find<QPushButton>("processButton")->isEnabled());
        EXPECT_EQ(centreOf("processButton"), hex(theme.dark ? theme.card : QColor(Qt::white)));
    }
}

TEST_F(ReturnWizardTest, OnlyTheLatestDetailReplyReachesStepThree) {
    server.enqueue("GET", "returns/search-sale", FakeReply::json(ok(kMatches)));
    search(QStringLiteral("trx"));
    ASSERT_EQ(wizard->step(), 2);
    // The first pick's reply comes only after the second's has been shown.
    const auto firstAnswered = std::make_shared<ReplyGate>();
    server.on("GET", "returns/search-sale", [firstAnswered](const RecordedRequest &r) {
        const bool first = r.queryValue(QStringLiteral("code")) == QStringLiteral("TRX-1");
        FakeReply reply = FakeReply::json(detail(Json{{"sale_id", first ? 1 : 2}, {"sale_code", first ? "TRX-1" : "TRX-2"}}, kItems));
        return first ? std::move(reply).heldBy(firstAnswered) : reply;
    });
    const auto picks = all<QPushButton>("pickMatch");
    click(picks[0]);
    click(picks[1]); // "Pilih" stays usable while a request runs
    ASSERT_TRUE(waitFor([&] { return wizard->step() == 3; }));
    EXPECT_EQ(label("referenceCode"), "TRX-2");
    firstAnswered->open();
    ASSERT_TRUE(waitFor([] { return api_activity::requestsRunning() == 0; })); // the first reply has come
    EXPECT_EQ(server.requestsTo("returns/search-sale").size(), 3);
    EXPECT_EQ(label("referenceCode"), "TRX-2");
    EXPECT_EQ(json::textOf(wizard->reference(), "sale_id"), "2");
    EXPECT_FALSE(wizard->isLoading());
}

TEST_F(ReturnWizardTest, TheKeywordTravelsWholeAsOneQueryValue) {
    click(find<QPushButton>("typePurchase"));
    EXPECT_EQ(wizard->returnType(), "purchase");
    EXPECT_EQ(find<QLineEdit>("keywordField")->placeholderText(), "Cari No. Invoice / Nama / No. HP Supplier...");
    server.enqueue("GET", "returns/search-purchase", FakeReply::json(ok(Json::array())));
    search(QStringLiteral("INV+1&list=0#x"));
    const RecordedRequest r = server.lastRequest();
    EXPECT_EQ(r.apiPath(), "returns/search-purchase");
    EXPECT_EQ(r.queryValue(QStringLiteral("code")), QStringLiteral("INV+1&list=0#x"));
    EXPECT_EQ(r.queryItems().size(), 2);
    EXPECT_EQ(r.queryValue(QStringLiteral("list")), QStringLiteral("1"));
    click(find<QPushButton>("typeSales"));
    EXPECT_EQ(find<QLineEdit>("keywordField")->placeholderText(), "Cari No. Nota / Nama / No. HP Customer...");
    EXPECT_EQ(find<QLineEdit>("keywordField")->text(), "INV+1&list=0#x"); // a type change keeps the keyword
}

TEST_F(ReturnWizardTest, QuantitiesStayWithinWhatIsReturnable) {
    Json items = kItems;
    items.push_back(Json{{"product_id", 6}, {"product_name", "Susu"}, {"available_qty", 0}, {"return_price", 7500}});
    items.push_back(Json{{"product_id", 7}, {"product_name", "Hadiah"}, {"available_qty", 5}, {"return_price", 0}});
    items.push_back(Json{{"product_id", 8}, {"product_name", "Banyak"}, {"available_qty", 1e308}, {"return_price", 100}});
    items.push_back(Json{{"product_id", 9}, {"product_name", "Separuh"}, {"available_qty", 2.5}, {"return_price", 100}});
    items.push_back(Json{{"product_id", 10}, {"product_name", "Ribuan"}, {"available_qty", "5.000"}, {"return_price", 100}});
    toStep3(detail(Json{{"sale_id", 77}, {"sale_code", "TRX-1"}}, items));
    ASSERT_EQ(wizard->step(), 3);
    // A quantity past any count, or one that does not read, has no whole number to show (nor
    // one cast past 64 bits), and nothing of it is returned.
    EXPECT_EQ(all<QLabel>("itemInfo")[5]->text(), "Harga: Rp 100 \u2022 Tersedia: \u2014 pcs");
    EXPECT_EQ(all<QLabel>("itemInfo")[7]->text(), "Harga: Rp 100 \u2022 Tersedia: \u2014 pcs");
    for (const int row : {5, 7}) {
        wizard->updateQty(row, QStringLiteral("1"));
        EXPECT_EQ(wizard->items()[size_t(row)]["return_qty"], 0.0) << row;
    }
    // What is shown as available is what can be returned: whole units.
    EXPECT_EQ(all<QLabel>("itemInfo")[6]->text(), "Harga: Rp 100 \u2022 Tersedia: 2 pcs");
    struct Case {
        int row;
        QString typed;
        double stored;
        QString shown;
        bool fraction; // the fraction is dropped, and said so
    };
    const Case cases[] = {{0, "10", 3, "3", false}, {0, "2", 2, "2", false}, {0, "1.5", 1, "1", true},
                          {0, "", 0, "", false},    {6, "3", 2, "2", false}, {6, "2.5", 2, "2", true}};
    for (const Case &c : cases) {
        clearSnack();
        typeQty(c.row, c.typed);
        EXPECT_DOUBLE_EQ(wizard->items()[size_t(c.row)]["return_qty"].get<double>(), c.stored) << c.typed.toStdString();
        EXPECT_EQ(all<QLineEdit>("qtyField")[c.row]->text(), c.shown) << c.typed.toStdString();
        EXPECT_EQ(snackText() == CreateReturnScreen::kWholeQuantity, c.fraction) << c.typed.toStdString();
    }
    // The body carries whole units within what is available, whatever the items say.
    Json stale = wizard->items();
    stale[6]["return_qty"] = 2.5;
    stale[0]["return_qty"] = 7;
    const Json body = returns::returnRequest(Json{{"sale_id", 77}}, QStringLiteral("sales"), stale, QString(), Json());
    EXPECT_EQ(body["items"][0]["qty"], 3.0);
    EXPECT_EQ(body["items"].back()["qty"], 2.0);
    typeQty(6, QString());
    wizard->updateQty(0, QStringLiteral("-2"));
    EXPECT_EQ(wizard->items()[0]["return_qty"].get<double>(), 0.0);
    EXPECT_EQ(all<QLineEdit>("qtyField")[0]->text(), "0");
    wizard->updateQty(0, QStringLiteral("abc"));
    EXPECT_EQ(wizard->items()[0]["return_qty"].get<double>(), 0.0);

    // Nothing left: the row is greyed and its field disabled.
    EXPECT_FALSE(all<QLineEdit>("qtyField")[3]->isEnabled());
    // A free item adds nothing: alone it leaves the button disabled.
    typeQty(4, QStringLiteral("2"));
    EXPECT_EQ(wizard->estimate(), 0.0);
    EXPECT_FALSE(find<QPushButton>("processButton")->isEnabled());
}

// A refund price the wizard could not read as the server meant it: the item is marked, its
// quantity stays 0 whatever is typed, and it never goes out, while a readable item beside it
// does. With only such items left, processing says why nothing is returned.
TEST_F(ReturnWizardTest, AnUnreadableReturnPriceIsMarkedAndNeverPosted) {
    const std::vector<std::pair<const char *, std::optional<Json>>> unreadable = {
        {"thousands grouped", Json("5.000")},
        {"no number", Json("abc")},
        {"null", Json(nullptr)},
        {"absent", std::nullopt},
        {"negative", Json(-1500)},
        {"out of range", Json(1e300)},
        {"another kind", Json::object({{"value", 1500}})},
    };
    Json items = Json::array({kItems[0]});
    for (size_t i = 0; i < unreadable.size(); ++i) {
        Json item{{"product_id", 100 + int(i)}, {"product_name", unreadable[i].first}, {"available_qty", 2}};
        if (unreadable[i].second) item["return_price"] = *unreadable[i].second;
        items.push_back(std::move(item));
    }
    const Json reference{{"sale_id", 77}, {"sale_code", "TRX-1"}};
    toStep3(detail(reference, items));
    ASSERT_EQ(wizard->step(), 3);
    const auto infos = all<QLabel>("itemInfo");
    const auto fields = all<QLineEdit>("qtyField");
    ASSERT_EQ(fields.size(), int(items.size()));
    EXPECT_EQ(infos[0]->text(), "Harga: Rp 1.500 • Tersedia: 3 pcs");
    for (int i = 1; i < fields.size(); ++i) {
        SCOPED_TRACE(unreadable[size_t(i - 1)].first);
        EXPECT_EQ(infos[i]->text(), "Harga tidak valid • Tersedia: 2 pcs");
        EXPECT_FALSE(fields[i]->isEnabled());
        wizard->updateQty(i, QStringLiteral("2"));
        EXPECT_EQ(wizard->items()[size_t(i)]["return_qty"].get<double>(), 0.0);
    }
    typeQty(0, QStringLiteral("2"));
    EXPECT_EQ(label("estimateValue"), "Rp 3.000");
    server.enqueue("POST", "returns/process", FakeReply::json(Json{{"success", true}}));
    click(find<QPushButton>("processButton"));
    ASSERT_TRUE(waitFor([&] { return !wizard; }));
    EXPECT_EQ(server.requestsTo("returns/process").value(0).body,
              "reference_id=77&return_type=sales"
              "&items%5B0%5D%5Bproduct_id%5D=1&items%5B0%5D%5Bvariant_id%5D=0"
              "&items%5B0%5D%5Bqty%5D=2.0&items%5B0%5D%5Bprice%5D=1500.0"
              "&reason=&user_id=10");

    // Only such items, beside one with nothing left: nothing is posted, and the message says why.
    fresh();
    items.erase(0);
    items.push_back(Json{{"product_id", 9}, {"product_name", "Habis"}, {"available_qty", 0}, {"return_price", 1500}});
    toStep3(detail(reference, items));
    EXPECT_FALSE(find<QPushButton>("processButton")->isEnabled());
    awaitTask(wizard->submitReturn());
    EXPECT_EQ(snackText(), CreateReturnScreen::kInvalidReturnPrice);
    EXPECT_TRUE(snackIsError());
    EXPECT_EQ(server.requestsTo("returns/process").size(), 1) << "only the first wizard's";
}
