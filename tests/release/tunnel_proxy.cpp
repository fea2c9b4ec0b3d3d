/*
 * Buffers what a client sends until its request head is complete, then either answers 403 and
 * closes, or opens a loopback socket to m_targetPort and relays bytes both ways. Control runs on
 * Qt signals, from newConnection through the client's readyRead to the upstream's connected, so an
 * event loop must be running. start() has to succeed before port() is of use, since port 0 lets
 * the system choose one.
 */
#include "tunnel_proxy.h"

#include <QTcpSocket>
#include <memory>

namespace {

constexpr qsizetype kMaxHeadBytes = 8192;

// Copies what arrives on one socket to the other until either closes.
void pipe(QTcpSocket *from, QTcpSocket *to) {
    QObject::connect(from, &QTcpSocket::readyRead, to, [from, to] { to->write(from->readAll()); });
    QObject::connect(from, &QTcpSocket::disconnected, to, [to] { to->disconnectFromHost(); });
}

} // namespace

TunnelProxy::TunnelProxy(QString host, quint16 targetPort, QObject *parent)
    : QObject(parent), m_host(std::move(host)), m_targetPort(targetPort) {
    connect(&m_server, &QTcpServer::newConnection, this, &TunnelProxy::onConnection);
}

bool TunnelProxy::start() { return m_server.listen(QHostAddress::LocalHost, 0); }

void TunnelProxy::onConnection() {
    while (QTcpSocket *client = m_server.nextPendingConnection()) {
        connect(client, &QTcpSocket::disconnected, client, &QObject::deleteLater);
        auto head = std::make_shared<QByteArray>();
        auto handled = std::make_shared<bool>(false);
        connect(client, &QTcpSocket::readyRead, this, [this, client, head, handled] {
            // This slot stays connected for the tunnel's whole life; without the flag it would
            // swallow the bytes that pipe() has to forward.
            if (*handled) return;
            *head += client->readAll();
            const qsizetype end = head->indexOf("\r\n\r\n");
            if (end < 0) {
                if (head->size() > kMaxHeadBytes) client->abort();
                return;
            }
            *handled = true;
            const QList<QByteArray> line = head->left(head->indexOf("\r\n")).split(' ');
            const QString target = line.size() == 3 ? QString::fromLatin1(line[1]) : QString();
            // Noted before the check, so refusals are listed too; a request line without exactly
            // three parts adds an empty entry.
            m_requested.append(target);
            if (line.size() != 3 || line[0] != "CONNECT" || target != m_host + QStringLiteral(":443")) {
                client->write("HTTP/1.1 403 Forbidden\r\nContent-Length: 0\r\n\r\n");
                client->disconnectFromHost();
                return;
            }
            auto *upstream = new QTcpSocket(client);
            // Bytes that came along with the head belong to the tunnel: a blank line found at 100
            // makes them start at 104.
            const QByteArray early = head->mid(end + 4);
            connect(upstream, &QTcpSocket::connected, client, [client, upstream, early] {
                client->write("HTTP/1.1 200 Connection established\r\n\r\n");
                if (!early.isEmpty()) upstream->write(early);
                pipe(client, upstream);
                pipe(upstream, client);
            });
            connect(upstream, &QTcpSocket::errorOccurred, client, [client] { client->disconnectFromHost(); });
            upstream->connectToHost(QHostAddress::LocalHost, m_targetPort);
        });
    }
}
