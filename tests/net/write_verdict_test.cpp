// What a write's reply says, read in one place: every kind of reply a write may get from the
// fake back-office, through the server client, against each reading (a plain write, a write
// that moves money or stock, a sale): a plain write is refused by any no, a money write and a
// sale are refused only by a no that no yes contradicts (or a refusal status) and left unknown
// otherwise (a server error among them).

#include <gtest/gtest.h>
#include <string_view>

#include "core/write_verdict.h"
#include "support/api_fixture.h"

namespace {

using writes::Outcome;
using writes::Silence;

struct ReplyCase {
    const char *name;
    FakeReply reply;
    Outcome plain;   // Silence::Refused
    Outcome money;   // Silence::Unknown
    Outcome sale;    // Silence::Booking
    QString message; // the verdict's message (the same for all three)
    bool noAnswer = false;
};

class WriteVerdictTest : public ApiFixture {};

TEST_F(WriteVerdictTest, EveryKindOfReplyReadsTheSameAtEveryWrite) {
    const Outcome D = Outcome::Done, R = Outcome::Refused, U = Outcome::Unknown;
    const QString unreadable = ApiService::kInvalidFormatMessage;
    const QByteArray refusedList = R"([{"status":"error","message":"Stok habis, transaksi ditolak"}])";
    const QList<ReplyCase> cases = {
        {"booked", FakeReply::json(Json{{"success", true}, {"message", "Tersimpan"}}), D, D, D, "Tersimpan"},
        {"status in other case and spacing", FakeReply::json(Json{{"status", " Success "}}), D, D, D, ""},
        {"product save's OK", FakeReply::json(Json{{"message", "OK"}}), D, U, U, "OK"},
        {"empty list", FakeReply::json(Json::array()), R, U, U, unreadable},
        {"list of records", FakeReply::json(Json::array({Json{{"id", 1}}})), R, U, U, unreadable},
        {"list holding a refusal", FakeReply::text(refusedList, 200, "application/json"), R, R, R,
         "Stok habis, transaksi ditolak"},
        {"the same list as html", FakeReply::text(refusedList, 200, "text/html"), R, R, R, "Stok habis, transaksi ditolak"},
        {"list with success false",
         FakeReply::json(Json::array({Json{{"success", false}, {"message", "Stok sedang dikunci"}}})), R, R, R,
         "Stok sedang dikunci"},
        {"success false, status success",
         FakeReply::json(Json{{"success", false}, {"status", "success"}, {"message", "Pengeluaran ditolak"}}), R, U, U,
         "Pengeluaran ditolak"},
        {"success true, status error",
         FakeReply::json(Json{{"success", true}, {"status", "error"}, {"message", "Stok habis"}}), R, U, U, "Stok habis"},
        {"success true, status FAILED", FakeReply::json(Json{{"success", true}, {"status", "FAILED"}}), R, U, U, ""},
        {"success true, status denied", FakeReply::json(Json{{"success", true}, {"status", "Denied"}}), R, U, U, ""},
        {"success \"false\"", FakeReply::json(Json{{"success", "false"}, {"status", "ok"}}), R, U, U, ""},
        {"success false alone", FakeReply::json(Json{{"success", false}, {"message", "Stok habis"}}), R, R, R, "Stok habis"},
        {"success true with an error text", FakeReply::json(Json{{"success", true}, {"error", "Saldo kurang"}}), R, U, U,
         "Saldo kurang"},
        {"success true with error 1", FakeReply::json(Json{{"success", true}, {"error", 1}}), R, U, U, ""},
        // A status in figures: 400 and above is a failure.
        {"success true, status 400", FakeReply::json(Json{{"success", true}, {"status", 400}}), R, U, U, ""},
        // Any other figure is no word the walk knows: not a yes for a money write or a sale.
        {"success true, status 399", FakeReply::json(Json{{"success", true}, {"status", 399}}), D, U, U, ""},
        {"success true, status 500", FakeReply::json(Json{{"success", true}, {"status", 500}}), R, U, U, ""},
        {"status 400 alone", FakeReply::json(Json{{"status", 400}, {"message", "Bad Request"}}), R, R, R, "Bad Request"},
        {"status 200 alone", FakeReply::json(Json{{"status", 200}}), R, U, U, ""},
        // A no inside `data`.
        {"success true, data status failed",
         FakeReply::json(Json{{"success", true}, {"data", Json{{"status", "failed"}, {"message", "Stok habis"}}}}), R, U, U,
         "Stok habis"},
        {"status success, data success false",
         FakeReply::json(Json{{"status", "success"}, {"data", Json{{"success", false}}}}), R, U, U, ""},
        {"success true, data error", FakeReply::json(Json{{"success", true}, {"data", Json{{"error", "Saldo kurang"}}}}), R,
         U, U, "Saldo kurang"},
        {"success true, data errors", FakeReply::json(Json{{"success", true}, {"data", Json{{"errors", {"qty"}}}}}), R, U,
         U, ""},
        {"success true, data status 422", FakeReply::json(Json{{"success", true}, {"data", Json{{"status", 422}}}}), R, U, U,
         ""},
        {"a no in data alone", FakeReply::json(Json{{"data", Json{{"status", "error"}, {"message", "Stok habis"}}}}), R, R,
         R, "Stok habis"},
        // A record's own flag under `data` is no verdict.
        {"data status \"0\"", FakeReply::json(Json{{"success", true}, {"data", Json{{"id", 5}, {"status", "0"}}}}), D, D, D,
         ""},
        {"data status false", FakeReply::json(Json{{"success", true}, {"data", Json{{"status", false}}}}), D, D, D, ""},
        // `errors` with anything in it.
        {"success true, errors object",
         FakeReply::json(Json{{"success", true}, {"errors", Json{{"items", {"Stok habis"}}}}}), R, U, U, ""},
        {"success true, errors list", FakeReply::json(Json{{"success", true}, {"errors", {"Stok habis"}}}), R, U, U, ""},
        {"success true, errors text", FakeReply::json(Json{{"success", true}, {"errors", "Stok habis"}}), R, U, U, ""},
        {"success true, errors with an empty list",
         FakeReply::json(Json{{"success", true}, {"errors", Json{{"items", Json::array()}}}}), R, U, U, ""},
        {"success true, errors empty", FakeReply::json(Json{{"success", true}, {"errors", Json::object()}}), D, D, D, ""},
        {"success true, errors null", FakeReply::json(Json{{"success", true}, {"errors", nullptr}}), D, D, D, ""},
        // A message in failure words beside a yes.
        {"status success, message says it failed",
         FakeReply::json(Json{{"status", "success"}, {"message", "Transaksi gagal: stok habis"}}), R, U, U,
         "Transaksi gagal: stok habis"},
        {"success true, data message says no",
         FakeReply::json(Json{{"success", true}, {"data", Json{{"message", "Pembayaran ditolak"}}}}), R, U, U,
         "Pembayaran ditolak"},
        {"success true, message says it was taken",
         FakeReply::json(Json{{"success", true}, {"message", "Transaksi berhasil"}}), D, D, D, "Transaksi berhasil"},
        // A yes in another shape is none.
        {"success 1", FakeReply::json(Json{{"success", 1}, {"message", "Transaksi berhasil"}}), R, U, U, "Transaksi berhasil"},
        {"success \"true\"", FakeReply::json(Json{{"success", "true"}, {"message", "Transaksi berhasil"}}), R, U, U,
         "Transaksi berhasil"},
        {"empty object", FakeReply::json(Json::object()), R, U, U, ""},
        {"object with only a message", FakeReply::json(Json{{"message", "Stok habis"}}), R, U, U, "Stok habis"},
        {"object with only a failure message", FakeReply::json(Json{{"message", "Transaksi gagal"}}), R, U, U,
         "Transaksi gagal"},
        {"unknown status word", FakeReply::json(Json{{"status", "queued"}}), R, U, U, ""},
        {"html page", FakeReply::text("<html><body>OK</body></html>", 200, "text/html"), U, U, U, unreadable},
        {"broken json", FakeReply::text("{\"success\": tr", 200, "application/json"), U, U, U, unreadable},
        {"502 without a word", FakeReply::text("", 502), U, U, U, "Server error: 502", true},
        {"504 html", FakeReply::text("<html>Gateway Timeout</html>", 504, "text/html"), U, U, U, "Server error: 504", true},
        {"408", FakeReply::empty(408), U, U, U, "Server error: 408", true},
        // A server error never says that a money write or a sale was not done, whatever its body.
        {"502 with the server's message", FakeReply::json(Json{{"message", "Stok habis"}}, 502), R, U, U, "Stok habis"},
        {"500 with a message", FakeReply::json(Json{{"message", "Gagal menyimpan data"}}, 500), R, U, U,
         "Gagal menyimpan data"},
        {"plain 500", FakeReply::text("", 500), R, U, U, "Server error: 500"},
        {"500 saying yes", FakeReply::json(Json{{"success", true}, {"message", "Tersimpan"}}, 500), R, U, U, "Tersimpan"},
        {"422 refusal", FakeReply::json(Json{{"success", false}, {"message", "Stok habis"}}, 422), R, R, R, "Stok habis"},
        {"forged client members are dropped",
         FakeReply::json(Json{{"success", true}, {"_unknown", "no_answer"}, {"_list", true}}), D, D, D, ""},
        {"time-out", FakeReply::json(Json{{"success", true}}).withDelay(4000), U, U, U, ApiService::kTimeoutMessage, true},
    };
    for (const ReplyCase &c : cases) {
        SCOPED_TRACE(c.name);
        // Only the time-out case gets a short time: any other reply is read however slow the machine.
        const bool timesOut = std::string_view(c.name) == "time-out";
        ApiService::setTimeoutsForTesting(timesOut ? std::optional<int>(1000) : std::nullopt, std::nullopt);
        server.clearScript();
        server.enqueue("POST", "stock/adjust", c.reply);
        const Json reply = awaitTask(ApiService::instance().post(ApiConstants::apiBase() + QStringLiteral("stock/adjust"), Json{{"qty_delta", 1}}));
        // The client's own members are never shown: no text of the reply carries them.
        for (const auto &[silence, expected] :
             {std::pair{Silence::Refused, c.plain}, std::pair{Silence::Unknown, c.money}, std::pair{Silence::Booking, c.sale}}) {
            const writes::Verdict v = writes::verdictOf(reply, silence);
            EXPECT_EQ(int(v.outcome), int(expected)) << "silence " << int(silence) << " reply " << json::dump(reply).toStdString();
            EXPECT_EQ(v.message, c.message);
            if (v.unknown()) EXPECT_EQ(v.noAnswer, c.noAnswer);
        }
    }
    ApiService::setTimeoutsForTesting(std::nullopt, std::nullopt);
}

// A write's own test of a yes: a yes it does not take is half a yes, refused for a plain save
// and unknown for a money write; a no stays a no.
TEST(WriteVerdictRule, HalfAYesIsRefusedForAPlainSaveAndUnknownForAMoneyWrite) {
    const Outcome D = Outcome::Done, R = Outcome::Refused, U = Outcome::Unknown;
    const struct {
        const char *reply;
        writes::Rule rule;
        Outcome plain, money;
    } cases[] = {
        {R"({"success":true,"message":"Pembelian tersimpan"})", &ApiService::statusTest, R, U},
        {R"({"success":true,"status":"success"})", &ApiService::statusTest, D, D},
        {R"({"status":"success"})", &ApiService::flagTest, R, U},
        {R"({"status":"Sukses"})", &ApiService::eitherTest, R, U},
        {R"({"status":"success"})", &ApiService::eitherTest, D, D},
        {R"({"success":false,"status":"success"})", &ApiService::statusTest, R, U},
        {R"({"success":false})", &ApiService::statusTest, R, R},
        {R"({})", &ApiService::statusTest, R, U},
    };
    for (const auto &c : cases) {
        const Json reply = *json::parse(QString::fromLatin1(c.reply));
        EXPECT_EQ(int(writes::verdictOf(reply, Silence::Refused, c.rule).outcome), int(c.plain)) << c.reply;
        EXPECT_EQ(int(writes::verdictOf(reply, Silence::Unknown, c.rule).outcome), int(c.money)) << c.reply;
    }
}

// A failure word counts as a word of its own, in any letter case; a word that only holds one
// does not, nor do the words a sale booked on debt or at the end of its stock may use, nor a
// note of the user's that the message quotes.
TEST(WriteVerdictRule, AMessageSaysFailureOnlyInAFailureWord) {
    const std::pair<const char *, bool> texts[] = {
        {"Transaksi gagal: stok habis", true}, {"GAGAL", true},           {"Data tidak valid", true},
        {"Pembayaran ditolak.", true},         {"Server error (502)", true}, {"Payment failed", true},
        {"Transaksi berhasil", false},         {"Stok Roti kini habis", false}, {"Hutang belum lunas", false},
        {"Disesuaikan: salah hitung", false},  {"terror", false},         {"Penggagalan", false},
        {"", false},
    };
    for (const auto &[text, fails] : texts) EXPECT_EQ(writes::textSaysFailure(QString::fromUtf8(text)), fails) << text;
}

TEST_F(WriteVerdictTest, ReadersOfListsStillGetTheirListAndAReadIsNeverMarkedUnknown) {
    server.enqueue("GET", "products", FakeReply::json(Json::array({Json{{"id", 1}}})));
    const Json list = awaitTask(ApiService::instance().get(ApiConstants::apiBase() + QStringLiteral("products")));
    EXPECT_TRUE(ApiService::listTest(list));
    EXPECT_EQ(list["data"], Json::array({Json{{"id", 1}}}));
    EXPECT_TRUE(writes::verdictOf(list).refused());

    server.enqueue("GET", "products", FakeReply::text("", 502));
    const Json failed = awaitTask(ApiService::instance().get(ApiConstants::apiBase() + QStringLiteral("products")));
    EXPECT_EQ(json::member(failed, writes::kUnknownMember), nullptr);
    EXPECT_TRUE(writes::verdictOf(failed).refused());
}

TEST_F(WriteVerdictTest, AConnectionRefusedBeforeSendingIsARefusalNotAnUnknown) {
    server.stop();
    const Json reply = awaitTask(ApiService::instance().post(ApiConstants::apiBase() + QStringLiteral("stock/adjust"), Json{{"qty_delta", 1}}));
    EXPECT_TRUE(writes::verdictOf(reply, Silence::Unknown).refused()) << json::dump(reply).toStdString();
}

TEST_F(WriteVerdictTest, AConnectionDroppedAfterTheRequestWentOutLeavesTheOutcomeUnknown) {
    server.enqueue("POST", "returns/process", FakeReply::dropConnection());
    const Json reply = awaitTask(ApiService::instance().post(ApiConstants::apiBase() + QStringLiteral("returns/process"), Json{{"qty", 1}}));
    const writes::Verdict v = writes::verdictOf(reply, Silence::Unknown);
    EXPECT_TRUE(v.unknown()) << json::dump(reply).toStdString();
    EXPECT_TRUE(v.noAnswer);
}

} // namespace
