// Outbox and push: queueing, the push body, verdicts, back-off, retry limit,
// failures that change nothing, unreadable payloads, overlapping pushes and the
// conflict actions.
#include "sync_fixture.h"

#include <QUuid>
#include <functional>

using namespace sync_test;

namespace {

// The 900 ms matter: created_at is stored in whole seconds, so a pushed sale shows 10:15:30.000,
// while the attempt and push stamps keep 10:15:30.900. A time on a full second could not tell the
// two apart.
const QDateTime kT0(QDate(2026, 12, 14), QTime(10, 15, 30, 900));

// Adds a hand-driven clock and direct database reads to the network fixture, so back-off can be
// tested without waiting and assertions see what is stored rather than what the service reports.
class SyncPushTest : public SyncNetFixture {
protected:
    // Sets the time before the service starts. The installed lambda reads the member at each call,
    // so a test moves the service's time simply by assigning `clock` again.
    SyncService &startAt(const QDateTime &at) {
        clock = at;
        SyncService &s = start();
        s.setClock([this] { return clock; });
        return s;
    }
    // Waits for the store to finish, so the row can be read from the database as soon as this
    // returns. The uuid comes from the reply, because the service may replace the one it was
    // given.
    QString queue(SyncService &s, Json sale = cashSale(), std::optional<QString> uuid = std::nullopt) {
        const Json r = wait(s.saveOfflineTransaction(std::move(sale), std::move(uuid)));
        return json::textOf(r, "uuid");
    }
    // Reads one column straight from the database file. A row that is gone gives an empty string
    // and a SQL NULL gives "<null>", a difference the tests rely on to tell a deleted row from an
    // empty field. The uuid is pasted into the statement, so pass only plain ids.
    QString column(const QString &uuid, const char *name) const {
        return sqlValue(dbPath(), QStringLiteral("SELECT %1 FROM outbox WHERE uuid = '%2'").arg(QLatin1String(name), uuid));
    }
    // Needs a payload that is valid JSON; the test with a damaged payload compares the raw column
    // text instead.
    Json payloadOf(const QString &uuid) const { return Json::parse(column(uuid, "payload").toStdString()); }

    // The service's current time once startAt has run. It stands still until a test assigns it, so
    // two pushes without an assignment between them happen at the same instant.
    QDateTime clock = kT0;
};

// Results are compared as whole objects, so an extra key such as `error` or `nothing_due` makes
// the comparison fail even when the three numbers match.
Json counts(int pushed, int conflicts, int failed) {
    Json r = Json::object();
    r["pushed"] = pushed;
    r["conflicts"] = conflicts;
    r["failed"] = failed;
    return r;
}

// The answer of a push that found no row due.
Json nothingDue() {
    // The flag separates a push that sent no request from one that was sent but got no verdict it
    // could use; the latter gives plain zero counts.
    Json r = counts(0, 0, 0);
    r["nothing_due"] = true;
    return r;
}

} // namespace

TEST_F(SyncPushTest, QueueingWritesPendingRowWithoutPinAndKeepsAGivenId) {
    SyncService &s = startAt(kT0);

    const Json reply = wait(s.saveOfflineTransaction(cashSale()));
    const QString cash = json::textOf(reply, "uuid");
    // The dumped text is compared, which also fixes the key order: `uuid` comes before `queued`.
    EXPECT_EQ(json::dump(reply), QStringLiteral("{\"uuid\":\"%1\",\"queued\":true}").arg(cash));
    EXPECT_FALSE(QUuid::fromString(cash).isNull());
    EXPECT_EQ(s.pendingCount(), 1);
    // The retry counter is appended after the sale's own keys. The stored text must equal this
    // dump, so queueing may neither reorder nor reformat the sale.
    Json expected = cashSale();
    expected["_retry_count"] = 0;
    EXPECT_EQ(column(cash, "payload"), json::dump(expected));
    // The selected columns come back joined by "|". A new row has no error text, hence "<null>",
    // and its creation time is the test clock in epoch seconds.
    EXPECT_EQ(sqlValue(dbPath(), QStringLiteral("SELECT action, status, error_message, created_at FROM outbox")),
              QStringLiteral("create_transaction|pending|<null>|%1").arg(kT0.toSecsSinceEpoch()));

    // A card sale: the spending PIN is dropped and the offline verification flags are set.
    Json card = cashSale(20000);
    card["payment_method"] = "rfid";
    card["payment_method_id"] = "2";
    card["customer_id"] = 55;
    card["spending_pin"] = "123456";
    const QString cardId = queue(s, card);
    const QString stored = column(cardId, "payload");
    // The key and the digits are looked for separately, so the PIN would also be noticed if it had
    // been stored under another name.
    EXPECT_FALSE(stored.contains(QLatin1String("spending_pin")));
    EXPECT_FALSE(stored.contains(QLatin1String("123456")));
    const Json payload = payloadOf(cardId);
    // None of these flags was in the sale handed in; queueing adds them because the card could not
    // be checked with the server.
    EXPECT_EQ(payload["rfid_offline"], true);
    EXPECT_EQ(payload["limit_checked_offline"], true);
    EXPECT_EQ(payload["pending_verification"], true);
    EXPECT_EQ(payload["debt_amount"], 0);
    EXPECT_EQ(payload["_retry_count"], 0);
    // The cash sale is waiting in the outbox too, yet only the card sale is listed here.
    ASSERT_EQ(s.getPendingDebtTransactions().size(), 1u);

    // The id of a post that timed out is kept, and the same sale is never queued twice.
    const QString postedId = QStringLiteral("0b7c8f8e-2f4a-4d6b-9c11-5a1e2b3c4d5e");
    // The second call returns the same id without adding a row. Together with the cash and the
    // card sale this makes three pending rows, not four.
    EXPECT_EQ(queue(s, cashSale(5000), postedId), postedId);
    EXPECT_EQ(queue(s, cashSale(5000), postedId), postedId);
    EXPECT_EQ(sqlValue(dbPath(), QStringLiteral("SELECT COUNT(*) FROM outbox WHERE uuid = '%1'").arg(postedId)), "1");
    EXPECT_EQ(s.pendingCount(), 3);

    // Something that is not a UUID gets a fresh one.
    const QString fresh = queue(s, cashSale(), QStringLiteral("x'; DROP TABLE outbox; --"));
    // A parsable uuid shows that the text was replaced, and the count of four below shows that the
    // table is still there and took the row.
    EXPECT_FALSE(QUuid::fromString(fresh).isNull());
    EXPECT_EQ(s.pendingCount(), 4);

    // Survives a restart.
    SyncService &again = restart();
    EXPECT_EQ(again.pendingCount(), 4);
}

TEST_F(SyncPushTest, CraftedPayloadStaysByteIdenticalInTheOutboxAndOnTheWire) {
    SyncService &s = startAt(kT0);
    // Mixes SQL quoting, backslashes, a literal percent escape, form separators, brackets and
    // characters outside ASCII, so that a missing or doubled escape in SQL, JSON or form encoding
    // changes the text.
    const QString crafted = QStringLiteral(R"(O'Brien"); DROP TABLE outbox; -- \" \\ %27 a=b&c[0]=1 Ümmü 🍚)");
    Json sale = cashSale();
    sale["customer_name"] = json::str(crafted);
    sale["note"] = json::str(QStringLiteral("' OR 1=1; UPDATE outbox SET status='conflict'; --"));
    const QString id = queue(s, sale);

    Json expected = sale;
    expected["_retry_count"] = 0;
    EXPECT_EQ(column(id, "payload"), json::dump(expected));

    // A failed verdict is used because the row then stays and its payload is rewritten, so the
    // text has to survive a second write as well.
    server.enqueue("POST", "sync/push", pushVerdicts({verdict(id, "failed")}));
    EXPECT_EQ(wait(s.syncTransactions()), counts(0, 0, 1));
    const RecordedRequest push = server.lastRequest();
    // The value is compared after form decoding. The literal %27 must still read %27 here; had its
    // percent sign gone out unescaped, it would arrive as a quote.
    EXPECT_EQ(push.formValue(QStringLiteral("transactions[0][transaction_data][customer_name]")), crafted);

    // The failed verdict adds the retry keys and nothing else changes.
    expected["_retry_count"] = 1;
    // The attempt time follows the counter in key order and keeps its milliseconds, unlike the
    // creation time.
    expected["_last_attempt_at"] = json::str(SyncService::isoTimestamp(kT0));
    EXPECT_EQ(column(id, "payload"), json::dump(expected));
    EXPECT_EQ(sqlValue(dbPath(), QStringLiteral("SELECT COUNT(*) FROM outbox")), "1");
}

TEST_F(SyncPushTest, PushSendsDueRowsInOneRequestAndAppliesEachVerdict) {
    SyncService &s = startAt(kT0);
    // One id is given as a number and the other as text; both must reach the form body as plain
    // text, 3 and 42.
    wait(s.setSessionContext(Json(3), Json("42")));
    // All four sales carry the same creation time, so the order asserted below cannot come from
    // differing times: rows queued in the same second are sent in the order they were queued.
    const QString a = queue(s), b = queue(s), c = queue(s), d = queue(s);

    // Covers four outcomes in one reply: removed, conflict with a reason, a failure without text
    // and a failure with text. "error" is treated like "failed", which is why two failures are
    // counted.
    server.enqueue("POST", "sync/push",
                   pushVerdicts({verdict(a, "processed"),
                                 Json{{"transaction_uuid", b.toStdString()}, {"sync_status", "conflict"}, {"conflict_reason", "Stok habis"}},
                                 verdict(c, "error"), verdict(d, "failed", "Server sibuk")}));
    EXPECT_EQ(wait(s.syncTransactions()), counts(1, 1, 2));

    ASSERT_EQ(server.requestsTo(QStringLiteral("sync/push")).size(), 1);
    const RecordedRequest push = server.lastRequest();
    EXPECT_EQ(push.header("Content-Type"), "application/x-www-form-urlencoded");
    EXPECT_EQ(pushedUuids(push), (QStringList{a, b, c, d}));
    // Body keys in order: the entries (uuid, original_created_at, transaction_data...), then the client fields.
    QStringList keys;
    // Keeps the keys of the first entry and the client fields and skips the other three entries,
    // so the start and the end of the body can be checked by position.
    for (const auto &[key, value] : push.formItems())
        if (!key.startsWith(QLatin1String("transactions[")) || key.startsWith(QLatin1String("transactions[0]"))) keys << key;
    // Makes sure that the first three and the last four keys, picked out below, are different
    // ones.
    ASSERT_GE(keys.size(), 8);
    EXPECT_EQ(keys.mid(0, 3), (QStringList{"transactions[0][uuid]", "transactions[0][original_created_at]",
                                           "transactions[0][transaction_data][items][0][product_id]"}));
    EXPECT_EQ(keys.mid(keys.size() - 4), (QStringList{"client_id", "client_type", "branch_id", "operator_user_id"}));
    EXPECT_EQ(push.formValue("transactions[0][original_created_at]"), "2026-12-14T10:15:30.000");
    // The body carries the counter as it was before this attempt; it rises to 1 in the database
    // only when the verdict is applied.
    EXPECT_EQ(push.formValue("transactions[0][transaction_data][_retry_count]"), "0");
    EXPECT_EQ(push.formValue("client_type"), "qt");
    EXPECT_EQ(push.formValue("branch_id"), "3");
    EXPECT_EQ(push.formValue("operator_user_id"), "42");
    EXPECT_FALSE(push.formValue("client_id").value_or(QString()).isEmpty());

    EXPECT_EQ(outboxRows().size(), 3);
    // The server's conflict_reason is stored as the row's error text.
    EXPECT_EQ(column(b, "status") + "|" + column(b, "error_message"), "conflict|Stok habis");
    // Without a message in the verdict the row gets a fixed text with the attempt number; with
    // one, as for the next row, the server's words are kept.
    EXPECT_EQ(column(c, "status") + "|" + column(c, "error_message"), "failed|Gagal sync (percobaan ke-1)");
    EXPECT_EQ(column(d, "status") + "|" + column(d, "error_message"), "failed|Server sibuk");
    EXPECT_EQ(payloadOf(c)["_retry_count"], 1);
    EXPECT_EQ(payloadOf(c)["_last_attempt_at"], "2026-12-14T10:15:30.900");
    // A conflict verdict is not a failed attempt, so the counter stays at 0.
    EXPECT_EQ(payloadOf(b)["_retry_count"], 0);
    EXPECT_EQ(s.pendingCount(), 0);
    EXPECT_EQ(s.failedCount(), 2);
    EXPECT_EQ(s.conflictCount(), 1);
    // The stamp is set although two sales failed: what counts is that each sale sent got a
    // verdict.
    EXPECT_EQ(s.lastTransactionSync(), QStringLiteral("2026-12-14T10:15:30.900"));
}

TEST_F(SyncPushTest, FailedRowsWaitOutTheirBackOffAndTheFifthFailureIsAConflict) {
    SyncService &s = startAt(kT0);
    const QString a = queue(s);
    // A standing handler rather than a queued reply, since the same row is pushed again and again.
    // It builds its verdicts from the uuids in the request, so it answers for whatever was sent.
    server.on("POST", "sync/push", [](const RecordedRequest &r) {
        std::vector<Json> v;
        for (const QString &id : pushedUuids(r)) v.push_back(verdict(id, "failed"));
        return pushVerdicts(v);
    });

    EXPECT_EQ(wait(s.syncTransactions()), counts(0, 0, 1)); // retry count 1 at T0
    // Each pause counts from the previous attempt, not from queueing. The attempts therefore fall
    // at 0, 30, 90, 210 and 510 seconds after T0, and the one at 510 is the fifth failure.
    const int pauses[] = {30, 60, 120, 300};                 // after counts 1, 2, 3, 4
    QDateTime last = kT0;
    for (int i = 0; i < 4; ++i) {
        const int sent = server.requestCount();
        // One second before the pause ends nothing may be sent; exactly at its end, below, the row
        // is due. The pair pins the limit to the second.
        clock = last.addSecs(pauses[i] - 1);
        EXPECT_EQ(wait(s.syncTransactions()), nothingDue()) << "count " << i + 1;
        EXPECT_EQ(server.requestCount(), sent) << "not due yet at count " << i + 1;
        clock = last.addSecs(pauses[i]);
        last = clock;
        // The first three rounds raise the count to 2, 3 and 4 and stay failures. The fourth
        // raises it to 5, which is counted as a conflict and not as a failure as well.
        EXPECT_EQ(wait(s.syncTransactions()), i < 3 ? counts(0, 0, 1) : counts(0, 1, 0)) << "count " << i + 1;
        EXPECT_EQ(server.requestCount(), sent + 1);
    }
    EXPECT_EQ(column(a, "status"), "conflict");
    // The text names the limit first and then the reason of the last failure, here the fixed one
    // because the verdicts carry no message.
    EXPECT_EQ(column(a, "error_message"), "Batas percobaan sinkronisasi terlampaui (5 kali). Gagal sync");
    EXPECT_EQ(payloadOf(a)["_retry_count"], 5);

    // Only conflicts left: no request at all.
    const int sent = server.requestCount();
    // A day is longer than the longest pause, so only the conflict status can be holding the row
    // back.
    clock = clock.addDays(1);
    EXPECT_EQ(wait(s.syncTransactions()), nothingDue());
    EXPECT_EQ(server.requestCount(), sent);

    // A failed row whose last attempt is missing is due at once.
    const QString b = queue(s);
    // The payload has a count but no attempt time, so there is nothing to measure the pause from.
    // A count of 3 becomes 4, still under the limit, which is why the push reports a failure and
    // not a conflict.
    sqlExec(dbPath(), QStringLiteral("UPDATE outbox SET status = 'failed', payload = '{\"_retry_count\":3}' WHERE uuid = '%1'").arg(b));
    EXPECT_EQ(wait(s.syncTransactions()), counts(0, 0, 1));
    EXPECT_EQ(pushedUuids(server.lastRequest()), QStringList{b});
}

TEST_F(SyncPushTest, ServerAndNetworkFailuresChangeNothing) {
    SyncService &s = startAt(kT0);
    const QString a = queue(s);
    // One snapshot serves all the cases below, because each of them must leave the row exactly as
    // it was.
    const QStringList before = outboxRows();
    // Shortened so that the time-out case, whose reply is delayed by 1500 ms, ends quickly. The
    // values are set on the class, not on this service, and are put back after the loop.
    ApiService::setTimeoutsForTesting(400, 400);

    // A failed or refused request is told apart from a push that sent nothing: `error`
    // carries the reply's message (or a fixed text when it has none).
    struct Case {
        const char *name;
        FakeReply reply;
        // Three meanings: no value expects no `error` key at all, an empty string expects some
        // text without fixing its wording, and other text must match exactly.
        std::optional<QString> error; // none: the push was answered
    };
    const QString invalid = QStringLiteral("Balasan server tidak valid.");
    std::vector<Case> cases;
    cases.push_back({"500 with JSON", FakeReply::json(Json{{"message", "boom"}}, 500), QStringLiteral("boom")});
    cases.push_back({"500 with text", FakeReply::text("Internal Server Error", 500), QString()});
    // The HTTP status outranks the body: a processed verdict inside a 408 reply must not remove
    // the sale.
    cases.push_back({"408 saying it was processed",
                     FakeReply::json(Json{{"success", true}, {"data", Json{{"details", Json::array({verdict(a, "processed")})}}}}, 408),
                     QString()});
    cases.push_back({"time-out", okData(Json::object()).withDelay(1500), ApiService::kTimeoutMessage});
    cases.push_back({"dropped connection", FakeReply::dropConnection(), QString()});
    cases.push_back({"body not JSON", FakeReply::text("<html>ok</html>", 200, "text/html"), ApiService::kInvalidFormatMessage});
    cases.push_back({"success false", FakeReply::json(Json{{"success", false}, {"data", Json::object()}}), invalid});
    cases.push_back({"refused with message", FakeReply::json(Json{{"success", false}, {"message", "Cabang ditutup"}}),
                     QStringLiteral("Cabang ditutup")});
    cases.push_back({"success without data", FakeReply::json(Json{{"success", true}}), invalid});
    // A status of "success" does not stand in for the `success` flag, so this reply is refused.
    cases.push_back({"status success only", FakeReply::json(Json{{"status", "success"}, {"data", Json::object()}}), invalid});
    // A yes that a failure marker contradicts, at the top or inside `data`: the sale's verdict
    // beside it is not taken.
    const Json processed = Json::array({verdict(a, "processed")});
    cases.push_back({"success true, status error",
                     FakeReply::json(Json{{"success", true}, {"status", "error"}, {"data", Json{{"details", processed}}}}), invalid});
    cases.push_back({"success true, errors",
                     FakeReply::json(Json{{"success", true}, {"errors", {"batch"}}, {"data", Json{{"details", processed}}}}),
                     invalid});
    cases.push_back({"data status failed",
                     okData(Json{{"status", "failed"}, {"message", "Sync gagal"}, {"details", processed}}), invalid});
    cases.push_back({"data error", okData(Json{{"error", "Database sibuk"}, {"details", processed}}), invalid});
    cases.push_back({"data errors", okData(Json{{"errors", Json{{"db", "sibuk"}}}, {"details", processed}}), invalid});
    // Replies with data but no verdict for the sale sent: it is still waiting, so nothing
    // may say the outbox was synchronised.
    cases.push_back({"data without details", okData(Json::object()), std::nullopt});
    cases.push_back({"empty details", okData(Json{{"details", Json::array()}}), std::nullopt});
    cases.push_back({"details null", okData(Json{{"details", nullptr}}), std::nullopt});
    cases.push_back({"details scalar", okData(Json{{"details", "ok"}}), std::nullopt});
    // The reply is well formed but names a sale that was not sent, so it counts nothing and the
    // sale that was sent keeps waiting.
    cases.push_back({"verdict for another sale", pushVerdicts({verdict(QStringLiteral("9d0d7a8e-0000-4000-8000-000000000000"), "failed")}),
                     std::nullopt});

    for (Case &c : cases) {
        const int sent = server.requestCount();
        // Drops the previous case's standing reply so that it cannot answer this request. The row
        // is still pending and therefore due at once, with no need to move the clock.
        server.clearScript();
        server.on("POST", "sync/push", std::move(c.reply)); // also for a request the client sends again
        Json result = wait(s.syncTransactions());
        if (c.error) {
            ASSERT_TRUE(result.contains("error")) << c.name;
            const QString error = json::textOf(result, "error");
            EXPECT_FALSE(error.isEmpty()) << c.name;
            if (!c.error->isEmpty()) EXPECT_EQ(error, *c.error) << c.name; // empty: the client's own text
            // Taking `error` out leaves the bare counts, so one comparison serves both kinds of
            // case.
            result.erase("error");
        } else {
            EXPECT_FALSE(result.contains("error")) << c.name;
        }
        EXPECT_EQ(result, counts(0, 0, 0)) << c.name;
        // At least one more, not exactly one, since the client may send a request again after a
        // lost connection.
        EXPECT_GE(server.requestCount(), sent + 1) << c.name;
        EXPECT_EQ(outboxRows(), before) << c.name;
        EXPECT_EQ(s.pendingCount(), 1) << c.name;
        EXPECT_FALSE(s.lastTransactionSync()) << c.name;
    }
    ApiService::setTimeoutsForTesting(std::nullopt, std::nullopt);

    // Two sales sent, a verdict for one: the other is still waiting, no stamp.
    server.clearScript();
    const QString b = queue(s);
    // Both sales go out because a is still pending too. Its failure is counted, but b got no
    // answer, so the push as a whole is not stamped.
    server.enqueue("POST", "sync/push", pushVerdicts({verdict(a, "failed")}));
    EXPECT_EQ(wait(s.syncTransactions()), counts(0, 0, 1));
    EXPECT_EQ(column(b, "status"), "pending");
    EXPECT_FALSE(s.lastTransactionSync());

    // A verdict for every sale sent stamps the push.
    server.enqueue("POST", "sync/push", pushVerdicts({verdict(b, "processed")}));
    // The clock has not moved, so a is waiting out its first pause and only b is sent. One verdict
    // therefore covers the whole push.
    EXPECT_EQ(wait(s.syncTransactions()), counts(1, 0, 0));
    EXPECT_EQ(s.lastTransactionSync(), QStringLiteral("2026-12-14T10:15:30.900"));
}

// Sales the server processed leave the outbox whatever it says of them in its own words: the
// envelope's and each verdict's sentences, the sale's own status, counts of nothing failed.
TEST_F(SyncPushTest, ProcessedSalesLeaveTheOutboxInTheServersOwnWords) {
    SyncService &s = startAt(kT0);
    // The second sentence contains the word for "failed" with a count of zero; it must not be read
    // as a failure, unlike the envelope message "Sinkronisasi gagal" in a later test.
    for (const char *envelope : {"Sinkronisasi berhasil", "3 transaksi berhasil disinkronkan, 0 gagal"}) {
        SCOPED_TRACE(envelope);
        const QString a = queue(s), b = queue(s), c = queue(s);
        Json details = Json::array();
        for (const auto &[uuid, message] : {std::pair{a, "Transaksi berhasil disinkronkan"},
                                            std::pair{b, "Tersimpan di server pusat"}, std::pair{c, "Transaction synced"}}) {
            Json v = verdict(uuid, "processed", message);
            // The sale's own state, "paid" here and "lunas" below, is neither "processed" nor a
            // failure marker and must not cast doubt on the verdict.
            v["status"] = "paid";
            v["sale"] = Json{{"sale_code", "TRX-20261217-0001"}, {"status", "lunas"}};
            details.push_back(std::move(v));
        }
        server.enqueue("POST", "sync/push",
                       FakeReply::json(Json{{"success", true}, {"message", envelope}, {"data", Json{{"details", details}}}}));
        EXPECT_EQ(wait(s.syncTransactions()), counts(3, 0, 0));
        EXPECT_TRUE(outboxRows().isEmpty());
        EXPECT_EQ(s.pendingCount(), 0);
        EXPECT_EQ(s.failedCount(), 0);
        EXPECT_EQ(s.conflictCount(), 0);
    }
}

TEST_F(SyncPushTest, VerdictWithoutTextUuidEndsTheRunAfterTheEarlierOnes) {
    SyncService &s = startAt(kT0);
    const QString a = queue(s), b = queue(s);
    // The middle entry has a number where the uuid should be. Verdicts are applied in order, so a
    // is already gone when the run breaks off and b's verdict is never reached.
    server.enqueue("POST", "sync/push",
                   pushVerdicts({verdict(a, "processed"), Json{{"transaction_uuid", 5}, {"sync_status", "processed"}},
                                 verdict(b, "processed")}));
    // The error reaches the caller as an exception instead of an `error` key in the result; work
    // done before it is kept.
    EXPECT_THROW(wait(s.syncTransactions()), std::runtime_error);
    EXPECT_EQ(outboxRows().size(), 1);
    EXPECT_EQ(column(b, "status"), "pending");
    EXPECT_FALSE(s.lastTransactionSync());

    // A verdict repeated in one reply is applied once; an unknown uuid is ignored and counts nowhere.
    server.enqueue("POST", "sync/push",
                   pushVerdicts({verdict(b, "failed"), verdict(b, "failed"), verdict(QStringLiteral("nope"), "failed"),
                                 verdict(QStringLiteral("nope-2"), "conflict"), verdict(QStringLiteral("nope-3"), "processed")}));
    // Five verdicts give one failure: b's second one is skipped and the three unknown uuids count
    // nowhere. b was still pending after the broken run, so it is due without moving the clock.
    EXPECT_EQ(wait(s.syncTransactions()), counts(0, 0, 1));
    EXPECT_EQ(payloadOf(b)["_retry_count"], 1);
}

// A row leaves the outbox only on its sale's own clear "processed": a failure beside it, in its
// verdict or anywhere in the envelope, or the same sale named again with another verdict keeps
// the row (counted as a failed attempt when its verdict is the one in doubt).
TEST_F(SyncPushTest, AProcessedVerdictWithAFailureBesideItKeepsTheRow) {
    SyncService &s = startAt(kT0);
    // Builds a reply whose only verdict says "processed" but carries one extra key that
    // contradicts it.
    const auto besides = [](const QString &uuid, const char *key, Json value) {
        Json v = verdict(uuid, "processed");
        v[key] = std::move(value);
        return pushVerdicts({v});
    };
    // The verdict itself is clean here; the doubt comes only from what the caller puts at the top
    // level or inside `data`.
    const auto envelope = [](const QString &uuid, Json top, Json data) {
        data["details"] = Json::array({verdict(uuid, "processed")});
        top["success"] = true;
        top["data"] = std::move(data);
        return FakeReply::json(top);
    };
    // Replies are built by functions because each must name the uuid of a sale that is queued only
    // inside the loop.
    const std::vector<std::pair<const char *, std::function<FakeReply(const QString &)>>> cases = {
        {"status failed beside it", [&](const QString &u) { return besides(u, "status", "failed"); }},
        {"success false beside it", [&](const QString &u) { return besides(u, "success", false); }},
        {"an error beside it", [&](const QString &u) { return besides(u, "error", "Stok terkunci"); }},
        {"a conflict reason beside it", [&](const QString &u) { return besides(u, "conflict_reason", "Stok tidak cukup"); }},
        {"its data failed", [&](const QString &u) { return besides(u, "data", Json{{"status", "failed"}}); }},
        {"named again as failed", [](const QString &u) { return pushVerdicts({verdict(u, "processed"), verdict(u, "failed")}); }},
        {"the envelope's data two levels in",
         [&](const QString &u) { return envelope(u, Json::object(), Json{{"data", Json{{"status", "failed"}}}}); }},
        {"the envelope's data result", [&](const QString &u) { return envelope(u, Json::object(), Json{{"result", "failed"}}); }},
        {"the envelope declined", [&](const QString &u) { return envelope(u, Json{{"status", "declined"}}, Json::object()); }},
        {"the envelope's message",
         [&](const QString &u) { return envelope(u, Json{{"message", "Sinkronisasi gagal"}}, Json::object()); }},
    };
    // Clearing the script does not clear the recorded requests, so the expected number grows by
    // one with each case. This proves that a request really went out and the row was not merely
    // left unsent.
    qsizetype pushes = 0;
    for (const auto &[name, reply] : cases) {
        SCOPED_TRACE(name);
        const QString a = queue(s);
        server.clearScript();
        server.enqueue("POST", "sync/push", reply(a));
        const Json result = wait(s.syncTransactions());
        ASSERT_EQ(server.requestsTo(QStringLiteral("sync/push")).size(), ++pushes) << "the row was pushed";
        // Only `pushed` is compared, because whether the doubt also counts as a failed attempt
        // depends on where it lies. The default of -1 keeps a missing number from passing as 0.
        EXPECT_EQ(json::toInt(json::member(result, "pushed"), -1), 0) << result.dump();
        EXPECT_EQ(column(a, "uuid"), a) << "the row left the outbox";
    }
    // A clear verdict removes a row.
    const QString b = queue(s);
    // The message says the sale had been processed before. That is still a clear "processed", so
    // the row goes.
    server.enqueue("POST", "sync/push", pushVerdicts({verdict(b, "processed", "Transaksi sudah pernah diproses")}));
    EXPECT_EQ(json::toInt(json::member(wait(s.syncTransactions()), "pushed"), -1), 1);
    EXPECT_TRUE(column(b, "uuid").isEmpty());
}

// The counts are the sales this push sent and settled: a verdict on a sale waiting in conflict
// (not sent) neither removes it nor counts as sent.
TEST_F(SyncPushTest, AVerdictActsOnlyOnASaleThisPushSent) {
    SyncService &s = startAt(kT0);
    const QString a = queue(s), b = queue(s);
    // Leaves b in conflict, a state in which a push no longer sends it.
    server.enqueue("POST", "sync/push", pushVerdicts({verdict(a, "processed"), verdict(b, "conflict")}));
    ASSERT_EQ(wait(s.syncTransactions()), counts(1, 1, 0));
    ASSERT_EQ(column(b, "status"), "conflict");

    const QString c = queue(s);
    // b is named twice with opposite verdicts, and neither may act: it was not part of this
    // request, so the result counts c alone.
    server.enqueue("POST", "sync/push",
                   pushVerdicts({verdict(c, "processed"), verdict(b, "processed"), verdict(b, "failed")}));
    EXPECT_EQ(wait(s.syncTransactions()), counts(1, 0, 0));
    EXPECT_EQ(column(b, "status"), "conflict");
    EXPECT_EQ(outboxRows().size(), 1);
}

TEST_F(SyncPushTest, UnreadablePayloadGoesToConflictWithItsTextUntouched) {
    SyncService &s = startAt(kT0);
    const QString broken = queue(s), good = queue(s);
    // The payload is damaged after queueing, directly in the database, since saving a sale always
    // writes valid JSON.
    sqlExec(dbPath(), QStringLiteral("UPDATE outbox SET payload = 'not json {' WHERE uuid = '%1'").arg(broken));

    server.enqueue("POST", "sync/push", pushVerdicts({verdict(good, "processed")}));
    // The damaged sale is counted as a conflict although it was never sent; the good one behind it
    // still goes out in the same run.
    EXPECT_EQ(wait(s.syncTransactions()), counts(1, 1, 0));
    const RecordedRequest push = server.lastRequest();
    EXPECT_EQ(pushedUuids(push), QStringList{good});
    // The good sale takes index 0, so a skipped row leaves no gap in the numbering of the entries.
    EXPECT_FALSE(push.formValue("transactions[1][uuid]"));

    EXPECT_EQ(column(broken, "payload"), "not json {");
    EXPECT_EQ(column(broken, "status"), "conflict");
    EXPECT_TRUE(column(broken, "error_message").startsWith(QLatin1String("Data transaksi rusak")));
    EXPECT_EQ(s.conflictCount(), 1);

    // It is listed with the other conflicts (count and list agree), its payload shown as
    // unreadable.
    const std::vector<Json> listed = s.getConflictTransactions();
    ASSERT_EQ(listed.size(), 1u);
    EXPECT_EQ(json::textOf(listed[0], "uuid"), broken);
    // The list gives null in place of the unreadable text, while the column itself still holds it.
    EXPECT_TRUE(listed[0]["payload"].is_null());
    EXPECT_TRUE(json::textOf(listed[0], "error_message").startsWith(QLatin1String("Data transaksi rusak")));

    // A local retry says why it cannot be sent and does not rewrite it either.
    const Json retry = wait(s.resolveConflict(broken, QStringLiteral("retry")));
    EXPECT_EQ(retry, j(R"({"success": false, "message": "Data transaksi rusak dan tidak dapat dikirim ulang."})"));
    EXPECT_EQ(column(broken, "payload"), "not json {");
    EXPECT_EQ(column(broken, "status"), "conflict");

    // Nothing left to send.
    const int sent = server.requestCount();
    EXPECT_EQ(wait(s.syncTransactions()), nothingDue());
    EXPECT_EQ(server.requestCount(), sent);

    // After a restart it is still listed, and it can be discarded.
    SyncService &again = restart();
    EXPECT_EQ(again.conflictCount(), 1);
    ASSERT_EQ(again.getConflictTransactions().size(), 1u);
    // Discarding asks the server even for a sale it never received, and the row is deleted once
    // the reply says success. The payload is not needed for this, so a damaged row can still be
    // removed.
    server.enqueue("POST", "sync/resolve-conflict", FakeReply::json(Json{{"success", true}}));
    EXPECT_EQ(wait(again.resolveConflict(broken, QStringLiteral("discard")))["success"], true);
    EXPECT_EQ(column(broken, "status"), "");
    EXPECT_EQ(again.conflictCount(), 0);
    EXPECT_TRUE(again.getConflictTransactions().empty());
}

TEST_F(SyncPushTest, OverlappingPushRequestsAreServedByOneFollowUpRun) {
    SyncService &s = startAt(kT0);
    const QString a = queue(s);
    // The first push is answered once b is queued.
    const auto answered = std::make_shared<ReplyGate>();
    // The gate holds back the answers, not the requests: the first push is recorded by the server
    // while its caller is still waiting.
    server.on("POST", "sync/push", [answered](const RecordedRequest &r) {
        std::vector<Json> v;
        for (const QString &id : pushedUuids(r)) v.push_back(verdict(id, "failed"));
        return pushVerdicts(v).heldBy(answered);
    });

    const int before = server.requestCount();
    // The three calls are made without waiting in between, so the second and third arrive while
    // the first push is under way.
    QCoro::Task<Json> first = s.syncTransactions();
    QCoro::Task<Json> second = s.syncTransactions();
    QCoro::Task<Json> third = s.syncTransactions();
    // Once the request has arrived, its set of sales is fixed. Queueing b before this point could
    // put it into the first push and spoil the test.
    ASSERT_TRUE(server.waitForRequests(before + 1));
    const QString b = queue(s); // queued while the first push waits for its reply
    answered->open();
    const Json r1 = wait(std::move(first));
    const Json r2 = wait(std::move(second));
    const Json r3 = wait(std::move(third));

    const QList<RecordedRequest> pushes = server.requestsTo(QStringLiteral("sync/push"));
    // Three calls lead to two requests: the later two share one run that starts after the first
    // has ended and picks up what was queued meanwhile.
    ASSERT_EQ(pushes.size(), 2);
    EXPECT_EQ(pushedUuids(pushes[0]), QStringList{a});
    EXPECT_EQ(pushedUuids(pushes[1]), QStringList{b}); // a is waiting out its back-off
    EXPECT_EQ(r1, counts(0, 0, 1));
    // Both waiting callers get the result of the shared run, which is b's failure, not a's.
    EXPECT_EQ(r2, counts(0, 0, 1));
    EXPECT_EQ(r3, counts(0, 0, 1));
    EXPECT_EQ(payloadOf(a)["_retry_count"], 1); // its verdict applied once
    EXPECT_EQ(payloadOf(b)["_retry_count"], 1);
    EXPECT_EQ(s.syncRunsStarted(QStringLiteral("push")), 2);
}

TEST_F(SyncPushTest, ConflictActions) {
    SyncService &s = startAt(kT0);
    // Four conflict rows, queued at different times.
    std::vector<QString> ids;
    for (int i = 0; i < 4; ++i) {
        // The times run backwards: the first sale is queued at T0 + 240 s and the last at T0 + 60
        // s. Creation order is thus the reverse of queueing order, and the list below can show
        // which one it follows.
        clock = kT0.addSecs(60 * (4 - i)); // the last queued is the oldest
        ids.push_back(queue(s));
    }
    std::vector<Json> conflicts;
    for (const QString &id : ids)
        conflicts.push_back(Json{{"transaction_uuid", id.toStdString()}, {"sync_status", "conflict"}, {"conflict_reason", "Dobel"}});
    server.enqueue("POST", "sync/push", pushVerdicts(conflicts));
    EXPECT_EQ(wait(s.syncTransactions()), counts(0, 4, 0));

    const std::vector<Json> list = s.getConflictTransactions();
    ASSERT_EQ(list.size(), 4u);
    // Oldest sale first, by creation time.
    EXPECT_EQ(json::textOf(list.front(), "uuid"), ids[3]);
    EXPECT_EQ(json::textOf(list.back(), "uuid"), ids[0]);
    EXPECT_EQ(json::textOf(list.front(), "error_message"), "Dobel");

    // Folds the outcome and its message into one string, such as "true|...", so that each action
    // is checked in a single line.
    const auto resolve = [&](const QString &id, const char *action) {
        const Json r = wait(s.resolveConflict(id, QString::fromLatin1(action)));
        return json::text(r["success"]) + "|" + json::textOf(r, "message");
    };

    // retry: local, no request.
    const int sent = server.requestCount();
    EXPECT_EQ(resolve(QStringLiteral("missing"), "retry"), "false|Transaksi tidak ditemukan di outbox lokal");
    EXPECT_EQ(resolve(ids[0], "retry"), "true|Transaksi dikembalikan ke antrean pending");
    EXPECT_EQ(server.requestCount(), sent);
    EXPECT_EQ(column(ids[0], "status") + "|" + column(ids[0], "error_message"), "pending|<null>");
    EXPECT_EQ(payloadOf(ids[0])["_retry_count"], 0);
    EXPECT_EQ(s.pendingCount(), 1);

    // Server actions.
    server.enqueue("POST", "sync/resolve-conflict", FakeReply::json(Json{{"success", true}, {"data", {{"sale_code", "TRX-9"}}}}));
    const Json forced = wait(s.resolveConflict(ids[1], QStringLiteral("force_process")));
    // The reply had no message, so the service supplies its own and passes the server's `data`
    // through. The key order is part of the comparison.
    EXPECT_EQ(json::dump(forced), "{\"success\":true,\"message\":\"Transaksi berhasil diproses paksa oleh server\","
                                  "\"data\":{\"sale_code\":\"TRX-9\"}}");
    // The body is compared byte for byte: the uuid comes first, then the action.
    EXPECT_EQ(server.lastRequest().body, "transaction_uuid=" + ids[1].toUtf8() + "&action=force_process");
    EXPECT_EQ(column(ids[1], "status"), "");

    // For a forced sale "Transaction not found" is a failure and the row must stay, since the
    // server has not taken the sale.
    server.enqueue("POST", "sync/resolve-conflict", FakeReply::json(Json{{"success", false}, {"message", "Transaction not found"}}));
    EXPECT_EQ(resolve(ids[2], "force_process"), "false|Transaction not found");
    EXPECT_EQ(column(ids[2], "status"), "conflict");
    // A general "Not Found" says nothing about the sale itself, so even a discard keeps the row.
    server.enqueue("POST", "sync/resolve-conflict", FakeReply::json(Json{{"success", false}, {"message", "Not Found"}}));
    EXPECT_EQ(resolve(ids[2], "discard"), "false|Not Found");
    EXPECT_EQ(column(ids[2], "status"), "conflict");
    server.enqueue("POST", "sync/resolve-conflict", FakeReply::json(Json{{"success", false}}));
    EXPECT_EQ(resolve(ids[2], "discard"), "false|Gagal menyelesaikan konflik");
    server.enqueue("POST", "sync/resolve-conflict", FakeReply::dropConnection());
    // Only the start is compared, because the text after a lost connection is the client's own.
    EXPECT_EQ(resolve(ids[2], "force_process").left(6), "false|");
    EXPECT_EQ(column(ids[2], "status"), "conflict");
    // The same answer that stopped the forced sale lets a discard succeed: the server has no such
    // transaction, so only the local row is left to delete.
    server.enqueue("POST", "sync/resolve-conflict", FakeReply::json(Json{{"success", false}, {"message", "Transaction not found"}}));
    EXPECT_EQ(resolve(ids[2], "discard"), "true|Transaksi dibuang dari outbox lokal");
    EXPECT_EQ(column(ids[2], "status"), "");

    server.enqueue("POST", "sync/resolve-conflict", FakeReply::json(Json{{"success", true}}));
    EXPECT_EQ(resolve(ids[3], "discard"), "true|Transaksi berhasil dibuang");
    // The row left is the first one, put back to pending by the retry above.
    EXPECT_EQ(outboxRows().size(), 1);
    EXPECT_EQ(s.conflictCount(), 0);
    EXPECT_TRUE(s.getConflictTransactions().empty());
}
