// The demo back-office's audits and returns as the real pages see them: a return of two items
// of a demo sale through the wizard, what is left to return afterwards, a return above that,
// a user without the report key, and the seeded reports.

#include <QLineEdit>
#include <QPushButton>

#include "audit_fixture.h"
#include "core/ui/floating_add_button.h"
#include "screens/reports/create_return_screen.h"
#include "screens/reports/returns_management_screen.h"
#include "support/demo_world.h"

// Declared by hand, so a changed signature shows up when linking and not when compiling.
void installDemoAuth(FakeBackOffice &server, const DemoWorld &world);
void installDemoReturns(FakeBackOffice &server, const DemoWorld &world);

using namespace audit_test;

namespace {

// GoogleTest builds a new fixture for each test, so every test starts from a newly made world.
class DemoReturnsTest : public AuditFixture {
protected:
    void SetUp() override {
        AuditFixture::SetUp();
        installDemoAuth(server, world);
        installDemoReturns(server, world);
    }
    // Returns void because ASSERT_EQ leaves the function with a bare return.
    void signInAs(const char *name, const char *password) {
        ASSERT_EQ(awaitTask(auth.login(QString::fromLatin1(name), QString::fromLatin1(password)))["status"], "success");
    }
    Json get(const QString &url, Json query = Json::object()) { return awaitTask(api().get(url, std::move(query))); }
    // Posts straight to the endpoint, past the wizard, so that the back-office's own refusals can
    // be tested. The sale, the price and user 10 are fixed; only the product and the quantity
    // vary.
    Json returnOf(const char *productId, const char *qty) {
        return awaitTask(api().post(ApiConstants::returnProcess(),
                                    Json{{"reference_id", 1000},
                                         {"return_type", "sales"},
                                         {"items", Json::array({Json{{"product_id", productId}, {"variant_id", 0}, {"qty", qty}, {"price", 5000.0}}})},
                                         {"reason", ""},
                                         {"user_id", 10}}));
    }

    DemoWorld world = demo::makeWorld();
};

} // namespace

TEST_F(DemoReturnsTest, AdminReturnsTwoItemsOfASaleAndTheHistoryShowsIt) {
    signInAs("admin", "admin123");
    QPointer<ReturnsManagementScreen> screen;
    // The factory also stores the page in screen, which the waits below read. The QPointer turns
    // null if the page is destroyed.
    shell([&] { return (screen = new ReturnsManagementScreen(&auth)).data(); });
    ASSERT_TRUE(waitFor([&] { return !screen->isLoading(); }));
    // The seeded returns, and the base for the 16 expected once one more has been recorded.
    ASSERT_EQ(screen->rows().size(), 15);

    QTest::mouseClick(screen->addButton(), Qt::LeftButton);
    auto *wizard = qobject_cast<CreateReturnScreen *>(nav->currentPage());
    ASSERT_TRUE(wizard);
    auto *keyword = wizard->findChild<QLineEdit *>(QStringLiteral("keywordField"));
    // Typed in lower case although the sale is TRX-DEMO-1000, so the search must find it whatever
    // the case.
    QTest::keyClicks(keyword, QStringLiteral("trx-demo-1000"));
    QTest::keyClick(keyword, Qt::Key_Return);
    ASSERT_TRUE(waitFor([&] { return wizard->step() == 2; }));
    QTest::mouseClick(wizard->findChild<QPushButton *>(QStringLiteral("pickMatch")), Qt::LeftButton);
    ASSERT_TRUE(waitFor([&] { return wizard->step() == 3; }));
    ASSERT_EQ(wizard->items().size(), 2u);
    // Two pieces can be returned, and entering 2 below takes them all, which leaves 0 for the
    // checks at the end.
    EXPECT_EQ(wizard->items()[0]["available_qty"], Json(2.0));
    QTest::keyClicks(wizard->findChildren<QLineEdit *>(QStringLiteral("qtyField"))[0], QStringLiteral("2"));
    QTest::mouseClick(wizard->findChild<QPushButton *>(QStringLiteral("processButton")), Qt::LeftButton);

    // Waits for three things together: the wizard has given way to the home page, the history has
    // grown from 15 to 16 rows, and its reload is over. Checking earlier could still see the old
    // list.
    ASSERT_TRUE(waitFor([&] { return nav->currentName() == "/home" && screen->rows().size() == 16 && !screen->isLoading(); }));
    EXPECT_TRUE(snackText().startsWith(QStringLiteral("Retur RTR-"))) << snackText().toStdString();
    // The new return is expected at the top of the history.
    const Json newest = screen->filteredHistory()[0];
    EXPECT_EQ(newest["reference_code"], "TRX-DEMO-1000");
    EXPECT_EQ(newest["operator_name"], "Admin Demo");
    // Two pieces at 5000 each.
    EXPECT_EQ(newest["total_refund"], Json(10000.0));

    // Nothing of that line is left to return; the demo refuses more.
    const Json detail = get(ApiConstants::returnSearchSale(), Json{{"code", "TRX-DEMO-1000"}});
    EXPECT_EQ(detail["data"]["items"][0]["available_qty"], Json(0.0));
    // One piece more than the 0 left, so the reply must be an error that names the product and the
    // remainder.
    const Json over = returnOf("1", "1.0");
    EXPECT_EQ(over["status"], "error");
    EXPECT_EQ(over["message"], "Jumlah retur Roti Cokelat melebihi sisa yang dapat diretur (0).");
    // Compares only the scheme and the space after it, as the token itself does not matter here.
    EXPECT_EQ(server.lastRequest().header("Authorization").left(7), "Bearer ");
}

TEST_F(DemoReturnsTest, TheOperatorIsTheTokensUserAndNeedsTheReportKey) {
    signInAs("kasir1", "kasir123"); // the form still names user 10
    const Json refused = returnOf("7", "1.0");
    EXPECT_EQ(refused["status"], "error");
    EXPECT_EQ(refused["message"], "Anda tidak memiliki akses untuk memproses retur.");
    // The request did arrive, so the refusal is the back-office's answer and not a check made
    // before sending.
    EXPECT_EQ(server.requestsTo("returns/process").size(), 1);
    EXPECT_EQ(get(ApiConstants::returns())["data"].size(), 15u); // nothing recorded
}

TEST_F(DemoReturnsTest, TheSeededReportsHoldWhatThePagesShow) {
    signInAs("admin", "admin123");
    const Json debt = get(ApiConstants::customerDebtReport(), Json{{"date_from", "2025-03-01"}, {"date_to", "2025-03-07"}})["data"];
    ASSERT_EQ(debt["items"].size(), 40u);
    double sum = 0;
    for (const Json &c : debt["items"]) {
        EXPECT_FALSE(json::textOf(c, "identity_number").isEmpty());
        EXPECT_FALSE(json::textOf(c, "rfid_number").isEmpty());
        sum += c["outstanding_debt"].get<double>();
    }
    // Compared without a tolerance: the reported total must be exactly the sum of the 40 rows.
    EXPECT_EQ(debt["total_outstanding"].get<double>(), sum);

    // The shifts are asked for relative to the real clock, unlike the fixed March range above, so
    // the seeded shifts must fall within the last 30 days whenever the test runs.
    const QDate today = QDate::currentDate();
    const Json shifts = get(ApiConstants::shiftAuditReport(), Json{{"start_date", today.addDays(-30).toString(Qt::ISODate).toStdString()},
                                                                    {"end_date", today.toString(Qt::ISODate).toStdString()}})["data"];
    QSet<int> signs;
    // Reduces each closed shift's cash difference to its sign: -2500 gives -1, 0 gives 0 and 300
    // gives 1. The set then shows that the seeds hold a shortage, an exact count and a surplus.
    // Shifts with another status are left out.
    for (const Json &s : shifts["history"])
        if (s["status"] == "closed") signs << (s["difference_cash"].get<double>() > 0 ? 1 : s["difference_cash"].get<double>() < 0 ? -1 : 0);
    EXPECT_EQ(signs, (QSet<int>{-1, 0, 1}));
    EXPECT_TRUE(shifts["active_shift"].is_object());

    QSet<QString> statuses;
    QSet<QString> types;
    const Json list = get(ApiConstants::returns());
    for (const Json &r : list["data"]) {
        // Lower case makes different spellings of a status count as one. The empty text is
        // expected too, so at least one seeded return must have a status that reads as empty.
        statuses << json::textOf(r, "status").toLower();
        types << json::textOf(r, "return_type");
    }
    EXPECT_EQ(statuses, (QSet<QString>{"pending", "disetujui", "ditolak", "selesai", ""}));
    EXPECT_EQ(types, (QSet<QString>{"sales", "purchase"}));
    // A single return is fetched by its own path, and the reply must list its items.
    const Json one = get(ApiConstants::returns() + QStringLiteral("/1"));
    EXPECT_FALSE(one["data"]["items"].empty());
}
