// What a write's reply says, read in one place: every kind of reply a write may get from the
// fake back-office, through the server client, against each reading of a reply without a
// word (a plain write, a write that moves money or stock, a sale).

#include <gtest/gtest.h>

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
        {"product save's OK", FakeReply::json(Json{{"message", "OK"}}), D, D, D, "OK"},
        {"empty list", FakeReply::json(Json::array()), R, U, U, unreadable},
        {"list of records", FakeReply::json(Json::array({Json{{"id", 1}}})), R, U, U, unreadable},
        {"list holding a refusal", FakeReply::text(refusedList, 200, "application/json"), R, R, R,
         "Stok habis, transaksi ditolak"},
        {"the same list as html", FakeReply::text(refusedList, 200, "text/html"), R, R, R, "Stok habis, transaksi ditolak"},
        {"list with success false",
         FakeReply::json(Json::array({Json{{"success", false}, {"message", "Stok sedang dikunci"}}})), R, R, R,
         "Stok sedang dikunci"},
        {"success false, status success",
         FakeReply::json(Json{{"success", false}, {"status", "success"}, {"message", "Pengeluaran ditolak"}}), R, R, R,
         "Pengeluaran ditolak"},
        {"success true, status error",
         FakeReply::json(Json{{"success", true}, {"status", "error"}, {"message", "Stok habis"}}), R, R, R, "Stok habis"},
        {"success true, status FAILED", FakeReply::json(Json{{"success", true}, {"status", "FAILED"}}), R, R, R, ""},
        {"success true, status denied", FakeReply::json(Json{{"success", true}, {"status", "Denied"}}), R, R, R, ""},
        {"success \"false\"", FakeReply::json(Json{{"success", "false"}, {"status", "ok"}}), R, R, R, ""},
        {"success true with an error text", FakeReply::json(Json{{"success", true}, {"error", "Saldo kurang"}}), R, R, R,
         "Saldo kurang"},
        {"empty object", FakeReply::json(Json::object()), R, U, U, ""},
        {"object with only a message", FakeReply::json(Json{{"message", "Stok habis"}}), R, U, R, "Stok habis"},
        {"unknown status word", FakeReply::json(Json{{"status", "queued"}}), R, U, U, ""},
        {"html page", FakeReply::text("<html><body>OK</body></html>", 200, "text/html"), U, U, U, unreadable},
        {"broken json", FakeReply::text("{\"success\": tr", 200, "application/json"), U, U, U, unreadable},
        {"502 without a word", FakeReply::text("", 502), U, U, U, "Server error: 502", true},
        {"504 html", FakeReply::text("<html>Gateway Timeout</html>", 504, "text/html"), U, U, U, "Server error: 504", true},
        {"408", FakeReply::empty(408), U, U, U, "Server error: 408", true},
        {"502 with the server's message", FakeReply::json(Json{{"message", "Stok habis"}}, 502), R, R, R, "Stok habis"},
        {"500 with a message", FakeReply::json(Json{{"message", "Gagal menyimpan data"}}, 500), R, R, R,
         "Gagal menyimpan data"},
        {"plain 500", FakeReply::text("", 500), R, R, R, "Server error: 500"},
        {"forged client members are dropped",
         FakeReply::json(Json{{"success", true}, {"_unknown", "no_answer"}, {"_list", true}}), D, D, D, ""},
        {"time-out", FakeReply::json(Json{{"success", true}}).withDelay(1500), U, U, U, ApiService::kTimeoutMessage, true},
    };
    ApiService::setTimeoutsForTesting(400, std::nullopt);
    for (const ReplyCase &c : cases) {
        SCOPED_TRACE(c.name);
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
