#pragma once
// A bench's process as the program's client of a back-office: test doubles for the secure
// store and the preferences, the server client against `baseUrl` (trusting `certificates`) and
// the local store in `databasePath`. The local store goes with it. The back-office may run in a
// process of its own, so that only the client's memory is counted.
//
//     bench::ServerProcess server(program, arguments);      // prints a line once it listens
//     if (!server.ok()) return 1;
//     bench::Client client(baseUrl, certificates, dir.filePath(QStringLiteral("bench.db")));

#include <QCoroTask>
#include <QList>
#include <QProcess>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QSslCertificate>
#include <QString>
#include <QStringList>
#include <cstdio>

#include "core/api_service.h"
#include "core/constants/api_constants.h"
#include "core/platform_access.h"
#include "core/preferences.h"
#include "core/tls_config.h"
#include "services/sync/sync_service.h"
#include "support/fake_preferences.h"
#include "support/fake_secure_store.h"

namespace bench {

// A program started with `arguments` and ended (killed) with this object; ok() once it has
// written its first line within a minute.
class ServerProcess {
public:
    ServerProcess(const QString &program, const QStringList &arguments) {
        m_process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        m_process.start(program, arguments);
        m_ok = m_process.waitForReadyRead(60000);
        if (!m_ok) std::fprintf(stderr, "%s did not start\n", qPrintable(program));
    }
    ~ServerProcess() {
        m_process.kill();
        m_process.waitForFinished();
    }
    ServerProcess(const ServerProcess &) = delete;
    ServerProcess &operator=(const ServerProcess &) = delete;

    bool ok() const { return m_ok; }
    QByteArray readLine() { return m_process.readLine(); }

private:
    QProcess m_process;
    bool m_ok = false;
};

#ifdef BREVOLAN_FAKE_BACKOFFICE
// The demo back-office (fake-backoffice --demo) in a process of its own, on a free port of
// 127.0.0.1, so that only the bench's process is measured; `extra` adds options (--products N).
class DemoServer {
public:
    explicit DemoServer(const QStringList &extra = {})
        : m_port(freePort()),
          m_process(QStringLiteral(BREVOLAN_FAKE_BACKOFFICE),
                    QStringList{QStringLiteral("--demo"), QStringLiteral("--quiet"), QStringLiteral("--port"),
                                QString::number(m_port), QStringLiteral("--cert-dir"), m_dir.filePath(QStringLiteral("cert"))} +
                        extra) {}

    bool ok() const { return m_process.ok(); }
    QString baseUrl() const { return QStringLiteral("https://127.0.0.1:%1/").arg(m_port); }
    QList<QSslCertificate> certificates() const { return QSslCertificate::fromPath(certificateFile()); }
    QString certificateFile() const { return m_dir.filePath(QStringLiteral("cert/server.crt")); }

private:
    static quint16 freePort() {
        QTcpServer probe;
        probe.listen(QHostAddress::LocalHost, 0);
        return probe.serverPort();
    }
    QTemporaryDir m_dir;
    quint16 m_port;
    ServerProcess m_process;
};
#endif

class Client {
public:
    Client(const QString &baseUrl, const QList<QSslCertificate> &certificates, const QString &databasePath) {
        m_services.secureStore = &m_secureStore;
        platform::setServices(&m_services);
        preferences::setStoreForTesting(&m_preferences);
        ApiConstants::setBaseUrlForTesting(baseUrl);
        tls::setExtraCaCertificatesForTesting(certificates);
        QCoro::waitFor(ApiService::init());
        SyncService::setDatabasePathForTesting(databasePath);
        QCoro::waitFor(SyncService::init());
    }
    ~Client() { SyncService::resetInstanceForTesting(); }
    Client(const Client &) = delete;
    Client &operator=(const Client &) = delete;

private:
    FakePreferences m_preferences;
    FakeSecureStore m_secureStore;
    platform::Services m_services;
};

} // namespace bench
