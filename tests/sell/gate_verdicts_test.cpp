// The gates that decide whether someone or something may go on, each driven through the path
// the program takes: the server's card limit check and the device status over HTTPS to the
// fake back-office, the staff copy and the customer copy pulled from it into the local store,
// then the card sale (online and offline), the offline sign-in and the offline shift. A gate
// passes only on a yes it knows; a value it cannot read refuses.

#include <QDateTime>

#include "auth/auth_fixture.h"
#include "screens/transaction/checkout_flow.h"
#include "services/card_payment_rules.h"
#include "sell_fixture.h"

using namespace sell_test;

namespace {

// The value picks the branch of the test's switch, and with it how a row's `input` is read: as a
// server reply for the first two, or as members merged into a staff entry or a customer record for
// the others.
enum class Gate {
    LimitCheck,   // the reply of "terminal/check-santri-limits" to an online card sale
    DeviceStatus, // the reply of "sync/device-status", then the offline sign-in and shift
    StaffEntry,   // a staff entry of "sync/staff", then the offline sign-in with its card
    CardFlag,     // a customer record's `is_blocked`, for a card sale online and offline
    CardDay,      // a customer record of "sync/customers" and the till's queue, offline
};

// For card rows this is what sellByCard() concluded. For device and staff rows it selects which
// texts workOffline() must return: empty ones for Pass, the AuthProvider's refusal otherwise.
enum class Verdict { Pass, PinAsked, Refused };

// Rows are filled by position, so the order of the members is part of the table. A row that sets
// `amount` must also spell out `message`, `credentialBefore` and `queued`, as in
// `kUnreadableCardFigures, true, 0, 50000`.
struct Row {
    const char *label;
    Gate gate;
    // The reply, the staff entry's own members, or the customer record's figures; "TODAY"
    // stands for today's date ("yyyy-MM-dd"), TODAY_DMY for "dd/MM/yyyy", TODAY_YMD for
    // "yyyy/MM/dd", TODAY_DASHED for "dd-MM-yyyy" and TODAY_EPOCH for today's noon in seconds.
    const char *input;
    Verdict verdict;
    // Compared in the card rows only, where a Pass expects it empty. Device and staff rows check
    // the AuthProvider's own texts, so a text given there would have no effect.
    QString message = {};         // a refusal's text
    // Separates renewing from leaving alone. With false, a Pass proves the reply renewed the
    // credential and a Refused proves it did not; with true, a Refused proves the reply ended a
    // credential that still had a day to run.
    bool credentialBefore = true; // device rows: the offline credential was valid before
    // Saved to the outbox before the sale under test when above 0; at 0 nothing is saved.
    double queued = 0;            // card day rows: the till's card sale of today still queued
    double amount = 5000;         // card rows: the sale
};

// Used twice: as the text a row expects, and in sellByCard() to tell a PIN request from a refusal.
// If the checkout's wording changes, the PIN row turns into Refused.
const QString kPinAsked = QStringLiteral("Melebihi limit — masukkan PIN santri.");
// The text for a flag that reads as a clear yes, such as 1 or "Ya". A flag that reads as neither
// yes nor no, such as 2 or "mungkin", expects kUnreadableCardBlock instead.
const QString kBlocked = QStringLiteral("Kartu RFID pelanggan diblokir.");
// The fallback when `data` carries no message of its own. With a message inside `data`, that one
// is expected, even beside a top-level "OK".
const QString kLimitFailed = QStringLiteral("Gagal cek limit.");
// Expected when the reply asks for a PIN but `can_proceed` reads as no, whether written "false" or
// 0. With `can_proceed` true the same status leads to kPinAsked.
const QString kNoPinSet = QStringLiteral("Limit terlampaui dan PIN belum diatur.");

// `left` is the amount as the till prints it, with dots between thousands. A limit of 20000 with
// 18000 spent leaves "2.000".
QString dailyLimitLeft(const char *left) {
    return QStringLiteral("Melebihi limit harian offline (Sisa limit: Rp %1). Sambungkan internet untuk verifikasi PIN.")
        .arg(QLatin1String(left));
}

// Fills the day placeholders into a row's text and parses the result, so the table can be written
// without a fixed date. YESTERDAY is replaced too. A plain `502` parses to a JSON number, which
// the device branch relies on.
Json withToday(const char *text) {
    const QDate today = QDate::currentDate();
    QString s = QString::fromUtf8(text);
    // The longer names go first. If plain TODAY were replaced before them, "TODAY_DMY" would
    // become an ISO date followed by "_DMY", and the row would test a malformed text instead of
    // another date format.
    s.replace(QStringLiteral("TODAY_DMY"), today.toString(QStringLiteral("dd/MM/yyyy")));
    s.replace(QStringLiteral("TODAY_YMD"), today.toString(QStringLiteral("yyyy/MM/dd")));
    s.replace(QStringLiteral("TODAY_DASHED"), today.toString(QStringLiteral("dd-MM-yyyy")));
    // Rows write this placeholder without quotes, so it ends up as a JSON number and not as a
    // text.
    s.replace(QStringLiteral("TODAY_EPOCH"), QString::number(QDateTime(today, QTime(12, 0)).toSecsSinceEpoch()));
    s.replace(QStringLiteral("YESTERDAY"), today.addDays(-1).toString(Qt::ISODate));
    s.replace(QStringLiteral("TODAY"), today.toString(Qt::ISODate));
    return Json::parse(s.toStdString());
}

// The same form as the `credential_expires_at` values in the table's replies, such as "2099-12-31
// 23:59:59".
QString stamp(const QDateTime &at) { return at.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")); }

// The table is built on the first call, when the strings it copies already exist. The card day
// rows are chosen so that a wrong reading changes the outcome: a sale of 5000 passes under a limit
// of 20000 if the 18000 spent is ignored, but not if it counts. Likewise, taking the baseline
// "90.000" as 0 would let a sale of 50000 through a limit of 100000.
const std::vector<Row> &rows() {
    static const std::vector<Row> table = {
        // ---- the online limit check passes only on a yes
        {"limit exceeded inside data", Gate::LimitCheck, R"({"success":true,"data":{"status":"limit_exceeded"}})",
         Verdict::Refused, kLimitFailed},
        {"exceeded, with the server's words", Gate::LimitCheck,
         R"({"success":true,"message":"OK","data":{"status":"exceeded","message":"Limit harian terlampaui"}})",
         Verdict::Refused, QStringLiteral("Limit harian terlampaui")},
        {"insufficient balance", Gate::LimitCheck, R"({"success":true,"data":{"status":"insufficient_balance"}})",
         Verdict::Refused, kLimitFailed},
        {"another word at the top beside data", Gate::LimitCheck,
         R"({"success":true,"status":"limit_exceeded","data":{"remaining":0}})", Verdict::Refused, kLimitFailed},
        {"can_proceed false without a status", Gate::LimitCheck, R"({"can_proceed":false})", Verdict::Refused, kLimitFailed},
        {"can_proceed false beside ok", Gate::LimitCheck, R"({"success":true,"data":{"status":"ok","can_proceed":false}})",
         Verdict::Refused, kLimitFailed},
        {"allowed false", Gate::LimitCheck, R"({"allowed":false})", Verdict::Refused, kLimitFailed},
        {"allowed \"0\" at the top beside data", Gate::LimitCheck,
         R"({"success":true,"allowed":"0","data":{"status":"ok"}})", Verdict::Refused, kLimitFailed},
        {"pin required, can_proceed \"false\"", Gate::LimitCheck,
         R"({"success":true,"data":{"status":"pin_required","can_proceed":"false"}})", Verdict::Refused, kNoPinSet},
        {"pin required, can_proceed 0", Gate::LimitCheck,
         R"({"success":true,"data":{"status":"pin_required","can_proceed":0}})", Verdict::Refused, kNoPinSet},
        {"ok in other letters and blanks", Gate::LimitCheck, R"({"success":true,"data":{"status":" OK "}})", Verdict::Pass},
        {"success with can_proceed \"1\"", Gate::LimitCheck,
         R"({"success":true,"data":{"status":"Success","can_proceed":"1"}})", Verdict::Pass},
        {"no status", Gate::LimitCheck, R"({"success":true,"data":{"remaining":50000}})", Verdict::Pass},
        {"pin required asks for the PIN", Gate::LimitCheck,
         R"({"success":true,"data":{"status":"PIN_REQUIRED","can_proceed":true}})", Verdict::PinAsked, kPinAsked},
        // The whole reply says yes, or the sale does not go on.
        {"data false", Gate::LimitCheck, R"({"success":true,"data":false})", Verdict::Refused, kLimitFailed},
        {"data a word", Gate::LimitCheck, R"({"success":true,"data":"limit_exceeded"})", Verdict::Refused, kLimitFailed},
        {"exceeded one level further in", Gate::LimitCheck,
         R"({"success":true,"data":{"can_proceed":false,"data":{"status":"limit_exceeded"}}})", Verdict::Refused, kLimitFailed},
        {"result denied", Gate::LimitCheck, R"({"success":true,"data":{"result":"denied"}})", Verdict::Refused, kLimitFailed},
        {"can_proceed null beside the server's words", Gate::LimitCheck,
         R"({"success":true,"data":{"can_proceed":null,"message":"Limit harian terlampaui"}})", Verdict::Refused,
         QStringLiteral("Limit harian terlampaui")},
        {"a check in a list that is no yes", Gate::LimitCheck,
         R"({"success":true,"data":{"status":"ok","checks":[{"status":"exceeded"}]}})", Verdict::Refused, kLimitFailed},

        // ---- a device the server bars stops working offline; an unknown word renews nothing
        {"revoked at the top", Gate::DeviceStatus,
         R"({"success":true,"status":"revoked","data":{"credential_expires_at":"2099-12-31 23:59:59"}})", Verdict::Refused},
        {"blocked inside data", Gate::DeviceStatus,
         R"({"success":true,"data":{"status":"blocked","credential_expires_at":"2099-12-31 23:59:59"}})", Verdict::Refused},
        {"revoked inside data", Gate::DeviceStatus,
         R"({"success":true,"data":{"status":"Revoked","credential_expires_at":"2099-12-31 23:59:59"}})", Verdict::Refused},
        {"suspended inside data", Gate::DeviceStatus, R"({"success":true,"data":{"status":"suspended"}})", Verdict::Refused},
        {"inactive inside data", Gate::DeviceStatus, R"({"success":true,"data":{"status":"inactive"}})", Verdict::Refused},
        {"disabled at the top", Gate::DeviceStatus, R"({"success":true,"status":"DISABLED","data":{}})", Verdict::Refused},
        {"a failure word beside success", Gate::DeviceStatus,
         R"({"success":true,"status":"error","data":{"credential_expires_at":"2099-12-31 23:59:59"}})", Verdict::Refused},
        {"an unknown word renews nothing", Gate::DeviceStatus,
         R"({"success":true,"data":{"status":"pending","credential_expires_at":"2099-12-31 23:59:59"}})", Verdict::Refused,
         {}, false},
        {"a status that is no word renews nothing", Gate::DeviceStatus,
         R"({"success":true,"status":7,"data":{"credential_expires_at":"2099-12-31 23:59:59"}})", Verdict::Refused, {},
         false},
        {"active renews", Gate::DeviceStatus,
         R"({"success":true,"data":{"status":"active","credential_expires_at":"2099-12-31 23:59:59"}})", Verdict::Pass, {},
         false},
        {"no status renews", Gate::DeviceStatus,
         R"({"success":true,"status":"success","data":{"credential_expires_at":"2099-12-31 23:59:59"}})", Verdict::Pass, {},
         false},
        {"a server out of reach ends nothing", Gate::DeviceStatus, R"(502)", Verdict::Pass},
        {"revoked deep inside data renews nothing", Gate::DeviceStatus,
         R"({"success":true,"data":{"device":{"status":"revoked"},"credential_expires_at":"2099-12-31 23:59:59"}})",
         Verdict::Refused, {}, false},
        {"revoked flag inside data", Gate::DeviceStatus,
         R"({"success":true,"data":{"revoked":true,"credential_expires_at":"2099-12-31 23:59:59"}})", Verdict::Refused},
        {"not active inside data renews nothing", Gate::DeviceStatus,
         R"({"success":true,"data":{"is_active":false,"credential_expires_at":"2099-12-31 23:59:59"}})", Verdict::Refused,
         {}, false},

        // ---- staff the server marked out do not sign in offline
        {"revoked \"yes\"", Gate::StaffEntry, R"({"revoked":"yes"})", Verdict::Refused},
        {"revoked \"Ya\"", Gate::StaffEntry, R"({"revoked":"Ya"})", Verdict::Refused},
        {"revoked 2", Gate::StaffEntry, R"({"revoked":2})", Verdict::Refused},
        {"a revocation time without revoked", Gate::StaffEntry, R"({"revoked_at":"2026-12-01 10:00:00"})", Verdict::Refused},
        {"is_active false", Gate::StaffEntry, R"({"is_active":false})", Verdict::Refused},
        {"is_active \"false\"", Gate::StaffEntry, R"({"is_active":"false"})", Verdict::Refused},
        {"is_active \"0\"", Gate::StaffEntry, R"({"is_active":"0"})", Verdict::Refused},
        {"is_active 2", Gate::StaffEntry, R"({"is_active":2})", Verdict::Refused},
        {"clearly not marked out", Gate::StaffEntry, R"({"revoked":"0","revoked_at":null,"is_active":"1"})", Verdict::Pass},
        {"empty texts mark nothing", Gate::StaffEntry, R"({"revoked":"","revoked_at":" ","is_active":true})", Verdict::Pass},
        {"revoked false, no is_active", Gate::StaffEntry, R"({"revoked":false})", Verdict::Pass},
        {"is_active null", Gate::StaffEntry, R"({"is_active":null})", Verdict::Refused},
        {"status inactive", Gate::StaffEntry, R"({"status":"inactive"})", Verdict::Refused},
        {"is_blocked 1", Gate::StaffEntry, R"({"is_blocked":1})", Verdict::Refused},
        {"a deletion time", Gate::StaffEntry, R"({"deleted_at":"2026-12-01 10:00:00"})", Verdict::Refused},
        {"active false", Gate::StaffEntry, R"({"active":false})", Verdict::Refused},
        {"a revocation time as an epoch", Gate::StaffEntry, R"({"revoked_at":TODAY_EPOCH})", Verdict::Refused},
        {"an active status and clear markers", Gate::StaffEntry,
         R"({"status":"Active","is_blocked":false,"deleted_at":null,"active":1})", Verdict::Pass},

        // ---- a blocked card does not pay, online nor offline
        {"blocked 1", Gate::CardFlag, R"({"is_blocked":1})", Verdict::Refused, kBlocked},
        {"blocked \"1\"", Gate::CardFlag, R"({"is_blocked":"1"})", Verdict::Refused, kBlocked},
        {"blocked \"true\"", Gate::CardFlag, R"({"is_blocked":"true"})", Verdict::Refused, kBlocked},
        {"blocked \"Ya\"", Gate::CardFlag, R"({"is_blocked":"Ya"})", Verdict::Refused, kBlocked},
        {"a block that cannot be read", Gate::CardFlag, R"({"is_blocked":"mungkin"})", Verdict::Refused,
         kUnreadableCardBlock},
        {"a block of 2", Gate::CardFlag, R"({"is_blocked":2})", Verdict::Refused, kUnreadableCardBlock},
        {"not blocked, 0", Gate::CardFlag, R"({"is_blocked":0})", Verdict::Pass},
        {"not blocked, \"false\"", Gate::CardFlag, R"({"is_blocked":"false"})", Verdict::Pass},
        {"not blocked, null", Gate::CardFlag, R"({"is_blocked":null})", Verdict::Pass},

        // ---- a day of spending that cannot be read is no pass (18,000 of 20,000 spent)
        {"day written dd/MM/yyyy", Gate::CardDay, R"({"daily_limit":20000,"spent_today":18000,"spent_today_date":"TODAY_DMY"})",
         Verdict::Refused, kUnreadableCardFigures},
        {"day written yyyy/MM/dd", Gate::CardDay, R"({"daily_limit":20000,"spent_today":18000,"spent_today_date":"TODAY_YMD"})",
         Verdict::Refused, kUnreadableCardFigures},
        {"day written dd-MM-yyyy", Gate::CardDay,
         R"({"daily_limit":20000,"spent_today":18000,"spent_today_date":"TODAY_DASHED"})", Verdict::Refused,
         kUnreadableCardFigures},
        {"day as an epoch number", Gate::CardDay, R"({"daily_limit":20000,"spent_today":18000,"spent_today_date":TODAY_EPOCH})",
         Verdict::Refused, kUnreadableCardFigures},
        {"today's spending counts", Gate::CardDay, R"({"daily_limit":20000,"spent_today":18000,"spent_today_date":"TODAY"})",
         Verdict::Refused, dailyLimitLeft("2.000")},
        {"yesterday's spending does not", Gate::CardDay,
         R"({"daily_limit":20000,"spent_today":18000,"spent_today_date":"YESTERDAY"})", Verdict::Pass},
        {"no day: as specified, no spending", Gate::CardDay, R"({"daily_limit":20000,"spent_today":18000,"spent_today_date":null})",
         Verdict::Pass},
        // The server's spending dated with a time, beside a sale of the till's still queued.
        {"server's spending with a time plus the queue", Gate::CardDay,
         R"({"daily_limit":100000,"spent_today":80000,"spent_today_date":"TODAY 07:15:00"})", Verdict::Refused,
         dailyLimitLeft("10.000"), true, 10000, 20000},
        // A baseline that cannot be read is no spending of 0.
        {"server_spent_today that cannot be read", Gate::CardDay,
         R"({"daily_limit":100000,"server_spent_today":"90.000","spent_today_date":"TODAY"})", Verdict::Refused,
         kUnreadableCardFigures, true, 0, 50000},
        {"spent_today_baseline that cannot be read", Gate::CardDay,
         R"({"daily_limit":100000,"spent_today_baseline":"90.000","spent_today_date":"TODAY"})", Verdict::Refused,
         kUnreadableCardFigures, true, 0, 50000},
    };
    return table;
}

// One test walks the whole table, so the rows share one fixture: the local store, the outbox and
// the credential carry over from row to row. Each branch therefore sets what its gate depends on
// and compares counts with those taken just before.
class GateVerdictsTest : public SellFixture {
protected:
    // The base set-up comes first, since the sign-in, the caches and the fake server used here
    // belong to it.
    void SetUp() override {
        SellFixture::SetUp();
        signInCashier();
        fillCaches();
        server.on("POST", "transactions", FakeReply::json(j(R"({"success":true,"data":{"sale_code":"TRX-G1"}})")));
        // The standing answer is a yes, so the online sale of a card flag row is decided by
        // `is_blocked` alone. Limit rows put their own reply in front of it with enqueue().
        server.on("POST", "terminal/check-santri-limits", FakeReply::json(j(R"({"success":true,"data":{"status":"ok"}})")));
        // The date is taken from the service's own todayText(), so the stored text has the form
        // the service itself uses.
        awaitTask(sync().setMeta(QStringLiteral("last_online_shift_date"), sync().todayText()));
    }

    static SyncService &sync() { return SyncService::instance(); }

    // Starts as Refused, so an outcome nobody filled in cannot count as a pass. `message` stays
    // empty on a pass, and `queued` is taken over only from a completed sale.
    struct Outcome {
        Verdict verdict = Verdict::Refused;
        QString message;
        bool queued = false;
    };

    // One card sale of `amount` through the checkout's own flow, for the customer named `name`
    // of the local copy.
    Outcome sellByCard(const QString &name, double amount) {
        // Declared before the flow it is parent to. The flow is then destroyed first and leaves
        // its parent's child list, so it is not deleted a second time.
        QWidget screen;
        CheckoutFlow flow(&screen, auth.get(), &cart);
        QString refusal;
        // Keeps the last refusal only. If pay() gives no sale and nothing was signalled, the text
        // stays empty and fails any row that expects one.
        QObject::connect(&flow, &CheckoutFlow::refused, &flow, [&refusal](const QString &m) { refusal = m; });
        // The cart belongs to the fixture and outlives this call. An item left over from a refused
        // sale would raise the total and shift the limit arithmetic.
        cart.clear();
        cart.addItem(QStringLiteral("1"), QStringLiteral("Roti"), amount, 10);
        flow.selectMethod(QStringLiteral("rfid"));
        flow.searchCustomers(name);
        // front() on an empty list is undefined. The text returned here matches no row, so a
        // customer missing from the local copy fails even the rows that expect a refusal.
        if (flow.searchResults().empty()) return {Verdict::Refused, QStringLiteral("(no such customer)")};
        flow.selectCustomer(flow.searchResults().front());
        const std::optional<CheckoutFlow::Sale> sale = awaitTask(flow.pay());
        if (sale) return {Verdict::Pass, QString(), sale->queued};
        // Both signs are needed: the text, and the flow really waiting for a PIN. The text alone
        // is reported as Refused.
        if (refusal == kPinAsked && flow.isPinRequired()) return {Verdict::PinAsked, refusal};
        return {Verdict::Refused, refusal};
    }

    // Brings one record into the local copy by a real customer sync instead of writing to the
    // store, so the record passes through the same reading as the server's data. The reply has to
    // be queued before the sync is started.
    void storeCustomer(Json record) {
        server.enqueue("GET", "sync/customers",
                       okData(Json{{"customers", Json::array({std::move(record)})},
                                   {"pagination", Json{{"santri_total", 1}, {"asatidz_total", 0}}}}));
        // The whole answer is compared, so a record that was skipped shows up here and not later
        // as a missing customer.
        ASSERT_EQ(awaitTask(sync().syncCustomers()), (Json{{"synced", 1}}));
    }

    // A card customer of the local copy, named after the row.
    Json customer(int id, const QString &name, const Json &figures) {
        // The balance of 100000 stays above the largest sale in the table, 50000, so that a
        // refusal comes from the gate under test and not from a lack of money.
        Json record = j(R"({"owner_type":"santri","balance":100000})");
        record["id"] = id;
        record["name"] = json::str(name);
        // The row's members go in last and replace a default of the same name.
        for (auto it = figures.begin(); it != figures.end(); ++it) record[it.key()] = it.value();
        return record;
    }

    // The offline sign-in with the staff card, and an offline shift opening: their messages,
    // empty for a success.
    std::pair<QString, QString> workOffline() {
        // Remembered so that the caller gets back the connection it had. The next row has to reach
        // the fake server again for its sync.
        const QStringList before = connectivity.kinds;
        goOffline();
        // A provider of its own, apart from the fixture's `auth`, which stays signed in as the
        // cashier for the card sales.
        AuthProvider signer;
        const Json signedIn = awaitTask(signer.loginRfidOffline(QStringLiteral("KARTU-7"), QStringLiteral("2468")));
        // A second fresh provider, so the shift is judged without the sign-in above. When both are
        // refused, each has refused by itself.
        AuthProvider opener;
        const Json opened = awaitTask(opener.openShift(50000));
        connectivity.kinds = before;
        // An opened shift is kept in the local store. Without this, the shift of a passing row
        // would still be there when the next row opens one.
        awaitTask(sync().deleteMeta(QStringLiteral("offline_shift")));
        // The two answers have different shapes: the sign-in reports a `status` word, the shift a
        // `success` flag.
        const QString login = json::textOf(signedIn, "status") == QLatin1String("success") ? QString()
                                                                                            : json::textOf(signedIn, "message");
        const QString shift = json::boolOf(opened, "success") ? QString() : json::textOf(opened, "message");
        return {login, shift};
    }

    // The base entry carries no marker for or against the person, so the row's members alone
    // decide. This is also how a missing `is_active` (passes) differs from one that is null
    // (refused).
    void storeStaff(Json extra) {
        // bcrypt is slow on purpose, so both hashes are made once for all rows. The plain values
        // must stay equal to those workOffline() presents, or every offline sign-in is refused.
        static const QString card = auth_test::bcryptHash(QStringLiteral("KARTU-7"));
        static const QString pin = auth_test::bcryptHash(QStringLiteral("2468"));
        Json entry = Json{{"bump_user_id", 7},
                          {"username", "kasir7"},
                          {"full_name", "Kasir Tujuh"},
                          {"offline_enrolled", true},
                          {"rfid_token_verifier", card.toStdString()},
                          {"offline_pin_verifier", pin.toStdString()}};
        for (auto it = extra.begin(); it != extra.end(); ++it) entry[it.key()] = it.value();
        server.enqueue("GET", "sync/staff", okData(Json{{"staff", Json::array({entry})}}));
        ASSERT_EQ(awaitTask(sync().syncStaff()), (Json{{"synced", 1}}));
    }

    // Writes the expiry straight into the local store, without the server. A whole day on either
    // side of now keeps the time the test takes from tipping the result.
    void setCredential(bool valid) {
        const QDateTime now = QDateTime::currentDateTime();
        awaitTask(sync().setMeta(QStringLiteral("credential_expires_at"), stamp(valid ? now.addDays(1) : now.addDays(-1))));
    }
};

} // namespace

// The checks inside the loop are EXPECTs, so a failing row does not stop the ones after it.
TEST_F(GateVerdictsTest, EachGatePassesOnlyOnAYesItKnows) {
    int id = 100;
    for (const Row &row : rows()) {
        // Lasts until the end of this pass through the loop, so failures inside the helpers name
        // the row as well.
        SCOPED_TRACE(row.label);
        // Every row gets a new customer, starting at "Santri 101", so spending and queued sales of
        // an earlier row do not count against it. The numbers all have three digits, so no name is
        // part of another and the search finds the right one.
        ++id;
        const QString name = QStringLiteral("Santri %1").arg(id);
        switch (row.gate) {
        case Gate::LimitCheck: {
            // No figures are added, so the local record gives no reason to refuse and the server's
            // reply decides.
            storeCustomer(customer(id, name, Json::object()));
            server.enqueue("POST", "terminal/check-santri-limits", FakeReply::json(withToday(row.input)));
            // The fake server keeps counting across rows, so only the difference tells whether
            // this sale was sent.
            const qsizetype posted = server.requestsTo(QStringLiteral("transactions")).size();
            const Outcome out = sellByCard(name, row.amount);
            EXPECT_EQ(out.verdict, row.verdict) << out.message.toStdString();
            EXPECT_EQ(out.message, row.message);
            // A refusal and a PIN request must both stop before anything is posted; looking at the
            // message alone would not show that.
            EXPECT_EQ(server.requestsTo(QStringLiteral("transactions")).size(), posted + (row.verdict == Verdict::Pass ? 1 : 0));
            // An online pass has to reach the server. Landing in the outbox would also return a
            // sale, but without the server having taken it.
            EXPECT_FALSE(out.queued);
            break;
        }
        case Gate::DeviceStatus: {
            // An entry without markers may sign in, which leaves the credential as the only reason
            // for a refusal.
            storeStaff(Json::object());
            // Must come before the status is fetched, because the reply acts on the stored value.
            // From false, "active" moves the expiry to 2099 and the row passes, while "pending"
            // leaves it at yesterday and the row is refused.
            setCredential(row.credentialBefore);
            const Json reply = withToday(row.input);
            // A bare number stands for the HTTP status of a failed request. The 502 row starts
            // with a valid credential and must still have it afterwards.
            if (reply.is_number())
                server.enqueue("GET", "sync/device-status", FakeReply::json(j(R"({"message":"Bad gateway"})"), reply.get<int>()));
            else
                server.enqueue("GET", "sync/device-status", FakeReply::json(reply));
            (void)awaitTask(sync().fetchDeviceStatus());
            const auto [login, shift] = workOffline();
            if (row.verdict == Verdict::Pass) {
                EXPECT_EQ(login, QString());
                EXPECT_EQ(shift, QString());
            } else {
                // The text matters here: it shows that the credential was the reason and not the
                // staff entry, which is refused in other words.
                EXPECT_EQ(login, AuthProvider::kCredentialExpiredLogin);
                EXPECT_EQ(shift, AuthProvider::kCredentialExpiredShift);
            }
            break;
        }
        case Gate::StaffEntry: {
            // A valid credential rules out the expiry as a reason, so only the entry's markers can
            // refuse.
            setCredential(true);
            storeStaff(withToday(row.input));
            // Only the sign-in is compared; these markers belong to the person, and the shift's
            // result is left aside.
            const QString login = workOffline().first;
            EXPECT_EQ(login, row.verdict == Verdict::Pass ? QString() : AuthProvider::kOfflineLoginRefused);
            break;
        }
        case Gate::CardFlag: {
            // Stored once and sold twice, so both paths judge the same local record.
            storeCustomer(customer(id, name, withToday(row.input)));
            const Outcome online = sellByCard(name, row.amount);
            EXPECT_EQ(online.verdict, row.verdict) << "online";
            EXPECT_EQ(online.message, row.message) << "online";
            goOffline();
            const Outcome offline = sellByCard(name, row.amount);
            // Back online before the next row, whose sync and limit check need the server.
            connectivity.kinds = QStringList{QStringLiteral("wifi")};
            EXPECT_EQ(offline.verdict, row.verdict) << "offline";
            EXPECT_EQ(offline.message, row.message) << "offline";
            // An offline pass must wait in the outbox, and a refused card must leave no sale
            // there.
            EXPECT_EQ(offline.queued, row.verdict == Verdict::Pass) << "offline";
            break;
        }
        case Gate::CardDay: {
            storeCustomer(customer(id, name, withToday(row.input)));
            if (row.queued > 0) {
                // Goes straight into the outbox, so the sale under test meets spending the server
                // does not know of. With 80000 from the server and 10000 here, 10000 of 100000 is
                // left and a sale of 20000 is refused; without this entry 20000 would be left and
                // it would pass.
                Json sale = j(R"({"payment_method":"rfid","customer_type":"santri","rfid_offline":true})");
                // Ties the queued sale to this row's customer, since the limit is counted for each
                // customer.
                sale["customer_id"] = id;
                sale["total_amount"] = row.queued;
                (void)awaitTask(sync().saveOfflineTransaction(sale));
            }
            // Taken after the prepared sale is saved, so that only the sale under test can change
            // the count. Entries of earlier rows may still be waiting as well.
            const std::size_t queuedBefore = sync().outboxCache().size();
            goOffline();
            const Outcome out = sellByCard(name, row.amount);
            connectivity.kinds = QStringList{QStringLiteral("wifi")};
            EXPECT_EQ(out.verdict, row.verdict);
            EXPECT_EQ(out.message, row.message);
            // A pass adds exactly one entry. A refusal adds none, so a refused sale cannot be
            // pushed to the server later.
            EXPECT_EQ(sync().outboxCache().size(), queuedBefore + (row.verdict == Verdict::Pass ? 1 : 0));
            break;
        }
        }
    }
}
