// The expense and income journals: paging and numbering, rows, the entry form's checks and
// exact bodies, saves answered late, deletes, and failed loads.
#include <QComboBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QToolButton>
#include <climits>

#include "core/ui/resend_guard.h"
#include "core/ui/page_bar.h"
#include "finance_fixture.h"
#include "screens/finance/journal_form.h"
#include "screens/finance/journal_screen.h"
#include "widgets/layout/page_table.h"

using namespace finance_test;

namespace {

// Ids run on from firstId, and only id and name differ between entries: entries(50, 51) gives ids
// 51 to 100. The keys are the expense ones, so income tests spell out their own rows.
Json entries(int count, int firstId) {
    Json out = Json::array();
    for (int i = 0; i < count; ++i)
        out.push_back(Json{{"expense_id", firstId + i}, {"expense_name", "Biaya " + std::to_string(firstId + i)},
                           {"category", "Listrik"}, {"expense_date", "2025-03-02"}, {"amount", 1000}});
    return out;
}

// lastPage is Json rather than int so that a test can send what a server might: the text "3", or a
// number too large for 32 bits.
FakeReply page(const Json &items, Json lastPage) {
    return okData(Json{{"items", items}, {"last_page", std::move(lastPage)}});
}

// Each test drives a real screen against the scripted server and reads the result back from the
// widgets and the recorded requests. The list load made by openJournal() is request 0 of its path,
// so in a test that opens one page the first POST is request 1.
class JournalTest : public FinanceFixture {
protected:
    void SetUp() override {
        FinanceFixture::SetUp();
        signIn();
    }
    // Opens a screen of type T with `first` as the answer to its opening load, and returns once
    // that load is over. The screen gets the fixture's clock, which fixes "today" at 2025-03-04
    // for the default period and the form's date.
    template <class T>
    T *openJournal(const char *path, FakeReply first) {
        // The answer has to be queued before the screen exists, because opening the page is what
        // sends the request.
        server.enqueue("GET", QString::fromLatin1(path), std::move(first));
        auto *screen = host(new T(&provider, nullptr, [this] { return now; }));
        // EXPECT rather than ASSERT: a GoogleTest ASSERT returns without a value, which a function
        // returning a pointer cannot do.
        EXPECT_TRUE(waitFor([&] { return !screen->isLoading(); }));
        return screen;
    }
    // Reads one cell from each row in the window, top to bottom. A row lacking that label gives
    // "(none)", so the positions still match the rows and a missing label cannot be taken for an
    // empty one. It searches the whole window, so two journals open at once would be mixed
    // together.
    QStringList column(const char *cell) const {
        QStringList out;
        for (QWidget *row : window.findChildren<QWidget *>(QStringLiteral("journalRow"))) {
            auto *l = row->findChild<QLabel *>(QString::fromLatin1(cell));
            out << (l ? l->text() : QStringLiteral("(none)"));
        }
        return out;
    }
    // An index past the last row gives nullptr, not an assertion, so a test has to be sure of its
    // rows before it uses the result.
    QWidget *row(int i) const { return window.findChildren<QWidget *>(QStringLiteral("journalRow")).value(i); }
    // Finds the button by its `page` property rather than by its text, and gives nullptr when the
    // bar does not currently offer that number.
    QPushButton *pageButton(int number) const {
        for (auto *b : window.findChildren<QPushButton *>(QStringLiteral("pageBarNumber")))
            if (b->property("page").toInt() == number) return b;
        return nullptr;
    }
    // A request without a page parameter gives an empty string, which fails the comparison in the
    // test instead of throwing.
    QString pageOf(const RecordedRequest &r) const { return r.queryValue(QStringLiteral("page")).value_or(QString()); }

    // The open entry form's parts.
    JournalForm *form() { return qobject_cast<JournalForm *>(dialog("journalForm")); }
    // The expense page with no entries, and its form opened for a new one.
    JournalForm *newExpenseForm() {
        openJournal<ExpenseScreen>("finance/expenses", page(Json::array(), 1));
        click("journalAdd");
        return form();
    }
    // Sets the name and amount only. Category, date and notes keep what the form opened with,
    // which is why the bodies expected of new expenses carry category=Operasional and today's
    // date.
    void fill(JournalForm *f, const QString &name, const QString &amount) {
        type(f->findChild<QLineEdit *>("journalName"), name);
        type(f->findChild<QLineEdit *>("journalAmount"), amount);
    }
    void save(JournalForm *f) { click(f->findChild<QPushButton *>("journalSave")); }
    // Pressing save again after an unknown outcome asks "Kirim Lagi?"; "Batal" sends nothing, so
    // `path` has had its one POST only.
    void savingAgainAsksAndBatalSendsNothing(JournalForm *f, const char *path) {
        save(f);
        QDialog *ask = dialog("confirmDialog");
        // A failed ASSERT leaves this helper only; the calling test carries on, though it is still
        // marked as failed.
        ASSERT_NE(ask, nullptr);
        EXPECT_EQ(ask->findChild<QLabel *>("dialogTitle")->text(), ui::ResendGuard::kAskTitle);
        click(ask->findChild<QPushButton *>("dialogCancel"));
        // There is no event to wait for when nothing should happen, so a fixed pause gives an
        // unwanted request time to arrive before the count.
        QTest::qWait(100);
        int posts = 0;
        // List loads use the same path, so only the POSTs are counted; the comparison adds 1 for
        // each of them and 0 for a GET.
        for (const RecordedRequest &r : server.requestsTo(QString::fromLatin1(path))) posts += r.method == "POST";
        EXPECT_EQ(posts, 1);
    }
};

} // namespace

// Row numbers continue across pages: with 50 to a page, row i of page p shows (p - 1) * 50 + i, so
// page 2 starts at 51 and page 3 at 101.
TEST_F(JournalTest, PagesNumberOnAndThePageBarLoadsWhatItShows) {
    auto *screen = openJournal<ExpenseScreen>("finance/expenses", page(entries(50, 1), 3));
    // The period a page opens with runs from the first of the month to the clock's today.
    EXPECT_EQ(server.lastRequest().query, "user_id=12&start_date=2025-03-01&end_date=2025-03-04&page=1&per_page=50");
    EXPECT_EQ(column("journalRowNo").first(), QStringLiteral("1"));
    EXPECT_EQ(column("journalRowNo").last(), QStringLiteral("50"));
    ASSERT_NE(find<ui::PageBar>("pageBar"), nullptr);
    EXPECT_FALSE(find<QToolButton>("pageBarPrevious")->isEnabled());

    server.enqueue("GET", "finance/expenses", page(entries(50, 51), 3));
    click("pageBarNext");
    // Waiting for the load to end is not enough by itself: the screen was also idle on page 1
    // before the click.
    ASSERT_TRUE(waitFor([&] { return !screen->isLoading() && screen->currentPage() == 2; }));
    EXPECT_EQ(pageOf(server.lastRequest()), "2");
    EXPECT_EQ(column("journalRowNo").first(), QStringLiteral("51"));

    // last_page comes as text this time and has to count as the number 3, or the next button would
    // not be disabled on this page.
    server.enqueue("GET", "finance/expenses", page(entries(3, 101), "3"));
    click(pageButton(3));
    ASSERT_TRUE(waitFor([&] { return !screen->isLoading() && screen->currentPage() == 3; }));
    EXPECT_EQ(column("journalRowNo"), (QStringList{"101", "102", "103"}));
    EXPECT_FALSE(find<QToolButton>("pageBarNext")->isEnabled());

    // The highlighted number loads the same page again.
    server.enqueue("GET", "finance/expenses", page(entries(3, 101), 3));
    click(pageButton(3));
    // The page number stays at 3 throughout, so the end of the load is all there is to wait for
    // here.
    ASSERT_TRUE(waitFor([&] { return !screen->isLoading(); }));
    EXPECT_EQ(pageOf(server.lastRequest()), "3");

    // A page that comes back empty (its last entry went elsewhere) gives way to the one before.
    server.enqueue("GET", "finance/expenses", page(Json::array(), 2));
    server.enqueue("GET", "finance/expenses", page(entries(50, 51), 2));
    click(pageButton(3));
    ASSERT_TRUE(waitFor([&] { return !screen->isLoading() && screen->currentPage() == 2; }));
    EXPECT_EQ(pageOf(server.lastRequest()), "2");
    EXPECT_EQ(column("journalRowNo").first(), QStringLiteral("51"));

    // Scrolling down folds the add button to its icon; back up unfolds it.
    settle(50);
    auto *bar = find<QScrollArea>("journalList")->verticalScrollBar();
    // With a maximum of 0 the rows would all fit, setValue() would move nothing, and the folding
    // would go untested. The settle() before it gives the layout time to produce the scroll range.
    ASSERT_GT(bar->maximum(), 0);
    bar->setValue(bar->maximum());
    EXPECT_FALSE(screen->fabExtended());
    EXPECT_TRUE(find<QPushButton>("journalAdd")->text().isEmpty());
    bar->setValue(0);
    EXPECT_TRUE(screen->fabExtended());
    EXPECT_EQ(find<QPushButton>("journalAdd")->text(), QStringLiteral("Tambah"));

    // A preset goes back to page 1 of its period.
    server.enqueue("GET", "finance/expenses", page(entries(2, 1), 1));
    click("presetToday");
    ASSERT_TRUE(waitFor([&] { return !screen->isLoading() && screen->currentPage() == 1; }));
    EXPECT_EQ(server.lastRequest().query, "user_id=12&start_date=2025-03-04&end_date=2025-03-04&page=1&per_page=50");
    EXPECT_EQ(find<ui::PageBar>("pageBar"), nullptr); // one page: no bar
}

// Stepping back from an empty page happens once per load. Without that limit, a server that claims
// a huge last page and sends nothing would be asked for page after page.
TEST_F(JournalTest, AServerWhosePagesAllComeBackEmptyIsNotWalkedDown) {
    // A last page beyond 32 bits is held to the largest page rather than wrapped round.
    auto *screen = openJournal<ExpenseScreen>("finance/expenses", page(entries(50, 1), Json(std::int64_t(4294967297))));
    EXPECT_EQ(screen->lastPage(), INT_MAX);
    server.enqueue("GET", "finance/expenses", page(entries(2, 1), INT_MAX));
    click(pageButton(INT_MAX));
    ASSERT_TRUE(waitFor([&] { return !screen->isLoading() && screen->currentPage() == INT_MAX; }));
    // (2147483647 - 1) * 50 + 1 = 107374182301. The row number is far beyond 32 bits, so it has to
    // be worked out in a wider type than the page number.
    EXPECT_EQ(column("journalRowNo"), (QStringList{"107374182301", "107374182302"}));

    // The highlighted number loads its page again, which has emptied.
    server.clearRequests();
    // A standing answer rather than a queued one: however many pages the screen asks for, each
    // comes back empty, so nothing but the screen itself can end the walk.
    server.on("GET", "finance/expenses", page(Json::array(), INT_MAX));
    click(pageButton(INT_MAX));
    ASSERT_TRUE(waitFor([&] { return !screen->isLoading() && server.requestsTo("finance/expenses").size() >= 2; }));
    // The wait above is already satisfied by two requests; this pause gives a third one time to
    // show up before the exact count.
    settle(300);
    // The last page, then the one before, and no further.
    const auto asked = server.requestsTo("finance/expenses");
    ASSERT_EQ(asked.size(), 2);
    EXPECT_EQ(pageOf(asked[0]), QString::number(INT_MAX));
    EXPECT_EQ(pageOf(asked[1]), QString::number(INT_MAX - 1));
    EXPECT_EQ(screen->currentPage(), INT_MAX - 1);
    EXPECT_TRUE(screen->items().empty());
}

// Entries with missing or unreadable fields still get a row. The third expense is not even an
// object, only a piece of text, and is drawn with every cell at its fallback rather than dropped
// or breaking the list.
TEST_F(JournalTest, RowsShowTheirFallbacksAndIncomeLabels) {
    openJournal<ExpenseScreen>("finance/expenses", page(Json::parse(R"([
        {"expense_id":1,"expense_name":"Sewa","expense_date":"2025-07-09 14:30:00","amount":"750.00"},
        {"expense_id":2,"category":"Transport","expense_date":"kemarin"},
        "rusak"])"), 1));
    EXPECT_EQ(column("journalRowName"), (QStringList{"Sewa", "-", "-"}));
    EXPECT_EQ(column("journalRowCategory"), (QStringList{"-", "Transport", "-"}));
    // The time after the date is dropped, and a date that does not parse shows as "-" instead of
    // its raw text.
    EXPECT_EQ(column("journalRowDate"), (QStringList{"09 Jul 2025", "-", "-"}));
    EXPECT_EQ(column("journalRowAmount"), (QStringList{"Rp 750", "Rp 0", "Rp 0"}));
    // column() looks through the whole window, so the expense rows have to be gone before the
    // income rows are read.
    delete find("expenseScreen");

    // An amount left out is 0; one that stands but is no number (null, grouped in thousands) is
    // unknown, never Rp 0 nor Rp 5.
    openJournal<IncomeScreen>("finance/incomes", page(Json::parse(R"([
        {"income_id":1,"income_name":"Hibah yayasan","category":"hibah","income_date":"2025-03-01","amount":500000},
        {"income_id":2,"income_name":"Tanpa kategori"},
        {"income_id":3,"income_name":"Ongkos","category":"transport","amount":null},
        {"income_id":4,"income_name":"Kantin","category":"hibah","amount":"5.000"}])"), 1));
    // A known key shows its label, a missing category shows "Lainnya", and a key without a label
    // is shown just as it was sent.
    EXPECT_EQ(column("journalRowCategory"), (QStringList{"Hibah / Sumbangan", "Lainnya", "transport", "Hibah / Sumbangan"}));
    EXPECT_EQ(column("journalRowDate"), (QStringList{"01 Mar 2025", "-", "-", "-"}));
    EXPECT_EQ(column("journalRowAmount"), (QStringList{"Rp 500.000", "Rp 0", "—", "—"}));
    EXPECT_EQ(server.requestsTo("finance/incomes").size(), 1);
}

// The error panel and the empty panel exclude each other: a failed load must not look like a
// period without income. The retry then gets a valid empty page, and only at that point does the
// empty text appear.
TEST_F(JournalTest, AFailedLoadSaysWhyInsteadOfAnEmptyJournal) {
    openJournal<IncomeScreen>("finance/incomes", FakeReply::json(j(R"({"success":false})"), 500));
    EXPECT_TRUE(shown("journalError"));
    EXPECT_EQ(textOf("journalErrorText"), QStringLiteral("Gagal memuat pemasukan: Server error: 500"));
    EXPECT_FALSE(shown("journalEmpty"));
    server.enqueue("GET", "finance/incomes", page(Json::array(), 1));
    click("journalErrorRetry");
    ASSERT_TRUE(waitFor([&] { return shown("journalEmpty"); }));
    EXPECT_EQ(textOf("journalEmptyText"), QStringLiteral("Belum ada pemasukan"));
}

// A refused entry sends nothing and leaves the form open; an accepted one closes it and reloads
// the list. The request counts show this: 1 after all the refusals, 3 after the save and its
// reload.
TEST_F(JournalTest, TheEntryFormChecksNameThenAmountAndSendsTheNewEntry) {
    JournalForm *f = newExpenseForm();
    ASSERT_NE(f, nullptr);
    EXPECT_EQ(f->findChild<QLabel *>("journalFormTitle")->text(), QStringLiteral("Tambah Pengeluaran"));
    EXPECT_EQ(f->findChild<QPushButton *>("journalDate")->text(), QStringLiteral("04 Mar 2025"));

    // The first case has both a blank name and a bad amount, so its message shows that the name is
    // checked first. "50.000" has a message of its own, unlike "50,000", since it can be read as
    // 50 or as fifty thousand.
    const struct { const char *name, *amount; QString refusal; } refusals[] = {
        {"   ", "abc", QStringLiteral("Nama pengeluaran wajib diisi")},
        {"A", "", JournalForm::kAmountInvalid},
        {"A", "0", JournalForm::kAmountInvalid},
        {"A", "50,000", JournalForm::kAmountInvalid},
        {"A", "50.000", JournalForm::kAmountGrouped},
    };
    for (const auto &c : refusals) {
        clearSnack();
        fill(f, QString::fromLatin1(c.name), QString::fromLatin1(c.amount));
        save(f);
        EXPECT_EQ(snackText(), c.refusal) << c.name << "/" << c.amount;
        EXPECT_TRUE(snackIs(ui::SnackKind::Normal));
        EXPECT_TRUE(f->isVisible());
    }
    QTest::keyClick(f, Qt::Key_Escape);
    EXPECT_TRUE(f->isVisible()); // Escape does not close it
    EXPECT_EQ(server.requestsTo("finance/expenses").size(), 1); // the list only

    server.enqueue("POST", "finance/expenses", FakeReply::json(j(R"({"success":true})")));
    server.enqueue("GET", "finance/expenses", page(entries(1, 9), 1));
    fill(f, QStringLiteral("Listrik Maret"), QStringLiteral(" 75000 "));
    save(f);
    ASSERT_TRUE(waitFor([&] { return snackText() == QLatin1String("Pengeluaran berhasil disimpan"); }));
    // A new entry sends `expense_id` as a bare key with no "=", whereas the empty notes go as
    // `notes=`. The spaces around the amount are dropped, and 75000 is written with a decimal as
    // 75000.0.
    EXPECT_EQ(server.requestsTo("finance/expenses")[1].body,
              "expense_id&expense_name=Listrik+Maret&amount=75000.0&category=Operasional&expense_date=2025-03-04"
              "&user_id=12&notes=");
    ASSERT_TRUE(waitFor([&] { return server.requestsTo("finance/expenses").size() == 3; })); // reloaded
    EXPECT_EQ(ui::findOpenDialog("journalForm"), nullptr);
}

// The form shows the stored name and amount as they came, spaces and decimals included; the amount
// is turned into a number only on sending, so "750.00" goes out as 750.0 while the name keeps its
// spaces as "+".
TEST_F(JournalTest, EditingARowFillsTheFormAndSendsItBack) {
    openJournal<ExpenseScreen>("finance/expenses", page(Json::parse(R"([{"expense_id":7,"expense_name":" Sewa ",
        "amount":"750.00","category":"Transport","expense_date":"2025-07-09 14:30:00","notes":"lunas"}])"), 1));
    click(row(0)->findChild<QToolButton *>("journalRowEdit"));
    JournalForm *f = form();
    ASSERT_NE(f, nullptr);
    EXPECT_EQ(f->findChild<QLineEdit *>("journalName")->text(), QStringLiteral(" Sewa "));
    EXPECT_EQ(f->findChild<QLineEdit *>("journalAmount")->text(), QStringLiteral("750.00"));
    // The row's category is "Transport", but the form comes up with "Operasional", and that is
    // also what the save sends.
    EXPECT_EQ(f->findChild<QComboBox *>("journalCategory")->currentText(), QStringLiteral("Operasional"));
    EXPECT_EQ(f->findChild<QPushButton *>("journalDate")->text(), QStringLiteral("09 Jul 2025"));
    EXPECT_EQ(f->findChild<QPushButton *>("journalSave")->text(), QStringLiteral("Perbarui"));
    // Days outside 2024-01-01..today are not taken.
    f->chooseDate(QDate(2023, 12, 31));
    f->chooseDate(QDate(2025, 3, 5));
    EXPECT_EQ(f->entryDate(), QDate(2025, 7, 9));

    // A save also accepts `status` "success" without a `success` field, and the server's message
    // takes the place of the usual confirmation text.
    server.enqueue("POST", "finance/expenses", FakeReply::json(j(R"({"status":"success","message":"Diperbarui"})")));
    server.enqueue("GET", "finance/expenses", page(Json::array(), 1));
    save(f);
    ASSERT_TRUE(waitFor([&] { return snackText() == QLatin1String("Diperbarui"); }));
    EXPECT_EQ(server.requestsTo("finance/expenses")[1].body,
              "expense_id=7&expense_name=+Sewa+&amount=750.0&category=Operasional&expense_date=2025-07-09"
              "&user_id=12&notes=lunas");
}

// The combo box shows labels while the body carries keys: "Modal Awal / Suntikan Dana" goes out as
// modal_awal. The amount may use an exponent, so "1.5e3" is sent as 1500.0.
TEST_F(JournalTest, TheIncomeFormSendsTheCategoryKey) {
    openJournal<IncomeScreen>("finance/incomes", page(Json::array(), 1));
    click("journalAdd");
    JournalForm *f = form();
    ASSERT_NE(f, nullptr);
    auto *category = f->findChild<QComboBox *>("journalCategory");
    EXPECT_EQ(category->currentText(), QStringLiteral("Lainnya"));
    // If the label were missing, findText() would give -1 and the selection would be cleared,
    // which the check of the body would then catch.
    category->setCurrentIndex(category->findText(QStringLiteral("Modal Awal / Suntikan Dana")));
    fill(f, QStringLiteral("Setoran modal"), QStringLiteral("1.5e3"));
    server.enqueue("POST", "finance/incomes", FakeReply::json(j(R"({"success":true})")));
    server.enqueue("GET", "finance/incomes", page(Json::array(), 1));
    save(f);
    ASSERT_TRUE(waitFor([&] { return snackText() == QLatin1String("Pemasukan berhasil disimpan"); }));
    EXPECT_EQ(server.requestsTo("finance/incomes")[1].body,
              "income_id&income_name=Setoran+modal&amount=1500.0&category=modal_awal&income_date=2025-03-04"
              "&user_id=12&notes=");
}

TEST_F(JournalTest, AFailedSaveKeepsTheFormAndALateSaveStillReports) {
    JournalForm *f = newExpenseForm();
    ASSERT_NE(f, nullptr);
    fill(f, QStringLiteral("Air"), QStringLiteral("12000"));
    f->findChild<QPlainTextEdit *>("journalNotes")->setPlainText(QStringLiteral("PDAM"));
    // A plain `success` false is a clear refusal. Without a message from the server the form shows
    // its own text, and the list is not reloaded.
    server.enqueue("POST", "finance/expenses", FakeReply::json(j(R"({"success":false})")));
    save(f);
    ASSERT_TRUE(waitFor([&] { return snackText() == QLatin1String("Gagal menyimpan"); }));
    EXPECT_TRUE(snackIs(ui::SnackKind::Error));
    EXPECT_TRUE(f->isVisible());
    EXPECT_TRUE(f->findChild<QPushButton *>("journalSave")->isEnabled());
    EXPECT_EQ(f->findChild<QLineEdit *>("journalAmount")->text(), QStringLiteral("12000"));
    EXPECT_EQ(f->findChild<QPlainTextEdit *>("journalNotes")->toPlainText(), QStringLiteral("PDAM"));

    // "Batal" while the save waits: the saved entry is still reported and the list reloaded.
    clearSnack();
    // The delay holds the answer back long enough for the form to be cancelled while the save is
    // still on its way.
    server.enqueue("POST", "finance/expenses", FakeReply::json(j(R"({"success":true})")).withDelay(400));
    server.enqueue("GET", "finance/expenses", page(entries(1, 3), 1));
    // The refusal settled the outcome of the first attempt, so the same entry goes out again at
    // once, without the "Kirim Lagi?" question.
    save(f);
    // The button stays disabled while a save is out, so a second press cannot book the entry
    // twice.
    EXPECT_FALSE(f->findChild<QPushButton *>("journalSave")->isEnabled());
    click(f->findChild<QPushButton *>("journalCancel"));
    EXPECT_EQ(ui::findOpenDialog("journalForm"), nullptr);
    ASSERT_TRUE(waitFor([&] { return snackText() == QLatin1String("Pengeluaran berhasil disimpan"); }));
    ASSERT_TRUE(waitFor([&] { return shown("journalList"); }));
    // The first load, the refused save, the accepted save and the reload after it; cancelling
    // neither stopped the last save nor repeated it.
    EXPECT_EQ(server.requestsTo("finance/expenses").size(), 4);
}

// An expense that got no answer may have been booked: the form keeps it, the list reloads to
// show whether it was, and the same expense goes again only after the user confirms.
TEST_F(JournalTest, AnExpenseWithoutAnAnswerIsNotSentTwiceWithoutAsking) {
    JournalForm *f = newExpenseForm();
    ASSERT_NE(f, nullptr);
    fill(f, QStringLiteral("Listrik"), QStringLiteral("75000"));
    // The answer is held for 4000 against a limit of 1000, so the request reaches the server but
    // the app gives up before hearing back.
    ApiService::setTimeoutsForTesting(1000, std::nullopt);
    server.enqueue("POST", "finance/expenses", FakeReply::json(j(R"({"success":true})")).withDelay(4000));
    server.enqueue("GET", "finance/expenses", page(entries(1, 3), 1));
    save(f);
    // Only the expense gets the short time; the reload that follows it waits as long as any
    // request does (a fresh connection may take longer than that on a slow machine).
    ASSERT_TRUE(waitFor([&] { return server.requestsTo("finance/expenses").size() == 2; }));
    ApiService::setTimeoutsForTesting(std::nullopt, std::nullopt);
    ASSERT_TRUE(waitFor([&] {
        return snackText() == QLatin1String("Tidak ada jawaban dari server: Pengeluaran mungkin sudah tercatat. "
                                            "Periksa daftar sebelum mengirim lagi.");
    })) << snackText().toStdString();
    EXPECT_TRUE(snackIs(ui::SnackKind::Error));
    ASSERT_TRUE(waitFor([&] { return server.requestsTo("finance/expenses").size() == 3; })) << "the list reloaded";
    EXPECT_TRUE(f->isVisible());
    EXPECT_EQ(f->findChild<QLineEdit *>("journalAmount")->text(), QStringLiteral("75000"));

    // Counts only what was sent to book an expense, since the reloads go to the same path.
    const auto posts = [&] {
        int n = 0;
        for (const RecordedRequest &r : server.requestsTo("finance/expenses")) n += r.method == "POST";
        return n;
    };
    save(f);
    QDialog *ask = dialog("confirmDialog");
    ASSERT_NE(ask, nullptr);
    EXPECT_EQ(ask->findChild<QLabel *>("dialogTitle")->text(), ui::ResendGuard::kAskTitle);
    EXPECT_EQ(ask->findChild<QPushButton *>("dialogOk")->text(), ui::ResendGuard::kAskOk);
    click(ask->findChild<QPushButton *>("dialogCancel"));
    QTest::qWait(100);
    EXPECT_EQ(posts(), 1);
    EXPECT_TRUE(f->findChild<QPushButton *>("journalSave")->isEnabled());

    // An answer that could not be read says so, and asks again too.
    server.enqueue("POST", "finance/expenses", FakeReply::json(Json::object()));
    server.enqueue("GET", "finance/expenses", page(entries(1, 3), 1));
    save(f);
    ask = dialog("confirmDialog");
    ASSERT_NE(ask, nullptr);
    click(ask->findChild<QPushButton *>("dialogOk"));
    ASSERT_TRUE(waitFor([&] {
        return snackText() == QLatin1String("Jawaban server tidak jelas: Pengeluaran mungkin sudah tercatat. "
                                            "Periksa daftar sebelum mengirim lagi.");
    })) << snackText().toStdString();
    EXPECT_EQ(posts(), 2);
    const QList<RecordedRequest> all = server.requestsTo("finance/expenses");
    // Request 0 is the first load, 1 the unanswered save, 2 its reload and 3 the confirmed resend.
    // The two bodies have to match exactly: it is the same expense that goes again, not a changed
    // one.
    EXPECT_EQ(all[1].body, all[3].body);
}

// A server error may come after the expense was booked (an exception after the commit, a
// gateway that gave up waiting): the form says so with the server's words, keeps its input, and
// the same expense goes again only after "Kirim Lagi?".
TEST_F(JournalTest, AnExpenseAnsweredWithAServerErrorAsksBeforeItGoesAgain) {
    JournalForm *f = newExpenseForm();
    ASSERT_NE(f, nullptr);
    fill(f, QStringLiteral("Listrik"), QStringLiteral("75000"));
    // The status decides here: a `success` false with an ordinary status counts as a refusal and
    // may be sent again freely, but a 500 leaves it open whether the expense was booked.
    server.enqueue("POST", "finance/expenses", FakeReply::json(j(R"({"message":"Server Error"})"), 500));
    server.enqueue("GET", "finance/expenses", page(entries(1, 3), 1));
    save(f);
    ASSERT_TRUE(waitFor([&] {
        return snackText() == QLatin1String("Server mengalami gangguan (500): Pengeluaran mungkin sudah tercatat. "
                                            "Periksa daftar sebelum mengirim lagi. Pesan server: Server Error");
    })) << snackText().toStdString();
    EXPECT_TRUE(snackIs(ui::SnackKind::Error));
    EXPECT_TRUE(f->isVisible());
    EXPECT_EQ(f->findChild<QLineEdit *>("journalAmount")->text(), QStringLiteral("75000"));

    savingAgainAsksAndBatalSendsNothing(f, "finance/expenses");
}

// Leaving the page keeps the question: after an income got no readable answer, the same entry
// typed again on the page opened anew asks before it goes, and "Batal" sends nothing.
TEST_F(JournalTest, AnIncomeWithoutAnAnswerStillAsksOnThePageOpenedAgain) {
    auto *first = openJournal<IncomeScreen>("finance/incomes", page(Json::array(), 1));
    click("journalAdd");
    JournalForm *f = form();
    ASSERT_NE(f, nullptr);
    fill(f, QStringLiteral("Hibah yayasan"), QStringLiteral("75000"));
    server.enqueue("POST", "finance/incomes", FakeReply::json(Json::object()));
    server.enqueue("GET", "finance/incomes", page(Json::array(), 1));
    save(f);
    ASSERT_TRUE(waitFor([&] {
        return snackText() == QLatin1String("Jawaban server tidak jelas: Pemasukan mungkin sudah tercatat. "
                                            "Periksa daftar sebelum mengirim lagi.");
    })) << snackText().toStdString();
    // The reload has to use up its queued answer before this page goes; otherwise that answer
    // could be left over for the page opened next.
    ASSERT_TRUE(waitFor([&] { return server.requestsTo("finance/incomes").size() == 3 && !first->isLoading(); }));
    click(f->findChild<QPushButton *>("journalCancel"));
    // The screen and its form are gone after this, so the question asked below cannot depend on
    // anything they held.
    delete first;

    openJournal<IncomeScreen>("finance/incomes", page(Json::array(), 1));
    click("journalAdd");
    f = form();
    ASSERT_NE(f, nullptr);
    // The trailing space is deliberate: the entry still counts as the same one, so a stray space
    // does not get round the question.
    fill(f, QStringLiteral("Hibah yayasan "), QStringLiteral("75000"));
    // The single POST expected by the helper is the one sent from the first page, since the
    // server's record covers both.
    savingAgainAsksAndBatalSendsNothing(f, "finance/incomes");
}

// Walks through each way a delete can end: cancelled, refused, answered with an unclear yes,
// accepted, and stopped because the id cannot be sent. Only the accepted one reloads the list.
TEST_F(JournalTest, DeletingAsksFirstAndSendsTheId) {
    openJournal<ExpenseScreen>("finance/expenses", page(Json::parse(R"([{"expense_id":7,"expense_name":"Sewa Maret"},
        {"expense_id":"x","expense_name":"Rusak"}])"), 1));
    // Checks the title each time before pressing the named button, so every step also shows that a
    // fresh confirmation was opened.
    auto answer = [&](const char *button) {
        QDialog *d = dialog("confirmDialog");
        ASSERT_NE(d, nullptr);
        EXPECT_EQ(d->findChild<QLabel *>("dialogTitle")->text(), QStringLiteral("Hapus Pengeluaran"));
        click(d->findChild<QPushButton *>(QString::fromLatin1(button)));
    };
    click(row(0)->findChild<QToolButton *>("journalRowDelete"));
    EXPECT_EQ(dialog("confirmDialog")->findChild<QLabel *>("dialogMessage")->text(),
              QStringLiteral("Apakah Anda yakin ingin menghapus pengeluaran \"Sewa Maret\"?"));
    answer("dialogCancel");
    settle();
    EXPECT_EQ(server.requestsTo("finance/expenses").size(), 1);
    EXPECT_TRUE(snackText().isEmpty());

    server.enqueue("POST", "finance/expenses", FakeReply::json(j(R"({"success":false})")));
    click(row(0)->findChild<QToolButton *>("journalRowDelete"));
    answer("dialogOk");
    ASSERT_TRUE(waitFor([&] { return snackText() == QLatin1String("Gagal menghapus"); }));
    // A delete is a POST to the same path as a save, told apart by `action`, and carries only the
    // id.
    EXPECT_EQ(server.requestsTo("finance/expenses")[1].body, "action=delete&expense_id=7");
    EXPECT_EQ(server.requestsTo("finance/expenses").size(), 2); // no reload after a refusal

    // A yes the delete's test does not take (`status` "OK") deletes nothing.
    clearSnack();
    server.enqueue("POST", "finance/expenses", FakeReply::json(j(R"({"status":"OK"})")));
    click(row(0)->findChild<QToolButton *>("journalRowDelete"));
    answer("dialogOk");
    ASSERT_TRUE(waitFor([&] { return snackText() == QLatin1String("Gagal menghapus"); }));
    EXPECT_EQ(server.requestsTo("finance/expenses").size(), 3);

    server.enqueue("POST", "finance/expenses", FakeReply::json(j(R"({"success":true})")));
    server.enqueue("GET", "finance/expenses", page(Json::array(), 1));
    click(row(0)->findChild<QToolButton *>("journalRowDelete"));
    answer("dialogOk");
    ASSERT_TRUE(waitFor([&] { return snackText() == QLatin1String("Pengeluaran berhasil dihapus"); }));
    ASSERT_TRUE(waitFor([&] { return shown("journalEmpty"); }));

    // An entry without a whole-number id: nothing is sent.
    server.enqueue("GET", "finance/expenses", page(Json::parse(R"([{"expense_id":"x","expense_name":"Rusak"}])"), 1));
    click("refreshButton");
    ASSERT_TRUE(waitFor([&] { return shown("journalList"); }));
    // Taken after the refresh, so the comparison below does not depend on how many requests the
    // earlier steps made.
    const int before = server.requestsTo("finance/expenses").size();
    click(row(0)->findChild<QToolButton *>("journalRowDelete"));
    answer("dialogOk");
    ASSERT_TRUE(waitFor([&] { return snackText().startsWith(QLatin1String("Terjadi kesalahan: ")); }));
    EXPECT_EQ(server.requestsTo("finance/expenses").size(), before);
}

// The index is what the rest of the app uses to reach a page, so each number is tied here to the
// class it must build.
TEST_F(JournalTest, TheFinancePagesAreInThePageTable) {
    PageContext context;
    context.auth = &provider;
    // Standing answers, since each page may load as soon as it is built and the test does not
    // follow how often.
    server.on("GET", "finance/cashbook", okData(Json::object()));
    server.on("GET", "finance/expenses", page(Json::array(), 1));
    server.on("GET", "finance/incomes", page(Json::array(), 1));
    server.on("GET", "settlements/cashless", okData(Json::object()));
    const struct { int index; const char *className; } pagesOf[] = {
        {4, "CashbookScreen"}, {5, "ExpenseScreen"}, {6, "IncomeScreen"}, {22, "CashlessSettlementScreen"}};
    for (const auto &p : pagesOf) {
        // Each page is destroyed at the end of its turn, possibly with its first load still out.
        // The settle() after the loop gives late answers time to arrive while the fixture still
        // stands.
        std::unique_ptr<QWidget> built(pages::build(p.index, context));
        ASSERT_NE(built, nullptr);
        EXPECT_STREQ(built->metaObject()->className(), p.className);
    }
    settle();
}
