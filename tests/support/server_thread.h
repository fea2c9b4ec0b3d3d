#pragma once
// The fake back-office on a thread of its own, so that a bench or a test of the UI thread's
// turns measures the client's work alone (the server's, e.g. bending its replies, goes on
// beside it).
//
//     ServerThread server([&](FakeBackOffice &s) { s.on("GET", "products", ...); });
//     if (!server.ok()) return 1;

#include <QMetaObject>
#include <QObject>
#include <QSslCertificate>
#include <QString>
#include <QThread>
#include <functional>

#include "support/fake_backoffice.h"

class ServerThread {
public:
    // `routes` runs on the server's thread, before it starts.
    explicit ServerThread(std::function<void(FakeBackOffice &)> routes) {
        FakeBackOffice::sharedCertificateDir(); // made once, on this thread
        m_thread.start();
        m_anchor.moveToThread(&m_thread);
        QMetaObject::invokeMethod(
            &m_anchor,
            [this, routes = std::move(routes)] {
                m_server = new FakeBackOffice;
                routes(*m_server);
                m_ok = m_server->start();
                m_baseUrl = m_server->baseUrl();
                m_cert = m_server->certificate();
            },
            Qt::BlockingQueuedConnection);
    }
    ~ServerThread() {
        QMetaObject::invokeMethod(&m_anchor, [this] { delete m_server; }, Qt::BlockingQueuedConnection);
        m_thread.quit();
        m_thread.wait();
    }
    ServerThread(const ServerThread &) = delete;
    ServerThread &operator=(const ServerThread &) = delete;

    // Runs `work` on the server's thread with the server, and waits for it.
    void run(const std::function<void(FakeBackOffice &)> &work) {
        QMetaObject::invokeMethod(&m_anchor, [this, &work] { work(*m_server); }, Qt::BlockingQueuedConnection);
    }

    bool ok() const { return m_ok; }
    QString baseUrl() const { return m_baseUrl; }
    QSslCertificate certificate() const { return m_cert; }

private:
    QThread m_thread;
    QObject m_anchor;
    FakeBackOffice *m_server = nullptr;
    bool m_ok = false;
    QString m_baseUrl;
    QSslCertificate m_cert;
};
