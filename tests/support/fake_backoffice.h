#pragma once
// A scripted back-office server for tests and the demo: HTTPS on 127.0.0.1 with a
// self-signed certificate, replies scripted per method and path, every request recorded
// byte for byte (request line, headers as sent, raw body).
//
// Paths: "products/simple" means "/api/v1/products/simple"; a path that begins with "/"
// is taken as it is ("/api/v2/health", "/"). Method "*" matches any method.
// One-shot replies (enqueue) are used first, in order; then persistent handlers (on);
// anything else gets 404 {"message": "fake back-office: no reply for GET /..."}.

#include <QByteArray>
#include <QHostAddress>
#include <QList>
#include <QObject>
#include <QSslCertificate>
#include <QSslKey>
#include <QString>
#include <functional>
#include <memory>
#include <utility>

#include "core/json.h"

class QSslServer;
class QSslSocket;

struct RecordedRequest {
    QByteArray method;   // "GET", "POST"
    QByteArray target;   // request target as sent: "/api/v1/x?a=1"
    QByteArray path;     // target without the query: "/api/v1/x"
    QByteArray query;    // raw query without "?": "a=1" (empty when none)
    QList<std::pair<QByteArray, QByteArray>> headers; // as sent, in order
    QByteArray rawHead;  // request line and headers, byte for byte
    QByteArray body;     // raw body, byte for byte
    quint16 serverPort = 0;

    // First header of that name (case-insensitive); empty when absent.
    QByteArray header(const QByteArray &name) const;
    bool hasHeader(const QByteArray &name) const;
    // Path under "/api/v1/" ("products/simple"), or the whole path when outside it.
    QString apiPath() const;
    // Decoded "key=value" pairs of the query or of a form body, in order; a bare key gives
    // a null second element.
    QList<std::pair<QString, std::optional<QString>>> queryItems() const;
    QList<std::pair<QString, std::optional<QString>>> formItems() const;
    // First value of a query parameter / form field; nullopt when absent or bare.
    std::optional<QString> queryValue(const QString &key) const;
    std::optional<QString> formValue(const QString &key) const;
    // The body parsed as JSON (null when it is not JSON).
    Json json() const;
};

// Holds back the replies that name it until the test opens it: a reply that is late for as
// long as the test needs, however slow the machine, where a fixed delay could end too soon.
class ReplyGate : public QObject {
    Q_OBJECT
public:
    bool isOpen() const { return m_open; }
    // Sends every reply held so far; later replies go out at once.
    void open();

signals:
    void opened();

private:
    bool m_open = false;
};

struct FakeReply {
    int status = 200;
    QByteArray body;
    QByteArray contentType = "application/json";
    QList<std::pair<QByteArray, QByteArray>> headers; // extra headers
    int delayMs = 0;      // wait before answering
    bool drop = false;    // close the connection instead of answering
    int trickleMs = 0;    // > 0: the head at once, then the body one byte every trickleMs
    // Not empty: a reply that never ends. The head goes without a length, then `body`, then
    // this piece again and again, as fast as the line takes it (with trickleMs: one piece every
    // trickleMs), until the client hangs up. piecesSent counts what went out.
    QByteArray endlessPiece;
    std::shared_ptr<qint64> piecesSent = std::make_shared<qint64>(0);
    std::shared_ptr<ReplyGate> gate; // set: held until the gate opens (after delayMs, if any)

    static FakeReply json(const Json &body, int status = 200);
    static FakeReply text(const QByteArray &body, int status = 200, const QByteArray &contentType = "text/plain");
    static FakeReply empty(int status = 204);
    static FakeReply redirect(const QString &location, int status = 302);
    static FakeReply dropConnection();
    static FakeReply endless(const QByteArray &start, const QByteArray &piece, int status = 200,
                             const QByteArray &contentType = "application/json");
    FakeReply &&withDelay(int ms) &&;
    FakeReply &&trickled(int msPerByte) &&;
    FakeReply &&heldBy(std::shared_ptr<ReplyGate> gate) &&;
    FakeReply &&withHeader(const QByteArray &name, const QByteArray &value) &&;
};

using FakeHandler = std::function<FakeReply(const RecordedRequest &)>;
// Changes a reply after its script made it, before it goes out.
using ReplyFilter = std::function<void(const RecordedRequest &, FakeReply &)>;

class FakeBackOffice : public QObject {
    Q_OBJECT
public:
    explicit FakeBackOffice(QObject *parent = nullptr);
    ~FakeBackOffice() override;

    // Listens on 127.0.0.1 (port 0: any free port). certDir: where server.crt/server.key live
    // (created when missing); empty: a certificate shared by the test process. The
    // certificate names 127.0.0.1, ::1 and localhost.
    bool start(quint16 port = 0, const QString &certDir = QString(),
               const QHostAddress &address = QHostAddress(QHostAddress::LocalHost));
    void stop();
    quint16 port() const;
    QString baseUrl() const;    // "https://127.0.0.1:<port>/" ("https://[::1]:<port>/" on IPv6)
    QString apiBaseUrl() const; // baseUrl() + "api/v1/"
    QSslCertificate certificate() const;

    // Scripting.
    void enqueue(const QByteArray &method, const QString &path, FakeReply reply);
    void on(const QByteArray &method, const QString &path, FakeHandler handler);
    void on(const QByteArray &method, const QString &path, FakeReply reply); // same reply every time
    void clearScript();
    // Every reply passes through `filter` before it goes out (nullptr: none); e.g. the hostile
    // variants of the demo's replies (hostile_replies.h).
    void setReplyFilter(ReplyFilter filter) { m_filter = std::move(filter); }

    // Recorded requests, oldest first.
    QList<RecordedRequest> requests() const { return m_requests; }
    QList<RecordedRequest> requestsTo(const QString &path) const;
    RecordedRequest lastRequest() const;
    int requestCount() const { return int(m_requests.size()); }
    void clearRequests() { m_requests.clear(); }
    // Runs the event loop until `count` requests arrived or the time ran out.
    bool waitForRequests(int count, int timeoutMs = 5000);

    // Prints "METHOD target -> status" lines to stdout (the demo uses it).
    void setLogging(bool on) { m_logging = on; }

    // Makes (or reuses) a self-signed certificate for 127.0.0.1/localhost in dir.
    // Gives false and a reason when openssl fails.
    static bool ensureCertificate(const QString &dir, QString *error = nullptr);
    // The process-wide test certificate folder (made once).
    static QString sharedCertificateDir();

signals:
    void requestReceived(const RecordedRequest &request);

private:
    struct Route {
        QByteArray method;
        QString path;
        FakeHandler handler;
    };
    struct Connection;

    void onNewConnection();
    void processBuffer(Connection *c);
    void respond(Connection *c, RecordedRequest request);
    // Writes the reply; `held`: the connection has waited for it (busy until it is written).
    void answer(Connection *c, const QByteArray &method, const QByteArray &target, bool closeAfter,
                const FakeReply &reply, bool held);
    FakeReply replyFor(const RecordedRequest &request);
    static bool matches(const QByteArray &method, const QString &path, const RecordedRequest &request);

    std::unique_ptr<QSslServer> m_server;
    QHostAddress m_address{QHostAddress::LocalHost};
    QSslCertificate m_cert;
    QSslKey m_key;
    QList<Route> m_queue;
    QList<Route> m_handlers;
    ReplyFilter m_filter;
    QList<RecordedRequest> m_requests;
    bool m_logging = false;
};
