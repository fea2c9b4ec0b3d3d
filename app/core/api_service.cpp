#include "core/api_service.h"
#include "core/api_activity.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QIODevice>
#include <QNetworkAccessManager>
#include <QNetworkCookie>
#include <QNetworkCookieJar>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QPointer>
#include <QScopeGuard>
#include <QThreadPool>
#include <QTimer>
#include <QUrl>
#include <algorithm>
#include <climits>
#include <functional>
#include <cstring>
#include <stdexcept>
#include <utility>

#if defined(__GLIBC__)
#include <malloc.h>
#endif

#include "core/constants/api_constants.h"
#include "core/form_encoder.h"
#include "core/image_request.h"
#include "core/json_stream.h"
#include "core/utils/reply_limits.h"
#include "core/utils/trace.h"
#include "core/storage_service.h"
#include "core/utils/deferred_resume.h"
#include "core/utils/reply_wait.h"
#include "core/write_verdict.h"

std::unique_ptr<ApiService> ApiService::_instance;

namespace {
int g_requestsRunning = 0;
// Counts one request for as long as it runs.
struct RunningRequest {
    RunningRequest() { ++g_requestsRunning; }
    ~RunningRequest() { --g_requestsRunning; }
    RunningRequest(const RunningRequest &) = delete;
    RunningRequest &operator=(const RunningRequest &) = delete;
};
} // namespace

namespace api_activity {
int requestsRunning() { return g_requestsRunning; }
} // namespace api_activity

namespace {

constexpr int kRequestTimeoutMs = 15000;
constexpr int kPingTimeoutMs = 8000;
constexpr int kMaxRedirects = 5;

std::optional<int> requestTimeoutOverride;
std::optional<int> pingTimeoutOverride;
std::optional<int> deadlineOverride;
std::optional<qint64> maxReplyOverride;
std::optional<qint64> maxStreamedReplyOverride;

int requestTimeoutMs() { return requestTimeoutOverride.value_or(kRequestTimeoutMs); }
int pingTimeoutMs() { return pingTimeoutOverride.value_or(kPingTimeoutMs); }
int requestDeadlineMs() { return std::max(1, deadlineOverride.value_or(ApiService::kRequestDeadlineMs)); }
qint64 maxReplyBytes() { return std::max<qint64>(1, maxReplyOverride.value_or(ApiService::kMaxReplyBytes)); }
qint64 maxStreamedReplyBytes() {
    return std::max<qint64>(1, maxStreamedReplyOverride.value_or(ApiService::kMaxStreamedReplyBytes));
}

// The server client keeps no cookies of its own: the session travels only through the
// stored "ci_session".
class NoCookieJar : public QNetworkCookieJar {
public:
    using QNetworkCookieJar::QNetworkCookieJar;
    QList<QNetworkCookie> cookiesForUrl(const QUrl &) const override { return {}; }
    bool setCookiesFromUrl(const QList<QNetworkCookie> &, const QUrl &) override { return false; }
};

// Ends every request still running on `client` (its caller gets the cancelled reply at once),
// then destroys the client, so no coroutine is left waiting on a reply that never finishes.
// `later`: destroyed from the event loop instead, for a caller that may itself run inside a
// reply's signal (a reply given up by a timer resumes its caller there, and the client's
// replies go with the client).
void closeClient(std::unique_ptr<QNetworkAccessManager> &client, bool later = false) {
    if (!client) return;
    QList<QPointer<QNetworkReply>> running;
    for (QNetworkReply *reply : client->findChildren<QNetworkReply *>()) running << reply;
    for (const QPointer<QNetworkReply> &reply : running)
        if (reply && reply->isRunning()) reply->abort();
    if (later) client.release()->deleteLater();
    else client.reset();
}

std::unique_ptr<QNetworkAccessManager> makeClient() {
    auto client = std::make_unique<QNetworkAccessManager>();
    client->setCookieJar(new NoCookieJar(client.get()));
    client->setAutoDeleteReplies(false);
    tls::configureTlsPolicy(*client);
    return client;
}

// RFC 3986 5.2.4: removes "." and ".." segments of a path.
QString removeDotSegments(const QString &path) {
    QString input = path;
    QString output;
    while (!input.isEmpty()) {
        if (input.startsWith(QLatin1String("../"))) input.remove(0, 3);
        else if (input.startsWith(QLatin1String("./"))) input.remove(0, 2);
        else if (input.startsWith(QLatin1String("/./"))) input.remove(0, 2);
        else if (input == QLatin1String("/.")) input = QStringLiteral("/");
        else if (input.startsWith(QLatin1String("/../")) || input == QLatin1String("/..")) {
            input = input == QLatin1String("/..") ? QStringLiteral("/") : input.mid(3);
            const qsizetype cut = output.lastIndexOf(QLatin1Char('/'));
            output.truncate(cut < 0 ? 0 : cut);
        } else if (input == QLatin1String(".") || input == QLatin1String("..")) {
            input.clear();
        } else {
            const qsizetype next = input.indexOf(QLatin1Char('/'), input.startsWith(QLatin1Char('/')) ? 1 : 0);
            const qsizetype len = next < 0 ? input.size() : next;
            output += input.left(len);
            input.remove(0, len);
        }
    }
    return output;
}

// Full request URL: relative texts are put under the base URL, the query is appended, and
// dot segments of the path are resolved.
QUrl buildUrl(const QString &urlText, const QByteArray &query) {
    QString text = urlText;
    if (!text.startsWith(QLatin1String("http:")) && !text.startsWith(QLatin1String("https:")))
        text = ApiConstants::baseUrl() + text;
    QUrl url(text);
    if (!url.isValid()) throw std::invalid_argument("invalid URL: " + text.toStdString());
    url.setPath(removeDotSegments(url.path(QUrl::FullyEncoded)), QUrl::TolerantMode);
    if (!query.isEmpty()) {
        QByteArray q = url.query(QUrl::FullyEncoded).toLatin1();
        if (url.hasQuery()) q += '&';
        q += query;
        url.setQuery(QString::fromLatin1(q), QUrl::TolerantMode);
    }
    return url;
}

bool isJsonContentType(const QByteArray &header) {
    QByteArray mime = header;
    const qsizetype semi = mime.indexOf(';');
    if (semi >= 0) mime.truncate(semi);
    mime = mime.trimmed().toLower();
    return mime == "application/json" || mime == "text/json" || mime.endsWith("+json");
}

// A header value taken from storage goes out only when it cannot break the header block.
bool isSafeHeaderValue(const QByteArray &value) {
    for (const char c : value) {
        const auto u = static_cast<unsigned char>(c);
        if (u < 0x20 && u != '\t') return false;
        if (u == 0x7F) return false;
    }
    return true;
}

// One HTTP exchange.
struct HttpOutcome {
    bool ok = false; // a reply with status 200..299 and a readable body
    int statusCode = 0;
    std::optional<Json> jsonBody;
    std::optional<QString> textBody;
    bool textIsNotJson = false;     // the text was parsed already (off the event loop) and is no JSON
    std::optional<QUrl> redirectTo; // a 3xx reply with a Location, when redirects are manual
    RequestFailure failure;
};

// The body of a request, readable once. When a connection breaks after a request went out and
// before its reply, Qt's HTTP stack sends the request again by itself (a POST too, also on a
// fresh connection); it rewinds the body for that (an empty one too), and this body refuses,
// so the request fails with ContentReSendError instead of reaching the server again. A sale
// or a sign-in that the server may already have taken is never repeated behind the caller's
// back: the caller decides (the sale goes to the outbox under its uuid).
class OneShotBody final : public QIODevice {
public:
    OneShotBody(QByteArray data, QObject *parent) : QIODevice(parent), m_data(std::move(data)) {
        open(QIODevice::ReadOnly | QIODevice::Unbuffered);
    }
    bool isSequential() const override { return false; }
    qint64 size() const override { return m_data.size(); }
    // Rewinding is refused once the body has gone out (read, or the request reported sent),
    // and always for an empty body: the stack rewinds it only to send the request again.
    bool reset() override { return rewindable() && QIODevice::reset(); }
    bool seek(qint64 position) override { return (rewindable() || position == pos()) && QIODevice::seek(position); }
    // The request went out (an empty body is never read).
    void markSent() { m_spent = true; }

protected:
    qint64 readData(char *out, qint64 max) override {
        const qint64 at = pos();
        const qint64 n = qBound<qint64>(0, m_data.size() - at, max);
        if (n > 0) {
            std::memcpy(out, m_data.constData() + at, size_t(n));
            m_spent = true;
        }
        return n;
    }
    qint64 writeData(const char *, qint64) override { return -1; }

private:
    bool rewindable() const { return !m_spent && !m_data.isEmpty(); }

    const QByteArray m_data;
    bool m_spent = false;
};

struct Exchange {
    QByteArray method = "GET";
    QUrl url;
    QByteArray body;
    QList<std::pair<QByteArray, QByteArray>> headers;
    int timeoutMs = kRequestTimeoutMs;
    QDeadlineTimer deadline{QDeadlineTimer::Forever}; // overall limit, whatever moves (forever: the default)
    // false: the stack follows redirects by itself, to the same origin only (the connection
    // test, which says whether the back-office answers, not some other host).
    bool manualRedirects = true;
    std::shared_ptr<json::ListStream> stream; // RequestOptions::stream
    qint64 maxBodyBytes = ApiService::kMaxReplyBytes;                 // a body kept whole
    qint64 maxStreamedBodyBytes = ApiService::kMaxStreamedReplyBytes; // a body parsed as it comes
};

RequestFailureKind kindOfNetworkError(QNetworkReply::NetworkError e) {
    switch (e) {
    case QNetworkReply::TimeoutError: return RequestFailureKind::ConnectTimeout;
    case QNetworkReply::OperationCanceledError: return RequestFailureKind::Cancelled;
    case QNetworkReply::SslHandshakeFailedError: return RequestFailureKind::BadCertificate;
    case QNetworkReply::ConnectionRefusedError:
    case QNetworkReply::HostNotFoundError:
    case QNetworkReply::TemporaryNetworkFailureError:
    case QNetworkReply::NetworkSessionFailedError:
    case QNetworkReply::UnknownNetworkError:
    case QNetworkReply::ProxyConnectionRefusedError:
    case QNetworkReply::ProxyNotFoundError:
        return RequestFailureKind::ConnectionError;
    default: return RequestFailureKind::Unknown;
    }
}

bool isTransportError(QNetworkReply::NetworkError e) {
    // Network and proxy layer errors, and a broken protocol exchange; the rest follow the status.
    return e != QNetworkReply::NoError &&
           (int(e) < 100 || (int(e) >= 101 && int(e) < 200) || e == QNetworkReply::ProtocolFailure);
}

// What the network stack takes in ahead of the reader at most.
constexpr qint64 kReadAheadBytes = 1024 * 1024;
// A streamed body goes to its stream in slices of this size, at most this many a turn.
constexpr qint64 kStreamSlice = 64 * 1024;
constexpr int kStreamSlicesPerTurn = 8;
// How long the slices wait while the stream's parse catches up.
constexpr int kStreamWaitMs = 5;

// A refused reply: its body was too large, nested too deep or held a NUL byte. It is answered
// as a reply in an invalid format, whatever its status.
void refuseBody(RequestFailure &f, const QString &why) {
    f.kind = RequestFailureKind::Unknown;
    f.error = why;
    f.message = ApiService::kInvalidFormatMessage;
    f.refusedBody = true;
}

// A reply with a success status whose body could not be read: the server may have done what
// was asked.
void markUnreadableIfSucceeded(RequestFailure &f) {
    if (f.statusCode && *f.statusCode >= 200 && *f.statusCode <= 299) {
        f.mayHaveArrived = true;
        f.unreadable = true;
    }
}

// What a reply given up for its size took is free again once the network thread has let go of
// its pieces, but the allocator keeps the pages of a thread's arena for itself: they go back
// to the system a moment later, so a server sending without end costs no resident memory
// after its reply.
// The trim runs on a worker thread: giving pages back makes every processor drop what it
// remembers of them, which takes the UI thread a tenth of a second on a busy machine.
void giveBackMemorySoon() {
#if defined(__GLIBC__)
    if (QCoreApplication *app = QCoreApplication::instance())
        QTimer::singleShot(1000, app, [] { QThreadPool::globalInstance()->start([] { malloc_trim(0); }); });
#endif
}

// A body of this size or more is given back to the system once read (giveBackMemorySoon): the
// pages it and its parse took are free again, but the allocator keeps them in the arenas of the
// threads that held them (and, once it has seen blocks that large, takes the next ones from
// there too), so a few large replies would leave the program tens of MiB larger for good.
constexpr qint64 kLargeBodyBytes = 1024 * 1024;

// Blocks of kLargeBodyBytes or more (a large reply's bytes, its texts while they are parsed)
// come from the system and go back to it when freed, on every thread. Left to itself the
// allocator raises that line to the largest block it has seen freed (up to 32 MiB) and keeps
// twice as much free memory at the top of each thread's arena, where trimming does not reach:
// after one reply of 10 MB, the next ones would leave the program 20 MiB larger for good.
void keepLargeBlocksOutOfTheHeap() {
#if defined(__GLIBC__)
    static const bool set = [] { return mallopt(M_MMAP_THRESHOLD, int(kLargeBodyBytes)) == 1; }();
    (void)set;
#endif
}

bool isOutOfBounds(json::ParseError e) {
    return e == json::ParseError::TooDeep || e == json::ParseError::NulByte || e == json::ParseError::TooLarge;
}

QString parseErrorText(json::ParseError e) {
    switch (e) {
    case json::ParseError::TooDeep: return QStringLiteral("the reply body nests deeper than %1 levels").arg(json::kMaxDepth);
    case json::ParseError::NulByte: return QStringLiteral("the reply body holds a NUL byte");
    case json::ParseError::TooLarge:
        return QStringLiteral("the reply body holds a piece larger than %1 bytes").arg(json::ListStream::kMaxPieceBytes);
    default: return QStringLiteral("FormatException: the reply body is not valid JSON");
    }
}

QCoro::Task<HttpOutcome> exchange(QNetworkAccessManager &client, Exchange ex) {
    QNetworkRequest request(ex.url);
    tls::prepareRequest(request);
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute,
                         ex.manualRedirects ? QNetworkRequest::ManualRedirectPolicy
                                            : QNetworkRequest::SameOriginRedirectPolicy);
    if (!ex.manualRedirects) request.setMaximumRedirectsAllowed(kMaxRedirects);
    for (const auto &[name, value] : ex.headers) request.setRawHeader(name, value);

    QNetworkReply *raw = nullptr;
    QPointer<OneShotBody> oneShot;
    if (ex.method == "GET") {
        raw = client.get(request);
    } else {
        // Unbuffered, so that the stack reads the body from the one-shot device itself.
        request.setAttribute(QNetworkRequest::DoNotBufferUploadDataAttribute, true);
        request.setHeader(QNetworkRequest::ContentLengthHeader, QVariant::fromValue<qint64>(ex.body.size()));
        auto *body = new OneShotBody(ex.body, nullptr);
        raw = client.sendCustomRequest(request, ex.method, body);
        body->setParent(raw);
        oneShot = body;
    }
    QPointer<QNetworkReply> reply(raw);
    // The network stack reads ahead of the reader only this far: what a server sends waits in
    // the connection rather than in memory (each piece is taken as it comes, below).
    raw->setReadBufferSize(kReadAheadBytes);

    // Connect and receive time-out: the request is given up when nothing moves for timeoutMs.
    bool timedOut = false;
    bool connected = false;
    bool requestWentOut = false;
    bool certificateRefused = false;
    bool certificateDates = false;
    QTimer watchdog;
    watchdog.setSingleShot(true);
    watchdog.setInterval(ex.timeoutMs);
    auto progressed = [&] {
        connected = true;
        watchdog.start();
    };
    QObject::connect(&watchdog, &QTimer::timeout, raw, [&, raw] {
        timedOut = true;
        raw->abort();
    });
    QObject::connect(raw, &QNetworkReply::encrypted, &watchdog, progressed);
    const bool traced = ex.stream && trace::enabled();
    if (traced) trace::mark(QStringLiteral("pull: request made: ") + ex.url.path());
    QObject::connect(raw, &QNetworkReply::requestSent, &watchdog, [&] {
        if (traced) trace::mark("pull: request sent");
        requestWentOut = true;
        if (oneShot) oneShot->markSent();
        progressed();
    });
    QObject::connect(raw, &QNetworkReply::metaDataChanged, &watchdog, progressed);
    // The body is taken as it arrives: a large reply is then never copied in one piece on the
    // event loop when it ends.
    QByteArray received;
    // A successful JSON reply goes to the stream as it arrives, when there is one.
    std::optional<bool> streaming;
    const auto streamGivenUp = qScopeGuard([&] {
        if (streaming.value_or(false)) ex.stream->fail(); // ends a parse still waiting for bytes
    });
    // No body grows past its cap (a streamed one, never kept whole, has a larger one): a reply
    // that announces more, or sends more, is given up at once and what came is let go.
    // `bodyBytes` counts what was taken from the reply so far.
    qint64 bodyBytes = 0;
    bool tooLarge = false;
    // The cap of the body as far as the reply is known: a failure's body (a status outside
    // 2xx) carries a message, and has a smaller one.
    const qint64 failedCap = std::min(ex.maxBodyBytes, ApiService::kMaxFailedReplyBytes);
    const auto bodyCap = [&] {
        if (streaming.value_or(false)) return ex.maxStreamedBodyBytes;
        const QVariant status = reply ? reply->attribute(QNetworkRequest::HttpStatusCodeAttribute) : QVariant();
        const bool failed = status.isValid() && (status.toInt() < 200 || status.toInt() > 299);
        return failed ? failedCap : ex.maxBodyBytes;
    };
    // A streamed body is handed on a slice at a time, a few slices a turn of the event loop:
    // what piled up while the loop was busy goes over several turns, with typing and painting
    // between them, and the slices' memory is reused rather than mapped afresh.
    // While the stream's parse lags behind, nothing more is taken: the reply waits in the
    // network stack's read-ahead and in the connection (the server is held back), and the
    // slices are handed on a moment later. Gives whether any went.
    const auto feedSlices = [&] {
        bool fed = false;
        for (int i = 0; i < kStreamSlicesPerTurn && reply->bytesAvailable() > 0 && ex.stream->wantsMore(); ++i) {
            QByteArray slice = reply->read(kStreamSlice);
            bodyBytes += slice.size();
            net::noteBodyBytes(slice.size());
            ex.stream->feed(std::move(slice));
            fed = true;
        }
        return fed;
    };
    bool relayQueued = false;
    std::function<void()> relay;
    relay = [&] {
        relayQueued = false;
        if (!reply || tooLarge) return;
        if (feedSlices()) progressed(); // held back by the parse is no silence of the server's
        if (reply->bytesAvailable() > 0) {
            relayQueued = true;
            QTimer::singleShot(ex.stream->wantsMore() ? 0 : kStreamWaitMs, &watchdog, [&relay] { relay(); });
        }
    };
    QObject::connect(raw, &QNetworkReply::readyRead, &watchdog, [&, raw] {
        progressed();
        if (ex.stream && !streaming) {
            const QVariant status = raw->attribute(QNetworkRequest::HttpStatusCodeAttribute);
            streaming = status.isValid() && status.toInt() >= 200 && status.toInt() <= 299 &&
                        isJsonContentType(raw->rawHeader("Content-Type"));
            if (traced) trace::mark(*streaming ? "pull: first byte (streamed)" : "pull: first byte (not streamed)");
        }
        const qint64 cap = bodyCap();
        const qint64 length = raw->header(QNetworkRequest::ContentLengthHeader).toLongLong();
        if (length > cap || bodyBytes + raw->bytesAvailable() > cap) {
            tooLarge = true;
            received = QByteArray();
            // At once: pieces still on their way from the network thread are dropped with the
            // reply. Its caller resumes inside this call (the reply itself is deleted later),
            // so nothing here is touched after it.
            raw->abort();
            return;
        }
        if (streaming.value_or(false)) {
            if (!relayQueued) relay();
            return;
        }
        if (received.isEmpty() && length > 0) received.reserve(qsizetype(length));
        const QByteArray piece = raw->readAll();
        bodyBytes += piece.size();
        net::noteBodyBytes(piece.size());
        received.append(piece);
    });
    // A 401 or 407 reply is read whole out of sight, without a piece or a header until it
    // ends: while the reply is silent, what arrives for it is counted from the side, and it is
    // given up past the cap as if it had been seen.
    net::SilentBodyWatch silentBody(raw, failedCap, [&, raw] {
        tooLarge = true;
        received = QByteArray();
        raw->abort();
    });
    QObject::connect(raw, &QNetworkReply::uploadProgress, &watchdog, [&](qint64 sent, qint64) {
        if (sent > 0) progressed();
    });
    QObject::connect(raw, &QNetworkReply::sslErrors, &watchdog, [&](const QList<QSslError> &errors) {
        certificateRefused = true;
        certificateDates = certificateDates || tls::refusedForItsDates(errors);
    });
    watchdog.start();
    // The overall deadline does not move with progress: a trickled reply ends there.
    QTimer overall;
    overall.setSingleShot(true);
    bool pastDeadline = false;
    QObject::connect(&overall, &QTimer::timeout, raw, [&, raw] {
        timedOut = true;
        pastDeadline = true;
        raw->abort();
    });
    const QDeadlineTimer deadline = ex.deadline.isForever() ? QDeadlineTimer(requestDeadlineMs()) : ex.deadline;
    overall.start(int(std::clamp<qint64>(deadline.remainingTime(), 0, INT_MAX)));

    net::ReplyDone done(raw);
    co_await done;
    watchdog.stop();
    overall.stop();
    if (traced) trace::mark("pull: last byte");

    HttpOutcome out;
    if (!reply) {
        out.failure.kind = RequestFailureKind::Cancelled;
        out.failure.message = QStringLiteral("Request cancelled");
        co_return out;
    }
    // The reply goes once nothing more is read from it (unless the client took it with it).
    const auto releaseReply = [&reply] {
        if (reply) reply->deleteLater();
        reply.clear();
    };
    const auto releaseAtEnd = qScopeGuard(releaseReply);

    const QNetworkReply::NetworkError error = reply->error();
    const QVariant statusAttr = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
    RequestFailure &f = out.failure;
    // What came after the last piece read counts too.
    // (A reply given up before its status was known was read out of sight: a failure's.)
    const qint64 cap = statusAttr.isValid() ? bodyCap() : failedCap;
    if (bodyBytes + reply->bytesAvailable() > cap) {
        tooLarge = true;
        received = QByteArray();
    }

    if (tooLarge) {
        giveBackMemorySoon();
        refuseBody(f, QStringLiteral("the reply body is larger than %1 bytes").arg(cap));
        if (statusAttr.isValid()) f.statusCode = statusAttr.toInt();
        markUnreadableIfSucceeded(f);
        co_return out;
    }

    if (timedOut) {
        giveBackMemorySoon(); // what a reply read out of sight until then (see silentBody) goes too
        f.kind = connected ? RequestFailureKind::ReceiveTimeout : RequestFailureKind::ConnectTimeout;
        // A request on a kept-alive connection signals nothing before its reply: whether it went
        // out is not known, so it may have arrived.
        f.mayHaveArrived = true;
        f.error = pastDeadline ? QStringLiteral("Deadline of the request passed")
                               : QStringLiteral("Timed out after %1 ms").arg(ex.timeoutMs);
        co_return out;
    }

    if (!statusAttr.isValid() || isTransportError(error)) {
        f.kind = kindOfNetworkError(error);
        // The connection broke after the request went out and before any reply: whether the
        // server acted on it is unknown, as after a receive time-out. A request that cannot be
        // sent again (ContentReSendError, see OneShotBody) had gone out once already.
        if (!statusAttr.isValid() &&
            (error == QNetworkReply::ContentReSendError ||
             (requestWentOut && (error == QNetworkReply::RemoteHostClosedError ||
                                 error == QNetworkReply::ProxyConnectionClosedError))))
            f.kind = RequestFailureKind::ConnectionError;
        f.mayHaveArrived = !statusAttr.isValid() && (requestWentOut || error == QNetworkReply::ContentReSendError);
        f.error = reply->errorString();
        if (certificateRefused) f.kind = RequestFailureKind::BadCertificate;
        f.tlsError = certificateRefused || error == QNetworkReply::SslHandshakeFailedError;
        f.certificateDates = certificateDates;
        if (f.kind == RequestFailureKind::Cancelled) f.message = reply->errorString();
        if (statusAttr.isValid()) f.statusCode = statusAttr.toInt();
        co_return out;
    }

    out.statusCode = statusAttr.toInt();
    // The rest of a streamed body, still a few slices a turn.
    while (streaming.value_or(false) && reply && reply->bytesAvailable() > 0) {
        const int wait = feedSlices() ? 0 : kStreamWaitMs;
        if (reply->bytesAvailable() > 0) {
            coro::Pause nextTurn(wait);
            co_await nextTurn;
        }
    }
    if (streaming.value_or(false) && !reply) {
        out.failure.kind = RequestFailureKind::Cancelled;
        out.failure.message = QStringLiteral("Request cancelled");
        co_return out;
    }
    // However the body ends (read, refused, failed), a large one is given back after it.
    const auto giveBackLargeBody = qScopeGuard([&bodyBytes] {
        if (bodyBytes >= kLargeBodyBytes) giveBackMemorySoon();
    });
    if (streaming.value_or(false) && ex.stream->started()) {
        // A success status with a JSON body (checked before the first byte was taken).
        ex.stream->finish();
        releaseReply();
        out.jsonBody = co_await ex.stream->result();
        if (!out.jsonBody) {
            // A body that claims to be JSON and is not fails the request.
            const json::ParseError why = ex.stream->error();
            f.statusCode = out.statusCode;
            if (isOutOfBounds(why)) {
                refuseBody(f, parseErrorText(why));
                markUnreadableIfSucceeded(f);
                co_return out;
            }
            f.kind = RequestFailureKind::Unknown;
            f.error = parseErrorText(why);
            markUnreadableIfSucceeded(f);
            co_return out;
        }
        out.ok = true;
        co_return out;
    }
    QByteArray bytes = std::move(received);
    bytes.append(reply->readAll());
    bodyBytes = bytes.size();
    const QByteArray contentType = reply->rawHeader("Content-Type");
    const QByteArray location = reply->rawHeader("Location");
    const QString errorString = reply->errorString();
    releaseReply(); // nothing more is read from the reply
    std::optional<Json> jsonBody;
    std::optional<QString> textBody;
    const bool large = bytes.size() >= json::kBackgroundParseBytes;
    if (isJsonContentType(contentType)) {
        if (!bytes.isEmpty()) {
            json::ParseError why = json::ParseError::None;
            if (large) {
                QByteArray text = std::move(bytes); // released with the parse, off the event loop
                jsonBody = co_await json::parseInBackground(std::move(text), &why, json::Texts::Bounded);
            } else {
                jsonBody = json::parse(bytes, &why, json::Texts::Bounded);
            }
            if (!jsonBody) {
                // A body that claims to be JSON and is not fails the request; one refused for
                // its nesting or a NUL byte is an invalid reply, whatever its status.
                f.statusCode = out.statusCode;
                if (isOutOfBounds(why)) {
                    refuseBody(f, parseErrorText(why));
                    markUnreadableIfSucceeded(f);
                    co_return out;
                }
                f.kind = RequestFailureKind::Unknown;
                f.error = parseErrorText(why);
                markUnreadableIfSucceeded(f);
                co_return out;
            }
        }
    } else if (large) {
        // A large text body is decoded here, off the event loop, rather than by the
        // reply's readers: the result is the same as theirs (a body that is not JSON
        // stays text).
        std::optional<Json> decoded = co_await json::parseInBackground(bytes, nullptr, json::Texts::Bounded);
        if (decoded) {
            jsonBody = std::move(decoded);
        } else {
            textBody = QString::fromUtf8(bytes);
            out.textIsNotJson = true; // its readers need not parse it again
            f.textIsNotJson = true;
        }
    } else {
        textBody = QString::fromUtf8(bytes);
    }

    if (out.statusCode >= 200 && out.statusCode <= 299) {
        out.ok = true;
        out.jsonBody = std::move(jsonBody);
        out.textBody = std::move(textBody);
        co_return out;
    }

    if (ex.manualRedirects && out.statusCode >= 300 && out.statusCode <= 399 && !location.isEmpty())
        out.redirectTo = ex.url.resolved(QUrl::fromEncoded(location));

    f.kind = RequestFailureKind::BadResponse;
    f.statusCode = out.statusCode;
    f.error = errorString;
    f.jsonBody = std::move(jsonBody);
    f.textBody = std::move(textBody);
    co_return out;
}

QCoro::Task<> storeSessionId(QString value) {
    try {
        co_await StorageService::sessionWrite(value);
    } catch (...) {
        // The next successful reply tries again; without a secure store it is kept nowhere.
    }
}

// Whether a connection test's reply says the server is there and working: `success` true or
// `status` "success", and no marker (at the top or inside `data`) that says failure.
bool answersAlive(const Json &body) {
    const Json *success = json::member(body, "success");
    const Json *status = json::member(body, "status");
    const bool yes = (success && success->is_boolean() && success->get<bool>()) ||
                     (status && status->is_string() && status->get<std::string>() == "success");
    const Json *data = json::member(body, "data");
    return yes && !writes::saysFailure(body) && !(data && writes::saysFailure(*data));
}

Json errorReply(const QString &message) {
    Json out = Json::object();
    out["status"] = "error";
    out["message"] = message.toStdString();
    return out;
}

} // namespace

struct ApiService::Request {
    QByteArray method;
    QUrl url;
    QByteArray body;
    QByteArray contentType;
};

ApiService::ApiService() : httpClient(makeClient()) {
    keepLargeBlocksOutOfTheHeap();
    // Requests still running when the application object goes away are cancelled then.
    static bool registered = false;
    if (!registered && QCoreApplication::instance()) {
        registered = true;
        qAddPostRoutine(&ApiService::shutdown);
    }
}

ApiService::~ApiService() { closeClient(httpClient); }

void ApiService::shutdown() {
    if (_instance) closeClient(_instance->httpClient);
    _instance.reset();
}

QCoro::Task<> ApiService::init() {
    co_await StorageService::init();
    if (!_instance) _instance.reset(new ApiService());
}

ApiService &ApiService::instance() {
    // Start-up calls init() first; a client made here still reads storage on each request.
    if (!_instance) _instance.reset(new ApiService());
    return *_instance;
}

bool ApiService::isInitialized() { return _instance != nullptr; }

void ApiService::setTimeoutsForTesting(std::optional<int> requestMs, std::optional<int> pingMs) {
    requestTimeoutOverride = requestMs;
    pingTimeoutOverride = pingMs;
}

void ApiService::setLimitsForTesting(std::optional<int> deadlineMs, std::optional<qint64> maxReplyBytes,
                                     std::optional<qint64> maxStreamedReplyBytes) {
    deadlineOverride = deadlineMs;
    maxReplyOverride = maxReplyBytes;
    maxStreamedReplyOverride = maxStreamedReplyBytes;
}

void ApiService::resetNetworkForTesting() {
    if (!_instance) return;
    closeClient(_instance->httpClient);
    _instance->httpClient = makeClient();
}

QCoro::Task<Json> ApiService::get(const QString &url, Json queryParameters) {
    const RequestOptions defaults; // named: no braced temporary inside a co_await (GCC 12)
    co_return co_await get(url, std::move(queryParameters), defaults);
}

QCoro::Task<Json> ApiService::get(const QString &url, Json queryParameters, RequestOptions options) {
    try {
        Request r;
        r.method = "GET";
        r.url = buildUrl(url, form::encodeQuery(queryParameters));
        co_return co_await send(std::move(r), options);
    } catch (const std::exception &e) {
        co_return errorReply(QStringLiteral("Terjadi kesalahan: ") + QString::fromUtf8(e.what()));
    }
}

QCoro::Task<Json> ApiService::post(const QString &url, Json body) {
    const RequestOptions defaults; // named: no braced temporary inside a co_await (GCC 12)
    co_return co_await post(url, std::move(body), defaults);
}

QCoro::Task<Json> ApiService::post(const QString &url, Json body, RequestOptions options) {
    try {
        if (!body.is_null() && !body.is_object()) throw std::invalid_argument("the request body is not a map");
        Request r;
        r.method = "POST";
        r.url = buildUrl(url, {});
        r.body = form::encodeBody(body);
        r.contentType = "application/x-www-form-urlencoded";
        co_return co_await send(std::move(r), options);
    } catch (const std::exception &e) {
        co_return errorReply(QStringLiteral("Terjadi kesalahan: ") + QString::fromUtf8(e.what()));
    }
}

QCoro::Task<Json> ApiService::postStateless(const QString &url, Json body) {
    try {
        if (!body.is_null() && !body.is_object()) throw std::invalid_argument("the request body is not a map");
        Request r;
        r.method = "POST";
        r.url = buildUrl(url, {});
        r.body = form::encodeBody(body);
        r.contentType = "application/x-www-form-urlencoded";
        RequestOptions options;
        options.keepSession = false;
        co_return co_await send(std::move(r), options);
    } catch (const std::exception &e) {
        co_return errorReply(QStringLiteral("Terjadi kesalahan: ") + QString::fromUtf8(e.what()));
    }
}

QCoro::Task<Json> ApiService::postJson(const QString &url, Json body) {
    const RequestOptions defaults; // named: no braced temporary inside a co_await (GCC 12)
    co_return co_await postJson(url, std::move(body), defaults);
}

QCoro::Task<Json> ApiService::postJson(const QString &url, Json body, RequestOptions options) {
    try {
        Request r;
        r.method = "POST";
        r.url = buildUrl(url, {});
        r.body = json::dumpBytes(body);
        r.contentType = "application/json";
        co_return co_await send(std::move(r), options);
    } catch (const std::exception &e) {
        co_return errorReply(QStringLiteral("Terjadi kesalahan: ") + QString::fromUtf8(e.what()));
    }
}

QCoro::Task<Json> ApiService::send(Request request, RequestOptions options) {
    const RunningRequest running;
    // Counted from the call, so the stored credentials' reads are inside the limit too.
    const QDeadlineTimer deadline(options.deadlineMs > 0 ? options.deadlineMs : requestDeadlineMs());
    // The stored session and token go to the back-office's own origin only.
    const bool withCredentials = images::isBackOfficeOrigin(request.url);
    // Request hook: the stored session id and token, read afresh for every request.
    QByteArray cookie;
    QByteArray authorization;
    if (withCredentials) {
        try {
            if (const auto session = co_await StorageService::sessionRead()) {
                const QByteArray value = session->toUtf8();
                if (isSafeHeaderValue(value)) cookie = "ci_session=" + value;
            }
        } catch (...) {
        }
        try {
            if (const auto token = co_await StorageService::secureRead(); token && !token->isEmpty()) {
                const QByteArray value = token->toUtf8();
                if (isSafeHeaderValue(value)) authorization = "Bearer " + value;
            }
        } catch (...) {
        }
    }
    Exchange ex;
    ex.method = request.method;
    ex.url = request.url;
    ex.body = request.body;
    ex.timeoutMs = requestTimeoutMs();
    ex.deadline = deadline;
    ex.maxBodyBytes = maxReplyBytes();
    ex.maxStreamedBodyBytes = maxStreamedReplyBytes();
    if (request.method == "GET") ex.stream = std::move(options.stream);
    HttpOutcome outcome;
    for (int hop = 0;; ++hop) {
        ex.headers.clear();
        if (!request.contentType.isEmpty() && ex.method != "GET") ex.headers.append({"Content-Type", request.contentType});
        if (withCredentials && !cookie.isNull()) ex.headers.append({"Cookie", cookie});
        if (withCredentials && !authorization.isEmpty()) ex.headers.append({"Authorization", authorization});

        QPointer<QNetworkAccessManager> client(httpClient.get());
        outcome = co_await exchange(*client, ex);

        if (!outcome.redirectTo || hop >= kMaxRedirects) break;
        const int status = outcome.statusCode;
        const bool isGet = ex.method == "GET";
        const bool follow = isGet ? (status == 301 || status == 302 || status == 303 || status == 307 || status == 308)
                                  : status == 303;
        if (!follow) break;
        const QUrl target = *outcome.redirectTo;
        if (!target.isValid() ||
            (target.scheme() != QLatin1String("https") && target.scheme() != QLatin1String("http"))) break;
        if (ex.url.scheme() == QLatin1String("https") && target.scheme() != QLatin1String("https")) {
            outcome = HttpOutcome{};
            outcome.failure.kind = RequestFailureKind::Unknown;
            outcome.failure.error = QStringLiteral("Insecure redirect");
            break;
        }
        // Another origin is never followed: its answer is not the back-office's, and nothing
        // of it (a session id above all) may be taken as such. The redirect itself is the
        // reply, a failed one ("Server error: 302").
        if (!images::sameOrigin(target, ex.url)) break;
        if (!isGet) {
            ex.method = "GET";
            ex.body.clear();
        }
        ex.url = target;
    }

    const bool write = request.method != "GET";
    if (!outcome.ok) {
        co_return failedReply(outcome.failure, write);
    }

    // A text body that may be JSON is read once, here; one known not to be JSON gives the format
    // error without a parse.
    std::optional<Json> body = std::move(outcome.jsonBody);
    if (!body && outcome.textBody && !outcome.textIsNotJson) body = json::parse(*outcome.textBody, nullptr, json::Texts::Bounded);
    // Reply hook: a session id in a successful reply replaces the stored one (not waited for).
    if (options.keepSession && withCredentials && body && body->is_object()) {
        const Json *sid = json::member(*body, "session_id");
        if (const std::optional<QString> session = sid ? sessionIdOf(*sid) : std::nullopt) storeSessionId(*session);
    }
    const bool readable = body && (body->is_object() || body->is_array());
    Json reply = parseResponse(std::move(body), std::nullopt);
    // A success status with a body that is neither an object nor a list: the write may have
    // been done.
    if (write && !readable) reply[writes::kUnknownMember] = writes::kUnreadable;
    co_return reply;
}

QCoro::Task<> ApiService::clearSession() { co_await StorageService::sessionDelete(); }

QCoro::Task<Json> ApiService::ping() {
    const QString base = ApiConstants::baseUrl();
    auto withUrl = [&base](Json out) {
        out["url"] = base.toStdString();
        return out;
    };
    std::unique_ptr<QNetworkAccessManager> client;
    try {
        client = makeClient();
        const QStringList urls = {base + QStringLiteral("api/v1/../v2/health"), base + QStringLiteral("api/v1/sync/status"),
                                  base};
        QString lastOutcome;
        for (const QString &u : urls) {
            Exchange ex;
            ex.url = buildUrl(u, {});
            ex.timeoutMs = pingTimeoutMs();
            ex.deadline = QDeadlineTimer(requestDeadlineMs());
            ex.maxBodyBytes = maxReplyBytes();
            ex.manualRedirects = false;
            const HttpOutcome o = co_await exchange(*client, ex);
            if (!o.ok) {
                lastOutcome = requestErrorToString(o.failure);
                continue;
            }
            std::optional<Json> body = o.jsonBody;
            if (!body && o.textBody && !o.textIsNotJson) body = json::parse(*o.textBody, nullptr, json::Texts::Bounded);
            if (body && body->is_object() && answersAlive(*body)) {
                Json out = Json::object();
                out["status"] = "success";
                out["message"] = "Terhubung ke server";
                out = withUrl(std::move(out));
                out["statusCode"] = o.statusCode;
                closeClient(client, true);
                co_return out;
            }
            lastOutcome = QStringLiteral("Server merespons tetapi format tidak valid.");
        }
        closeClient(client, true);
        co_return withUrl(errorReply(lastOutcome));
    } catch (const std::exception &e) {
        closeClient(client, true);
        co_return withUrl(errorReply(QStringLiteral("Terjadi kesalahan: ") + QString::fromUtf8(e.what())));
    }
}

bool ApiService::flagTest(const Json &reply) {
    const Json *v = json::member(reply, "success");
    return v && v->is_boolean() && v->get<bool>();
}

bool ApiService::statusTest(const Json &reply) {
    const Json *v = json::member(reply, "status");
    return v && v->is_string() && v->get_ref<const std::string &>() == "success";
}

bool ApiService::eitherTest(const Json &reply) { return flagTest(reply) || statusTest(reply); }

bool ApiService::listTest(const Json &reply) {
    if (flagTest(reply) || statusTest(reply)) return true;
    const Json *status = json::member(reply, "status");
    if (status && status->is_string() && status->get_ref<const std::string &>() == "OK") return true;
    const Json *message = json::member(reply, "message");
    return message && message->is_string() && message->get_ref<const std::string &>() == "OK";
}

Json ApiService::parseResponse(std::optional<Json> jsonBody, const std::optional<QString> &textBody) {
    std::optional<Json> value = std::move(jsonBody);
    if (!value && textBody) value = json::parse(*textBody, nullptr, json::Texts::Bounded);
    if (value && value->is_object()) {
        // The client's own members are never taken from a server.
        value->erase(writes::kListMember);
        value->erase(writes::kUnknownMember);
        value->erase(writes::kHttpMember);
        return std::move(*value);
    }
    if (value && value->is_array()) {
        Json out = Json::object();
        out["status"] = "success";
        out["data"] = std::move(*value);
        out[writes::kListMember] = true; // for the readers of lists only: no write's answer
        return out;
    }
    return errorReply(kInvalidFormatMessage);
}

std::optional<QString> ApiService::sessionIdOf(const Json &value) {
    if (value.is_number_integer()) return json::text(value);
    if (!value.is_string()) return std::nullopt;
    const std::string &text = value.get_ref<const std::string &>();
    if (text.size() > std::size_t(kMaxSessionIdChars)) return std::nullopt;
    const QString session = json::qstr(text);
    if (session.size() > kMaxSessionIdChars || !isSafeHeaderValue(session.toUtf8())) return std::nullopt;
    return session;
}

std::optional<Json> ApiService::tryDecodeJson(const QString &text) {
    auto value = json::parse(text, nullptr, json::Texts::Bounded);
    if (value && value->is_object()) return value;
    return std::nullopt;
}

namespace {
// The server's own message (or error) in a failed reply; empty when there is none.
QString serverMessageOf(const RequestFailure &failure) {
    std::optional<Json> map;
    if (failure.jsonBody && failure.jsonBody->is_object()) map = failure.jsonBody;
    else if (failure.textBody && !failure.textIsNotJson) map = ApiService::tryDecodeJson(*failure.textBody);
    if (!map) return {};
    const Json *message = json::member(*map, "message");
    if (message && !message->is_null()) return json::boundedText(*message);
    if (const Json *error = json::member(*map, "error"); error && !error->is_null()) return json::boundedText(*error);
    return {};
}
} // namespace

Json ApiService::failedReply(const RequestFailure &failure, bool write) {
    Json failed = handleRequestError(failure);
    // The error status the server answered with (its body read or not), for the readers of the
    // whole reply: a 5xx or a 408 never says that a write was not done; another 4xx does.
    if (failure.statusCode && (*failure.statusCode < 200 || *failure.statusCode > 299))
        failed[writes::kHttpMember] = *failure.statusCode;
    if (write && mayHaveArrived(failure)) {
        failed[writes::kUnknownMember] = failure.unreadable ? writes::kUnreadable : writes::kNoAnswer;
        if (failure.unreadable) failed["message"] = kInvalidFormatMessage.toStdString();
    }
    return failed;
}

bool ApiService::mayHaveArrived(const RequestFailure &failure) {
    if (failure.mayHaveArrived) return true;
    // A gateway's time-out or failure without a word of the server's: the server behind it may
    // have taken the request.
    if (failure.kind != RequestFailureKind::BadResponse || !failure.statusCode) return false;
    const int status = *failure.statusCode;
    return (status == 408 || status == 502 || status == 504) && serverMessageOf(failure).isEmpty();
}

Json ApiService::handleRequestError(const RequestFailure &failure) {
    // 1. The server's own message (or error) in a failed reply.
    if (const QString text = serverMessageOf(failure); !text.isEmpty()) return errorReply(text);
    // A reply refused unread (too large, nested too deep, a NUL byte): an invalid reply.
    if (failure.refusedBody) return errorReply(kInvalidFormatMessage);
    // 2. Time-outs.
    if (failure.isTimeout()) {
        Json out = errorReply(kTimeoutMessage);
        out["offline_error"] = true;
        return out;
    }
    // 3. Error status.
    if (failure.kind == RequestFailureKind::BadResponse)
        return errorReply(QStringLiteral("Server error: ") + QString::number(failure.statusCode.value_or(0)));
    // 4. No connection.
    if (failure.kind == RequestFailureKind::ConnectionError) {
        Json out = errorReply(kNoConnectionMessage);
        out["offline_error"] = true;
        return out;
    }
    // 5. Certificate, cancelled, other.
    if (const auto ssl = tls::sslErrorMessage(failure)) return errorReply(*ssl);
    return errorReply(failure.message.isEmpty() ? kConnectFailedMessage : failure.message);
}

QString ApiService::requestErrorToString(const RequestFailure &failure) {
    if (failure.refusedBody) return QStringLiteral("Server merespons tetapi format tidak valid.");
    if (const auto ssl = tls::sslErrorMessage(failure)) return *ssl;
    if (failure.isTimeout()) return kTimeoutMessage;
    switch (failure.kind) {
    case RequestFailureKind::BadResponse:
        return QStringLiteral("Server merespons dengan error: ") + QString::number(failure.statusCode.value_or(0));
    case RequestFailureKind::Cancelled: return QStringLiteral("Request dibatalkan.");
    case RequestFailureKind::ConnectionError: return QStringLiteral("Tidak ada koneksi ke server. Periksa URL dan jaringan.");
    default: break;
    }
    if (!failure.message.isEmpty()) return QStringLiteral("Gagal terhubung: ") + failure.message;
    return QStringLiteral("Gagal terhubung ke server. Periksa URL, protokol, dan jaringan.");
}
