// The checkout: refusals, keypad, the exact wire form of a cash and a card sale, the card's
// limit check with its PIN, a queued card sale with its debt, and the result dialogs.

#include <QClipboard>
#include <QGuiApplication>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QScopeGuard>
#include <cmath>
#include <map>

#include "core/app_theme.h"
#include "screens/terminal/cart_panel.h"
#include "screens/transaction/checkout_flow.h"
#include "screens/transaction/checkout_screen.h"
#include "services/card_payment_rules.h"
#include "services/print/escpos_receipts.h"
#include "services/print/receipt_data.h"
#include "sell_fixture.h"

using namespace sell_test;

namespace {

// Looks up a descendant of root by object name and clicks its centre with a simulated mouse press.
// The ASSERT macros return from this helper and not from the test that called it, so after a
// failed lookup the test records the failure and goes on with its next line.
void click(QWidget *root, const QString &objectName) {
    auto *w = root->findChild<QWidget *>(objectName);
    // The lookup is made once: the widget has to exist already, and the wait below covers just the
    // time until it is shown.
    ASSERT_NE(w, nullptr) << objectName.toStdString();
    // Rows added to a shown layout appear on the next turn of the event loop.
    ASSERT_TRUE(QTest::qWaitFor([w] { return w->isVisible(); }, 2000)) << objectName.toStdString();
    QTest::mouseClick(w, Qt::LeftButton);
}

// Presses the keys in list order; an entry is a key's label, not a digit, so "000" is one press of
// the triple-zero key and {"1", "2", "000"} is three presses.
void pressKeys(QWidget *screen, const QStringList &keys) {
    for (const QString &k : keys) click(screen, QStringLiteral("key_") + k);
}

// Sum of the three channel differences, from 0 for equal colours to 765 for black against white;
// alpha is ignored.
int colorDistance(const QColor &a, const QColor &b) {
    return std::abs(a.red() - b.red()) + std::abs(a.green() - b.green()) + std::abs(a.blue() - b.blue());
}

// Relative luminance of an sRGB colour, from 0 for black to 1 for white. The channels are made
// linear first, since the contrast ratio is defined on linear light, and the three weights add up
// to 1.
double luminance(const QColor &c) {
    auto channel = [](int v) {
        const double s = v / 255.0;
        return s <= 0.03928 ? s / 12.92 : std::pow((s + 0.055) / 1.055, 2.4);
    };
    return 0.2126 * channel(c.red()) + 0.7152 * channel(c.green()) + 0.0722 * channel(c.blue());
}

// The strongest contrast ratio between the most common colour of the image's centre (the
// button's background there) and any other pixel of the centre (its mark).
double markContrast(const QImage &image) {
    // The middle half in both directions, which leaves out border and rounded corners. QRect's
    // right() and bottom() are inclusive, hence the <= in the loops: a 40 by 40 image is read from
    // 10 to 29.
    const QRect centre(image.width() / 4, image.height() / 4, image.width() / 2, image.height() / 2);
    std::map<QRgb, int> counts;
    for (int y = centre.top(); y <= centre.bottom(); ++y)
        for (int x = centre.left(); x <= centre.right(); ++x) ++counts[image.pixel(x, y)];
    QRgb background = 0;
    int most = 0;
    // The strict comparison lets the first colour win a tie, and the map is ordered, so the chosen
    // background does not vary between runs.
    for (const auto &[rgb, n] : counts)
        if (n > most) {
            most = n;
            background = rgb;
        }
    const double lb = luminance(QColor(background));
    // 1.0 is the lowest ratio there is; an image of one colour comes out with it, meaning that no
    // mark can be seen.
    double best = 1.0;
    for (const auto &[rgb, n] : counts) {
        const double l = luminance(QColor(rgb));
        // The lighter value goes on top whichever of the two it is, so a dark mark on a light
        // button and a light mark on a dark one are measured alike. Black on white gives 1.05 /
        // 0.05 = 21.
        best = std::max(best, (std::max(l, lb) + 0.05) / (std::min(l, lb) + 0.05));
    }
    return best;
}

} // namespace

// Puts a checkout behind a navigator, on top of a plain home page, and drives it as a cashier
// would: by clicking widgets found by object name. The screen works on the fixture's own cart, so
// a test fills `cart` before opening and reads it again afterwards to see whether the sale was
// booked, queued or refused.
class CheckoutTest : public SellFixture {
protected:
    void SetUp() override {
        // An override replaces the base version, so the base set-up has to be called by hand
        // before anything is built on it.
        SellFixture::SetUp();
        // Runs for a route that is opened and builds a new widget, so a reopened checkout starts
        // with fresh fields. A name other than the checkout's gets the empty home page.
        nav = makeNavigator([this](const QString &name, const Json &) -> QWidget * {
            if (name == CheckoutScreen::kRouteName) return new CheckoutScreen(auth.get(), &cart);
            auto *home = new QWidget;
            home->setObjectName(QStringLiteral("homePage"));
            return home;
        });
        // The home page lies at the bottom of the stack, so that closing the checkout has
        // somewhere to return to; the tests recognise the closing by the current name "/".
        nav->pushReplacement(QStringLiteral("/"));
    }

    CheckoutScreen *open() {
        (void)nav->push(CheckoutScreen::kRouteName);
        // Searches the navigator's whole widget tree, so a popped screen that has not been
        // destroyed yet could be found in place of the new one. Let the event loop remove the old
        // screen before opening another.
        return nav->findChild<CheckoutScreen *>();
    }
    // Pays by card: the first customer the search for `name` finds.
    void chooseCardCustomer(CheckoutScreen *s, const QString &name = QStringLiteral("Fauzi")) {
        // The method comes first, because the customer search is used in card payment. The name is
        // then typed key by key to run the search as the cashier would.
        click(s, QStringLiteral("method_rfid"));
        QTest::keyClicks(s->findChild<QLineEdit *>(QStringLiteral("customerSearch")), name);
        // The result row must exist as soon as the last key is typed; click() waits for it to
        // become visible, not for it to be created.
        click(s, QStringLiteral("customerResult_0"));
    }

    // Text of an amount or search field as shown, with its thousands dots. It needs an open
    // checkout and an existing field name, since neither lookup is checked.
    QString field(const QString &name) { return screen()->findChild<QLineEdit *>(name)->text(); }
    // Looked up anew at each call, so it follows a reopened screen and gives null when no checkout
    // is in the tree.
    CheckoutScreen *screen() { return nav->findChild<CheckoutScreen *>(); }

    // Presses the pay button and waits until the screen reports the attempt as finished. Refused
    // attempts finish too, so a return from here says nothing about success: the test has to look
    // at the snack bar, the dialog or the cart.
    void pay(CheckoutScreen *s) {
        // The spy is set up before the click, because a refusal found without asking the server
        // may be reported while the click is still being handled.
        QSignalSpy done(s, &CheckoutScreen::transactionFinished);
        click(s, QStringLiteral("processButton"));
        // The count is checked first: wait() looks for a further signal and would run into its 8
        // seconds if the signal had already come.
        ASSERT_TRUE(done.count() > 0 || done.wait(8000));
    }

    ui::Navigator *nav = nullptr;
};

TEST_F(CheckoutTest, FormatterAndAmountReading) {
    // Existing dots are dropped and the digits grouped again from the right, so "1.000.0" becomes
    // 10000 and then "10.000". Other characters stay and split the digits into runs that are
    // grouped separately: in "12ab3456" the run 12 is too short for a dot, while 3456 becomes
    // 3.456.
    const std::pair<const char *, const char *> cases[] = {
        {"", ""},          {"5", "5"},           {"1000", "1.000"},         {"1234567", "1.234.567"},
        {"1.000.0", "10.000"}, {"12ab3456", "12ab3.456"}, {"100000000000000", "100.000.000.000.000"},
    };
    for (const auto &[in, out] : cases)
        EXPECT_EQ(CheckoutScreen::formatThousands(QString::fromUtf8(in)), QString::fromUtf8(out)) << in;
    EXPECT_EQ(CheckoutScreen::parseAmount(QStringLiteral("1.234.567")), 1234567.0);
    // A comma is dropped like a dot and is not a decimal sign, so "1,5" reads as 15.
    EXPECT_EQ(CheckoutScreen::parseAmount(QStringLiteral("1,5")), 15.0);
    // No digits means no amount, which is kept apart from an amount of 0; the caller decides what
    // an empty field stands for.
    EXPECT_EQ(CheckoutScreen::parseAmount(QString()), std::nullopt);
    EXPECT_EQ(CheckoutScreen::parseAmount(QStringLiteral("abc")), std::nullopt);
}

TEST_F(CheckoutTest, KeypadWritesIntoTheFieldLastTapped) {
    cart.addItem(QStringLiteral("1"), QStringLiteral("Roti"), 25000, 10);
    CheckoutScreen *s = open();
    ASSERT_NE(s, nullptr);
    // No field has been tapped yet, so this also shows that the cash field is the keypad's target
    // when the screen opens.
    pressKeys(s, {"1", "2", "000"});
    EXPECT_EQ(field(QStringLiteral("cashField")), QStringLiteral("12.000"));
    // Backspace removes a digit, not a character, and the rest is grouped again: 12000 loses its
    // last zero and becomes 1200, shown as "1.200".
    click(s, QStringLiteral("key_backspace"));
    EXPECT_EQ(field(QStringLiteral("cashField")), QStringLiteral("1.200"));

    // Typing does not reach an amount field.
    QTest::keyClicks(s->findChild<QLineEdit *>(QStringLiteral("cashField")), QStringLiteral("99"));
    EXPECT_EQ(field(QStringLiteral("cashField")), QStringLiteral("1.200"));

    // The tap makes the discount field the target; the checks on the cash field below show that
    // the keys no longer reach it.
    QTest::mouseClick(s->findChild<QLineEdit *>(QStringLiteral("discountField")), Qt::LeftButton);
    pressKeys(s, {"5", "00"});
    EXPECT_EQ(field(QStringLiteral("discountField")), QStringLiteral("500"));
    EXPECT_EQ(field(QStringLiteral("cashField")), QStringLiteral("1.200"));
    click(s, QStringLiteral("key_C"));
    EXPECT_EQ(field(QStringLiteral("discountField")), QString());
    EXPECT_EQ(field(QStringLiteral("cashField")), QStringLiteral("1.200")) << "C empties only the target";
    // Backspace on an empty field leaves it empty.
    click(s, QStringLiteral("key_backspace"));
    EXPECT_EQ(field(QStringLiteral("discountField")), QString());

    // After "Tutup" no key has an effect until an amount field is tapped.
    click(s, QStringLiteral("key_Tutup"));
    pressKeys(s, {"7"});
    EXPECT_EQ(field(QStringLiteral("discountField")), QString());
    EXPECT_EQ(field(QStringLiteral("cashField")), QStringLiteral("1.200"));

    // Twelve digits stop every key; eleven still take "000".
    QTest::mouseClick(s->findChild<QLineEdit *>(QStringLiteral("cashField")), Qt::LeftButton);
    click(s, QStringLiteral("key_C"));
    pressKeys(s, {"1", "2", "3", "4", "5", "6", "7", "8", "9", "1", "2"});
    // The length is checked before the key is applied, not after: eleven digits pass, and the
    // three zeros then bring the amount to fourteen. The next press finds more than twelve and
    // does nothing.
    click(s, QStringLiteral("key_000"));
    EXPECT_EQ(field(QStringLiteral("cashField")), QStringLiteral("12.345.678.912.000"));
    pressKeys(s, {"1"});
    EXPECT_EQ(field(QStringLiteral("cashField")), QStringLiteral("12.345.678.912.000"));

    // Quick amounts write into the cash field whatever the target.
    QTest::mouseClick(s->findChild<QLineEdit *>(QStringLiteral("discountField")), Qt::LeftButton);
    // 50,000 in cash against a total of 25,000 leaves 25,000 in change.
    click(s, QStringLiteral("quickCash_50rb"));
    EXPECT_EQ(field(QStringLiteral("cashField")), QStringLiteral("50.000"));
    EXPECT_EQ(s->findChild<QLabel *>(QStringLiteral("changeLabel"))->text(), QStringLiteral("Rp 25.000"));
    // "Uang Pas" fills in the exact total, here 25,000, so the change is 0.
    click(s, QStringLiteral("quickCash_Uang Pas"));
    EXPECT_EQ(field(QStringLiteral("cashField")), QStringLiteral("25.000"));
    EXPECT_EQ(s->findChild<QLabel *>(QStringLiteral("changeLabel"))->text(), QStringLiteral("Rp 0"));
    // Change of exactly 0 is not marked as a shortfall.
    EXPECT_FALSE(s->findChild<QLabel *>(QStringLiteral("changeLabel"))->property("negative").toBool());
}

TEST_F(CheckoutTest, RefusalsChangeNothingAndSendNothing) {
    CheckoutScreen *s = open();
    // Calls the payment directly, since the pay button is disabled for an empty cart and a click
    // would not get as far as the refusal tested here.
    awaitTask(s->processTransaction());
    EXPECT_EQ(snackText(s), QStringLiteral("Keranjang masih kosong"));
    EXPECT_FALSE(s->findChild<QPushButton *>(QStringLiteral("processButton"))->isEnabled());

    cart.addItem(QStringLiteral("1"), QStringLiteral("Roti"), 5000, 10);
    // One way to be refused: `arrange` changes the open screen and `message` is what the snack bar
    // must then say.
    struct Case {
        const char *name;
        std::function<void()> arrange;
        QString message;
    };
    // The cases run in order on one screen, and each starts from the fields its predecessor left.
    // With a total of 5,000, the cash goes from empty to 4,999 and then to 50,000, before the
    // discount of 6,000 and the card are tried.
    const std::vector<Case> cases = {
        {"an empty cash field counts as 0", [] {}, QStringLiteral("Uang tunai tidak mencukupi")},
        {"cash below the total",
         [&] { pressKeys(s, {"4", "9", "9", "9"}); },
         QStringLiteral("Uang tunai tidak mencukupi")},
        {"a discount above the subtotal",
         [&] {
             // More than enough cash, so that the refusal can come from the discount alone.
             click(s, QStringLiteral("quickCash_50rb"));
             QTest::mouseClick(s->findChild<QLineEdit *>(QStringLiteral("discountField")), Qt::LeftButton);
             pressKeys(s, {"C", "6", "000"});
         },
         CheckoutScreen::kDiscountTooLarge},
        {"a card without a customer",
         [&] {
             // The discount field is still the target, so C empties it. This has to happen before
             // the card is chosen, because the card hides the keypad.
             click(s, QStringLiteral("key_C"));
             click(s, QStringLiteral("method_rfid"));
         },
         QStringLiteral("Pilih pelanggan RFID terlebih dahulu")},
    };
    for (const Case &c : cases) {
        c.arrange();
        // The first two cases expect the same words, so a message left over from one could pass
        // for the other's.
        ui::hideSnackBar(s);
        awaitTask(s->processTransaction());
        EXPECT_EQ(snackText(s), c.message) << c.name;
        EXPECT_EQ(cart.itemCount(), 1) << c.name;
        EXPECT_FALSE(s->isProcessing()) << c.name;
    }
    // Counted over all the cases at once: a refused sale is neither posted nor put in the outbox.
    EXPECT_EQ(server.requestsTo(QStringLiteral("transactions")).size(), 0);
    EXPECT_EQ(SyncService::instance().outboxCache().size(), 0u);
}

TEST_F(CheckoutTest, OnlineCashSaleSendsTheRecordAndShowsTheSaleCode) {
    signInCashier();
    server.on("POST", "transactions", FakeReply::json(j(R"({"success": true, "data": {"sale_code": "TRX-0042"}})")));
    // The same product added twice makes one line with a quantity of 2, as the request below
    // shows.
    cart.addItem(QStringLiteral("1"), QStringLiteral("Roti"), 5000, 10);
    cart.addItem(QStringLiteral("1"), QStringLiteral("Roti"), 5000, 10);
    // The variant's id, 3, goes out as variant_id. The subtotal is 2 x 5,000 + 45,000 = 55,000,
    // which the discount of 1,500 brings to 53,500.
    cart.addItem(QStringLiteral("10"), QStringLiteral("Kaos (L)"), 45000, 4, 3, QStringLiteral("L"));
    CheckoutScreen *s = open();
    QTest::mouseClick(s->findChild<QLineEdit *>(QStringLiteral("discountField")), Qt::LeftButton);
    pressKeys(s, {"1", "5", "00"});
    EXPECT_EQ(field(QStringLiteral("discountField")), QStringLiteral("1.500"));
    EXPECT_EQ(s->findChild<QLabel *>(QStringLiteral("netTotalLabel"))->text(), QStringLiteral("Rp 53.500"));
    click(s, QStringLiteral("quickCash_100rb"));
    pay(s);

    QDialog *dialog = waitForDialog(QStringLiteral("successDialog"));
    ASSERT_NE(dialog, nullptr) << snackText(s).toStdString();
    EXPECT_EQ(dialog->findChild<QLabel *>(QStringLiteral("saleCodeLabel"))->text(), QStringLiteral("TRX-0042"));
    EXPECT_EQ(cart.itemCount(), 0);
    const RecordedRequest r = server.requestsTo(QStringLiteral("transactions")).first();
    // The uuid differs from sale to sale, so it is taken from the request itself and put at the
    // end of the expected body.
    const QString uuid = r.formValue(QStringLiteral("uuid")).value_or(QString());
    // Compared byte for byte, which fixes the order of the fields as well as their form: amounts
    // carry ".0", quantities do not, brackets are percent-encoded, and a null such as the missing
    // variant or customer id is sent as a bare name without "=".
    EXPECT_EQ(r.body, "items%5B0%5D%5Bproduct_id%5D=1&items%5B0%5D%5Bvariant_id%5D&items%5B0%5D%5Bqty%5D=2"
                      "&items%5B0%5D%5Bprice%5D=5000.0&items%5B1%5D%5Bproduct_id%5D=10"
                      "&items%5B1%5D%5Bvariant_id%5D=3&items%5B1%5D%5Bqty%5D=1&items%5B1%5D%5Bprice%5D=45000.0"
                      "&payment_method=cash&payment_method_id=1&customer_type=umum&customer_id&customer_name=Umum"
                      "&discount=1500.0&total_amount=53500.0&cash_received=100000.0&shift_id=77&uuid=" +
                          uuid.toUtf8());
    EXPECT_EQ(r.header("Authorization"), "Bearer token-123");

    // The cart was already empty while the dialog stood open; closing the dialog has just the
    // checkout left to close.
    QTest::mouseClick(dialog->findChild<QPushButton *>(QStringLiteral("closeButton")), Qt::LeftButton);
    ASSERT_TRUE(waitFor([&] { return nav->currentName() == QLatin1String("/"); })) << "Tutup closes the checkout";
}

// A discounted cash sale: the change is what was paid minus the total after the discount, on
// the screen, in the receipt the sale makes and in both printed forms of it.
TEST_F(CheckoutTest, ChangeOfADiscountedCashSaleIsCountedFromTheNetTotal) {
    signInCashier();
    server.on("POST", "transactions", FakeReply::json(j(R"({"success": true, "data": {"sale_code": "TRX-7"}})")));
    // Subtotal 55,000, discount 1,500, paid 100,000: the change is 46,500 (45,000 from the subtotal).
    cart.addItem(QStringLiteral("1"), QStringLiteral("Roti"), 5000, 10);
    cart.addItem(QStringLiteral("1"), QStringLiteral("Roti"), 5000, 10);
    cart.addItem(QStringLiteral("10"), QStringLiteral("Kaos"), 45000, 4);
    CheckoutScreen *s = open();
    QTest::mouseClick(s->findChild<QLineEdit *>(QStringLiteral("discountField")), Qt::LeftButton);
    pressKeys(s, {"1", "5", "00"});
    click(s, QStringLiteral("quickCash_100rb"));
    // The screen's figure comes first; it has to agree with the receipt made below.
    EXPECT_EQ(s->findChild<QLabel *>(QStringLiteral("changeLabel"))->text(), QStringLiteral("Rp 46.500"));

    // The receipt of the same cart, made by the payment itself.
    QWidget page;
    // The payment logic without its screen, because its pay() hands back the sale with the receipt
    // in it. The open screen has not paid, so the cart is still full for this flow.
    CheckoutFlow flow(&page, auth.get(), &cart);
    // The flow takes the texts as the fields show them, thousands dots included.
    flow.setDiscountText(QStringLiteral("1.500"));
    flow.setCashText(QStringLiteral("100.000"));
    QString refusal;
    // Keeps the reason of a refusal, so that the assertion below can say why there is no sale.
    QObject::connect(&flow, &CheckoutFlow::refused, &flow, [&refusal](const QString &m) { refusal = m; });
    const std::optional<CheckoutFlow::Sale> sale = awaitTask(flow.pay());
    ASSERT_TRUE(sale && sale->receipt) << refusal.toStdString();
    const ReceiptData &receipt = *sale->receipt;
    EXPECT_EQ(receipt.subtotal, 55000.0);
    EXPECT_EQ(receipt.total, 53500.0);
    EXPECT_EQ(receipt.amountPaid, 100000.0);
    EXPECT_EQ(receipt.change, 46500.0);
    // The two printers get separately built byte streams, so the change is checked in both.
    for (const QByteArray &printed : {escpos_receipts::usbReceipt(receipt), escpos_receipts::bluetoothReceipt(receipt)}) {
        const qsizetype row = printed.indexOf("Kembalian");
        // indexOf gives -1 when the label is missing, which would make the cut below meaningless.
        ASSERT_GE(row, 0);
        // Cuts out the row from its label to the line end, so that the same amount printed
        // elsewhere on the receipt does not count.
        const QByteArray line = printed.mid(row, printed.indexOf('\n', row) - row);
        EXPECT_TRUE(line.contains("Rp 46.500")) << line.toStdString();
    }
}

// The first press stops at the limit check and brings up the PIN field; the second, with the PIN
// filled in, posts the sale. Cart and chosen customer stay in place between the two.
TEST_F(CheckoutTest, CardSaleOnlineAsksForThePinThenSendsIt) {
    signInCashier();
    // Two customers share the first name, so the search has to list both, and it is typed in lower
    // case to show that case does not matter.
    fillCaches(Json::array(), {j(R"({"id": 31, "name": "Ahmad Fauzi", "owner_type": "santri", "rfid_number": "RF-31",
                                     "balance": 100000})"),
                               j(R"({"id": 32, "name": "Ahmad Zaki", "owner_type": "santri", "balance": 1000})")});
    server.on("POST", "terminal/check-santri-limits",
              FakeReply::json(j(R"({"success": true, "data": {"status": "pin_required", "can_proceed": true}})")));
    server.on("POST", "transactions", FakeReply::json(j(R"({"success": true, "sale": {"sale_code": "TRX-C1"}})")));
    cart.addItem(QStringLiteral("1"), QStringLiteral("Roti"), 12500, 10);
    CheckoutScreen *s = open();
    click(s, QStringLiteral("method_rfid"));
    EXPECT_FALSE(s->findChild<QWidget *>(QStringLiteral("keypad"))->isVisible()) << "the card hides the keypad";
    QTest::keyClicks(s->findChild<QLineEdit *>(QStringLiteral("customerSearch")), QStringLiteral("ahmad"));
    // The second row proves that both customers matched; the test then picks the first.
    ASSERT_NE(s->findChild<QWidget *>(QStringLiteral("customerResult_1")), nullptr);
    click(s, QStringLiteral("customerResult_0"));
    EXPECT_EQ(field(QStringLiteral("customerSearch")), QStringLiteral("Ahmad Fauzi"));
    EXPECT_EQ(s->findChild<QLabel *>(QStringLiteral("selectedCustomerBalance"))->text(),
              QStringLiteral("Saldo cache: Rp 100.000"));

    // This attempt ends without a sale: the server wants a PIN, and the screen asks for it.
    pay(s);
    EXPECT_EQ(snackText(s), QStringLiteral("Melebihi limit — masukkan PIN santri."));
    EXPECT_TRUE(s->findChild<QLineEdit *>(QStringLiteral("pinField"))->isVisible());
    // No sale may reach the server before the PIN has been entered.
    EXPECT_EQ(server.requestsTo(QStringLiteral("transactions")).size(), 0);
    const RecordedRequest limit = server.requestsTo(QStringLiteral("terminal/check-santri-limits")).first();
    EXPECT_EQ(limit.body, "santri_id=31&amount=12500.0");

    // The spaces around the PIN are trimmed: " 4321 " goes out as spending_pin=4321.
    QTest::keyClicks(s->findChild<QLineEdit *>(QStringLiteral("pinField")), QStringLiteral(" 4321 "));
    pay(s);
    QDialog *dialog = waitForDialog(QStringLiteral("successDialog"));
    ASSERT_NE(dialog, nullptr) << snackText(s).toStdString();
    EXPECT_EQ(dialog->findChild<QLabel *>(QStringLiteral("saleCodeLabel"))->text(), QStringLiteral("TRX-C1"));
    const RecordedRequest r = server.requestsTo(QStringLiteral("transactions")).first();
    const QString uuid = r.formValue(QStringLiteral("uuid")).value_or(QString());
    // The card form differs from the cash form in its method id, its customer fields and the PIN.
    // No cash was handed over, so cash_received repeats the total, and the space in the name is
    // encoded as "+".
    EXPECT_EQ(r.body, "items%5B0%5D%5Bproduct_id%5D=1&items%5B0%5D%5Bvariant_id%5D&items%5B0%5D%5Bqty%5D=1"
                      "&items%5B0%5D%5Bprice%5D=12500.0&payment_method=rfid&payment_method_id=2"
                      "&customer_type=santri&customer_id=31&customer_name=Ahmad+Fauzi&discount=0.0"
                      "&total_amount=12500.0&cash_received=12500.0&shift_id=77&spending_pin=4321&uuid=" +
                          uuid.toUtf8());
    // A sale the server accepted leaves the local customer as it was.
    EXPECT_EQ(SyncService::instance().searchLocalCustomers(QStringLiteral("Fauzi")).front()["balance"], 100000);
}

TEST_F(CheckoutTest, ASecondPressDuringTheLimitCheckSellsNothingTwice) {
    signInCashier();
    // The balance covers the price many times over, so a second sale would not fail for lack of
    // money.
    fillCaches(Json::array(), {j(R"({"id": 31, "name": "Ahmad Fauzi", "owner_type": "santri", "balance": 100000})")});
    server.on("POST", "terminal/check-santri-limits",
              FakeReply::json(j(R"({"success": true, "data": {"status": "ok"}})")).withDelay(300));
    server.on("POST", "transactions", FakeReply::json(j(R"({"success": true, "data": {"sale_code": "TRX-1"}})")));
    cart.addItem(QStringLiteral("1"), QStringLiteral("Roti"), 12500, 10);
    CheckoutScreen *s = open();
    chooseCardCustomer(s);
    click(s, QStringLiteral("processButton"));
    // The reply to the limit check takes 300 ms, so this press arrives while the first payment is
    // still waiting for it.
    click(s, QStringLiteral("processButton"));
    ASSERT_NE(waitForDialog(QStringLiteral("successDialog")), nullptr);
    // Longer than the reply's delay, so that a second check and the sale following from it would
    // have had time to show up in the counts.
    QTest::qWait(400);
    EXPECT_EQ(server.requestsTo(QStringLiteral("terminal/check-santri-limits")).size(), 1);
    EXPECT_EQ(server.requestsTo(QStringLiteral("transactions")).size(), 1);
}

// The card goes out only when the server's limit check allowed it: a reply that says failure
// (whatever its status), a list, or no object refuses the sale. The owner type is read without
// letter case, so a "Santri" is checked like a "santri".
TEST_F(CheckoutTest, ACardSaleIsPostedOnlyWhenTheLimitCheckAllowedIt) {
    signInCashier();
    // The owner type has a leading space as well as a capital, so it must be trimmed as well as
    // read without case before this customer counts as a "santri".
    fillCaches(Json::array(), {j(R"({"id": 31, "name": "Ahmad Fauzi", "owner_type": " Santri", "balance": 100000})")});
    server.on("POST", "transactions", FakeReply::json(j(R"({"success": true, "data": {"sale_code": "TRX-1"}})")));
    cart.addItem(QStringLiteral("1"), QStringLiteral("Roti"), 12500, 10);
    CheckoutScreen *s = open();
    chooseCardCustomer(s);
    // A reply to the limit check that must stop the sale, with the words the cashier should then
    // see.
    struct Case {
        FakeReply reply;
        QString refusal;
    };
    // The server's own message is shown when it sent one, and "Gagal cek limit." otherwise. In the
    // third case an outer "error" outweighs both success true and the inner "ok"; the last case
    // shows that the message is read from a 500 reply too.
    const Case cases[] = {
        {FakeReply::json(j(R"({"success": false, "data": {"status": "denied"}})")), QStringLiteral("Gagal cek limit.")},
        {FakeReply::json(j(R"({"success": false, "status": "ERROR", "message": "Limit harian habis"})")),
         QStringLiteral("Limit harian habis")},
        {FakeReply::json(j(R"({"success": true, "status": "error", "data": {"status": "ok"}})")), QStringLiteral("Gagal cek limit.")},
        {FakeReply::json(Json::array()), QStringLiteral("Gagal cek limit.")},
        {FakeReply::text(R"([{"status": "ok"}])", 200, "text/html"), QStringLiteral("Gagal cek limit.")},
        {FakeReply::json(j(R"({"message": "Server sibuk"})"), 500), QStringLiteral("Server sibuk")},
    };
    for (const Case &c : cases) {
        // A queued reply answers one request, so each round gets its own answer while the same
        // screen, customer and cart are kept.
        server.enqueue("POST", "terminal/check-santri-limits", c.reply);
        pay(s);
        EXPECT_EQ(snackText(s), c.refusal);
        EXPECT_EQ(server.requestsTo(QStringLiteral("transactions")).size(), 0) << c.refusal.toStdString();
        EXPECT_EQ(cart.itemCount(), 1);
    }
    // One check for each press: a refused check is not repeated by itself, and none is skipped on
    // account of an earlier answer.
    EXPECT_EQ(server.requestsTo(QStringLiteral("terminal/check-santri-limits")).size(), std::size(cases));
    // Allowed: the sale goes out once.
    server.enqueue("POST", "terminal/check-santri-limits", FakeReply::json(j(R"({"success": true, "data": {"status": "ok"}})")));
    // The same screen can still pay after six refusals, which shows that they left nothing locked.
    pay(s);
    ASSERT_NE(waitForDialog(QStringLiteral("successDialog")), nullptr) << snackText(s).toStdString();
    EXPECT_EQ(server.requestsTo(QStringLiteral("transactions")).size(), 1);
}

// Offline the till decides from the local record alone: figures it cannot read refuse the sale,
// and a spending dated with a time of today counts against the daily limit.
TEST_F(CheckoutTest, AnOfflineCardSaleIsRefusedUnlessTheRecordCanBeCheckedWithin) {
    signInCashier();
    // Taken from the clock, because the spending counts only if its date is the current day.
    const QString today = QDate::currentDate().toString(Qt::ISODate);
    Json spent = j(R"({"id": 42, "name": "Citra", "owner_type": "santri", "balance": 100000, "daily_limit": 20000,
                       "spent_today": 18000})");
    // The stored date carries a time and a zone, so it would not equal the plain date as a string;
    // the day in it has to be compared.
    spent["spent_today_date"] = json::str(today + QStringLiteral("T00:00:00+07:00"));
    // Figures as text with a separator that can mean thousands or decimals: "50.000" could be 50
    // or 50,000. The till must refuse rather than choose a reading.
    const Json unreadable = j(R"({"id": 41, "name": "Budi", "owner_type": "santri", "balance": "50.000",
                                  "daily_limit": "20,000", "transaction_limit": "15,000"})");
    fillCaches(Json::array(), {unreadable, spent});
    goOffline();
    const std::pair<const char *, QString> cases[] = {
        {"Budi", kUnreadableCardFigures},
        {"Citra", QStringLiteral("Melebihi limit harian offline (Sisa limit: Rp 2.000). Sambungkan internet untuk verifikasi PIN.")},
    };
    for (const auto &[name, refusal] : cases) {
        cart.clear();
        // Budi's 40,000 would fit a balance read as 50,000 but not limits read as 20,000 and
        // 15,000, yet the message must be the one about unreadable figures. Citra's 20,000 is well
        // within her balance, but 20,000 - 18,000 leaves 2,000 of the daily limit.
        cart.addItem(QStringLiteral("1"), QStringLiteral("Roti"), name == std::string("Budi") ? 40000 : 20000, 10);
        CheckoutScreen *s = open();
        chooseCardCustomer(s, QString::fromLatin1(name));
        pay(s);
        EXPECT_EQ(snackText(s), refusal) << name;
        EXPECT_TRUE(SyncService::instance().outboxCache().empty()) << name;
        nav->pop();
        // Waits for the old screen to be destroyed, since open() in the next round would otherwise
        // find it instead of the new one.
        ASSERT_TRUE(waitFor([&] { return nav->findChild<CheckoutScreen *>() == nullptr; }));
    }
    // The records are as they were.
    EXPECT_EQ(SyncService::instance().searchLocalCustomers(QStringLiteral("Budi")).front(), unreadable);
    // A refused sale must not write to the local record, or the next offline decision would rest
    // on a purchase that was not made.
    EXPECT_EQ(SyncService::instance().searchLocalCustomers(QStringLiteral("Citra")).front(), spent);
}

TEST_F(CheckoutTest, CardSaleOfflineWithDebtShowsTheNoticeThenTheOfflineDialog) {
    signInCashier();
    // The sale of 8,000 uses up the balance of 5,000 and leaves 3,000 as new debt; with the 1,000
    // already owed the total is 4,000.
    fillCaches(Json::array(), {j(R"({"id": 31, "name": "Ahmad Fauzi", "owner_type": "santri", "balance": 5000,
                                     "outstanding_debt": 1000})")});
    goOffline();
    cart.addItem(QStringLiteral("1"), QStringLiteral("Roti"), 8000, 10);
    CheckoutScreen *s = open();
    chooseCardCustomer(s);
    ASSERT_TRUE(s->selectedCustomer().has_value());
    // A plain click instead of pay(), because the test next waits for the debt notice and not for
    // the end of the transaction.
    click(s, QStringLiteral("processButton"));

    QDialog *debt = waitForDialog(QStringLiteral("debtDialog"));
    ASSERT_NE(debt, nullptr) << snackText(s).toStdString();
    EXPECT_EQ(debt->findChild<QLabel *>(QStringLiteral("dialogMessage"))->text(),
              QStringLiteral("Hutang Rp 3.000 untuk Ahmad Fauzi.\nTotal hutang: Rp 4.000"));
    EXPECT_EQ(ui::findOpenDialog(QStringLiteral("offlineDialog")), nullptr) << "the notice comes first";
    QTest::mouseClick(debt->findChild<QPushButton *>(QStringLiteral("dialogOk")), Qt::LeftButton);

    QDialog *offline = waitForDialog(QStringLiteral("offlineDialog"));
    ASSERT_NE(offline, nullptr);
    SyncService &sync = SyncService::instance();
    ASSERT_EQ(sync.outboxCache().size(), 1u);
    const Json row = sync.outboxCache().front();
    // The cashier is shown the id under which the sale lies in the outbox, so the two must be the
    // same.
    EXPECT_EQ(offline->findChild<QLabel *>(QStringLiteral("offlineUuidLabel"))->text(), json::textOf(row, "uuid"));
    const Json payload = row["payload"];
    // The debt made by this sale alone, not the customer's total of 4,000.
    EXPECT_EQ(payload["debt_amount"], 3000.0);
    EXPECT_EQ(payload["rfid_offline"], true);
    EXPECT_EQ(server.requestsTo(QStringLiteral("transactions")).size(), 0);
    // Offline the limits are judged locally, so the server's check is not asked for either.
    EXPECT_EQ(server.requestsTo(QStringLiteral("terminal/check-santri-limits")).size(), 0);
    // The local customer copy follows the sale.
    const Json customer = sync.searchLocalCustomers(QStringLiteral("Fauzi")).front();
    // Later offline sales are decided from this record, so it has to take in the queued sale at
    // once; otherwise the same 5,000 could be spent twice.
    EXPECT_EQ(customer["balance"], 0.0);
    EXPECT_EQ(customer["outstanding_debt"], 4000.0);
    // A queued sale counts as made: the cart is emptied as it is after a booking.
    EXPECT_EQ(cart.itemCount(), 0);
    QTest::mouseClick(offline->findChild<QPushButton *>(QStringLiteral("closeButton")), Qt::LeftButton);
    ASSERT_TRUE(waitFor([&] { return nav->currentName() == QLatin1String("/"); }));
}

TEST_F(CheckoutTest, ServerRefusalKeepsCartAndReenablesPay) {
    signInCashier();
    server.on("POST", "transactions", FakeReply::json(j(R"({"success": false, "message": "Stok tidak mencukupi"})")));
    cart.addItem(QStringLiteral("1"), QStringLiteral("Roti"), 5000, 10);
    CheckoutScreen *s = open();
    click(s, QStringLiteral("quickCash_Uang Pas"));
    pay(s);
    EXPECT_EQ(snackText(s), QStringLiteral("Stok tidak mencukupi"));
    EXPECT_EQ(cart.itemCount(), 1);
    // The amount typed is kept as well, so the cashier can press pay again without entering it
    // anew.
    EXPECT_EQ(field(QStringLiteral("cashField")), QStringLiteral("5.000"));
    EXPECT_TRUE(s->findChild<QPushButton *>(QStringLiteral("processButton"))->isEnabled());
    EXPECT_EQ(nav->currentName(), CheckoutScreen::kRouteName);
}

// A sale goes under the open shift's id, never under none: a shift without a usable id
// refuses the sale before anything is sent.
TEST_F(CheckoutTest, ASaleWithoutAUsableShiftIdIsRefused) {
    // The server would accept a sale, so the zero count below can come only from the till's own
    // refusal.
    server.on("POST", "transactions", FakeReply::json(j(R"({"success": true, "data": {"sale_code": "TRX-1"}})")));
    // Ids that cannot be used: missing, zero, null, not a number, not whole, and the "offline-"
    // prefix with nothing after it.
    for (const char *shift : {R"({"shift_code": "SHF-0"})", R"({"shift_id": 0})", R"({"shift_id": null})",
                              R"({"shift_id": "abc"})", R"({"shift_id": 7.5})", R"({"shift_id": "offline-"})"}) {
        SCOPED_TRACE(shift);
        signIn(j(R"({"user_id": 5, "id": 5, "permissions": ["bump.terminal"]})"), j(shift));
        // The shift does count as open, which shows that the refusal comes from its id and not
        // from a missing shift.
        ASSERT_TRUE(auth->hasActiveShift());
        // The refused sale of the round before left its line in the cart.
        cart.clear();
        cart.addItem(QStringLiteral("1"), QStringLiteral("Roti"), 5000, 10);
        CheckoutScreen *s = open();
        click(s, QStringLiteral("quickCash_Uang Pas"));
        pay(s);
        EXPECT_EQ(snackText(s), AuthProvider::kShiftWithoutId);
        EXPECT_EQ(cart.itemCount(), 1);
        nav->pop();
        // Gives the event loop a turn to remove the popped screen before the next one is opened.
        QTest::qWait(10);
    }
    EXPECT_EQ(server.requestsTo(QStringLiteral("transactions")).size(), 0);
    EXPECT_EQ(SyncService::instance().outboxCache().size(), 0u);

    // A shift's id as its digits is used as it came.
    signIn(j(R"({"user_id": 5, "id": 5, "permissions": ["bump.terminal"]})"), j(R"({"shift_id": "12"})"));
    // The last refused round left its item in the cart, so there is something to sell without
    // adding it again.
    CheckoutScreen *s = open();
    click(s, QStringLiteral("quickCash_Uang Pas"));
    pay(s);
    ASSERT_EQ(server.requestsTo(QStringLiteral("transactions")).size(), 1);
    // The id came as text and goes out with the same digits.
    EXPECT_EQ(server.requestsTo(QStringLiteral("transactions")).first().formValue(QStringLiteral("shift_id")),
              QStringLiteral("12"));
}

// What the server answered decides what the cashier sees: "Transaksi Berhasil" only for a
// booking; a refusal in any shape keeps the cart; a reply that says nothing queues the sale.
TEST_F(CheckoutTest, OnlyABookingShowsSuccess) {
    signInCashier();
    // One answer of the server and the dialog it must lead to; a null dialog stands for a refusal
    // shown in the snack bar.
    struct Case {
        const char *name;
        FakeReply reply;
        const char *dialog; // nullptr: refused
    };
    // A plain no refuses, even when wrapped in a list or sent as HTML. A reply that contradicts
    // itself or says nothing puts the sale in the outbox. Inner states such as "open" or "pending"
    // are not a no, so the last case is still a booking.
    const QList<Case> cases = {
        {"refusal in a list", FakeReply::text(R"([{"status":"error","message":"Stok habis, transaksi ditolak"}])", 200,
                                              "text/html"), nullptr},
        {"success false", FakeReply::json(j(R"({"success": false, "message": "Stok habis, transaksi ditolak"})")), nullptr},
        // A yes and a no at once, at any level, may stand for a booked sale: it waits in the outbox.
        {"success true, status error",
         FakeReply::json(j(R"({"success": true, "status": "error", "message": "Stok habis, transaksi ditolak"})")),
         "offlineDialog"},
        {"success true, data status failed",
         FakeReply::json(j(R"({"success": true, "data": {"status": "failed", "message": "Stok habis"}})")), "offlineDialog"},
        {"empty list", FakeReply::json(Json::array()), "offlineDialog"},
        {"good", FakeReply::json(j(R"({"success": true, "data": {"sale_code": "TRX-7"}})")), "successDialog"},
        // Ordinary success as a back-office words it, with the states of what it saved.
        {"good, in the server's words", FakeReply::json(j(R"({"success": true, "message": "Transaksi berhasil. Kembalian Rp 0",
            "data": {"sale_code": "TRX-8", "status": "paid", "shift": {"status": "open"}, "payment": {"status": "pending"}}})")),
         "successDialog"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // Clearing the script also drops the fixture's session routes, so they are installed again
        // before this round's answer is queued.
        server.clearScript();
        installSessionRoutes();
        server.enqueue("POST", "transactions", c.reply);
        // A refused round leaves its line in the cart; without this the next sale would hold two.
        cart.clear();
        cart.addItem(QStringLiteral("1"), QStringLiteral("Roti"), 5000, 10);
        CheckoutScreen *s = open();
        click(s, QStringLiteral("quickCash_Uang Pas"));
        pay(s);
        if (!c.dialog) {
            EXPECT_EQ(snackText(s), QStringLiteral("Stok habis, transaksi ditolak"));
            EXPECT_EQ(cart.itemCount(), 1);
            EXPECT_EQ(ui::findOpenDialog(QStringLiteral("successDialog")), nullptr);
            // A refusal leaves the checkout open, so the test closes it; in the other branch the
            // dialog's close button does that.
            nav->pop();
        } else {
            QDialog *dialog = waitForDialog(QString::fromUtf8(c.dialog));
            ASSERT_NE(dialog, nullptr) << snackText(s).toStdString();
            // Holds for a booked sale and for a queued one alike.
            EXPECT_EQ(cart.itemCount(), 0);
            if (QString::fromUtf8(c.dialog) == QLatin1String("offlineDialog")) {
                // The server answered: the dialog says its answer was unclear, not that the
                // connection is down, and shows its words beside the code the sale is kept under.
                EXPECT_EQ(dialog->findChild<QLabel *>(QStringLiteral("dialogTitle"))->text(),
                          QStringLiteral("Status Transaksi Belum Pasti"));
                const QString text = dialog->findChild<QLabel *>(QStringLiteral("dialogMessage"))->text();
                EXPECT_FALSE(text.contains(QLatin1String("koneksi pulih"))) << text.toStdString();
                EXPECT_TRUE(text.contains(QLatin1String("dikirim lagi dengan kode yang sama"))) << text.toStdString();
                if (std::string_view(c.name) == "success true, status error")
                    EXPECT_TRUE(text.contains(QLatin1String("Pesan server: Stok habis, transaksi ditolak"))) << text.toStdString();
                EXPECT_FALSE(dialog->findChild<QLabel *>(QStringLiteral("offlineUuidLabel"))->text().isEmpty());
            }
            QTest::mouseClick(dialog->findChild<QPushButton *>(QStringLiteral("closeButton")), Qt::LeftButton);
            ASSERT_TRUE(waitFor([&] { return nav->currentName() == QLatin1String("/"); }));
        }
        QTest::qWait(10);
    }
    // The outbox is not emptied between rounds, so this is the sum over the whole loop.
    EXPECT_EQ(SyncService::instance().outboxCache().size(), 3u) << "the sales answered yes and no, and with a list, are kept";
}

TEST_F(CheckoutTest, ASaleAcceptedAfterTheScreenClosedStillEmptiesTheCart) {
    signInCashier();
    // The server accepts the sale only once the screen is gone.
    const auto accepted = std::make_shared<ReplyGate>();
    server.on("POST", "transactions",
              FakeReply::json(j(R"({"success": true, "data": {"sale_code": "TRX-5"}})")).heldBy(accepted));
    cart.addItem(QStringLiteral("1"), QStringLiteral("Roti"), 5000, 10);
    CheckoutScreen *s = open();
    click(s, QStringLiteral("quickCash_Uang Pas"));
    click(s, QStringLiteral("processButton"));
    // The request must have reached the server before the cashier leaves, or the test would show a
    // sale given up before it was sent.
    ASSERT_TRUE(waitFor([&] { return !server.requestsTo(QStringLiteral("transactions")).isEmpty(); }));
    click(s, QStringLiteral("backButton"));
    ASSERT_TRUE(waitFor([&] { return nav->currentName() == QLatin1String("/"); }));
    // The route changes before the widget is destroyed, so the object itself is waited for; the
    // reply must find no screen at all.
    ASSERT_TRUE(waitFor([&] { return nav->findChild<CheckoutScreen *>() == nullptr; })) << "the screen is gone";
    // The cart is emptied by the server's answer, not by sending the sale or by leaving the
    // screen.
    EXPECT_EQ(cart.itemCount(), 1) << "not booked yet";
    // Releases the held reply; the rest of the sale now has to run without the screen that began
    // it.
    accepted->open();
    EXPECT_TRUE(waitFor([&] { return cart.itemCount() == 0; })) << "the sale was booked: its cart is emptied";
    // Time for a success dialog to turn up wrongly, as a check made at once could miss it.
    QTest::qWait(50);
    EXPECT_EQ(ui::findOpenDialog(QStringLiteral("successDialog")), nullptr);
    EXPECT_EQ(server.requestsTo(QStringLiteral("transactions")).size(), 1);
}

TEST_F(CheckoutTest, PrintWithoutPrintersGoesToThePrintDialogAndCloses) {
    signInCashier();
    // The reply confirms the sale but brings no code, so the till has to make one up.
    server.on("POST", "transactions", FakeReply::json(j(R"({"success": true})")));
    cart.addItem(QStringLiteral("1"), QStringLiteral("Roti"), 5000, 10);
    CheckoutScreen *s = open();
    click(s, QStringLiteral("quickCash_Uang Pas"));
    pay(s);
    QDialog *dialog = waitForDialog(QStringLiteral("successDialog"));
    ASSERT_NE(dialog, nullptr);
    const QString code = dialog->findChild<QLabel *>(QStringLiteral("saleCodeLabel"))->text();
    // The made-up code is "TRX-" and the current time in milliseconds, which has thirteen digits.
    EXPECT_TRUE(QRegularExpression(QStringLiteral("^TRX-\\d{13}$")).match(code).hasMatch()) << code.toStdString();
    QTest::mouseClick(dialog->findChild<QPushButton *>(QStringLiteral("printButton")), Qt::LeftButton);
    ASSERT_TRUE(waitFor([&] { return nav->currentName() == QLatin1String("/"); }));
    // The fixture's print dialog notes the names of the jobs it is offered; one entry means that
    // the receipt was offered once.
    ASSERT_EQ(printDialog.jobNames.size(), 1);
    EXPECT_EQ(printDialog.jobNames.first(), QStringLiteral("Struk-") + code);
}

TEST_F(CheckoutTest, PressingAgainSellsTheSameCartUnderTheSameId) {
    // The server may have booked a sale whose reply never came back in one piece. Every
    // attempt for the same cart carries the id of the first, so a server that books a uuid
    // once books the cart once.
    struct Case {
        const char *name;
        FakeReply firstReply;
        bool queued; // the first attempt ends in the outbox
    };
    // A 422 says plainly that nothing was booked, so the cart stays for another press. A 5xx or a
    // dropped connection leaves the booking open whatever the body says, even "success": true, so
    // those sales are queued.
    const Case cases[] = {
        {"a refusal", FakeReply::json(j(R"({"success": false, "message": "Stok habis"})"), 422), false},
        {"a server error, which may come after the booking",
         FakeReply::text("<html>Service Unavailable</html>", 503, "text/html"), true},
        {"a server error whose body says it was booked",
         FakeReply::json(j(R"({"success": true, "message": "Transaksi berhasil"})"), 500), true},
        {"a gateway's 502, which the server behind may have booked",
         FakeReply::text("<html>Bad Gateway</html>", 502, "text/html"), true},
        {"dropped connection", FakeReply::dropConnection(), true},
    };
    signInCashier();
    for (const Case &c : cases) {
        server.clearScript();
        // The counts below are per case, so the requests of the round before must go.
        server.clearRequests();
        installSessionRoutes();
        // The queued reply serves the first attempt; the standing one set up next serves a later
        // attempt.
        server.enqueue("POST", "transactions", c.firstReply);
        server.on("POST", "transactions", FakeReply::json(j(R"({"success": true, "data": {"sale_code": "TRX-7"}})")));
        // Confirms whatever uuid was pushed as processed, and the sync then takes that sale out of
        // the outbox, as the last check of the round requires.
        server.on("POST", "sync/push", [](const RecordedRequest &r) {
            const QString uuid = r.formValue(QStringLiteral("transactions[0][uuid]")).value_or(QString());
            return okData(Json{{"details", Json::array({Json{{"transaction_uuid", uuid.toStdString()},
                                                             {"sync_status", "processed"}}})}});
        });
        cart.clear();
        cart.addItem(QStringLiteral("1"), QStringLiteral("Roti"), 5000, 10);
        CheckoutScreen *s = open();
        click(s, QStringLiteral("quickCash_Uang Pas"));
        pay(s);
        const auto firstPosts = server.requestsTo(QStringLiteral("transactions"));
        // One post, not more: the till does not repeat the request by itself after a server error
        // or a lost connection.
        ASSERT_EQ(firstPosts.size(), 1) << c.name;
        const QString uuid = firstPosts.first().formValue(QStringLiteral("uuid")).value_or(QString());
        ASSERT_FALSE(uuid.isEmpty()) << c.name;

        if (c.queued) {
            QDialog *offline = waitForDialog(QStringLiteral("offlineDialog"));
            ASSERT_NE(offline, nullptr) << c.name << " " << snackText(s).toStdString();
            // The id shown to the cashier is the one the server has already seen, not a new one
            // made for the outbox.
            EXPECT_EQ(offline->findChild<QLabel *>(QStringLiteral("offlineUuidLabel"))->text(), uuid) << c.name;
            QTest::mouseClick(offline->findChild<QPushButton *>(QStringLiteral("closeButton")), Qt::LeftButton);
            ASSERT_TRUE(waitFor([&] { return nav->currentName() == QLatin1String("/"); }));
            // The push of the queued copy names the same sale.
            awaitTask(SyncService::instance().syncTransactions());
            const auto pushes = server.requestsTo(QStringLiteral("sync/push"));
            ASSERT_EQ(pushes.size(), 1) << c.name;
            EXPECT_EQ(pushes.first().formValue(QStringLiteral("transactions[0][uuid]")), std::optional<QString>(uuid));
        } else {
            EXPECT_EQ(snackText(s), QStringLiteral("Stok habis")) << c.name;
            EXPECT_EQ(cart.itemCount(), 1);
            // The same screen and cart, with the cash still filled in from the first attempt.
            pay(s);
            ASSERT_NE(waitForDialog(QStringLiteral("successDialog")), nullptr) << c.name;
            const auto posts = server.requestsTo(QStringLiteral("transactions"));
            ASSERT_EQ(posts.size(), 2) << c.name;
            // Were the id made anew at each press, a server that had booked the first attempt
            // would book the cart again.
            EXPECT_EQ(posts[1].formValue(QStringLiteral("uuid")), std::optional<QString>(uuid)) << c.name;
            QTest::mouseClick(ui::findOpenDialog(QStringLiteral("successDialog"))->findChild<QPushButton *>(
                                  QStringLiteral("closeButton")),
                              Qt::LeftButton);
            ASSERT_TRUE(waitFor([&] { return nav->currentName() == QLatin1String("/"); }));
        }
        // Empty either way: the queued sale was confirmed by the push, and the refused one was not
        // queued in the first place.
        EXPECT_EQ(SyncService::instance().outboxCache().size(), 0u) << c.name;
    }
}

TEST(CheckoutSaleCode, AbsentNullOrBlankCodesFallThrough) {
    // A fixed time is passed in, so the made-up code can be compared exactly.
    const qint64 now = 1767225600123;
    // The code under "data" is preferred, then the one under "sale", then "TRX-" and the time. A
    // blank string counts as absent, a number is turned into text (77 becomes "77"), and a null or
    // a list where an object belongs is passed over.
    const std::pair<const char *, const char *> cases[] = {
        {R"({"data": {"sale_code": "TRX-D"}, "sale": {"sale_code": "TRX-S"}})", "TRX-D"},
        {R"({"data": {"sale_code": null}, "sale": {"sale_code": "TRX-S"}})", "TRX-S"},
        {R"({"data": {"sale_code": "  "}, "sale": {"sale_code": 77}})", "77"},
        {R"({"data": {"sale_code": null}, "sale": {"sale_code": null}})", "TRX-1767225600123"},
        {R"({"data": null, "sale": []})", "TRX-1767225600123"},
        {R"({"success": true})", "TRX-1767225600123"},
    };
    for (const auto &[reply, code] : cases)
        EXPECT_EQ(CheckoutScreen::saleCodeOf(j(reply), now), QString::fromUtf8(code)) << reply;
}

TEST_F(CheckoutTest, TheSaleCodeReachesDialogReceiptAndPrintJobAsAPlainName) {
    // One reply with the code the dialog must show and the name the print job must get.
    struct Case {
        const char *reply;
        const char *code;    // shown in the dialog (empty: the "TRX-<ms>" fallback)
        const char *jobName; // offered by the print dialog (empty: "Struk-" and the code)
    };
    // The dialog shows the code unchanged, while the job name has a dash for each character that
    // file names do not take. They are replaced one by one and not as a group: in C*?<D the three
    // signs between the letters give three dashes.
    const Case cases[] = {
        {R"({"success": true, "data": {"sale_code": null}, "sale": {"sale_code": "TRX-S1"}})", "TRX-S1", ""},
        {R"({"success": true, "data": {"sale_code": null}})", "", ""},
        {R"({"success": true, "data": {"sale_code": "TRX/08/0001"}})", "TRX/08/0001", "Struk-TRX-08-0001"},
        {R"({"success": true, "data": {"sale_code": "A\\B:C*?<D>|\"E"}})", "A\\B:C*?<D>|\"E", "Struk-A-B-C---D---E"},
    };
    signInCashier();
    for (const Case &c : cases) {
        server.clearScript();
        installSessionRoutes();
        server.on("POST", "transactions", FakeReply::json(j(c.reply)));
        // The names pile up over the fixture's lifetime, and the check below expects exactly one.
        printDialog.jobNames.clear();
        // No clearing is needed first, because the booked sale of the round before has emptied the
        // cart.
        cart.addItem(QStringLiteral("1"), QStringLiteral("Roti"), 5000, 10);
        CheckoutScreen *s = open();
        click(s, QStringLiteral("quickCash_Uang Pas"));
        pay(s);
        QDialog *dialog = waitForDialog(QStringLiteral("successDialog"));
        ASSERT_NE(dialog, nullptr) << c.reply;
        const QString shown = dialog->findChild<QLabel *>(QStringLiteral("saleCodeLabel"))->text();
        // Tests the first character: an empty expected code means that the time-based one must
        // appear, and its digits cannot be known beforehand.
        if (*c.code)
            EXPECT_EQ(shown, QString::fromUtf8(c.code)) << c.reply;
        else
            EXPECT_TRUE(QRegularExpression(QStringLiteral("^TRX-\\d{13}$")).match(shown).hasMatch()) << shown.toStdString();
        QTest::mouseClick(dialog->findChild<QPushButton *>(QStringLiteral("printButton")), Qt::LeftButton);
        ASSERT_TRUE(waitFor([&] { return nav->currentName() == QLatin1String("/"); }));
        ASSERT_EQ(printDialog.jobNames.size(), 1) << c.reply;
        EXPECT_EQ(printDialog.jobNames.first(), *c.jobName ? QString::fromUtf8(c.jobName) : QStringLiteral("Struk-") + shown)
            << c.reply;
    }
}

TEST_F(CheckoutTest, AmountFieldsTakeNoPastedTextAndTotalsMustBeSound) {
    signInCashier();
    server.on("POST", "transactions", FakeReply::json(j(R"({"success": true})")));
    cart.addItem(QStringLiteral("1"), QStringLiteral("Roti"), 5000, 10);
    CheckoutScreen *s = open();
    auto *discountField = s->findChild<QLineEdit *>(QStringLiteral("discountField"));
    auto *cashField = s->findChild<QLineEdit *>(QStringLiteral("cashField"));

    // Pasting (the X11 middle button, or any paste that reaches the field) writes nothing.
    QClipboard *clipboard = QGuiApplication::clipboard();
    clipboard->setText(QStringLiteral("-5000"));
    // A separate selection clipboard exists on some platforms only, such as X11; elsewhere the
    // middle click has nothing to paste and this part is skipped.
    if (clipboard->supportsSelection()) {
        clipboard->setText(QStringLiteral("-5000"), QClipboard::Selection);
        QTest::mouseClick(discountField, Qt::MiddleButton);
        EXPECT_EQ(discountField->text(), QString());
    }
    for (QLineEdit *field : {discountField, cashField}) {
        // Called directly, without a key or the mouse, to show that the field itself turns the
        // text away.
        field->paste();
        EXPECT_EQ(field->text(), QString()) << field->objectName().toStdString();
    }

    // A negative discount (however it got there) is refused; a price so large that a total
    // could stop being a number never reaches the cart.
    click(s, QStringLiteral("quickCash_Uang Pas"));
    // setText gets past the guards on typing and pasting, so the payment's own check is reached.
    // The total would become 5,000 + 5,000 = 10,000 with 5,000 in cash, yet the message must name
    // the discount: it is judged before the cash.
    discountField->setText(QStringLiteral("-5000"));
    pay(s);
    EXPECT_EQ(snackText(s), CheckoutScreen::kDiscountNegative);
    discountField->clear();
    // 1e308 is still a finite double, but ten of them exceed the largest one, about 1.8e308, and
    // would make the total infinite. The item is therefore refused on adding, not at payment.
    EXPECT_FALSE(cart.addItem(QStringLiteral("2"), QStringLiteral("Emas"), 1e308, 10));
    EXPECT_EQ(cart.itemCount(), 1);
    click(s, QStringLiteral("quickCash_Uang Pas"));
    // The total still comes from the first item alone.
    EXPECT_EQ(cashField->text(), QStringLiteral("5.000"));
    EXPECT_EQ(server.requestsTo(QStringLiteral("transactions")).size(), 0);
}

TEST_F(CheckoutTest, OnlyTheSelectedTileIsTintedAndEveryMarkStandsOut) {
    // Under the application's theme, which fills push buttons with the accent colour.
    auto *app = qobject_cast<QApplication *>(QCoreApplication::instance());
    // The theme applies to the whole application, which the other tests in the process share, so
    // its old look is kept for putting back.
    const QString sheet = app->styleSheet();
    const QPalette palette = app->palette();
    AppTheme::apply(AppTheme::lightTheme(), app);
    // Runs on leaving the test by any path, including the early return of a failed assertion.
    const auto restore = qScopeGuard([&] {
        app->setStyleSheet(sheet);
        app->setPalette(palette);
    });
    const QColor accent(AppTheme::accent);
    // The share of a widget's pixels, from 0 to 1, that come close to the accent colour: a summed
    // channel difference under 60, which lets in the softened pixels along an edge. Each hit adds
    // 1, as a bool converts to int.
    auto accentShare = [&](QWidget *w) {
        const QImage img = w->grab().toImage();
        int near = 0;
        for (int y = 0; y < img.height(); ++y)
            for (int x = 0; x < img.width(); ++x) near += colorDistance(img.pixelColor(x, y), accent) < 60;
        return double(near) / (img.width() * img.height());
    };

    cart.addItem(QStringLiteral("1"), QStringLiteral("Roti"), 5000, 10);
    CheckoutScreen *s = open();
    // Lets layout and styling settle before the tiles are drawn into images.
    QTest::qWait(20);
    auto *cash = s->findChild<QPushButton *>(QStringLiteral("method_cash"));
    auto *card = s->findChild<QPushButton *>(QStringLiteral("method_rfid"));
    EXPECT_LT(accentShare(card), 0.05) << "an unselected tile is not filled with the accent colour";
    EXPECT_GT(accentShare(cash), 0.02) << "the selected tile is outlined in the accent colour";
    click(s, QStringLiteral("method_rfid"));
    // The tint has to move with the choice; a tile that has lost the selection must look like one
    // that never had it.
    EXPECT_LT(accentShare(cash), 0.05);
    // Back to cash because the card hides the keypad, and its delete key is examined next.
    click(s, QStringLiteral("method_cash"));

    // The keypad's delete key and the cart line's minus and plus show a mark that stands out
    // from the button's own background.
    CartPanel panel(&cart);
    panel.resize(400, 600);
    panel.show();
    QTest::qWait(20);
    QList<QWidget *> buttons = {s->findChild<QPushButton *>(QStringLiteral("key_backspace"))};
    for (const char *name : {"minusButton", "plusButton"}) buttons << panel.findChild<QPushButton *>(QLatin1String(name));
    for (QWidget *b : buttons) {
        ASSERT_NE(b, nullptr);
        // 1.0 would mean a mark in the button's own colour; at least twice that is asked for.
        EXPECT_GE(markContrast(b->grab().toImage()), 2.0) << b->objectName().toStdString();
    }
}
