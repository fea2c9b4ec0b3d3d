#include <QElapsedTimer>
#include <QFile>
#include <QTest>
#include <QThread>
#include <atomic>
#include <cstdlib>
#include <cstring>
#include <dlfcn.h>
#include <unistd.h>
#include <QTcpServer>
#include <gtest/gtest.h>

#include "support/api_fixture.h"
#include "support/heap_use.h"
#include "support/sanitized.h"

// The allocator's trim as this program calls it, counted by the thread that calls it: on the
// UI thread it holds the event loop while every processor forgets the pages given back.
std::atomic<int> g_trimsOnTheUiThread{0};
std::atomic<int> g_trimsElsewhere{0};
extern "C" int malloc_trim(size_t pad) {
    using Trim = int (*)(size_t);
    static const Trim next = reinterpret_cast<Trim>(dlsym(RTLD_NEXT, "malloc_trim"));
    const QCoreApplication *app = QCoreApplication::instance();
    (app && QThread::currentThread() == app->thread() ? g_trimsOnTheUiThread : g_trimsElsewhere)++;
    return next ? next(pad) : 0;
}

namespace {

Json errorWith(const QString &message, bool offline = false) {
    Json out = Json::object();
    out["status"] = "error";
    out["message"] = message.toStdString();
    if (offline)
        out["offline_error"] = true;
    return out;
}

// The reply to an error status: its message and the status the server answered with.
Json failedWith(const QString &message, int status) {
    Json out = errorWith(message);
    out["_http"] = status;
    return out;
}

// A port on 127.0.0.1 where nothing listens.
quint16 closedPort() {
    QTcpServer probe;
    probe.listen(QHostAddress::LocalHost, 0);
    const quint16 port = probe.serverPort();
    probe.close();
    return port;
}

class ApiServiceTest : public ApiFixture {};

// ---------------------------------------------------------------- replies

TEST_F(ApiServiceTest, ReplyMapping) {
    struct Case {
        const char *name;
        FakeReply reply;
        Json expected;
    };
    const Json object = Json{{"success", true}, {"data", Json::array({1})}};
    const std::vector<Case> cases = {
        {"object unchanged", FakeReply::json(object), object},
        {"list wrapped", FakeReply::json(Json::array({1, 2})),
         Json{{"status", "success"}, {"data", Json::array({1, 2})}, {"_list", true}}},
        {"json number", FakeReply::json(Json(5)), errorWith(ApiService::kInvalidFormatMessage)},
        {"plain text", FakeReply::text("OK"), errorWith(ApiService::kInvalidFormatMessage)},
        {"json object as text", FakeReply::text(R"({"a":1})"), Json{{"a", 1}}},
        {"empty json body", FakeReply::text("", 200, "application/json"), errorWith(ApiService::kInvalidFormatMessage)},
        {"no content", FakeReply::empty(204), errorWith(ApiService::kInvalidFormatMessage)},
        {"json subtype", FakeReply::text(R"({"b":2})", 200, "application/problem+json; charset=utf-8"), Json{{"b", 2}}},
        {"404 with message", FakeReply::json(Json{{"message", "Data tidak ditemukan"}}, 404),
         failedWith(QStringLiteral("Data tidak ditemukan"), 404)},
        {"404 with empty message and an error", FakeReply::json(Json{{"message", ""}, {"error", "X"}}, 404),
         failedWith(QStringLiteral("Server error: 404"), 404)},
        {"404 with error only", FakeReply::json(Json{{"error", "Stok kosong"}}, 404),
         failedWith(QStringLiteral("Stok kosong"), 404)},
        {"404 with null message and an error", FakeReply::json(Json{{"message", nullptr}, {"error", "E"}}, 404),
         failedWith(QStringLiteral("E"), 404)},
        {"404 html", FakeReply::text("<html><body>Not Found</body></html>", 404, "text/html"),
         failedWith(QStringLiteral("Server error: 404"), 404)},
        {"500 json text", FakeReply::text(R"({"message":"Gagal simpan"})", 500),
         failedWith(QStringLiteral("Gagal simpan"), 500)},
        {"422 numeric message", FakeReply::json(Json{{"message", 42}}, 422), failedWith(QStringLiteral("42"), 422)},
        {"503 list body", FakeReply::json(Json::array({1}), 503), failedWith(QStringLiteral("Server error: 503"), 503)},
    };
    for (const Case &c : cases) {
        server.enqueue("GET", "probe", c.reply);
        EXPECT_EQ(awaitTask(api().get(ApiConstants::apiBase() + QStringLiteral("probe"))), c.expected) << c.name;
    }
}

TEST_F(ApiServiceTest, BadJsonDropAndRedirectsOfAPost) {
    // A body that claims JSON and is not fails as "other"; against this development host the
    // client names the local HTTPS failure.
    server.enqueue("GET", "probe", FakeReply::text("<html>", 200, "application/json"));
    EXPECT_EQ(awaitTask(api().get(ApiConstants::apiBase() + QStringLiteral("probe"))),
              errorWith(tls::kLocalHttpsFailedMessage));

    // A connection that breaks after the request went out is a connection failure (the
    // HTTP stack may retry a GET first, so every attempt is dropped).
    server.on("GET", "dropped", FakeReply::dropConnection());
    const Json dropped = awaitTask(api().get(ApiConstants::apiBase() + QStringLiteral("dropped")));
    EXPECT_EQ(dropped, errorWith(ApiService::kNoConnectionMessage, true));

    // A POST is not carried to another address by a 302/307.
    server.enqueue("POST", "transactions", FakeReply::redirect(server.apiBaseUrl() + QStringLiteral("elsewhere"), 307));
    EXPECT_EQ(awaitTask(api().post(ApiConstants::transactions(), Json{{"a", 1}})),
              failedWith(QStringLiteral("Server error: 307"), 307));
    EXPECT_TRUE(server.requestsTo(QStringLiteral("elsewhere")).isEmpty());
}

TEST_F(ApiServiceTest, APostIsNeverSentTwice) {
    // The server takes the request and closes the connection without a word: the sale (or
    // sign-in) may have been booked, so the client must not send it again by itself, on a
    // fresh connection or on a kept-alive one. It reports a broken connection, which the
    // callers with an offline road take.
    for (const bool warm : {false, true}) {
        ApiService::resetNetworkForTesting();
        server.clearScript();
        server.clearRequests();
        if (warm) {
            server.enqueue("GET", "probe", FakeReply::json(Json{{"success", true}}));
            awaitTask(api().get(ApiConstants::apiBase() + QStringLiteral("probe")));
        }
        server.on("POST", "transactions", FakeReply::dropConnection());
        server.on("POST", "auth/login-rfid", FakeReply::dropConnection());
        server.on("POST", "finalize", FakeReply::dropConnection()); // a POST without a body
        // ... and marks it as a write that may have arrived.
        Json mayHaveArrived = errorWith(ApiService::kNoConnectionMessage, true);
        mayHaveArrived["_unknown"] = "no_answer";
        EXPECT_EQ(awaitTask(api().post(ApiConstants::transactions(), Json{{"uuid", "u-1"}})), mayHaveArrived)
            << "warm " << warm;
        EXPECT_EQ(awaitTask(api().postJson(ApiConstants::authLoginRfid(), Json{{"rfid", "x"}})), mayHaveArrived)
            << "warm " << warm;
        EXPECT_EQ(awaitTask(api().post(ApiConstants::apiBase() + QStringLiteral("finalize"), Json::object())),
                  mayHaveArrived)
            << "warm " << warm;
        // Time for a resend to arrive, had one been made.
        server.waitForRequests(server.requestCount() + 1, 300);
        EXPECT_EQ(server.requestsTo(QStringLiteral("transactions")).size(), 1) << "warm " << warm;
        EXPECT_EQ(server.requestsTo(QStringLiteral("auth/login-rfid")).size(), 1) << "warm " << warm;
        EXPECT_EQ(server.requestsTo(QStringLiteral("finalize")).size(), 1) << "warm " << warm;
    }
    // The next POST goes out normally.
    server.clearScript();
    server.enqueue("POST", "transactions", FakeReply::json(Json{{"success", true}}));
    EXPECT_EQ(awaitTask(api().post(ApiConstants::transactions(), Json{{"uuid", "u-2"}})), (Json{{"success", true}}));
    EXPECT_EQ(server.lastRequest().formValue(QStringLiteral("uuid")), std::optional<QString>(QStringLiteral("u-2")));
}

TEST_F(ApiServiceTest, TimeoutIsRecognisedAsTimeout) {
    ApiService::setTimeoutsForTesting(300, 300);
    server.enqueue("GET", "slow", FakeReply::json(Json{{"success", true}}).withDelay(3000));
    QElapsedTimer t;
    t.start();
    const Json reply = awaitTask(api().get(ApiConstants::apiBase() + QStringLiteral("slow")));
    EXPECT_EQ(reply, errorWith(ApiService::kTimeoutMessage, true));
    EXPECT_LT(t.elapsed(), 2500);
}

// Replies the client refuses, whatever their status: nested past the limit, holding a NUL
// byte, larger than the cap or never ending. Each ends in an error within the request's
// deadline, and what it took of memory is given back.
TEST_F(ApiServiceTest, RepliesThatNestTooDeepNeverEndOrSwellAreRefused) {
    constexpr qint64 kCap = 2 * 1024 * 1024;
    ApiService::setLimitsForTesting(2000, kCap, 2 * kCap);
    const Json invalid = errorWith(ApiService::kInvalidFormatMessage);
    // (An error status stays known when its body is refused.)
    const Json invalidAt500 = failedWith(ApiService::kInvalidFormatMessage, 500);
    const Json timedOut = errorWith(ApiService::kTimeoutMessage, true);
    const QByteArray deep = QByteArray(100000, '[') + QByteArray(100000, ']');
    const QByteArray products = QByteArray(R"({"product_id":1,"product_name":"Produk"},)").repeated(256);
    struct Case {
        const char *name;
        FakeReply reply;
        Json expected;
        bool endless = false;
    };
    const Case cases[] = {
        {"a failure whose message nests 100,000 deep",
         FakeReply::text(R"({"success":false,"message":)" + deep + "}", 500, "application/json"), invalidAt500},
        {"a success 100,000 deep", FakeReply::text(deep, 200, "application/json"), invalid},
        {"a reply, NUL, another", FakeReply::text(QByteArray(R"({"a":1})") + '\0' + R"({"b":2})", 200, "application/json"),
         invalid},
        {"a body larger than the cap", FakeReply::text(QByteArray(kCap + 1, ' ') + "{}", 200, "application/json"), invalid},
        {"a success that never ends", FakeReply::endless(R"({"success":true,"data":[)", products), invalid, true},
        {"a failure that never ends", FakeReply::endless(R"({"message":")", QByteArray(8192, 'x'), 500), invalidAt500, true},
        {"a page that never ends", FakeReply::endless("<html>", QByteArray(8192, 'x'), 200, "text/html"), invalid, true},
        {"a reply trickling for ever", FakeReply::endless(R"({"data":[)", "[1],").trickled(20), timedOut, true},
    };
    server.on("GET", "warm", FakeReply::json(Json{{"success", true}}));
    awaitTask(api().get(ApiConstants::apiBase() + QStringLiteral("warm"))); // the connection's own memory
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const qint64 before = heapInUse();
        server.enqueue("GET", "probe", c.reply);
        EXPECT_EQ(awaitTask(api().get(ApiConstants::apiBase() + QStringLiteral("probe"))), c.expected);
        EXPECT_TRUE(heapReturnsTo(before + kCap / 2)) << heapInUse() - before;
        // (A failure's body has the smaller cap.)
        const qint64 cap = c.reply.status / 100 == 2 ? kCap : std::min(kCap, ApiService::kMaxFailedReplyBytes);
        if (c.endless && c.expected != timedOut) EXPECT_GT(*c.reply.piecesSent * c.reply.endlessPiece.size(), cap);
    }
    // A sale or a sign-in is answered the same way.
    server.enqueue("POST", "auth/login", FakeReply::text(R"({"message":)" + deep + "}", 500, "application/json"));
    EXPECT_EQ(awaitTask(api().post(ApiConstants::login(), Json{{"username", "a"}})), invalidAt500);
    server.on("POST", "transactions", FakeReply::endless(R"({"success":true,"data":{"sale_code":")", QByteArray(8192, 'x')));
    // (A sale's success status with a body that could not be read: it may have been booked.)
    Json unreadable = invalid;
    unreadable["_unknown"] = "unreadable";
    EXPECT_EQ(awaitTask(api().post(ApiConstants::transactions(), Json{{"uuid", "u-1"}})), unreadable);
    // The connection test names it in its own words.
    server.on("GET", "/*", FakeReply::endless(R"({"status":")", QByteArray(8192, 's')));
    EXPECT_EQ(json::textOf(awaitTask(api().ping()), "message"), QStringLiteral("Server merespons tetapi format tidak valid."));
    ApiService::setLimitsForTesting(std::nullopt, std::nullopt, std::nullopt);
}

// A large reply's memory goes back to the system a moment after it was read, and the UI
// thread does not wait for it.
TEST_F(ApiServiceTest, ALargeReplysMemoryIsGivenBackOffTheUiThread) {
    const int onTheUiThread = g_trimsOnTheUiThread;
    const int elsewhere = g_trimsElsewhere;
    server.enqueue("GET", "probe", FakeReply::json(Json{{"success", true}, {"data", std::string(2 * 1024 * 1024, 'x')}}));
    EXPECT_EQ(awaitTask(api().get(ApiConstants::apiBase() + QStringLiteral("probe")))["success"], true);
    EXPECT_TRUE(QTest::qWaitFor([&] { return g_trimsElsewhere > elsewhere; }, 5000));
    EXPECT_EQ(g_trimsOnTheUiThread, onTheUiThread);
}

// The network stack reads the body of a 401 or 407 reply whole and out of sight (no piece,
// no progress, not even its headers) until it ends: one that never ends is given up by the
// bytes that arrive for it, far before any time-out, and what it took is given back.
TEST_F(ApiServiceTest, ARefusalThatNeverEndsIsGivenUpByItsBytes) {
    constexpr qint64 kCap = 1024 * 1024;
    ApiService::setLimitsForTesting(60 * 1000, kCap, kCap);
    ApiService::setTimeoutsForTesting(60 * 1000, std::nullopt);
    const Json invalid = errorWith(ApiService::kInvalidFormatMessage);
    server.on("GET", "warm", FakeReply::json(Json{{"success", true}}));
    awaitTask(api().get(ApiConstants::apiBase() + QStringLiteral("warm")));
    for (const int status : {401, 407}) {
        SCOPED_TRACE(status);
        const qint64 before = heapInUse();
        const FakeReply reply = FakeReply::endless(R"({"status":"error","message":")", QByteArray(8192, 'x'), status);
        server.enqueue("GET", "probe", reply);
        QElapsedTimer clock;
        clock.start();
        EXPECT_EQ(awaitTask(api().get(ApiConstants::apiBase() + QStringLiteral("probe"))), invalid);
        EXPECT_LT(clock.elapsed(), 30 * 1000);
        EXPECT_GT(*reply.piecesSent * reply.endlessPiece.size(), ApiService::kMaxFailedReplyBytes);
        EXPECT_TRUE(heapReturnsTo(before + kCap / 2)) << heapInUse() - before;
    }
    // A refusal of an ordinary size still reads as the server's own.
    server.enqueue("GET", "probe", FakeReply::json(Json{{"status", "error"}, {"message", "Sesi berakhir"}}, 401));
    EXPECT_EQ(json::textOf(awaitTask(api().get(ApiConstants::apiBase() + QStringLiteral("probe"))), "message"),
              QStringLiteral("Sesi berakhir"));
    ApiService::setLimitsForTesting(std::nullopt, std::nullopt, std::nullopt);
    ApiService::setTimeoutsForTesting(std::nullopt, std::nullopt);
}

TEST_F(ApiServiceTest, RequestsStillRunningEndAtOnceWhenTheClientShutsDown) {
    // What the program does as it ends: no caller is left waiting for a reply that never comes.
    server.enqueue("GET", "slow", FakeReply::json(Json{{"success", true}}).withDelay(5000));
    struct Seen {
        bool done = false;
        Json reply;
    } seen;
    auto run = [](Seen *out) -> QCoro::Task<> {
        const QString url = ApiConstants::apiBase() + QStringLiteral("slow");
        out->reply = co_await ApiService::instance().get(url);
        out->done = true;
    };
    auto task = run(&seen);
    ASSERT_TRUE(server.waitForRequests(1));
    EXPECT_FALSE(seen.done);
    ApiService::shutdown();
    EXPECT_TRUE(seen.done) << "resumed at once, without the event loop";
    EXPECT_EQ(seen.reply["status"], "error");
    EXPECT_FALSE(ApiService::isInitialized());
}

TEST_F(ApiServiceTest, RefusedPortIsNoConnection) {
    ApiConstants::setBaseUrlForTesting(QStringLiteral("https://127.0.0.1:%1/").arg(closedPort()));
    EXPECT_EQ(awaitTask(api().get(ApiConstants::syncStatus())), errorWith(ApiService::kNoConnectionMessage, true));
    EXPECT_EQ(awaitTask(api().post(ApiConstants::transactions(), Json{{"a", 1}})),
              errorWith(ApiService::kNoConnectionMessage, true));
}

TEST_F(ApiServiceTest, UntrustedCertificateOnADevelopmentHost) {
    server.on("GET", "probe", FakeReply::json(Json{{"success", true}}));
    tls::setExtraCaCertificatesForTesting({});
    ApiService::resetNetworkForTesting();

    tls::setAcceptInvalidDevCertificatesForTesting(false);
    const Json refused = awaitTask(api().get(ApiConstants::apiBase() + QStringLiteral("probe")));
    EXPECT_EQ(refused, errorWith(tls::kLocalSslMessage));
    EXPECT_TRUE(server.requests().isEmpty());

    tls::setAcceptInvalidDevCertificatesForTesting(true);
    ApiService::resetNetworkForTesting();
    EXPECT_EQ(awaitTask(api().get(ApiConstants::apiBase() + QStringLiteral("probe"))), (Json{{"success", true}}));
}

TEST_F(ApiServiceTest, UntrustedCertificateOnAnOrdinaryHost) {
    // [::1] is no development host: the generic text, and the build setting does not apply.
    FakeBackOffice v6;
    if (!v6.start(0, QString(), QHostAddress(QHostAddress::LocalHostIPv6)))
        GTEST_SKIP() << "no IPv6 loopback";
    v6.on("GET", "probe", FakeReply::json(Json{{"success", true}}));
    ApiConstants::setBaseUrlForTesting(v6.baseUrl());
    tls::setExtraCaCertificatesForTesting({});
    for (bool accept : {false, true}) {
        tls::setAcceptInvalidDevCertificatesForTesting(accept);
        ApiService::resetNetworkForTesting();
        EXPECT_EQ(awaitTask(api().get(ApiConstants::apiBase() + QStringLiteral("probe"))),
                  errorWith(tls::kGenericSslMessage))
            << "accept " << accept;
    }
    EXPECT_TRUE(v6.requests().isEmpty());

    // Trusted again: other failures get the plain texts on an ordinary host.
    tls::setExtraCaCertificatesForTesting({v6.certificate()});
    ApiService::resetNetworkForTesting();
    v6.on("GET", "broken", FakeReply::text("<html>", 200, "application/json"));
    EXPECT_EQ(awaitTask(api().get(ApiConstants::apiBase() + QStringLiteral("broken"))),
              errorWith(ApiService::kConnectFailedMessage));
    EXPECT_EQ(awaitTask(api().get(ApiConstants::apiBase() + QStringLiteral("probe"))), (Json{{"success", true}}));
}

// ---------------------------------------------------------------- requests

TEST_F(ApiServiceTest, FormPostIsByteExact) {
    server.on("POST", "transactions", FakeReply::json(Json{{"success", true}}));
    Json sale = Json::object();
    sale["items"] = Json::array({Json{{"product_id", 5}, {"variant_id", nullptr}, {"qty", 2}, {"price", 15000.0}}});
    sale["payment_method"] = "cash";
    sale["customer_name"] = "Ahmad Fauzi";
    sale["sale_item_ids"] = Json::array({7, 9});
    EXPECT_EQ(awaitTask(api().post(ApiConstants::transactions(), sale)), (Json{{"success", true}}));
    const RecordedRequest r = server.lastRequest();
    EXPECT_EQ(r.method, "POST");
    EXPECT_EQ(r.target, "/api/v1/transactions");
    EXPECT_EQ(r.header("Content-Type"), "application/x-www-form-urlencoded");
    EXPECT_EQ(r.body, QByteArray("items%5B0%5D%5Bproduct_id%5D=5&items%5B0%5D%5Bvariant_id%5D&items%5B0%5D%5Bqty%5D=2"
                                 "&items%5B0%5D%5Bprice%5D=15000.0&payment_method=cash&customer_name=Ahmad+Fauzi"
                                 "&sale_item_ids=7&sale_item_ids=9"));
}

TEST_F(ApiServiceTest, QueryAndJsonBodiesAreByteExact) {
    server.on("*", "*", FakeReply::json(Json{{"success", true}}));
    Json q = Json::object();
    q["q"] = "kopi susu";
    q["category_id"] = "0";
    q["tag"] = "a+b&c=d é";
    q["full"] = 1;
    q["none"] = nullptr;
    q["f"] = Json{{"a b", 1}};
    q["ids"] = Json::array({1, 2});
    awaitTask(api().get(ApiConstants::productsSimple(), q));
    EXPECT_EQ(
        server.lastRequest().target,
        "/api/v1/products/simple?q=kopi+susu&category_id=0&tag=a%2Bb%26c%3Dd+%C3%A9&full=1&none&f[a+b]=1&ids=1&ids=2");
    EXPECT_FALSE(server.lastRequest().hasHeader("Content-Type"));

    // A URL that already has a query gets the parameters after "&".
    awaitTask(api().get(ApiConstants::apiBase() + QStringLiteral("staff/photo/3?t=5"), Json{{"x", 1}}));
    EXPECT_EQ(server.lastRequest().target, "/api/v1/staff/photo/3?t=5&x=1");

    const Json body = Json{{"device_id", "brevolan-mobile-1"}, {"rfid", "00123"}, {"pin", "1234"}, {"amount", 15000.0}};
    awaitTask(api().postJson(ApiConstants::authLoginRfid(), body));
    EXPECT_EQ(server.lastRequest().header("Content-Type"), "application/json");
    EXPECT_EQ(server.lastRequest().body,
              QByteArray(R"({"device_id":"brevolan-mobile-1","rfid":"00123","pin":"1234","amount":15000.0})"));

    // A relative path goes under the base URL; dot segments are resolved.
    awaitTask(api().get(QStringLiteral("api/v1/../v2/app/latest-version")));
    EXPECT_EQ(server.lastRequest().target, "/api/v2/app/latest-version");
}

TEST_F(ApiServiceTest, CookieAndBearerHeaders) {
    server.on("GET", "probe", FakeReply::json(Json{{"success", true}}));
    const QString url = ApiConstants::apiBase() + QStringLiteral("probe");
    struct Case {
        const char *name;
        std::optional<QString> session;
        std::optional<QString> token;
        QByteArray cookie;
        QByteArray authorization;
    };
    const std::vector<Case> cases = {
        {"nothing stored", std::nullopt, std::nullopt, {}, {}},
        {"both stored", QStringLiteral("s1"), QStringLiteral("tok"), "ci_session=s1", "Bearer tok"},
        {"empty session still sent, empty token not", QString(""), QString(""), "ci_session=", {}},
        {"offline token", std::nullopt, QStringLiteral("offline"), {}, "Bearer offline"},
        {"a value that would break the header is not sent",
         QStringLiteral("abc\r\nX-Evil: 1"),
         QStringLiteral("t\nX"),
         {},
         {}},
    };
    for (const Case &c : cases) {
        preferences.values.clear();
        secureStore.entries.clear();
        if (c.session)
            secureStore.entries.insert(QStringLiteral("ci_session"), *c.session);
        if (c.token)
            secureStore.entries.insert(QStringLiteral("auth_token"), *c.token);
        awaitTask(api().get(url));
        const RecordedRequest r = server.lastRequest();
        EXPECT_EQ(r.hasHeader("Cookie"), !c.cookie.isNull()) << c.name;
        EXPECT_EQ(r.header("Cookie"), c.cookie) << c.name;
        EXPECT_EQ(r.hasHeader("Authorization"), !c.authorization.isNull()) << c.name;
        EXPECT_EQ(r.header("Authorization"), c.authorization) << c.name;
        EXPECT_FALSE(r.hasHeader("X-Evil")) << c.name;
    }

    // A store that cannot be read leaves the header out; the request still goes.
    secureStore.failReads = true;
    EXPECT_EQ(awaitTask(api().get(url)), (Json{{"success", true}}));
    EXPECT_FALSE(server.lastRequest().hasHeader("Authorization"));
}

TEST_F(ApiServiceTest, SessionIdFromSuccessfulRepliesOnly) {
    const QString url = ApiConstants::apiBase() + QStringLiteral("probe");
    auto stored = [&] { return secureStore.entries.value(QStringLiteral("ci_session")); };
    server.enqueue("GET", "probe", FakeReply::json(Json{{"success", true}, {"session_id", 12345}}));
    awaitTask(api().get(url));
    EXPECT_EQ(stored(), QStringLiteral("12345"));

    server.enqueue("GET", "probe", FakeReply::json(Json{{"message", "x"}, {"session_id", "evil"}}, 500));
    awaitTask(api().get(url));
    EXPECT_EQ(stored(), QStringLiteral("12345"));

    // A JSON body sent as text counts too; a null session_id changes nothing.
    server.enqueue("GET", "probe", FakeReply::text(R"({"session_id":"abc"})"));
    awaitTask(api().get(url));
    server.enqueue("GET", "probe", FakeReply::json(Json{{"session_id", nullptr}}));
    awaitTask(api().get(url));
    EXPECT_EQ(stored(), QStringLiteral("abc"));

    server.enqueue("GET", "probe", FakeReply::json(Json{{"success", true}}));
    awaitTask(api().get(url));
    EXPECT_EQ(server.lastRequest().header("Cookie"), "ci_session=abc");
    EXPECT_FALSE(preferences.values.contains(QStringLiteral("ci_session")));  // never in plain preferences

    awaitTask(api().clearSession());
    EXPECT_FALSE(secureStore.entries.contains(QStringLiteral("ci_session")));
}

// A session id is a text a header can carry, or a whole number; any other value is not read as
// one and leaves the stored id as it is.
TEST_F(ApiServiceTest, ASessionIdThatIsNoIdChangesNothing) {
    const QString url = ApiConstants::apiBase() + QStringLiteral("probe");
    auto stored = [&] { return secureStore.entries.value(QStringLiteral("ci_session")); };
    const Json notIds[] = {Json::object({{"id", 1}}), Json::array({"a"}), true, 1.5, 1e308,
                           "abc\r\nSet-Cookie: x=1", std::string(ApiService::kMaxSessionIdChars + 1, 's')};
    for (const Json &id : notIds) {
        secureStore.entries.insert(QStringLiteral("ci_session"), QStringLiteral("keep"));
        server.enqueue("GET", "probe", FakeReply::json(Json{{"success", true}, {"session_id", id}}));
        awaitTask(api().get(url));
        EXPECT_EQ(stored(), QStringLiteral("keep")) << id.dump().substr(0, 40);
    }
    EXPECT_EQ(ApiService::sessionIdOf(Json(18446744073709551615ULL)), QStringLiteral("18446744073709551615"));
    EXPECT_EQ(ApiService::sessionIdOf(Json("")), QString());
}

// Every reply becomes a map with its texts bounded, however it arrives (small or large, as JSON
// or as text, a success or a failure): a name past the bound is cut, a key (a code, a session
// id) too long to keep whole is not taken at all.
TEST_F(ApiServiceTest, TheTextsOfEveryReplyAreBoundedWhereTheyAreRead) {
    const QString url = ApiConstants::apiBase() + QStringLiteral("probe");
    const std::string huge(2 * 1024 * 1024, 'n');     // read off the event loop
    const std::string long5000(5000, 'n');              // read on it
    const Json record = {{"product_id", 1}, {"product_name", huge}, {"product_code", huge}};
    const Json small = {{"product_id", 2}, {"product_name", long5000}, {"product_code", long5000}};
    struct Case {
        const char *name;
        FakeReply reply;
    };
    const Case cases[] = {
        {"a large reply", FakeReply::json(Json{{"success", true}, {"data", {record}}})},
        {"a small reply", FakeReply::json(Json{{"success", true}, {"data", {small}}})},
        {"a large reply sent as text", FakeReply::text(json::dumpBytes(Json{{"success", true}, {"data", {record}}}))},
        {"a small reply sent as text", FakeReply::text(json::dumpBytes(Json{{"success", true}, {"data", {small}}}))},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        server.enqueue("GET", "probe", c.reply);
        const Json reply = awaitTask(api().get(url));
        ASSERT_TRUE(ApiService::flagTest(reply)) << json::dump(reply).left(200).toStdString();
        const Json &product = reply["data"][0];
        EXPECT_EQ(json::textOf(product, "product_name").size(), qsizetype(json::kMaxTextChars));
        EXPECT_TRUE(product["product_code"].is_null());
    }
    // A failure's message, and a session id past the bound, which is not kept.
    server.enqueue("GET", "probe", FakeReply::json(Json{{"success", true}, {"session_id", "S-1"}}));
    awaitTask(api().get(url));
    for (const FakeReply &reply : {FakeReply::json(Json{{"message", std::string(500'000, 'm')}}, 422),
                                   FakeReply::json(Json{{"message", "Gagal"}, {"session_id", long5000}})}) {
        server.enqueue("GET", "probe", reply);
        const QString message = json::textOf(awaitTask(api().get(url)), "message");
        EXPECT_LE(message.size(), qsizetype(json::kMaxTextChars));
    }
    EXPECT_EQ(secureStore.entries.value(QStringLiteral("ci_session")), QStringLiteral("S-1"));
}

#if defined(__GLIBC__)
// Once the server client exists, a large block goes back to the system when freed, however
// large a block freed before it was: the allocator does not keep a large reply's pages. (The
// address sanitizer's allocator, which keeps freed blocks aside, has no such line: run apart,
// the case skips itself there.)
TEST_F(ApiServiceTest, LargeBlocksGoBackToTheSystem) {
    if (addressSanitized()) GTEST_SKIP() << "the address sanitizer's allocator keeps freed blocks aside";
    const auto residentMiB = [] {
        QFile statm(QStringLiteral("/proc/self/statm"));
        if (!statm.open(QIODevice::ReadOnly)) return 0.0;
        return statm.readAll().split(' ').value(1).toDouble() * double(getpagesize()) / 1048576.0;
    };
    const auto touched = [](std::size_t bytes) {
        void *block = std::malloc(bytes);
        std::memset(block, 1, bytes);
        return block;
    };
    (void)api();
    std::free(touched(24 * 1024 * 1024)); // left to itself, freeing this moves the allocator's line up
    const double before = residentMiB();
    std::free(touched(16 * 1024 * 1024));
    EXPECT_LT(residentMiB() - before, 8.0);
}
#endif

TEST_F(ApiServiceTest, AnOldSessionPreferenceMovesIntoTheSecureStoreOnce) {
    const QString url = ApiConstants::apiBase() + QStringLiteral("probe");
    server.on("GET", "probe", FakeReply::json(Json{{"success", true}}));
    preferences.values.insert(QStringLiteral("ci_session"), QStringLiteral("old-1"));
    awaitTask(api().get(url));
    EXPECT_EQ(server.lastRequest().header("Cookie"), "ci_session=old-1");
    EXPECT_FALSE(preferences.values.contains(QStringLiteral("ci_session")));
    EXPECT_EQ(secureStore.entries.value(QStringLiteral("ci_session")), QStringLiteral("old-1"));

    // A newer id already in the secure store wins over a left-over preference.
    preferences.values.insert(QStringLiteral("ci_session"), QStringLiteral("stale"));
    secureStore.entries.insert(QStringLiteral("ci_session"), QStringLiteral("new-2"));
    awaitTask(api().get(url));
    EXPECT_EQ(server.lastRequest().header("Cookie"), "ci_session=new-2");
    EXPECT_FALSE(preferences.values.contains(QStringLiteral("ci_session")));

    // Without a secure store the id is kept nowhere: the plain copy goes, nothing is sent.
    secureStore.entries.clear();
    secureStore.failReads = secureStore.failWrites = true;
    preferences.values.insert(QStringLiteral("ci_session"), QStringLiteral("plain"));
    server.enqueue("GET", "probe", FakeReply::json(Json{{"success", true}, {"session_id", "s-9"}}));
    awaitTask(api().get(url));
    awaitTask(api().get(url));
    EXPECT_FALSE(server.lastRequest().hasHeader("Cookie"));
    EXPECT_FALSE(preferences.values.contains(QStringLiteral("ci_session")));
    EXPECT_TRUE(secureStore.entries.isEmpty());
}

// A redirect within the back-office's origin is followed with the credentials; one to another
// origin is not followed at all: the redirect is the (failed) reply, and nothing another host
// says, its session id above all, is taken for the back-office's.
TEST_F(ApiServiceTest, RedirectsStayWithinTheBackOfficesOrigin) {
    FakeBackOffice other;
    ASSERT_TRUE(other.start());
    const Json foreign{{"success", true}, {"status", "success"}, {"session_id", "OTHER-HOST-SESSION"}, {"data", Json::object()}};
    other.on("*", "reports/dashboard", FakeReply::json(foreign));
    other.on("GET", "/api/v2/health", FakeReply::json(foreign));
    server.on("GET", "landing", FakeReply::json(Json{{"success", true}, {"session_id", "same-2"}}));
    server.on("GET", "reports/dashboard", FakeReply::json(Json{{"success", true}, {"session_id", "OTHER-HOST-SESSION"}}));
    auto stored = [&] { return secureStore.entries.value(QStringLiteral("ci_session")); };
    secureStore.entries.insert(QStringLiteral("ci_session"), QStringLiteral("s1"));
    secureStore.entries.insert(QStringLiteral("auth_token"), QStringLiteral("tok"));

    server.enqueue("GET", "jump", FakeReply::redirect(server.apiBaseUrl() + QStringLiteral("landing")));
    EXPECT_EQ(awaitTask(api().get(ApiConstants::apiBase() + QStringLiteral("jump"))),
              (Json{{"success", true}, {"session_id", "same-2"}}));
    EXPECT_EQ(server.lastRequest().apiPath(), QStringLiteral("landing"));
    EXPECT_EQ(server.lastRequest().header("Authorization"), "Bearer tok");
    EXPECT_EQ(server.lastRequest().header("Cookie"), "ci_session=s1");
    EXPECT_EQ(stored(), QStringLiteral("same-2"));

    // Another port, or another name for the same server, is another origin.
    const QString otherDashboard = other.apiBaseUrl() + QStringLiteral("reports/dashboard");
    const QString byName = QStringLiteral("https://localhost:%1/api/v1/reports/dashboard").arg(server.port());
    struct Case {
        const char *name;
        QByteArray method;
        QString location;
        int status;
    };
    const Case cases[] = {
        {"302 of a GET", "GET", otherDashboard, 302},
        {"301 of a GET", "GET", otherDashboard, 301},
        {"307 of a GET", "GET", otherDashboard, 307},
        {"308 of a GET", "GET", otherDashboard, 308},
        {"303 of a POST", "POST", otherDashboard, 303},
        {"localhost for 127.0.0.1", "GET", byName, 302},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        server.clearRequests();
        server.enqueue(c.method, "reports/dashboard", FakeReply::redirect(c.location, c.status));
        const Json reply = c.method == "GET" ? awaitTask(api().get(ApiConstants::reportsDashboard()))
                                             : awaitTask(api().post(ApiConstants::reportsDashboard(), Json{{"a", 1}}));
        EXPECT_EQ(reply, failedWith(QStringLiteral("Server error: %1").arg(c.status), c.status));
        EXPECT_EQ(other.requestCount(), 0);
        EXPECT_EQ(server.requestCount(), 1) << "followed to " << c.location.toStdString();
        EXPECT_EQ(stored(), QStringLiteral("same-2"));
    }
    // The next request still carries the back-office's own session.
    awaitTask(api().get(ApiConstants::apiBase() + QStringLiteral("landing")));
    EXPECT_EQ(server.lastRequest().header("Cookie"), "ci_session=same-2");

    // A request straight to another origin carries nothing and changes nothing.
    const Json direct = awaitTask(api().get(otherDashboard));
    EXPECT_EQ(direct, foreign);
    EXPECT_FALSE(other.lastRequest().hasHeader("Authorization"));
    EXPECT_FALSE(other.lastRequest().hasHeader("Cookie"));
    EXPECT_EQ(stored(), QStringLiteral("same-2"));

    // Nor does the connection test take another host's answer for the back-office's.
    other.clearRequests();
    server.on("GET", "/api/v2/health", FakeReply::redirect(other.baseUrl() + QStringLiteral("api/v2/health")));
    server.on("GET", "sync/status", FakeReply::json(Json::object(), 500));
    server.on("GET", "/", FakeReply::json(Json::object(), 500));
    const Json ping = awaitTask(api().ping());
    EXPECT_EQ(ping["status"], "error");
    EXPECT_EQ(other.requestCount(), 0);
}

TEST_F(ApiServiceTest, UnexpectedErrorsBecomeReplies) {
    const Json reply = awaitTask(api().post(ApiConstants::transactions(), Json::array({1, 2})));
    EXPECT_EQ(reply["status"], "error");
    EXPECT_TRUE(
        QString::fromStdString(reply["message"].get<std::string>()).startsWith(QStringLiteral("Terjadi kesalahan: ")));
    EXPECT_EQ(server.requestCount(), 0);
}

TEST(ApiServiceTests, SuccessTests) {
    struct Case {
        Json reply;
        bool flag, status, either, list;
    };
    const std::vector<Case> cases = {
        {Json{{"success", true}}, true, false, true, true},
        {Json{{"success", "true"}}, false, false, false, false},
        {Json{{"status", "success"}}, false, true, true, true},
        {Json{{"status", "Success"}}, false, false, false, false},
        {Json{{"status", "OK"}}, false, false, false, true},
        {Json{{"message", "OK"}}, false, false, false, true},
        {Json{{"success", 1}}, false, false, false, false},
        {Json::object(), false, false, false, false},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(ApiService::flagTest(c.reply), c.flag) << c.reply.dump();
        EXPECT_EQ(ApiService::statusTest(c.reply), c.status) << c.reply.dump();
        EXPECT_EQ(ApiService::eitherTest(c.reply), c.either) << c.reply.dump();
        EXPECT_EQ(ApiService::listTest(c.reply), c.list) << c.reply.dump();
    }
}

// ---------------------------------------------------------------- connection test

TEST_F(ApiServiceTest, PingStopsAtTheFirstPassingUrl) {
    preferences.values.insert(QStringLiteral("ci_session"), QStringLiteral("s1"));
    secureStore.entries.insert(QStringLiteral("auth_token"), QStringLiteral("tok"));
    server.enqueue("GET", "/api/v2/health", FakeReply::json(Json{{"success", true}}));
    const Json ok = awaitTask(api().ping());
    EXPECT_EQ(ok, (Json{{"status", "success"},
                        {"message", "Terhubung ke server"},
                        {"url", server.baseUrl().toStdString()},
                        {"statusCode", 200}}));
    ASSERT_EQ(server.requestCount(), 1);
    EXPECT_FALSE(server.lastRequest().hasHeader("Cookie"));
    EXPECT_FALSE(server.lastRequest().hasHeader("Authorization"));

    server.clearRequests();
    server.enqueue("GET", "/api/v2/health", FakeReply::json(Json{{"message", "no"}}, 404));
    server.enqueue("GET", "sync/status", FakeReply::json(Json{{"status", "success"}}));
    const Json second = awaitTask(api().ping());
    EXPECT_EQ(second["status"], "success");
    EXPECT_EQ(second["statusCode"], 200);
    EXPECT_EQ(second["url"], server.baseUrl().toStdString());
    ASSERT_EQ(server.requestCount(), 2);
    EXPECT_EQ(server.requests()[0].target, "/api/v2/health");
    EXPECT_EQ(server.requests()[1].target, "/api/v1/sync/status");
}

TEST_F(ApiServiceTest, PingFailureTexts) {
    struct Case {
        const char *name;
        FakeReply last; // the base URL's answer (the other two answer 500)
        QString expected;
    };
    const std::vector<Case> cases = {
        {"html page", FakeReply::text("<html></html>", 200, "text/html"),
         QStringLiteral("Server merespons tetapi format tidak valid.")},
        {"json without success", FakeReply::json(Json{{"status", "ok"}}),
         QStringLiteral("Server merespons tetapi format tidak valid.")},
        {"success beside a failure", FakeReply::json(Json{{"success", true}, {"status", "error"}}),
         QStringLiteral("Server merespons tetapi format tidak valid.")},
        {"success that says failure", FakeReply::json(Json{{"status", "success"}, {"success", false}}),
         QStringLiteral("Server merespons tetapi format tidak valid.")},
        {"failure inside data", FakeReply::json(Json{{"success", true}, {"data", Json{{"status", "down"}, {"error", "db"}}}}),
         QStringLiteral("Server merespons tetapi format tidak valid.")},
        {"error status", FakeReply::json(Json{{"message", "x"}}, 502),
         QStringLiteral("Server merespons dengan error: 502")},
    };
    for (const Case &c : cases) {
        server.clearRequests();
        server.enqueue("GET", "/api/v2/health", FakeReply::json(Json::object(), 500));
        server.enqueue("GET", "sync/status", FakeReply::json(Json::object(), 500));
        server.enqueue("GET", "/", c.last);
        const Json reply = awaitTask(api().ping());
        EXPECT_EQ(
            reply,
            (Json{{"status", "error"}, {"message", c.expected.toStdString()}, {"url", server.baseUrl().toStdString()}}))
            << c.name;
        ASSERT_EQ(server.requestCount(), 3) << c.name;
        EXPECT_EQ(server.requests()[0].target, "/api/v2/health");
        EXPECT_EQ(server.requests()[1].target, "/api/v1/sync/status");
        EXPECT_EQ(server.requests()[2].target, "/");
    }

    // A server slower than the connection test's deadline: the deadline is the only tight one
    // here, and it is given back before the next case.
    ApiService::setTimeoutsForTesting(std::nullopt, 300);
    server.on("GET", "/*", FakeReply::json(Json{{"success", true}}).withDelay(3000));
    EXPECT_EQ(awaitTask(api().ping())["message"], ApiService::kTimeoutMessage.toStdString());
    ApiService::setTimeoutsForTesting(std::nullopt, std::nullopt);
    server.clearScript();

    // An untrusted certificate and a closed port: a slow handshake on a busy machine is still
    // within the ordinary deadline.
    tls::setExtraCaCertificatesForTesting({});
    EXPECT_EQ(awaitTask(api().ping())["message"], tls::kLocalSslMessage.toStdString());

    ApiConstants::setBaseUrlForTesting(QStringLiteral("https://127.0.0.1:%1/").arg(closedPort()));
    EXPECT_EQ(awaitTask(api().ping()), (Json{{"status", "error"},
                                             {"message", "Tidak ada koneksi ke server. Periksa URL dan jaringan."},
                                             {"url", ApiConstants::baseUrl().toStdString()}}));
}

TEST(ApiServiceFailures, FailureTextPrecedence) {
    RequestFailure timeout;
    timeout.kind = RequestFailureKind::ReceiveTimeout;
    timeout.jsonBody = Json{{"message", "server says"}};
    EXPECT_EQ(ApiService::handleRequestError(timeout), errorWith(QStringLiteral("server says")));
    timeout.jsonBody.reset();
    EXPECT_EQ(ApiService::handleRequestError(timeout), errorWith(ApiService::kTimeoutMessage, true));

    RequestFailure cancelled;
    cancelled.kind = RequestFailureKind::Cancelled;
    cancelled.message = QStringLiteral("Operation canceled");
    ApiConstants::setBaseUrlForTesting(QStringLiteral("https://pos.example.org/"));
    EXPECT_EQ(ApiService::handleRequestError(cancelled), errorWith(QStringLiteral("Operation canceled")));
    EXPECT_EQ(ApiService::requestErrorToString(cancelled), QStringLiteral("Request dibatalkan."));

    RequestFailure other;
    other.kind = RequestFailureKind::Unknown;
    other.error = QStringLiteral("TLS alert received");
    EXPECT_EQ(ApiService::handleRequestError(other), errorWith(tls::kGenericSslMessage));
    other.error = QStringLiteral("Connection closed");
    EXPECT_EQ(ApiService::handleRequestError(other), errorWith(ApiService::kConnectFailedMessage));
    EXPECT_EQ(ApiService::requestErrorToString(other),
              QStringLiteral("Gagal terhubung ke server. Periksa URL, protokol, dan jaringan."));
    other.message = QStringLiteral("boom");
    EXPECT_EQ(ApiService::requestErrorToString(other), QStringLiteral("Gagal terhubung: boom"));
    ApiConstants::setBaseUrlForTesting(QString());
}

} // namespace
