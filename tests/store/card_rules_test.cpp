// Student-card payment rules: the online and offline decisions, the offline
// flags and the local record update.
#include "services/card_payment_rules.h"

#include <gtest/gtest.h>

#include <QDateTime>
#include <cmath>

namespace {

// A fixed day stands in for the current date, so "2026-03-02" in the tables is today and
// "2026-03-01" yesterday whenever the tests run.
const QDate kToday(2026, 3, 2);

// Throws on malformed JSON, so a slip in a table row shows up as a failure of its test.
Json parsed(const char *text) { return Json::parse(text); }

} // namespace

TEST(CardRules, RoundingToCentsGoesHalfAwayFromZero) {
    // 0.125 * 100 is exactly 12.5 and goes up to 13, while -12.5 goes down to -13; rounding half
    // to even would give 12 both times. A third of ten ends at 333 cents.
    const std::pair<double, double> cases[] = {
        {2499.5, 2499.5}, {1.005, 1.0}, {0.125, 0.13}, {-0.125, -0.13}, {2.675, 2.68}, {10.0 / 3.0, 3.33}, {0.0, 0.0},
    };
    // The rule works in double precision: 1.005 * 100 gives 100.49999999999999, 2.675 * 100 gives 267.5.
    for (const auto &[in, out] : cases) EXPECT_DOUBLE_EQ(roundToCents(in), out) << in;
}

// Offline, a short balance does not refuse a sale: the uncovered part becomes debt. What refuses
// is a block, a limit, or a figure or flag that cannot be read.
TEST(CardRules, OfflineDecisionTable) {
    struct Case {
        const char *label;
        // Kept as JSON text, so the types a server may send (true, 1, " YES ") reach the rule
        // unchanged.
        const char *customer;
        double amount;
        // 0 means that the caller gives no spending, and the record's own spent_today counts if it
        // is dated today. A figure above 0 replaces the record's even when smaller: 1000 + 6000
        // stays within 25000, where the record's 20000 + 6000 would not.
        double spentToday;
        bool ok;
        const char *messageOrDebt; // the refusal text, or the debt as text
    };
    // Limits are inclusive: 20000 + 10000 meets a daily limit of 30000, one rupiah more is
    // refused. The refusal names what was left before the sale, 30000 - 20000 = 10000, and stops
    // at 0 when the day is already over, as with 35000 spent. Debt is the amount less the balance,
    // 15000 - 12500.5 = 2499.5, with a negative or absent balance taken as 0. A block is checked
    // before the limits, so its message wins when both apply.
    const Case cases[] = {
        {"per-sale limit reached exactly", R"({"transaction_limit": 50000, "balance": 100000})", 50000, 0, true, "0"},
        {"per-sale limit plus one rupiah", R"({"transaction_limit": 50000, "balance": 100000})", 50001, 0, false,
         "Melebihi limit transaksi offline (Maks: Rp 50.000). Kurangi nominal, atau sambungkan internet untuk verifikasi PIN."},
        {"zero limits mean no limit", R"({"transaction_limit": 0, "daily_limit": 0, "balance": 1000000})", 900000, 500000, true, "0"},
        {"negative limits mean no limit", R"({"transaction_limit": -5, "daily_limit": -1, "balance": 10})", 5, 0, true, "0"},
        {"daily limit reached exactly", R"({"daily_limit": 30000, "balance": 100000})", 10000, 20000, true, "0"},
        {"daily limit exceeded", R"({"daily_limit": 30000, "balance": 100000})", 10001, 20000, false,
         "Melebihi limit harian offline (Sisa limit: Rp 10.000). Sambungkan internet untuk verifikasi PIN."},
        {"day already over the limit shows Rp 0", R"({"daily_limit": 30000, "balance": 100000})", 1, 35000, false,
         "Melebihi limit harian offline (Sisa limit: Rp 0). Sambungkan internet untuk verifikasi PIN."},
        {"record's spending of today counts when none is given",
         R"({"daily_limit": 25000, "spent_today": 20000, "spent_today_date": "2026-03-02", "balance": 100000})", 6000, 0, false,
         "Melebihi limit harian offline (Sisa limit: Rp 5.000). Sambungkan internet untuk verifikasi PIN."},
        {"record's spending of yesterday counts nothing",
         R"({"daily_limit": 25000, "spent_today": 20000, "spent_today_date": "2026-03-01", "balance": 100000})", 6000, 0, true, "0"},
        {"a given spending wins over the record",
         R"({"daily_limit": 25000, "spent_today": 20000, "spent_today_date": "2026-03-02", "balance": 100000})", 6000, 1000, true, "0"},
        {"blocked by the boolean true", R"({"is_blocked": true, "balance": 100000})", 1000, 0, false, "Kartu RFID pelanggan diblokir."},
        {"blocked by 1, as a PHP server writes it", R"({"is_blocked": 1, "balance": 100000})", 1000, 0, false,
         "Kartu RFID pelanggan diblokir."},
        {"blocked by \" YES \"", R"({"is_blocked": " YES ", "balance": 100000})", 1000, 0, false, "Kartu RFID pelanggan diblokir."},
        {"a block that is neither yes nor no refuses", R"({"is_blocked": "blokir?", "balance": 100000})", 1000, 0, false,
         "Status blokir kartu tidak dapat dibaca."},
        {"not blocked by \"0\"", R"({"is_blocked": "0", "balance": 100000})", 1000, 0, true, "0"},
        {"blocked before the limits", R"({"is_blocked": true, "transaction_limit": 1})", 5, 0, false, "Kartu RFID pelanggan diblokir."},
        {"balance short: debt rounded to cents", R"({"balance": 12500.5})", 15000, 0, true, "2499.5"},
        {"negative balance counts as 0", R"({"balance": -3000})", 15000, 0, true, "15000"},
        {"absent balance counts as 0", R"({})", 4200.25, 0, true, "4200.25"},
        {"balance covers the sale", R"({"balance": 15000})", 15000, 0, true, "0"},
        {"limit money text rounds half away from zero", R"({"transaction_limit": 999.5})", 1200, 0, false,
         "Melebihi limit transaksi offline (Maks: Rp 1.000). Kurangi nominal, atau sambungkan internet untuk verifikasi PIN."},
    };
    for (const Case &c : cases) {
        const Json customer = parsed(c.customer);
        const Json decision = evaluateOfflineRfidPayment(customer, c.amount, c.spentToday, kToday);
        // Asserted before the keys are read, because indexing a JSON value that is no object
        // throws and would end the whole table.
        ASSERT_TRUE(decision.is_object()) << c.label;
        EXPECT_EQ(decision["ok"].get<bool>(), c.ok) << c.label;
        if (c.ok) {
            EXPECT_EQ(json::dump(decision),
                      QStringLiteral("{\"ok\":true,\"debt_amount\":%1,\"customer\":%2}").arg(json::dump(Json(QString::fromLatin1(c.messageOrDebt).toDouble())), json::dump(customer)))
                << c.label;
        } else {
            // A refusal carries its message and nothing else; a debt or customer left in it would
            // fail here.
            EXPECT_EQ(json::dump(decision), json::dump(Json{{"ok", false}, {"message", c.messageOrDebt}})) << c.label;
        }
    }
}

// Online the balance is a hard limit and no debt arises. The rule asks for a block first, then the
// live balance, and last the server's reply, so each earlier reason hides the later ones.
TEST(CardRules, OnlineDecisionTable) {
    struct Case {
        const char *label;
        const char *customer;
        const char *reply;
        // The live balance is passed separately from the customer record and comes back in an
        // accepted decision. A sale of exactly 100 against 100 passes, 101 does not.
        double amount, live;
        const char *expected; // JSON without the customer
    };
    // An absent status, "ok" and "success" accept; another status refuses, with the server's
    // message or a default. "pin_required" accepts too but sets needs_pin, so the caller still has
    // to ask for the PIN. can_proceed and allowed are read as flags in several shapes: 0 and
    // "false" are a no, "true" is a yes, and a word such as "mungkin" that is neither refuses even
    // beside status "ok".
    const Case cases[] = {
        {"blocked", R"({"is_blocked": true})", R"({"status": "ok"})", 10, 100, R"({"ok":false,"message":"Kartu RFID pelanggan diblokir."})"},
        {"balance checked before the reply", R"({})", R"({"status": "error", "message": "x"})", 101, 100,
         R"({"ok":false,"message":"Saldo tidak cukup."})"},
        {"server error with message", R"({})", R"({"status": "error", "message": "Santri tidak aktif"})", 10, 100,
         R"({"ok":false,"message":"Santri tidak aktif"})"},
        {"server error without message", R"({})", R"({"status": "error"})", 10, 100, R"({"ok":false,"message":"Gagal cek limit."})"},
        {"pin required, may proceed", R"({})", R"({"status": "pin_required"})", 10, 100,
         R"({"ok":true,"needs_pin":true,"live_balance":100.0})"},
        {"pin required, can_proceed false without message", R"({})", R"({"status": "pin_required", "can_proceed": false})", 10, 100,
         R"({"ok":false,"message":"Limit terlampaui dan PIN belum diatur."})"},
        {"pin required, can_proceed false with message", R"({})", R"({"status": "pin_required", "can_proceed": false, "message": "Atur PIN"})",
         10, 100, R"({"ok":false,"message":"Atur PIN"})"},
        {"pin required, can_proceed 0 is a no", R"({})", R"({"status": "pin_required", "can_proceed": 0})", 10, 100,
         R"({"ok":false,"message":"Limit terlampaui dan PIN belum diatur."})"},
        {"pin required, can_proceed \"true\"", R"({})", R"({"status": "pin_required", "can_proceed": "true"})", 10, 100,
         R"({"ok":true,"needs_pin":true,"live_balance":100.0})"},
        {"absent status is ok", R"({})", R"({})", 100, 100, R"({"ok":true,"needs_pin":false,"live_balance":100.0})"},
        {"success is ok", R"({})", R"({"status": "success", "allowed": true})", 100, 100,
         R"({"ok":true,"needs_pin":false,"live_balance":100.0})"},
        {"any other status refuses", R"({})", R"({"status": "warning"})", 10, 100, R"({"ok":false,"message":"Gagal cek limit."})"},
        {"a status that is no text refuses", R"({})", R"({"status": 1, "message": "Cek ulang"})", 10, 100,
         R"({"ok":false,"message":"Cek ulang"})"},
        {"ok with can_proceed \"false\"", R"({})", R"({"status": "ok", "can_proceed": "false"})", 10, 100,
         R"({"ok":false,"message":"Gagal cek limit."})"},
        {"no status with allowed 0", R"({})", R"({"allowed": 0, "message": "Limit habis"})", 10, 100,
         R"({"ok":false,"message":"Limit habis"})"},
        {"a permission that is no clear yes", R"({})", R"({"status": "ok", "can_proceed": "mungkin"})", 10, 100,
         R"({"ok":false,"message":"Gagal cek limit."})"},
        {"blocked in any flag's shape", R"({"is_blocked": "Ya"})", R"({"status": "ok"})", 10, 100,
         R"({"ok":false,"message":"Kartu RFID pelanggan diblokir."})"},
    };
    for (const Case &c : cases) {
        const Json customer = parsed(c.customer);
        // Not const, because the customer is taken out again before the comparison.
        Json decision = evaluateOnlineRfidPayment(customer, parsed(c.reply), c.amount, c.live);
        if (decision["ok"].get<bool>()) {
            // The customer is checked by value here and then removed, which keeps the expected
            // texts short.
            EXPECT_EQ(decision["customer"], customer) << c.label;
            // Two keys stand before it, ok and needs_pin, so the customer comes third and
            // live_balance last. The comparison below could not show this once the key is gone.
            EXPECT_EQ(std::distance(decision.begin(), decision.find("customer")), 2) << "key order: " << c.label;
            decision.erase("customer");
        }
        // Comparing the texts pins the order of the remaining keys and also 100.0 against 100.
        EXPECT_EQ(json::dump(decision), json::dump(parsed(c.expected))) << c.label;
    }
}

TEST(CardRules, OfflineFlagsAreAddedToACopy) {
    const Json sale = parsed(R"({"items": [], "total_amount": 15000, "debt_amount": 1, "payment_method": "rfid"})");
    // The old debt of 1 is replaced where it stands, third in the sale, and the new flags go to
    // the end.
    const Json flagged = withOfflineRfidFlags(sale, 2499.5);
    // The caller's sale must come through unchanged, including its debt of 1.
    EXPECT_EQ(json::dump(sale), QStringLiteral("{\"items\":[],\"total_amount\":15000,\"debt_amount\":1,\"payment_method\":\"rfid\"}"));
    EXPECT_EQ(json::dump(flagged),
              QStringLiteral("{\"items\":[],\"total_amount\":15000,\"debt_amount\":2499.5,\"payment_method\":\"rfid\","
                             "\"rfid_offline\":true,\"limit_checked_offline\":true,\"pending_verification\":true}"));
    // Without a debt_amount in the sale the key is added after rfid_offline, and a debt of 0 is
    // still written, as 0.0.
    EXPECT_EQ(json::dump(withOfflineRfidFlags(parsed(R"({"total_amount": 1})"), 0)),
              QStringLiteral("{\"total_amount\":1,\"rfid_offline\":true,\"debt_amount\":0.0,\"limit_checked_offline\":true,\"pending_verification\":true}"));
}

TEST(CardRules, LocalRecordAfterAnOfflineSale) {
    struct Case {
        const char *label;
        const char *before;
        double amount, debt;
        const char *after;
    };
    // First row: the sale of 15000 empties the balance of 10000, the debt grows to 2000 + 5000 =
    // 7000 and the day's spending to 3000 + 15000 = 18000. Second row: yesterday's 9000 is
    // dropped, so the day starts at 4200.256, stored as 4200.26. Third row: 12500.5 - 2500.25
    // leaves 10000.25. Keys the record already has keep their place, missing ones follow in a
    // fixed order.
    const Case cases[] = {
        {"debt raises the outstanding debt and empties the balance",
         R"({"id": 5, "name": "Ali", "balance": 10000, "outstanding_debt": 2000, "spent_today": 3000, "spent_today_date": "2026-03-02", "daily_limit": 50000})",
         15000, 5000,
         R"({"id":5,"name":"Ali","balance":0.0,"outstanding_debt":7000.0,"spent_today":18000.0,"spent_today_date":"2026-03-02","daily_limit":50000})"},
        {"yesterday's spending starts again; absent keys are added in order", R"({"id": 6, "spent_today": 9000, "spent_today_date": "2026-03-01"})",
         4200.256, 4200.256,
         R"({"id":6,"spent_today":4200.26,"spent_today_date":"2026-03-02","balance":0.0,"outstanding_debt":4200.26})"},
        {"balance covers the sale", R"({"balance": 12500.5})", 2500.25, 0,
         R"({"balance":10000.25,"outstanding_debt":0.0,"spent_today":2500.25,"spent_today_date":"2026-03-02"})"},
    };
    for (const Case &c : cases) {
        const Json before = parsed(c.before);
        const Json after = applyLocalRfidSale(before, c.amount, c.debt, kToday);
        // Compared as text, because two records with equal values could still differ in key order
        // or in 0 against 0.0.
        EXPECT_EQ(json::dump(after), json::dump(parsed(c.after))) << c.label;
        EXPECT_EQ(before, parsed(c.before)) << "argument unchanged: " << c.label;
    }
}

// Every figure of the card rules is read as money is read elsewhere: one that stands but does
// not read refuses the offline sale instead of counting as no limit, or as a smaller figure.
TEST(CardRules, OfflineFiguresThatDoNotReadRefuseTheSale) {
    // One message serves for balance, limits, debt and spending alike; it does not say which
    // figure failed.
    const QString unreadable = kUnreadableCardFigures;
    // The ordinary limit refusal, needed to show that a limit in plain digits is applied and not
    // reported as unreadable.
    const QString perSale15000 =
        QStringLiteral("Melebihi limit transaksi offline (Maks: Rp 15.000). Kurangi nominal, atau sambungkan internet untuk verifikasi PIN.");
    struct Case {
        const char *label;
        const char *customer;
        double amount;
        QString refusal; // empty: accepted
        // Left out in the rows that refuse and in those where the balance covers the sale.
        double debt = 0;
    };
    // "50.000" is fifty thousand to a person but 50 to a number parser, so it is refused rather
    // than guessed; "12500.5" and blanks around the digits are fine. Most unreadable rows sell for
    // just 100 with ample balance, so nothing but the bad figure can cause the refusal. Even
    // outstanding_debt refuses, although it sets no limit. Null is the same as absent, and a
    // negative limit in text means no limit, as it does for a number.
    const Case cases[] = {
        {"limits and balance in thousands, as a person writes them",
         R"({"balance": "50.000", "daily_limit": "20,000", "transaction_limit": "15,000"})", 40000, unreadable},
        {"balance grouped in thousands", R"({"balance": "50.000"})", 40000, unreadable},
        {"daily limit with a comma", R"({"daily_limit": "20,000", "balance": 100000})", 40000, unreadable},
        {"per-sale limit with a currency sign", R"({"transaction_limit": "Rp 15.000", "balance": 100000})", 100, unreadable},
        {"per-sale limit that is no figure", R"({"transaction_limit": "tanpa", "balance": 100000})", 100, unreadable},
        {"limit given as a flag", R"({"daily_limit": true, "balance": 100000})", 100, unreadable},
        {"debt that is no figure", R"({"outstanding_debt": "1.000", "balance": 100000})", 100, unreadable},
        {"spending that is no figure", R"({"spent_today": "18.000", "spent_today_date": "2026-03-02", "balance": 100000})", 100,
         unreadable},
        {"a limit in plain digits is a limit", R"({"transaction_limit": "15000", "balance": 100000})", 15001, perSale15000},
        {"within a limit in digits", R"({"transaction_limit": " 15000 ", "balance": "100000.5"})", 15000, QString()},
        {"a negative limit in digits is no limit", R"({"transaction_limit": "-5", "daily_limit": -1, "balance": 100000})", 90000,
         QString()},
        {"a balance in digits covers part of the sale", R"({"balance": "12500.5"})", 15000, QString(), 2499.5},
        {"null limits are absent", R"({"transaction_limit": null, "daily_limit": null, "balance": 100000})", 90000, QString()},
        {"absent figures are absent", R"({})", 5000, QString(), 5000},
    };
    for (const Case &c : cases) {
        // No spending is given, so the record's own spent_today is read, which the row with
        // "18.000" depends on.
        const Json decision = evaluateOfflineRfidPayment(parsed(c.customer), c.amount, 0, kToday);
        if (c.refusal.isEmpty()) {
            EXPECT_TRUE(json::boolOf(decision, "ok")) << c.label << " " << decision;
            // The fallback of -1 keeps a missing debt_amount from passing as a debt of 0.
            EXPECT_EQ(json::doubleOf(decision, "debt_amount", -1), c.debt) << c.label;
        } else {
            // The extra parentheses are needed: without them the macro would split its arguments
            // at the commas inside the braces.
            EXPECT_EQ(decision, (Json{{"ok", false}, {"message", json::str(c.refusal)}})) << c.label;
        }
    }
    // A spending of today that the caller could not read (NaN) refuses as well.
    EXPECT_EQ(json::textOf(evaluateOfflineRfidPayment(parsed(R"({"balance": 100000})"), 100, std::nan(""), kToday), "message"),
              unreadable);
    // Online, a balance that cannot be read is said so, never taken for 0.
    EXPECT_EQ(evaluateOnlineRfidPayment(parsed("{}"), parsed(R"({"status": "ok"})"), 100, std::nan("")),
              (Json{{"ok", false}, {"message", json::str(kUnreadableCardBalance)}}));
}

TEST(CardRules, ASpendingDatedWithATimeOfTodayIsToday) {
    // Past midnight here, still the evening before twelve hours west of UTC.
    const QString westOfHere =
        QDateTime(kToday, QTime(0, 30)).toOffsetFromUtc(-12 * 3600).toString(Qt::ISODate);
    // A day alone or a day with a time will do, with blanks around it, but the date must be
    // zero-padded, in year-month-day order and exist in the calendar. Trailing text spoils it. A
    // time with an offset is taken to local time: westOfHere may be written with the day before
    // and still counts as today.
    const std::pair<QString, bool> cases[] = {
        {QStringLiteral("2026-03-02"), true},
        {QStringLiteral("2026-03-02 00:00:00"), true},
        {QStringLiteral("2026-03-02T23:59:59"), true},
        {QStringLiteral("2026-03-02T00:00:00+07:00"), true},
        {QStringLiteral("2026-03-02T08:15:00.123Z"), true},
        {QStringLiteral(" 2026-03-02 08:15 "), true},
        {westOfHere, true},
        {QStringLiteral("2026-03-01"), false},
        {QStringLiteral("2026-03-01 23:59:59"), false},
        {QStringLiteral("2026-03-03T00:00:00"), false},
        {QString(), false},
        {QStringLiteral("2026-03-02x"), false},
        {QStringLiteral("2026-03-02 pagi"), false},
        {QStringLiteral("02-03-2026"), false},
        {QStringLiteral("2026-3-2"), false},
        {QStringLiteral("2026-02-30"), false},
    };
    // False covers both another day and an unreadable text; spendingDayOf below is what tells the
    // two apart.
    for (const auto &[text, today] : cases) EXPECT_EQ(isSpendingDate(text, kToday), today) << text.toStdString();

    // A record's day: none when absent, null or blank; unreadable when written any other way.
    const std::pair<const char *, SpendingDay> days[] = {
        {R"({})", SpendingDay::None},
        {R"({"spent_today_date": null})", SpendingDay::None},
        {R"({"spent_today_date": " "})", SpendingDay::None},
        {R"({"spent_today_date": "2026-03-02T06:00:00"})", SpendingDay::Today},
        {R"({"spent_today_date": "2026-03-01"})", SpendingDay::OtherDay},
        {R"({"spent_today_date": "02/03/2026"})", SpendingDay::Unreadable},
        {R"({"spent_today_date": "2026-02-30"})", SpendingDay::Unreadable},
        {R"({"spent_today_date": 1772409600})", SpendingDay::Unreadable},
        {R"({"spent_today_date": true})", SpendingDay::Unreadable},
    };
    // The difference matters to a caller: spending of another day can be left out, whereas an
    // unreadable day leaves it open whether the spending belongs to today. A bare number or a flag
    // is unreadable here, not converted.
    for (const auto &[record, day] : days) EXPECT_EQ(spendingDayOf(parsed(record), kToday), day) << record;

    // The offline decision and the local update count such a day as today.
    const Json customer = parsed(R"({"daily_limit": 20000, "spent_today": 18000, "spent_today_date": "2026-03-02 00:00:00",
                                     "balance": 100000})");
    // 18000 + 20000 exceeds the limit of 20000, and 2000 were left. Had the time after the date
    // made it another day, the sale would have been accepted.
    EXPECT_EQ(json::textOf(evaluateOfflineRfidPayment(customer, 20000, 0, kToday), "message"),
              QStringLiteral("Melebihi limit harian offline (Sisa limit: Rp 2.000). Sambungkan internet untuk verifikasi PIN."));
    // 18000 + 1000 = 19000; a day not recognised as today would have restarted the sum at 1000.
    EXPECT_EQ(applyLocalRfidSale(customer, 1000, 0, kToday)["spent_today"], 19000.0);
}

// limitCheckOf reduces the server's reply to the small object that evaluateOnlineRfidPayment takes
// as its reply. It weighs the envelope (success, status, message) together with the inner data, so
// that a no at either level survives.
TEST(CardRules, TheLimitCheckPassesOnlyWhatTheServerAllowed) {
    // The outcome when a reply is refused without a message of its own; its text matches the
    // default of the online decision.
    const char *failed = R"({"status":"error","message":"Gagal cek limit."})";
    struct Case {
        const char *reply;
        const char *limit; // the limit-check reply handed to the decision
    };
    // A no wins wherever it stands: success false overrides an inner "ok", and an inner " Denied "
    // overrides success true. The refusal takes the server's message from either level.
    // pin_required is the exception, kept even under success false, because the PIN can still
    // settle the sale. Status words are compared without case or outer blanks, and "Pin-Required"
    // counts as "pin_required". Data that is a list, or a reply that is no object, refuses. Extra
    // keys such as remaining pass through, and {} stays {}, which the online decision accepts as
    // an absent status.
    const Case cases[] = {
        {R"({"success": false, "data": {"status": "denied"}})", failed},
        {R"({"success": false, "status": "ERROR"})", failed},
        {R"({"success": false, "message": "Limit harian habis"})", R"({"status":"error","message":"Limit harian habis"})"},
        {R"({"success": false, "data": {"status": "ok", "message": "Santri nonaktif"}})",
         R"({"status":"error","message":"Santri nonaktif"})"},
        {R"({"success": "false", "data": {"status": "ok"}})", failed},
        {R"({"success": 0})", failed},
        {R"({"success": true, "status": "error", "data": {"status": "ok"}})", failed},
        {R"({"success": true, "data": {"status": " Denied "}})", failed},
        {R"({"status": "success", "data": []})", failed},
        {R"({"status": "success", "data": [{"status": "ok"}]})", failed},
        {R"([])", failed},
        {R"("ok")", failed},
        {R"(null)", failed},
        {R"({"success": true, "data": {"status": "limit_exceeded", "message": "Limit habis"}})",
         R"({"status":"error","message":"Limit habis"})"},
        {R"({"success": true, "status": "exceeded", "data": {"status": "ok"}})", failed},
        // An HTTP status echoed in the limit's place says nothing: the envelope's yes stands.
        {R"({"success": true, "data": {"status": 200}})", R"({"status":"ok"})"},
        {R"({"success": true, "data": {"status": 429}})", failed},
        // The check's own words, and a customer echoed beside it with a standing of its own.
        {R"({"success": true, "message": "Limit tidak terlampaui", "data": {"status": "within_limit"}})", R"({"status":"ok"})"},
        {R"({"success": true, "message": "Limit aman, tidak melebihi batas harian",
             "data": {"santri": {"status": "aktif"}, "customer": {"status": "active", "is_active": 1}}})",
         R"({"santri":{"status":"aktif"},"customer":{"status":"active","is_active":1}})"},
        {R"({"success": true, "data": {"status": "ok", "santri": {"status": "nonaktif"}}})", failed},
        // What the server allowed keeps its meaning; a no beside `data` holds for the limit.
        {R"({"success": true, "can_proceed": 0, "data": {"status": "ok"}})", R"({"status":"ok","can_proceed":false})"},
        {R"({"status": "sukses", "data": {"status": "Pin-Required"}})", R"({"status":"pin_required"})"},
        {R"({"success": true, "status": "pin_required", "data": {"status": "ok"}})", R"({"status":"pin_required"})"},
        {R"({"success": false, "data": {"status": "pin_required", "can_proceed": true}})",
         R"({"status":"pin_required","can_proceed":true})"},
        {R"({"success": true, "data": {"status": "PIN_REQUIRED "}})", R"({"status":"pin_required"})"},
        {R"({"success": true, "data": {"status": "ok", "remaining": 5000}})", R"({"status":"ok","remaining":5000})"},
        {R"({"success": true, "data": {"remaining": 5000}})", R"({"remaining":5000})"},
        {R"({})", R"({})"},
    };
    // Parsed values are compared here, not texts, so the layout of the expected JSON does not
    // matter.
    for (const Case &c : cases) EXPECT_EQ(limitCheckOf(parsed(c.reply)), parsed(c.limit)) << c.reply;

    // A yes padded far beyond any gate's word is not read as one.
    Json padded = parsed(R"({"success": true, "data": {}})");
    // Makes a status of 302 characters. The short padding in the table is trimmed away, but this
    // one must end as a refusal.
    padded["data"]["status"] = "ok" + std::string(300, ' ');
    EXPECT_EQ(limitCheckOf(padded), parsed(failed));
}

// Case and outer blanks are ignored, then the whole word has to match: "santri x" is another kind
// although it begins alike, and an empty kind does not match "santri".
TEST(CardRules, CustomerKindsCompareWithoutCaseOrBlanks) {
    struct Case {
        const char *kind, *other;
        bool same;
    };
    // The second word is plain "santri" throughout, so the variations in case and blanks are tried
    // on the first argument.
    const Case cases[] = {{"Santri", "santri", true},  {" SANTRI ", "santri", true}, {"santri", "santri", true},
                          {"asatidz", "santri", false}, {"", "santri", false},         {"santri x", "santri", false}};
    for (const Case &c : cases)
        EXPECT_EQ(sameCustomerKind(QString::fromUtf8(c.kind), QString::fromUtf8(c.other)), c.same) << c.kind;
}
