#pragma once
// An HTTP proxy that tunnels CONNECT requests for one host to a local port: the update test's
// program reaches its back-office "brevolan-update.test" through it (https_proxy), so the
// fake back-office can listen on any free port. Every other host is refused and noted.

#include <QObject>
#include <QString>
#include <QStringList>
#include <QTcpServer>

class TunnelProxy : public QObject {
    Q_OBJECT
public:
    TunnelProxy(QString host, quint16 targetPort, QObject *parent = nullptr);
    bool start();
    quint16 port() const { return m_server.serverPort(); }
    // "host:port" of every CONNECT, tunnelled or refused, in order.
    QStringList requested() const { return m_requested; }

private:
    void onConnection();

    QTcpServer m_server;
    QString m_host;
    quint16 m_targetPort;
    QStringList m_requested;
};
