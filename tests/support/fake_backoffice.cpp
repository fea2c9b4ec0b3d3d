/*
 * Runs an HTTPS server inside the test process, driven by the Qt event loop of its thread. Bytes
 * from a socket gather in a per-connection buffer, from which processBuffer cuts whole requests;
 * respond then picks a scripted reply, lets the filter change it, records the request and hands
 * the reply to answer, which writes it in one of several ways. A connection's busy flag ties these
 * together: while it is set no further request is cut from that buffer, so replies leave in
 * request order. Scripts and recorded requests belong to the object, not to the listening socket,
 * so they outlive stop and a new start.
 */
#include "fake_backoffice.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QHostAddress>
#include <QPointer>
#include <QProcess>
#include <QSslConfiguration>
#include <QSslServer>
#include <QSslSocket>
#include <QTemporaryDir>
#include <QTimer>
#include <QUrl>
#include <cstdio>

// ---------------------------------------------------------------- RecordedRequest

QByteArray RecordedRequest::header(const QByteArray &name) const {
    for (const auto &[n, v] : headers)
        if (n.compare(name, Qt::CaseInsensitive) == 0) return v;
    return {};
}

bool RecordedRequest::hasHeader(const QByteArray &name) const {
    for (const auto &[n, v] : headers)
        if (n.compare(name, Qt::CaseInsensitive) == 0) return true;
    return false;
}

// The prefix is 8 characters long, so "/api/v1/products/simple" gives "products/simple" while
// "/api/v2/health" comes back whole. Percent escapes stay as sent, unlike in matches, which
// decodes them.
QString RecordedRequest::apiPath() const {
    const QString p = QString::fromUtf8(path);
    return p.startsWith(QLatin1String("/api/v1/")) ? p.mid(8) : p;
}

namespace {

QString formDecode(QByteArray bytes) {
    // The plus signs must go before the percent decoding, or an escaped plus would turn into a
    // space too: "a+b%2Bc" has to give "a b+c".
    bytes.replace('+', ' ');
    return QString::fromUtf8(QByteArray::fromPercentEncoding(bytes));
}

QList<std::pair<QString, std::optional<QString>>> decodePairs(const QByteArray &text) {
    QList<std::pair<QString, std::optional<QString>>> out;
    // Splitting an empty text would give one empty part, and so a pair with an empty key, where
    // there should be no pairs.
    if (text.isEmpty()) return out;
    for (const QByteArray &part : text.split('&')) {
        // The first "=" divides key from value, so "k=a=b" has the value "a=b". "a=1&b&c=" gives a
        // with "1", b with null and c with an empty text.
        const qsizetype eq = part.indexOf('=');
        if (eq < 0) out.append({formDecode(part), std::nullopt});
        else out.append({formDecode(part.left(eq)), formDecode(part.mid(eq + 1))});
    }
    return out;
}

std::optional<QString> firstValue(const QList<std::pair<QString, std::optional<QString>>> &pairs, const QString &key) {
    // The first pair with the key decides even when it is bare: "k&k=1" gives nullopt, not "1".
    for (const auto &[k, v] : pairs)
        if (k == key) return v;
    return std::nullopt;
}

QByteArray reasonPhrase(int status) {
    switch (status) {
    case 200: return "OK";
    case 201: return "Created";
    case 204: return "No Content";
    case 301: return "Moved Permanently";
    case 302: return "Found";
    case 303: return "See Other";
    case 307: return "Temporary Redirect";
    case 308: return "Permanent Redirect";
    case 400: return "Bad Request";
    case 401: return "Unauthorized";
    case 403: return "Forbidden";
    case 404: return "Not Found";
    case 422: return "Unprocessable Entity";
    case 500: return "Internal Server Error";
    case 502: return "Bad Gateway";
    case 503: return "Service Unavailable";
    // Any other code still gets a word, so the status line keeps its three parts.
    default: return "Status";
    }
}

} // namespace

QList<std::pair<QString, std::optional<QString>>> RecordedRequest::queryItems() const { return decodePairs(query); }
QList<std::pair<QString, std::optional<QString>>> RecordedRequest::formItems() const { return decodePairs(body); }
std::optional<QString> RecordedRequest::queryValue(const QString &key) const { return firstValue(queryItems(), key); }
std::optional<QString> RecordedRequest::formValue(const QString &key) const { return firstValue(formItems(), key); }

Json RecordedRequest::json() const {
    // A failed parse is not reported apart from the null value, so a test that must tell the two
    // apart has to look at the raw body.
    auto parsed = json::parse(body);
    return parsed ? *parsed : Json();
}

// ---------------------------------------------------------------- FakeReply

FakeReply FakeReply::json(const Json &body, int status) {
    FakeReply r;
    r.status = status;
    r.body = json::dumpBytes(body);
    r.contentType = "application/json";
    return r;
}

FakeReply FakeReply::text(const QByteArray &body, int status, const QByteArray &contentType) {
    FakeReply r;
    r.status = status;
    r.body = body;
    r.contentType = contentType;
    return r;
}

FakeReply FakeReply::empty(int status) {
    FakeReply r;
    r.status = status;
    // An empty content type makes answer leave out the Content-Type header; "Content-Length: 0"
    // still goes out, so the client knows that the reply is over.
    r.contentType.clear();
    return r;
}

FakeReply FakeReply::redirect(const QString &location, int status) {
    FakeReply r;
    r.status = status;
    r.contentType.clear();
    r.headers.append({"Location", location.toUtf8()});
    return r;
}

FakeReply FakeReply::dropConnection() {
    FakeReply r;
    r.drop = true;
    return r;
}

FakeReply FakeReply::endless(const QByteArray &start, const QByteArray &piece, int status, const QByteArray &contentType) {
    FakeReply r;
    r.status = status;
    r.body = start;
    r.contentType = contentType;
    // A non-empty piece is what marks a reply as endless in answer, so an empty one is replaced by
    // a space; otherwise the reply would be sent as an ordinary, finished one.
    r.endlessPiece = piece.isEmpty() ? QByteArray(" ") : piece;
    return r;
}

// These modifiers work on a temporary and hand the same object on, so they chain, as in
// FakeReply::json(body).withDelay(50).withHeader(name, value). The result is a reference into that
// temporary and has to be stored or passed on within the same expression.
FakeReply &&FakeReply::withDelay(int ms) && {
    delayMs = ms;
    return std::move(*this);
}

FakeReply &&FakeReply::trickled(int msPerByte) && {
    trickleMs = msPerByte;
    return std::move(*this);
}

FakeReply &&FakeReply::heldBy(std::shared_ptr<ReplyGate> g) && {
    gate = std::move(g);
    return std::move(*this);
}

void ReplyGate::open() {
    if (m_open) return;
    // Set before the signal: sending a held reply can lead straight to the next buffered request,
    // and if that one names this gate it must find it open, since the signal is not emitted a
    // second time.
    m_open = true;
    emit opened();
}

FakeReply &&FakeReply::withHeader(const QByteArray &name, const QByteArray &value) && {
    headers.append({name, value});
    return std::move(*this);
}

// ---------------------------------------------------------------- certificates

bool FakeBackOffice::ensureCertificate(const QString &dir, QString *error) {
    const QString crt = dir + QStringLiteral("/server.crt");
    const QString key = dir + QStringLiteral("/server.key");
    // Both files have to be there; if one is missing, a new pair is made, because a key and a
    // certificate from different runs would not fit together.
    if (QFile::exists(crt) && QFile::exists(key)) return true;
    if (!QDir().mkpath(dir)) {
        if (error) *error = QStringLiteral("cannot create ") + dir;
        return false;
    }
    QProcess openssl;
    // openssl writes its complaints to stderr; merging the channels lets the single readAll below
    // pick them up for the error text.
    openssl.setProcessChannelMode(QProcess::MergedChannels);
    openssl.start(QStringLiteral("openssl"),
                  {QStringLiteral("req"), QStringLiteral("-x509"), QStringLiteral("-newkey"), QStringLiteral("ec"),
                   QStringLiteral("-pkeyopt"), QStringLiteral("ec_paramgen_curve:prime256v1"), QStringLiteral("-nodes"),
                   QStringLiteral("-keyout"), key, QStringLiteral("-out"), crt, QStringLiteral("-days"),
                   QStringLiteral("3650"), QStringLiteral("-subj"), QStringLiteral("/CN=127.0.0.1"),
                   QStringLiteral("-addext"),
                   QStringLiteral("subjectAltName=IP:127.0.0.1,IP:::1,DNS:localhost")});
    // Blocks for up to 30 seconds. A program that cannot be started also ends here, as
    // waitForFinished then gives false; the other two tests catch a crash and a non-zero exit
    // code.
    if (!openssl.waitForFinished(30000) || openssl.exitStatus() != QProcess::NormalExit || openssl.exitCode() != 0) {
        if (error) *error = QStringLiteral("openssl failed: ") + QString::fromLocal8Bit(openssl.readAll());
        return false;
    }
    QFile::setPermissions(key, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    return true;
}

QString FakeBackOffice::sharedCertificateDir() {
    // Both statics are set up once per process, the folder first because making the certificate
    // needs it. QTemporaryDir removes the folder when the process ends. A failure is remembered as
    // well: later calls return an empty path without another try, and start then gives false.
    static QTemporaryDir dir;
    static bool made = [] {
        QString error;
        const bool ok = dir.isValid() && ensureCertificate(dir.path(), &error);
        if (!ok) std::fprintf(stderr, "fake back-office: %s\n", qPrintable(error));
        return ok;
    }();
    return made ? dir.path() : QString();
}

// ---------------------------------------------------------------- server

struct FakeBackOffice::Connection {
    // Turns null once the socket is deleted, which code running later from a timer or signal tests
    // before it writes.
    QPointer<QSslSocket> socket;
    // Received bytes not yet taken as a request: part of one, or several sent back to back.
    QByteArray buffer;
    bool busy = false; // a delayed reply is pending
};

FakeBackOffice::FakeBackOffice(QObject *parent) : QObject(parent) {}

FakeBackOffice::~FakeBackOffice() { stop(); }

bool FakeBackOffice::start(quint16 port, const QString &certDir, const QHostAddress &address) {
    // Starting a running server restarts it: the old connections are dropped before the
    // certificate is loaded, so a failure further down leaves no server running.
    stop();
    const QString dir = certDir.isEmpty() ? sharedCertificateDir() : certDir;
    if (dir.isEmpty()) return false;
    QString error;
    if (!ensureCertificate(dir, &error)) {
        std::fprintf(stderr, "fake back-office: %s\n", qPrintable(error));
        return false;
    }
    QFile crtFile(dir + QStringLiteral("/server.crt"));
    QFile keyFile(dir + QStringLiteral("/server.key"));
    if (!crtFile.open(QIODevice::ReadOnly) || !keyFile.open(QIODevice::ReadOnly)) return false;
    m_cert = QSslCertificate(&crtFile, QSsl::Pem);
    m_key = QSslKey(&keyFile, QSsl::Ec, QSsl::Pem);
    // QSslKey must be told the algorithm, so a folder supplied by the caller may hold an EC key,
    // as ensureCertificate makes, or an RSA key. The first attempt has read the file to its end,
    // hence the seek before the second.
    if (m_key.isNull()) {
        keyFile.seek(0);
        m_key = QSslKey(&keyFile, QSsl::Rsa, QSsl::Pem);
    }
    if (m_cert.isNull() || m_key.isNull()) return false;

    QSslConfiguration conf = QSslConfiguration::defaultConfiguration();
    conf.setLocalCertificate(m_cert);
    conf.setPrivateKey(m_key);
    // Clients are not asked for a certificate of their own.
    conf.setPeerVerifyMode(QSslSocket::VerifyNone);
    m_server = std::make_unique<QSslServer>();
    m_server->setSslConfiguration(conf);
    // This signal comes when a socket has joined the pending queue, which QSslServer does after
    // the TLS handshake; newConnection can come before there is a socket to take.
    connect(m_server.get(), &QTcpServer::pendingConnectionAvailable, this, &FakeBackOffice::onNewConnection);
    if (!m_server->listen(address, port)) {
        std::fprintf(stderr, "fake back-office: cannot listen on port %u: %s\n", unsigned(port),
                     qPrintable(m_server->errorString()));
        // Without a server object port() gives 0, so a failed start does not look like a listening
        // one.
        m_server.reset();
        return false;
    }
    m_address = address;
    return true;
}

void FakeBackOffice::stop() {
    if (!m_server) return;
    m_server->close();
    // The accepted sockets are children of the server object. They are aborted while it still
    // exists, so unsent data is discarded and clients see the connection drop at once; the reset
    // then deletes them along with their timers.
    for (QSslSocket *s : m_server->findChildren<QSslSocket *>()) s->abort();
    m_server.reset();
}

quint16 FakeBackOffice::port() const { return m_server ? m_server->serverPort() : 0; }

QString FakeBackOffice::baseUrl() const {
    // An IPv6 address needs brackets in a URL, or its colons would run into the one before the
    // port.
    const QString host = m_address.protocol() == QAbstractSocket::IPv6Protocol
                             ? QLatin1Char('[') + m_address.toString() + QLatin1Char(']')
                             : m_address.toString();
    return QStringLiteral("https://%1:%2/").arg(host).arg(port());
}

QString FakeBackOffice::apiBaseUrl() const { return baseUrl() + QStringLiteral("api/v1/"); }

QSslCertificate FakeBackOffice::certificate() const { return m_cert; }

void FakeBackOffice::enqueue(const QByteArray &method, const QString &path, FakeReply reply) {
    // The fixed reply is wrapped as a handler so that the queue and the persistent handlers share
    // one Route type. Copies of a reply share its piecesSent counter and its gate, so a test that
    // kept either one can still watch or open it after queueing.
    m_queue.append(Route{method, path, [r = std::move(reply)](const RecordedRequest &) { return r; }});
}

void FakeBackOffice::on(const QByteArray &method, const QString &path, FakeHandler handler) {
    // A later handler for the same route replaces the earlier one.
    for (Route &route : m_handlers) {
        if (route.method == method && route.path == path) {
            route.handler = std::move(handler);
            return;
        }
    }
    m_handlers.append(Route{method, path, std::move(handler)});
}

void FakeBackOffice::on(const QByteArray &method, const QString &path, FakeReply reply) {
    on(method, path, [r = std::move(reply)](const RecordedRequest &) { return r; });
}

void FakeBackOffice::clearScript() {
    // The reply filter and the recorded requests stay as they are.
    m_queue.clear();
    m_handlers.clear();
}

QList<RecordedRequest> FakeBackOffice::requestsTo(const QString &path) const {
    QList<RecordedRequest> out;
    for (const RecordedRequest &r : m_requests)
        if (matches("*", path, r)) out.append(r);
    return out;
}

RecordedRequest FakeBackOffice::lastRequest() const { return m_requests.isEmpty() ? RecordedRequest() : m_requests.last(); }

bool FakeBackOffice::waitForRequests(int count, int timeoutMs) {
    QElapsedTimer t;
    t.start();
    while (requestCount() < count && t.elapsed() < timeoutMs)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    return requestCount() >= count;
}

bool FakeBackOffice::matches(const QByteArray &method, const QString &path, const RecordedRequest &request) {
    if (method != "*" && method != request.method) return false;
    const QString wanted = path.startsWith(QLatin1Char('/')) ? path : QStringLiteral("/api/v1/") + path;
    const QString actual = QString::fromUtf8(QByteArray::fromPercentEncoding(request.path));
    if (wanted.endsWith(QLatin1Char('*'))) return actual.startsWith(wanted.chopped(1));
    return actual == wanted;
}

FakeReply FakeBackOffice::replyFor(const RecordedRequest &request) {
    // The whole queue is searched, not just its head, so replies queued for different routes do
    // not block one another; order matters among those that match the same request.
    for (qsizetype i = 0; i < m_queue.size(); ++i) {
        if (matches(m_queue[i].method, m_queue[i].path, request)) {
            // Taken out before it is used, so each queued reply serves one request.
            const Route route = m_queue.takeAt(i);
            return route.handler(request);
        }
    }
    for (const Route &route : m_handlers)
        if (matches(route.method, route.path, request)) return route.handler(request);
    // Naming the request in the answer lets a failing test show which script it lacked.
    Json body = Json::object();
    body["message"] = ("fake back-office: no reply for " + request.method + " " + request.path).toStdString();
    return FakeReply::json(body, 404);
}

void FakeBackOffice::onNewConnection() {
    // Several connections may be pending by the time this runs, so the queue is emptied.
    while (m_server && m_server->hasPendingConnections()) {
        auto *socket = qobject_cast<QSslSocket *>(m_server->nextPendingConnection());
        if (!socket) continue;
        // The readyRead lambda owns the state, so it goes when the socket does; the other
        // functions get a plain pointer to it.
        auto c = std::make_shared<Connection>();
        c->socket = socket;
        connect(socket, &QSslSocket::readyRead, this, [this, c] {
            if (!c->socket) return;
            c->buffer += c->socket->readAll();
            processBuffer(c.get());
        });
        connect(socket, &QSslSocket::disconnected, socket, &QObject::deleteLater);
        // Data may have been decrypted before readyRead was connected. Without this read, a client
        // that sent its whole request at once and then waited would get no answer.
        if (socket->bytesAvailable() > 0) {
            c->buffer += socket->readAll();
            processBuffer(c.get());
        }
    }
}

// Cuts complete requests from the front of the buffer and answers them in turn. An incomplete one
// leaves the buffer untouched and is parsed again from its start when more bytes arrive. The loop
// also stops at a busy connection; the send step in answer calls back in here once that reply is
// written.
void FakeBackOffice::processBuffer(Connection *c) {
    while (!c->busy && c->socket) {
        const qsizetype headEnd = c->buffer.indexOf("\r\n\r\n");
        if (headEnd < 0) return;
        RecordedRequest request;
        request.serverPort = port();
        request.rawHead = c->buffer.left(headEnd + 4);
        const QList<QByteArray> lines = c->buffer.left(headEnd).split('\n');
        // Trimming removes the "\r" left by the split at "\n". value() gives an empty text for a
        // missing part, so a malformed request line yields empty fields instead of an out-of-range
        // access.
        const QList<QByteArray> requestLine = lines.value(0).trimmed().split(' ');
        request.method = requestLine.value(0);
        request.target = requestLine.value(1);
        const qsizetype q = request.target.indexOf('?');
        request.path = q < 0 ? request.target : request.target.left(q);
        request.query = q < 0 ? QByteArray() : request.target.mid(q + 1);
        for (qsizetype i = 1; i < lines.size(); ++i) {
            QByteArray line = lines[i];
            if (line.endsWith('\r')) line.chop(1);
            const qsizetype colon = line.indexOf(':');
            // Skips lines without a colon or without a name before it.
            if (colon <= 0) continue;
            request.headers.append({line.left(colon), line.mid(colon + 1).trimmed()});
        }

        qsizetype consumed = headEnd + 4;
        // Chunked framing is tested first, so a Content-Length sent beside it is not used. The
        // recorded body is the joined data without the chunk sizes.
        if (request.header("Transfer-Encoding").toLower().contains("chunked")) {
            QByteArray body;
            qsizetype pos = consumed;
            for (;;) {
                const qsizetype eol = c->buffer.indexOf("\r\n", pos);
                if (eol < 0) return; // wait for more
                bool ok = false;
                // The size is hexadecimal, and an extension after ";" is cut off: "1a;x=1" means
                // 26 bytes.
                const qsizetype size = c->buffer.mid(pos, eol - pos).split(';').value(0).trimmed().toLongLong(&ok, 16);
                if (!ok) {
                    c->socket->abort();
                    return;
                }
                // The chunk counts once its data and the line break after it are in. For
                // "4\r\nWiki\r\n0\r\n\r\n" pos moves on by 9 bytes, then by 5 for the closing
                // chunk.
                if (c->buffer.size() < eol + 2 + size + 2) return;
                body += c->buffer.mid(eol + 2, size);
                pos = eol + 2 + size + 2;
                if (size == 0) break;
            }
            request.body = body;
            consumed = pos;
        } else {
            // A missing header reads as 0, so a plain GET is complete at the end of its head.
            const qsizetype length = request.header("Content-Length").toLongLong();
            if (c->buffer.size() < consumed + length) return; // wait for the rest of the body
            request.body = c->buffer.mid(consumed, length);
            consumed += length;
        }
        // Must come before respond, which may get back into this function while sending and would
        // otherwise find the same request again.
        c->buffer.remove(0, consumed);
        respond(c, std::move(request));
    }
}

// The reply is made and filtered before the request is recorded, so a handler that looks at
// requests() sees the earlier ones but not its own. The signal comes before the reply is written:
// a request that waitForRequests has counted may still be waiting for its answer.
void FakeBackOffice::respond(Connection *c, RecordedRequest request) {
    FakeReply reply = replyFor(request);
    if (m_filter) m_filter(request, reply);
    m_requests.append(request);
    emit requestReceived(request);
    const bool closeAfter = request.header("Connection").toLower() == "close";
    if (reply.gate && !reply.gate->isOpen()) {
        // Meanwhile the connection answers nothing else, as a server busy with the request.
        c->busy = true;
        // Moved out so that the reply copied into the lambda no longer holds the gate; otherwise
        // the gate's own connection would keep the gate alive. The socket is the context object,
        // so a client that hangs up takes the waiting reply with it.
        const std::shared_ptr<ReplyGate> gate = std::move(reply.gate);
        connect(
            gate.get(), &ReplyGate::opened, c->socket.data(),
            [this, c, target = request.target, method = request.method, closeAfter, reply] {
                answer(c, method, target, closeAfter, reply, true);
            },
            Qt::SingleShotConnection);
        return;
    }
    answer(c, request.method, request.target, closeAfter, reply, false);
}

void FakeBackOffice::answer(Connection *c, const QByteArray &method, const QByteArray &target, bool closeAfter,
                            const FakeReply &reply, bool held) {

    // Dropping wins over an endless body.
    const bool endless = !reply.endlessPiece.isEmpty() && !reply.drop;
    QByteArray out;
    if (!reply.drop) {
        out = "HTTP/1.1 " + QByteArray::number(reply.status) + ' ' + reasonPhrase(reply.status) + "\r\n";
        if (!reply.contentType.isEmpty()) out += "Content-Type: " + reply.contentType + "\r\n";
        // With no length given, the client has to read until the connection closes.
        if (!endless) out += "Content-Length: " + QByteArray::number(reply.body.size()) + "\r\n";
        for (const auto &[name, value] : reply.headers) out += name + ": " + value + "\r\n";
        out += closeAfter || endless ? "Connection: close\r\n" : "Connection: keep-alive\r\n";
        out += "\r\n";
        out += reply.body;
    }
    if (m_logging)
        std::printf("%s %s -> %s\n", method.constData(), target.constData(),
                    reply.drop ? "dropped" : QByteArray::number(reply.status).constData()),
            std::fflush(stdout);

    QPointer<QSslSocket> socket = c->socket;
    constexpr qsizetype kPiece = 256 * 1024;
    if (endless) {
        // The body ends only with the connection, which the client has to close.
        c->busy = true;
        socket->write(out);
        const QByteArray piece = reply.endlessPiece;
        // Shared with the script's copy of the reply, so a test can read the count while pieces go
        // out.
        const std::shared_ptr<qint64> sent = reply.piecesSent;
        if (reply.trickleMs > 0) {
            // Owned by the socket, so it ends with the connection.
            auto *timer = new QTimer(socket.data());
            connect(timer, &QTimer::timeout, socket.data(), [socket, piece, sent] {
                if (!socket || socket->state() != QAbstractSocket::ConnectedState) return;
                socket->write(piece);
                ++*sent;
            });
            timer->start(reply.trickleMs);
            return;
        }
        const auto pump = [socket, piece, sent] {
            // A closed socket takes no data, so its backlog would stay below the limit and the
            // loop would not end.
            if (!socket || socket->state() != QAbstractSocket::ConnectedState) return;
            // Counts both plain bytes waiting for encryption and encrypted bytes waiting for the
            // network. Refilling to about 256 KiB each time some leave keeps the line full without
            // unbounded memory when the client reads slowly.
            while (socket->bytesToWrite() + socket->encryptedBytesToWrite() < kPiece) {
                socket->write(piece);
                ++*sent;
            }
        };
        connect(socket.data(), &QSslSocket::encryptedBytesWritten, socket.data(), pump);
        pump();
        return;
    }
    if (reply.trickleMs > 0 && !reply.drop) {
        // A server that keeps the line busy without ever finishing in time: the head at
        // once, then one byte of the body at a time. The connection serves nothing else.
        c->busy = true;
        // The body is the tail of `out`, so what is left before it is the head.
        const qsizetype headSize = out.size() - reply.body.size();
        socket->write(out.left(headSize));
        auto *timer = new QTimer(socket.data());
        // Shared because the position has to last from one timer tick to the next. With 100 ms per
        // byte, a body of 50 bytes takes about 5 seconds.
        auto next = std::make_shared<qsizetype>(headSize);
        connect(timer, &QTimer::timeout, socket.data(), [socket, out, next, timer] {
            if (!socket) return;
            if (*next >= out.size()) {
                timer->stop();
                return;
            }
            socket->write(out.mid(*next, 1));
            ++*next;
        });
        timer->start(reply.trickleMs);
        return;
    }
    // A large reply goes out a piece at a time as the line takes it, as a server streams its
    // output (written whole, the socket would encrypt all of it before the first byte left).
    const bool inPieces = !reply.drop && out.size() > 4 * kPiece;
    // Sends an ordinary or dropped reply; the limit for sending in pieces is 1 MiB (4 * 256 KiB).
    // `conn` is given when the connection was marked busy, so that the flag is cleared and
    // buffered requests are taken up again; with null, the loop in processBuffer is still running
    // and goes on by itself.
    auto send = [this, socket, out, drop = reply.drop, closeAfter, inPieces](Connection *conn) {
        if (!socket) return;
        if (drop) {
            socket->abort();
            return;
        }
        const auto sent = [this, socket, closeAfter, conn] {
            // disconnectFromHost lets data already written go out before closing, unlike the abort
            // used for a dropped reply.
            if (closeAfter) socket->disconnectFromHost();
            if (conn) {
                conn->busy = false;
                processBuffer(conn);
            }
        };
        if (!inPieces) {
            socket->write(out);
            sent();
            return;
        }
        auto offset = std::make_shared<qsizetype>(0);
        // The pump has to end its own signal connection, whose handle exists only after the pump
        // is built, so both share this holder. It is filled before the first run, since that run
        // may already finish.
        auto drained = std::make_shared<QMetaObject::Connection>();
        const auto pump = [socket, out, offset, drained, sent] {
            if (!socket) return;
            // mid() shortens the last piece, and the offset may then pass the end: 1,100,000 bytes
            // go out as four pieces of 262,144 and one of 51,424, leaving the offset at 1,310,720.
            while (*offset < out.size() && socket->bytesToWrite() + socket->encryptedBytesToWrite() < kPiece) {
                socket->write(out.mid(*offset, kPiece));
                *offset += kPiece;
            }
            if (*offset < out.size()) return;
            QObject::disconnect(*drained);
            sent();
        };
        *drained = connect(socket.data(), &QSslSocket::encryptedBytesWritten, socket.data(), pump);
        pump();
    };
    // A held reply cannot take this short way even without a delay: it was started by the gate, so
    // no processBuffer loop is running that would clear the flag or take the next request.
    if (reply.delayMs <= 0 && !inPieces && !held) {
        send(nullptr);
        return;
    }
    // Set before sending, so that the loop in processBuffer stops until this reply is written.
    c->busy = true;
    if (reply.delayMs <= 0) {
        send(c);
        return;
    }
    // The connection object lives as long as the socket's readyRead connection holds it.
    QTimer::singleShot(reply.delayMs, socket.data(), [send, c] { send(c); });
}
