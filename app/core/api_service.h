#pragma once
// The one client of the back-office server.
//
// Every outcome is a reply map; nothing is thrown to callers. A JSON object reply is returned
// unchanged, a JSON list becomes {"status":"success","data":[...]} (marked with
// writes::kListMember: no write's answer), and failures become {"status":"error","message":...}
// plus "offline_error": true after a time-out or with no connection. A write (any method but
// GET) that may have reached the server without a readable answer is marked with
// writes::kUnknownMember (write_verdict.h), and a reply to an error status carries that status
// as writes::kHttpMember; a server's own members of those names are dropped.
// Each request to the back-office's origin carries `Cookie: ci_session=...` when a session id is
// stored and `Authorization: Bearer ...` when a non-empty token is stored; a
// successful reply from that origin that holds `session_id` replaces the stored session id.
// Redirects are followed within that origin only: a redirect to another origin is the reply
// itself, a failed one ("Server error: 302"), so no other host's answer (nor its session id)
// is ever taken for the back-office's. Large bodies are parsed off the event loop.
// Every reply is read with its texts bounded (json::Texts::Bounded): a text past
// json::kMaxTextChars is cut, and a key member's (an id, code or token) is read as null.

#include <QCoroTask>
#include <QString>
#include <memory>
#include <optional>

#include "core/json.h"
#include "core/tls_config.h"

class QNetworkAccessManager;

namespace json {
class ListStream;
}

class ApiService {
public:
    // Waits for StorageService::init, then creates the client (once).
    static QCoro::Task<> init();
    // The client made by init(); using it before init() is a programming error.
    static ApiService &instance();
    static bool isInitialized();

    // Options of one request.
    struct RequestOptions {
        // Overall limit in milliseconds for the whole request, redirects included (0: the
        // default, kRequestDeadlineMs). A reply still arriving then is given up and answered
        // like a time-out, however steadily its bytes trickle in (the inactivity time-out
        // alone never fires then).
        int deadlineMs = 0;
        // A GET whose reply, when it has a success status and a JSON body, is parsed by this
        // stream while its bytes arrive (json_stream.h): the list the stream names goes to its
        // sink and the reply holds the rest, with that list empty. Any other reply is read and
        // answered as without a stream.
        std::shared_ptr<json::ListStream> stream;
        // false: a `session_id` in the reply is not kept (the caller decides whether the reply
        // is taken, and stores it then).
        bool keepSession = true;
    };

    QCoro::Task<Json> get(const QString &url, Json queryParameters = Json::object());
    QCoro::Task<Json> get(const QString &url, Json queryParameters, RequestOptions options);
    // Form-encoded body ("application/x-www-form-urlencoded").
    QCoro::Task<Json> post(const QString &url, Json body = Json::object());
    QCoro::Task<Json> post(const QString &url, Json body, RequestOptions options);
    // The same POST, but its reply changes nothing stored: a `session_id` in it is not kept
    // (a password check signs in without taking over the session).
    QCoro::Task<Json> postStateless(const QString &url, Json body);
    // JSON body ("application/json").
    QCoro::Task<Json> postJson(const QString &url, Json body);
    QCoro::Task<Json> postJson(const QString &url, Json body, RequestOptions options);
    // Connection test: {"status","message","url"[,"statusCode"]}; never throws.
    QCoro::Task<Json> ping();
    // Deletes the stored session id ("ci_session").
    QCoro::Task<> clearSession();

    // The four success tests of a reply.
    static bool flagTest(const Json &reply);   // `success` is the boolean true
    static bool statusTest(const Json &reply); // `status` is "success"
    static bool eitherTest(const Json &reply); // one of the two
    static bool listTest(const Json &reply);   // success true, status "success"/"OK", or message "OK"

    // Reply of a 2xx response, from its body as delivered (decoded JSON, or text).
    static Json parseResponse(std::optional<Json> jsonBody, const std::optional<QString> &textBody);
    // Reply of a failed request.
    static Json handleRequestError(const RequestFailure &failure);
    // The reply the client gives for a failed request: handleRequestError's, with the status
    // the server answered with (writes::kHttpMember) and, for a write (`write`: any method but
    // GET) that may have reached the server, writes::kUnknownMember.
    static Json failedReply(const RequestFailure &failure, bool write);
    // Whether a failed request may still have been acted on by the server (a write's reply
    // then carries writes::kUnknownMember).
    static bool mayHaveArrived(const RequestFailure &failure);
    // Failure text of the connection test.
    static QString requestErrorToString(const RequestFailure &failure);
    // The text decoded as JSON when it is an object; otherwise nullopt.
    static std::optional<Json> tryDecodeJson(const QString &text);
    // A reply's `session_id` as it is stored: a text (the empty one too) of at most
    // kMaxSessionIdChars characters that a header can carry, or a whole number as its digits;
    // none for anything else (null, a real, a boolean, a map or a list), which changes nothing.
    static std::optional<QString> sessionIdOf(const Json &value);
    static constexpr qsizetype kMaxSessionIdChars = 4096;

    // Fixed texts.
    static inline const QString kTimeoutMessage = QStringLiteral("Koneksi timeout. Periksa jaringan Anda.");
    static inline const QString kNoConnectionMessage = QStringLiteral("Tidak ada koneksi internet.");
    static inline const QString kInvalidFormatMessage = QStringLiteral("Format respons tidak valid.");
    static inline const QString kConnectFailedMessage = QStringLiteral("Gagal terhubung ke server.");

    // Limits of every request. Past the deadline a request is answered as a time-out; a reply
    // body past its cap is given up as it arrives and answered as an invalid reply
    // (kInvalidFormatMessage), as is one nested deeper than json::kMaxDepth or holding a NUL
    // byte. A body parsed as it arrives (RequestOptions::stream) is never kept whole and has
    // the larger cap: the 80,000 products of the demo catalogue weigh 24 MB, and the rows made
    // of a streamed list take about as much again until they are written, so a list that never
    // ends costs at most twice the cap for a moment.
    static constexpr int kRequestDeadlineMs = 120 * 1000;
    static constexpr qint64 kMaxReplyBytes = 16LL * 1024 * 1024;
    static constexpr qint64 kMaxStreamedReplyBytes = 64LL * 1024 * 1024;
    // A failed reply (a status outside 2xx, a 401 or 407 among them, whose body the network
    // stack reads out of sight) carries a message: its body has a cap of its own.
    static constexpr qint64 kMaxFailedReplyBytes = 1024 * 1024;

    // Test hooks: shorter time-outs (milliseconds; nullopt restores 15 s / 8 s), and a fresh
    // network stack (drops kept-alive connections to servers of earlier tests).
    static void setTimeoutsForTesting(std::optional<int> requestTimeoutMs, std::optional<int> pingTimeoutMs);
    // Test hook: another default deadline and body caps (nullopt restores the constants above).
    static void setLimitsForTesting(std::optional<int> deadlineMs, std::optional<qint64> maxReplyBytes,
                                    std::optional<qint64> maxStreamedReplyBytes);
    static void resetNetworkForTesting();

    // Cancels every request still running (each caller gets the cancelled reply) and drops the
    // client. Runs by itself when the application object is destroyed.
    static void shutdown();

    ~ApiService();

private:
    ApiService();
    struct Request;
    QCoro::Task<Json> send(Request request, RequestOptions options);

    std::unique_ptr<QNetworkAccessManager> httpClient;
    static std::unique_ptr<ApiService> _instance;
};
