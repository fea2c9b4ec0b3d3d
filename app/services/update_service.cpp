#include "services/update_service.h"

#include "core/build_settings.h"
#include "core/constants/api_constants.h"
#include "core/json.h"
#include "core/utils/reply_limits.h"
#include "core/tls_config.h"
#include "core/utils/deferred_resume.h"
#include "core/utils/diagnostics.h"
#include "core/utils/disk_room.h"
#include "core/write_verdict.h"
#include "services/process_launcher.h"

#include <QCoreApplication>
#include <QCoroNetworkReply>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QProcess>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QSet>
#include <QStorageInfo>
#include <QTemporaryDir>
#include <QTimer>
#include <QUrl>
#include <QUrlQuery>

#include <openssl/err.h>
#include <openssl/evp.h>
#include <openssl/pem.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <sys/stat.h>
#include <unistd.h>

namespace {

void diagnostic(const QString &line) { diagnostics::line(line); }

constexpr qint64 kMaxSignatureBytes = 64 * 1024;
// The installer's header (the script before its archive) is read this far at most.
constexpr qint64 kMaxInstallerHeaderBytes = 64 * 1024;
const QString kHoldFile = QStringLiteral("/etc/brevolan/hold");
// What each request may take at most, in bytes and in time, however steadily its bytes come:
// the offer is a small JSON text; an installer goes to a file, and is far below the cap.
constexpr qint64 kMaxOfferBytes = 1024 * 1024;
constexpr qint64 kMaxInstallerBytes = 1024LL * 1024 * 1024;
constexpr int kOfferDeadlineMs = 60 * 1000;
constexpr int kInstallerDeadlineMs = 30 * 60 * 1000;
const QStringList kInstallerArguments{QStringLiteral("/SILENT"), QStringLiteral("/CLOSEAPPLICATIONS"),
                                      QStringLiteral("/RESTARTAPPLICATIONS")};
// The tiny program placed where the installer puts this user's copy: it runs wherever the
// program would, and says so. Its name is one the installer clears when a check was cut short.
constexpr char kProbeScript[] = "#!/bin/sh\necho ran\n";
constexpr int kProbeWaitMs = 10 * 1000;
// How often the probe's state is looked at while it runs.
constexpr int kProbePollMs = 10;
// How often a started installer is looked at until it has taken the update over.
constexpr int kHandOverPollMs = 50;
// Folders of earlier updates looked at in one start at most.
constexpr qsizetype kMaxEarlierDownloads = 64;

// Present and not null.
const Json *present(const Json &object, const char *key) {
    const Json *m = json::member(object, key);
    return (m && !m->is_null()) ? m : nullptr;
}

std::array<qint64, 3> versionPositions(const QString &version) {
    QString kept;
    for (QChar c : version)
        if (c.isDigit() && c.unicode() < 128) kept.append(c);
        else if (c == QLatin1Char('.')) kept.append(c);
    const QStringList pieces = kept.split(QLatin1Char('.'));
    std::array<qint64, 3> out{0, 0, 0};
    for (int i = 0; i < 3 && i < pieces.size(); ++i) {
        bool ok = false;
        const qint64 n = pieces[i].toLongLong(&ok);
        out[size_t(i)] = ok ? n : 0;
    }
    return out;
}

// Text of a failed reply: its kind and, when there is one, the HTTP status.
QString failureText(QNetworkReply *reply) {
    if (reply->property("brevolanConnectTimedOut").toBool()) return QStringLiteral("connect time-out");
    if (net::replyTooLarge(reply)) return QStringLiteral("the reply is larger than allowed");
    if (net::replyPastDeadline(reply)) return QStringLiteral("the reply did not end in time");
    const QVariant status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
    if (reply->error() == QNetworkReply::OperationCanceledError)
        return QStringLiteral("receive time-out");
    QString text = reply->errorString();
    if (status.isValid()) text = QStringLiteral("HTTP status %1: %2").arg(status.toInt()).arg(text);
    return text;
}

// Makes `path` and the parents it lacks, noting each folder made in `made` (outermost first).
// False with the system's reason when one cannot be made or `path` is not a folder.
bool makeFolders(const QString &path, QStringList *made, QString *reason) {
    QStringList missing;
    for (QString p = QDir::cleanPath(path); p.size() > 1 && !QFileInfo(p).exists() && !QFileInfo(p).isSymLink();
         p = QFileInfo(p).path())
        missing.prepend(p);
    for (const QString &folder : missing) {
        if (::mkdir(QFile::encodeName(folder).constData(), 0755) != 0) {
            *reason = QString::fromLocal8Bit(std::strerror(errno));
            return false;
        }
        made->append(folder);
    }
    if (QFileInfo(path).isDir()) return true;
    *reason = QStringLiteral("it is not a folder");
    return false;
}

// Where the installer writes what it did: ${XDG_STATE_HOME:-$HOME/.local/state}/brevolan/installer.log.
QString installerLog() {
    QString state = qEnvironmentVariable("XDG_STATE_HOME");
    if (!state.startsWith(QLatin1Char('/'))) state = qEnvironmentVariable("HOME") + QStringLiteral("/.local/state");
    return state + QStringLiteral("/brevolan/installer.log");
}

QString megabytes(qint64 bytes) { return QString::number(disk_room::megabytes(bytes)); }

class SystemProcessLauncher final : public ProcessLauncher {
public:
    bool startDetached(const QString &program, const QStringList &arguments, QString *error, qint64 *pid) override {
        qint64 started = 0;
        if (QProcess::startDetached(program, arguments, QString(), &started)) {
            if (pid) *pid = started;
            return true;
        }
        if (error) *error = QStringLiteral("could not start %1").arg(program);
        return false;
    }
    bool isRunning(qint64 pid) override {
        // A process that has ended but was not yet reaped (state Z or X) has ended too.
        if (pid <= 0) return false;
        QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
        if (!stat.open(QIODevice::ReadOnly)) return false;
        const QByteArray line = stat.read(4096);
        const qsizetype end = line.lastIndexOf(')');
        if (end < 0 || end + 2 >= line.size()) return false;
        const char state = line.at(end + 2);
        return state != 'Z' && state != 'X' && state != 'x';
    }
    void exitProcess(int code) override {
        std::fflush(nullptr);
        std::_Exit(code);
    }
};

} // namespace

QString InstallBlocker::text() const {
    switch (kind) {
    case Kind::NotWritable:
        return QStringLiteral("cannot write into %1: %2").arg(folder, reason);
    case Kind::CannotRun:
        if (!reason.isEmpty())
            return QStringLiteral("programs cannot be installed in %1: its file system keeps no file modes (FAT?): %2")
                .arg(folder, reason);
        return QStringLiteral("programs cannot run from %1: its file system does not allow it (mounted noexec?)").arg(folder);
    case Kind::NoRoom:
        return QStringLiteral("not enough room in %1: %2 MB free, %3 MB needed")
            .arg(folder, megabytes(freeBytes), megabytes(neededBytes));
    }
    return {};
}

QString InstallBlocker::remedy() const {
    if (kind == Kind::NoRoom) return QStringLiteral("free %1 MB there and try again").arg(megabytes(shortBytes()));
    return QStringLiteral("updates on this machine come through the Brevolan package: as root, in the folder of the "
                          "release, run apt install ./%1")
        .arg(package);
}

ProcessLauncher &ProcessLauncher::system() {
    static SystemProcessLauncher launcher;
    return launcher;
}

UpdateService &UpdateService::instance() {
    // Kept for the whole process, never destroyed after the application object.
    static UpdateService *service = new UpdateService();
    return *service;
}

UpdateService::UpdateService() : m_network(new QNetworkAccessManager(this)), m_launcher(&ProcessLauncher::system()) {
    m_network->setRedirectPolicy(QNetworkRequest::NoLessSafeRedirectPolicy);
    // Certificates as for every other request: what the server client accepts or refuses, so
    // does the update client.
    tls::configureTlsPolicy(*m_network);
    // The service outlives the application object: its folder goes when that object does
    // (a started installer never gets here, the process ends at once).
    if (QCoreApplication::instance()) qAddPostRoutine(&UpdateService::discardFolderAtExit);
}

void UpdateService::discardFolderAtExit() { instance().m_folder.reset(); }

void UpdateService::discardFolder() {
    // Another download may be writing into the same folder: it goes with the last one.
    if (m_activeDownloads == 0) m_folder.reset();
}

UpdateService::~UpdateService() = default;

QString UpdateService::platformName() {
#if defined(Q_OS_WIN)
    return QStringLiteral("windows");
#else
    return QStringLiteral("linux");
#endif
}

bool UpdateService::isNewer(qint64 currentBuild, const QString &currentVersion, qint64 candidateBuild,
                            const QString &candidateVersion) {
    const auto current = versionPositions(currentVersion);
    const auto candidate = versionPositions(candidateVersion);
    for (size_t i = 0; i < 3; ++i) {
        if (candidate[i] > current[i]) return true;
        if (candidate[i] < current[i]) return false;
    }
    return currentBuild > 0 && candidateBuild > 0 && candidateBuild > currentBuild;
}

bool UpdateService::isPlainFileName(const QString &name) {
    if (name.isEmpty() || name.startsWith(QLatin1Char('.'))) return false;
    if (name.size() > 255) return false;
    for (QChar c : name) {
        if (c == QLatin1Char('/') || c == QLatin1Char('\\') || c == QLatin1Char(':')) return false;
        if (c.unicode() < 0x20 || c.unicode() == 0x7f) return false;
    }
    return QFileInfo(name).fileName() == name;
}

std::pair<QString, qint64> UpdateService::runningVersion() const {
    if (m_testVersion) return *m_testVersion;
    // The running program's product version, "0.1.0-alpha+18", as the host program set it.
    const QString product = QCoreApplication::applicationVersion().trimmed();
    if (product.isEmpty()) return {QStringLiteral("0.1.0-alpha"), 1};
    const qsizetype plus = product.indexOf(QLatin1Char('+'));
    const QString version = plus < 0 ? product : product.left(plus);
    bool ok = false;
    const qint64 build = plus < 0 ? 0 : product.mid(plus + 1).trimmed().toLongLong(&ok);
    return {version, ok ? build : 1};
}

void UpdateService::setProcessLauncher(ProcessLauncher *launcher) {
    m_launcher = launcher ? launcher : &ProcessLauncher::system();
}

void UpdateService::setPublicKeyPemForTesting(std::optional<QByteArray> pem) { m_testKey = std::move(pem); }

void UpdateService::setRunningVersionForTesting(std::optional<std::pair<QString, qint64>> version) {
    m_testVersion = std::move(version);
}

void UpdateService::setHoldFileForTesting(std::optional<QString> path) { m_testHoldFile = std::move(path); }

void UpdateService::setUserCopyFolderForTesting(std::optional<QString> path) { m_testUserCopyFolder = std::move(path); }

QString UpdateService::userCopyFolder() const {
    if (m_testUserCopyFolder) return *m_testUserCopyFolder;
    QString data = qEnvironmentVariable("XDG_DATA_HOME");
    if (!data.startsWith(QLatin1Char('/'))) {
        const QString home = qEnvironmentVariable("HOME");
        if (!home.startsWith(QLatin1Char('/'))) return {};
        data = home + QStringLiteral("/.local/share");
    }
    return data + QStringLiteral("/brevolan");
}

QString UpdateService::debianPackageName(const QString &version, qint64 build) {
    return QStringLiteral("brevolan_%1+%2_amd64.deb").arg(QString(version).replace(QLatin1Char('-'), QLatin1Char('~'))).arg(build);
}

bool UpdateService::updatesHeld() const { return QFileInfo::exists(m_testHoldFile.value_or(kHoldFile)); }

void UpdateService::setTimeoutsForTesting(int connectMs, int receiveMs) {
    m_connectTimeoutMs = connectMs;
    m_receiveTimeoutMs = receiveMs;
}

void UpdateService::setHandOverWaitForTesting(int ms) { m_handOverWaitMs = ms; }

void UpdateService::resetNetworkForTesting() { m_network->clearConnectionCache(); }

QString UpdateService::downloadFolderForTesting() {
    QString error;
    return privateFolder(&error);
}

QByteArray UpdateService::publicKeyPem() const {
    if (m_testKey) return *m_testKey;
    return QByteArray(build_settings::updatePublicKeyPem());
}

QNetworkRequest UpdateService::makeRequest(const QUrl &url) const {
    QNetworkRequest request(url);
    // This client carries neither the session cookie nor the bearer token.
    request.setAttribute(QNetworkRequest::CookieLoadControlAttribute, QNetworkRequest::Manual);
    request.setAttribute(QNetworkRequest::CookieSaveControlAttribute, QNetworkRequest::Manual);
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::NoLessSafeRedirectPolicy);
    request.setAttribute(QNetworkRequest::CacheLoadControlAttribute, QNetworkRequest::AlwaysNetwork);
    request.setTransferTimeout(m_receiveTimeoutMs);
    tls::prepareRequest(request);
    return request;
}

QNetworkReply *UpdateService::startGet(const QUrl &url, qint64 maxBodyBytes, int deadlineMs) {
    QNetworkReply *reply = m_network->get(makeRequest(url));
    net::limitReply(reply, maxBodyBytes, deadlineMs);
    // A certificate refused for its dates is told with the computer's date (its clock may be
    // far off), whichever request of the update meets it.
    connect(reply, &QNetworkReply::sslErrors, this, [this](const QList<QSslError> &errors) {
        if (tls::refusedForItsDates(errors)) m_failureForUser = tls::dateRefusalMessage();
    });
    auto *connectTimer = new QTimer(reply);
    connectTimer->setSingleShot(true);
    connect(connectTimer, &QTimer::timeout, reply, [reply] {
        reply->setProperty("brevolanConnectTimedOut", true);
        reply->abort();
    });
    connect(reply, &QNetworkReply::requestSent, connectTimer, &QTimer::stop);
    connect(reply, &QNetworkReply::metaDataChanged, connectTimer, &QTimer::stop);
    connectTimer->start(m_connectTimeoutMs);
    return reply;
}

QString UpdateService::privateFolder(QString *error) {
    // Kept for the program's life, but not ours alone: a cleaner of the temporary folder, or
    // another start of the program that took it for an earlier update's leftovers while nothing
    // was open in it, may have removed it since. A new one is made then.
    if (m_folder && m_folder->isValid() && !QFileInfo(m_folder->path()).isDir())
        m_folder.reset();
    if (!m_folder || !m_folder->isValid()) {
        m_folder = std::make_unique<QTemporaryDir>(QDir::tempPath() + QStringLiteral("/brevolan-update-XXXXXX"));
        if (!m_folder->isValid()) {
            *error = QStringLiteral("cannot create a private temporary folder: ") + m_folder->errorString();
            m_folder.reset();
            return {};
        }
        QFile::setPermissions(m_folder->path(),
                              QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    }
    return m_folder->path();
}

QCoro::Task<std::optional<UpdateInfo>> UpdateService::checkForUpdate() {
    m_failureForUser.clear();
    try {
        const auto [version, build] = runningVersion();
        co_return co_await fetchOtaFromBaseUrl(build, version);
    } catch (const std::exception &e) {
        diagnostic(QStringLiteral("Update check general error: ") + QString::fromUtf8(e.what()));
    } catch (...) {
        diagnostic(QStringLiteral("Update check general error: unknown error"));
    }
    co_return std::nullopt;
}

QCoro::Task<std::optional<UpdateInfo>> UpdateService::fetchOtaFromBaseUrl(qint64 currentBuild,
                                                                         const QString &currentVersion) {
    const QString baseUrl = ApiConstants::baseUrl();
    QString base = baseUrl;
    if (!base.endsWith(QLatin1Char('/'))) base += QLatin1Char('/');
    auto failed = [&baseUrl](const QString &error) -> std::optional<UpdateInfo> {
        diagnostic(QStringLiteral("OTA check failed for ") + baseUrl + QStringLiteral(": ") + error);
        return std::nullopt;
    };

    QUrl url(base + QStringLiteral("api/v2/app/latest-version"));
    QUrlQuery query;
    query.addQueryItem(QStringLiteral("app"), QStringLiteral("brevolan"));
    query.addQueryItem(QStringLiteral("platform"), platformName());
    url.setQuery(query);

    QNetworkReply *reply = startGet(url, kMaxOfferBytes, kOfferDeadlineMs);
    co_await reply;
    reply->deleteLater();

    const QVariant statusAttr = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
    const int status = statusAttr.isValid() ? statusAttr.toInt() : 0;
    if (reply->error() != QNetworkReply::NoError || status < 200 || status > 299) {
        if (reply->error() == QNetworkReply::NoError)
            co_return failed(QStringLiteral("HTTP status %1").arg(status));
        co_return failed(failureText(reply));
    }
    const QByteArray body = reply->readAll();
    if (status != 200 || body.isEmpty()) co_return std::nullopt;

    // Read as every reply is: its texts bounded (release notes past the bound end in "…"), a
    // download address or file name too long to keep whole refused.
    const auto parsed = json::parse(body, nullptr, json::Texts::Bounded);
    if (!parsed || !parsed->is_object()) co_return failed(QStringLiteral("the reply is not a JSON object"));

    Json data = Json::object();
    if (const Json *d = present(*parsed, "data")) {
        if (!d->is_object()) co_return failed(QStringLiteral("\"data\" is not an object"));
        data = *d;
    }
    // A reply that says failure, at the top or inside "data", offers nothing.
    if (writes::saysFailure(*parsed) || writes::saysFailure(data))
        co_return failed(QStringLiteral("the reply says failure"));

    UpdateInfo info;
    const Json *v = present(data, "version");
    info.version = v ? json::text(*v) : QStringLiteral("0.1.0");
    const Json *b = present(data, "build_number");
    if (b) {
        bool ok = false;
        const qint64 n = json::text(*b).toLongLong(&ok);
        info.buildNumber = ok ? n : 0;
    }
    const Json *notes = present(data, "release_notes");
    info.releaseNotes = notes ? json::text(*notes) : QStringLiteral("Pembaruan stabilitas dan fitur Brevolan POS.");
    if (const Json *u = present(data, "download_url")) info.downloadUrl = json::text(*u);
    const Json *f = present(data, "file_name");
    info.fileName = f ? json::text(*f) : QStringLiteral("brevolan-update");

    if (const Json *platforms = present(data, "platforms")) {
        if (!platforms->is_object()) co_return failed(QStringLiteral("\"platforms\" is not an object"));
        const QByteArray name = platformName().toLatin1();
        if (const Json *mine = present(*platforms, name.constData())) {
            if (!mine->is_object())
                co_return failed(QStringLiteral("\"platforms.%1\" is not an object").arg(platformName()));
            if (const Json *u = present(*mine, "download_url")) info.downloadUrl = json::text(*u);
            if (const Json *fn = present(*mine, "file_name")) info.fileName = json::text(*fn);
        }
    }

    info.isUpdateAvailable = isNewer(currentBuild, currentVersion, info.buildNumber, info.version);
    if (info.isUpdateAvailable && updatesHeld()) {
        diagnostic(QStringLiteral("Update to build %1 not offered: updates are held on this machine (%2)")
                       .arg(info.buildNumber)
                       .arg(m_testHoldFile.value_or(kHoldFile)));
        info.isUpdateAvailable = false;
    }
    co_return info;
}

QCoro::Task<std::optional<QString>> UpdateService::downloadUpdate(const QString &url, const QString &fileName,
                                                                  std::function<void(double)> onProgress) {
    // A failed download leaves nothing behind: the private folder goes with what it holds.
    m_failureForUser.clear();
    ++m_activeDownloads;
    std::optional<QString> result = co_await downloadInto(url, fileName, std::move(onProgress));
    --m_activeDownloads;
    if (!result) discardFolder();
    co_return result;
}

QCoro::Task<std::optional<QString>> UpdateService::downloadInto(const QString &url, const QString &fileName,
                                                                std::function<void(double)> onProgress) {
    auto failed = [](const QString &error) -> std::optional<QString> {
        diagnostic(QStringLiteral("Download error: ") + error);
        return std::nullopt;
    };

    const QUrl source(url, QUrl::StrictMode);
    if (!source.isValid() || source.scheme().compare(QLatin1String("https"), Qt::CaseInsensitive) != 0 ||
        source.host().isEmpty())
        co_return failed(QStringLiteral("the download address must be an https URL: ") + url);
    if (!isPlainFileName(fileName))
        co_return failed(QStringLiteral("refused file name \"%1\": only a plain file name is accepted").arg(fileName));

    QString folderError;
    const QString folder = privateFolder(&folderError);
    if (folder.isEmpty()) co_return failed(folderError);
    const QString path = folder + QLatin1Char('/') + fileName;
    const QString signaturePath = path + QStringLiteral(".sig");
    for (const QString &old : {path, signaturePath}) {
        QFileInfo info(old);
        if ((info.exists() || info.isSymLink()) && !QFile::remove(old))
            co_return failed(QStringLiteral("cannot delete the earlier file ") + old);
    }

    // The installer, streamed to its file.
    {
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly | QIODevice::NewOnly))
            co_return failed(QStringLiteral("cannot create ") + path + QStringLiteral(": ") + file.errorString());
        file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);

        QNetworkReply *reply = startGet(source, kMaxInstallerBytes, kInstallerDeadlineMs);
        bool writeFailed = false;
        connect(reply, &QNetworkReply::readyRead, reply, [reply, &file, &writeFailed] {
            if (writeFailed) return;
            const QByteArray chunk = reply->readAll();
            if (file.write(chunk) != chunk.size()) {
                writeFailed = true;
                reply->abort();
            }
        });
        connect(reply, &QNetworkReply::downloadProgress, reply, [onProgress](qint64 received, qint64 total) {
            if (total > 0 && onProgress) onProgress(double(received) / double(total));
        });
        co_await reply;
        reply->deleteLater();
        if (!writeFailed && reply->bytesAvailable() > 0) {
            const QByteArray rest = reply->readAll();
            writeFailed = file.write(rest) != rest.size();
        }
        const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
        if (writeFailed) co_return failed(QStringLiteral("cannot write ") + path + QStringLiteral(": ") + file.errorString());
        if (reply->error() != QNetworkReply::NoError) co_return failed(failureText(reply));
        if (status < 200 || status > 299) co_return failed(QStringLiteral("HTTP status %1").arg(status));
        if (!file.flush()) co_return failed(QStringLiteral("cannot write ") + path + QStringLiteral(": ") + file.errorString());
        file.close();
    }

    // The detached signature published beside it: the same address with ".sig" after its path.
    {
        QUrl signatureUrl = source;
        signatureUrl.setPath(source.path() + QStringLiteral(".sig"));
        QNetworkReply *reply = startGet(signatureUrl, kMaxSignatureBytes, kOfferDeadlineMs);
        co_await reply;
        reply->deleteLater();
        if (net::replyTooLarge(reply)) co_return failed(QStringLiteral("the signature file is too large"));
        if (reply->error() != QNetworkReply::NoError)
            co_return failed(QStringLiteral("signature: ") + failureText(reply));
        const QByteArray signature = reply->readAll();
        QFile file(signaturePath);
        if (!file.open(QIODevice::WriteOnly | QIODevice::NewOnly) || file.write(signature) != signature.size())
            co_return failed(QStringLiteral("cannot write ") + signaturePath);
        file.close();
    }
    co_return path;
}

QString UpdateService::verifySignature(const QString &filePath, const QByteArray &signature,
                                       const QByteArray &publicKeyPem) {
    if (publicKeyPem.trimmed().isEmpty()) return QStringLiteral("no publisher key is set for this build");
    if (signature.isEmpty()) return QStringLiteral("the signature is empty");

    std::unique_ptr<BIO, decltype(&BIO_free)> bio(BIO_new_mem_buf(publicKeyPem.constData(), int(publicKeyPem.size())),
                                                  &BIO_free);
    std::unique_ptr<EVP_PKEY, decltype(&EVP_PKEY_free)> key(
        bio ? PEM_read_bio_PUBKEY(bio.get(), nullptr, nullptr, nullptr) : nullptr, &EVP_PKEY_free);
    if (!key) {
        ERR_clear_error();
        return QStringLiteral("the publisher key cannot be read");
    }
    std::unique_ptr<EVP_MD_CTX, decltype(&EVP_MD_CTX_free)> ctx(EVP_MD_CTX_new(), &EVP_MD_CTX_free);
    if (!ctx || EVP_DigestVerifyInit(ctx.get(), nullptr, EVP_sha256(), nullptr, key.get()) != 1) {
        ERR_clear_error();
        return QStringLiteral("the publisher key cannot verify SHA-256 signatures");
    }
    QFile file(filePath);
    if (!file.open(QIODevice::ReadOnly)) return QStringLiteral("cannot read the installer: ") + file.errorString();
    QByteArray chunk(64 * 1024, Qt::Uninitialized);
    for (;;) {
        const qint64 n = file.read(chunk.data(), chunk.size());
        if (n < 0) return QStringLiteral("cannot read the installer: ") + file.errorString();
        if (n == 0) break;
        if (EVP_DigestVerifyUpdate(ctx.get(), chunk.constData(), size_t(n)) != 1) {
            ERR_clear_error();
            return QStringLiteral("the installer cannot be hashed");
        }
    }
    const int rc = EVP_DigestVerifyFinal(ctx.get(), reinterpret_cast<const unsigned char *>(signature.constData()),
                                         size_t(signature.size()));
    ERR_clear_error();
    if (rc != 1) return QStringLiteral("the signature does not match the publisher key");
    return {};
}

namespace {

// The first line of an installer's header (the script before its archive) that starts with
// `name` followed by "=", without its line break; none when the file is no such installer or
// has no such line within the header's bound.
std::optional<QString> installerHeaderLine(const QString &filePath, const QByteArray &name) {
    QFile file(filePath);
    if (!file.open(QIODevice::ReadOnly)) return std::nullopt;
    const QByteArray shebang = QByteArray("#!") + UpdateService::kInstallerShell + '\n';
    if (file.read(shebang.size()) != shebang) return std::nullopt;
    const QByteArray start = name + '=';
    qint64 read = shebang.size();
    while (read < kMaxInstallerHeaderBytes) {
        const QByteArray line = file.readLine(kMaxInstallerHeaderBytes - read + 1);
        if (line.isEmpty() || !line.endsWith('\n')) return std::nullopt;
        read += line.size();
        if (line.startsWith(start)) return QString::fromLatin1(line.chopped(1));
    }
    return std::nullopt;
}

} // namespace

std::optional<std::pair<QString, qint64>> UpdateService::installerVersion(const QString &filePath) {
    // Line by line up to the archive; the first VERSION line is the installer's.
    static const QRegularExpression versionLine(QStringLiteral("^VERSION='([0-9A-Za-z.-]{1,64})\\+([1-9][0-9]{0,8})'$"));
    const std::optional<QString> line = installerHeaderLine(filePath, "VERSION");
    if (!line) return std::nullopt;
    const QRegularExpressionMatch m = versionLine.match(*line);
    if (!m.hasMatch()) return std::nullopt;
    return std::make_pair(m.captured(1), m.captured(2).toLongLong());
}

std::optional<qint64> UpdateService::installerUnpackedSize(const QString &filePath) {
    // "UNPACKED_SIZE=123456789", perhaps followed by a comment.
    static const QRegularExpression sizeLine(QStringLiteral("^UNPACKED_SIZE=([0-9]{1,15})(?:[ \\t]+#.*)?$"));
    const std::optional<QString> line = installerHeaderLine(filePath, "UNPACKED_SIZE");
    if (!line) return std::nullopt;
    const QRegularExpressionMatch m = sizeLine.match(*line);
    if (!m.hasMatch()) return std::nullopt;
    return m.captured(1).toLongLong();
}

QCoro::Task<std::optional<InstallBlocker>> UpdateService::installBlocker(qint64 neededBytes) {
    const QString root = userCopyFolder();
    InstallBlocker blocker;
    blocker.folder = root.isEmpty() ? QStringLiteral("$HOME/.local/share/brevolan/versions") : root + QStringLiteral("/versions");
    if (root.isEmpty()) {
        blocker.reason = QStringLiteral("HOME is not set to an absolute folder");
        co_return blocker;
    }
    // The folders made for the check go again when it finds that the installer could not install.
    QStringList made;
    const auto undo = [&made] {
        for (auto it = made.crbegin(); it != made.crend(); ++it) QDir().rmdir(*it);
    };
    if (!makeFolders(blocker.folder, &made, &blocker.reason)) {
        undo();
        co_return blocker;
    }

    // A program placed there, run as the installer's program would be. (Not a QTemporaryFile,
    // which keeps a descriptor of its file open: a file open for writing cannot be run.)
    const QString program = blocker.folder + QStringLiteral("/.probe-%1").arg(QRandomGenerator::global()->generate64(), 16, 16,
                                                                             QLatin1Char('0'));
    {
        QFile probe(program);
        const QByteArray script(kProbeScript);
        const bool written = probe.open(QIODevice::WriteOnly | QIODevice::NewOnly) && probe.write(script) == script.size() &&
                             probe.flush();
        // A file system that keeps no file modes (FAT) takes the file but not its mode: no
        // program can be installed there.
        const bool runnable =
            written && probe.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
        if (!runnable) {
            if (written) blocker.kind = InstallBlocker::Kind::CannotRun;
            blocker.reason = probe.errorString();
            probe.close();
            QFile::remove(program);
            undo();
            co_return blocker;
        }
    }
    // Until it has ended or could not start (a program a file system refuses to run never
    // starts: its state goes from starting to not running), for a bounded time.
    QProcess process;
    process.setProgram(program);
    process.start(QIODevice::ReadOnly);
    QElapsedTimer clock;
    clock.start();
    // Looked at every few ms: awaiting QProcess::stateChanged would hand its private signal
    // argument through as a null reference.
    while (process.state() != QProcess::NotRunning && clock.elapsed() < kProbeWaitMs) {
        coro::Pause tick(kProbePollMs);
        co_await tick;
    }
    if (process.state() != QProcess::NotRunning) {
        process.kill();
        process.waitForFinished(1000);
    }
    const bool ran = process.error() == QProcess::UnknownError && process.exitStatus() == QProcess::NormalExit &&
                     process.exitCode() == 0 && process.readAllStandardOutput().trimmed() == "ran";
    QFile::remove(program);
    if (!ran) {
        blocker.kind = InstallBlocker::Kind::CannotRun;
        undo();
        co_return blocker;
    }

    QStorageInfo storage(blocker.folder);
    storage.refresh();
    const qint64 free = storage.isValid() ? storage.bytesAvailable() : -1;
    if (free >= 0 && free < neededBytes) {
        blocker.kind = InstallBlocker::Kind::NoRoom;
        blocker.freeBytes = free;
        blocker.neededBytes = neededBytes;
        undo();
        co_return blocker;
    }
    co_return std::nullopt;
}

QCoro::Task<std::optional<InstallBlocker>> UpdateService::offerBlocker(UpdateInfo offer) {
    // The package is named from the offer's words here, so only from words a release's version
    // and build can be (a leading "v" aside): anything else waits for the signed installer.
    static const QRegularExpression versionText(QStringLiteral("^v?([0-9][0-9A-Za-z.-]{0,63})$"));
    const QRegularExpressionMatch m = versionText.match(offer.version);
    if (!m.hasMatch() || offer.buildNumber < 1 || offer.buildNumber > 999999999) co_return std::nullopt;
    // Room is not looked at: the size the program takes is not known yet.
    std::optional<InstallBlocker> blocker = co_await installBlocker(0);
    if (!blocker) co_return std::nullopt;
    blocker->package = debianPackageName(m.captured(1), offer.buildNumber);
    diagnostic(QStringLiteral("Update not downloaded: ") + blocker->text() + QStringLiteral("; ") + blocker->remedy());
    co_return blocker;
}

QCoro::Task<bool> UpdateService::applyUpdate(const QString &filePath, UpdateInfo offer,
                                             std::optional<InstallBlocker> *blocked) {
    // A refused or failed installer is not kept: its private folder goes (a folder of ours
    // only; nothing else is deleted).
    auto failed = [this, &filePath](const QString &error) {
        diagnostic(QStringLiteral("Failed to apply update: ") + error);
        if (m_folder && m_folder->isValid() &&
            QFileInfo(filePath).absoluteDir().canonicalPath() == QDir(m_folder->path()).canonicalPath())
            discardFolder();
        return false;
    };
    const QFileInfo installer(filePath);
    if (!installer.isFile()) co_return failed(QStringLiteral("no installer at ") + filePath);

    const QByteArray key = publicKeyPem();
    if (key.trimmed().isEmpty())
        co_return failed(QStringLiteral("no publisher key is set for this build, so no installer is started"));

    QFile signatureFile(filePath + QStringLiteral(".sig"));
    if (!signatureFile.open(QIODevice::ReadOnly))
        co_return failed(QStringLiteral("the installer has no signature file"));
    if (signatureFile.size() > kMaxSignatureBytes) co_return failed(QStringLiteral("the signature file is too large"));
    const QByteArray signature = signatureFile.readAll();
    signatureFile.close();

    const QString refused = verifySignature(filePath, signature, key);
    if (!refused.isEmpty()) co_return failed(QStringLiteral("signature refused: ") + refused);

    // The version is read from the signed bytes: the offer's words alone are not trusted.
    const auto carried = installerVersion(filePath);
    if (!carried) co_return failed(QStringLiteral("the installer carries no version of this program"));
    const auto &[version, build] = *carried;
    const QString carriedText = QStringLiteral("%1+%2").arg(version).arg(build);
    if (build != offer.buildNumber || versionPositions(version) != versionPositions(offer.version))
        co_return failed(QStringLiteral("the installer is %1, not the offered %2 (build %3)")
                             .arg(carriedText, offer.version)
                             .arg(offer.buildNumber));
    const auto [runningText, runningBuild] = runningVersion();
    if (!isNewer(runningBuild, runningText, build, version))
        co_return failed(QStringLiteral("the installer's %1 is not newer than the running %2+%3")
                             .arg(carriedText, runningText)
                             .arg(runningBuild));

    // The program ends only for an installer that can install: one that fails after it (a home
    // mounted noexec, a read-only or full disk) would leave the till without a program. The room:
    // what the installer says its program takes, and an eighth more for what it writes beside it
    // (or, from an installer that does not say, four times its own size).
    const std::optional<qint64> unpacked = installerUnpackedSize(filePath);
    const qint64 needed = unpacked ? *unpacked + *unpacked / 8 : installer.size() * 4;
    const QString package = debianPackageName(version, build);
    std::optional<InstallBlocker> blocker = co_await installBlocker(needed);
    if (blocker) {
        blocker->package = package;
        if (blocked) *blocked = *blocker;
        co_return failed(blocker->text() + QStringLiteral("; ") + blocker->remedy());
    }

    QFile::setPermissions(filePath, QFileDevice::ReadOwner | QFileDevice::ExeOwner);
    QStringList arguments{installer.absoluteFilePath()};
    arguments += kInstallerArguments;
    QString startError;
    qint64 pid = 0;
    // Only this start's installer may say it took over.
    const QString marker = takenOverMarker(installer.absoluteFilePath());
    if ((QFileInfo::exists(marker) || QFileInfo(marker).isSymLink()) && !QFile::remove(marker))
        co_return failed(QStringLiteral("cannot delete the earlier file ") + marker);
    if (!m_launcher->startDetached(QString::fromLatin1(kInstallerShell), arguments, &startError, &pid))
        co_return failed(startError.isEmpty() ? QStringLiteral("the installer could not be started") : startError);
    // The program ends only once the installer has taken the update over: an installer that ends
    // before (killed, or refusing) would restart nothing, and the till would stay empty; one that
    // does not answer (stopped) finds the download gone when it goes on, and installs nothing.
    const HandOver handOver = co_await installerTookOver(installer.absoluteFilePath(), pid);
    if (handOver == HandOver::Ended)
        co_return failed(QStringLiteral("the installer ended before it took the update over (its log: %1); the program "
                                        "goes on")
                             .arg(installerLog()));
    if (handOver == HandOver::NoAnswer)
        co_return failed(QStringLiteral("the installer did not answer within %1 s: it has not taken the update over (its "
                                        "log: %2); the program goes on")
                             .arg(m_handOverWaitMs / 1000.0)
                             .arg(installerLog()));
    m_launcher->exitProcess(0);
    co_return true;
}

QString UpdateService::takenOverMarker(const QString &installerPath) {
    return installerPath + QStringLiteral(".taken-over");
}

QCoro::Task<UpdateService::HandOver> UpdateService::installerTookOver(const QString &installerPath, qint64 pid) {
    const QString marker = takenOverMarker(installerPath);
    QElapsedTimer clock;
    clock.start();
    for (;;) {
        // Looked at again after the installer was seen to end: it may have written it just before.
        const bool running = pid <= 0 || m_launcher->isRunning(pid);
        if (QFileInfo::exists(marker)) co_return HandOver::TookOver;
        if (!running) co_return HandOver::Ended;
        if (clock.elapsed() >= m_handOverWaitMs) co_return HandOver::NoAnswer;
        coro::Pause tick(kHandOverPollMs);
        co_await tick;
    }
}

QStringList UpdateService::clearEarlierDownloads() {
    static const QRegularExpression folderName(QStringLiteral("^brevolan-update-[A-Za-z0-9]{6}$"));
    // By its real path, as the processes' links name what they have open.
    const QString temp = QDir(QDir::tempPath()).canonicalPath();
    if (temp.isEmpty()) return {};
    const QString own = m_folder && m_folder->isValid() ? QDir(m_folder->path()).canonicalPath() : QString();
    const uid_t user = ::geteuid();
    // This user's folders of earlier updates, as they lie (a link is never one).
    QStringList candidates;
    const QStringList names = QDir(temp).entryList({QStringLiteral("brevolan-update-*")},
                                                   QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
    for (const QString &name : names) {
        if (candidates.size() >= kMaxEarlierDownloads) break;
        const QString path = QDir::cleanPath(temp + QLatin1Char('/') + name);
        struct stat info {};
        if (!folderName.match(name).hasMatch() || path == own ||
            ::lstat(QFile::encodeName(path).constData(), &info) != 0 || !S_ISDIR(info.st_mode) || info.st_uid != user)
            continue;
        candidates.append(path);
    }
    if (candidates.isEmpty()) return {};

    // In use: a process of this user has a file open in one (an installer still running from it,
    // a download being written) or works in it.
    QSet<QString> inUse;
    for (const QString &process : QDir(QStringLiteral("/proc")).entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        bool number = false;
        process.toLongLong(&number);
        struct stat info {};
        const QString base = QStringLiteral("/proc/") + process;
        if (!number || ::stat(QFile::encodeName(base).constData(), &info) != 0 || info.st_uid != user) continue;
        QStringList links{base + QStringLiteral("/cwd")};
        for (const QString &fd : QDir(base + QStringLiteral("/fd")).entryList(QDir::AllEntries | QDir::System | QDir::NoDotAndDotDot))
            links.append(base + QStringLiteral("/fd/") + fd);
        for (const QString &link : links) {
            const QString target = QFile::symLinkTarget(link);
            if (target.isEmpty()) continue;
            for (const QString &folder : candidates)
                if (target == folder || target.startsWith(folder + QLatin1Char('/'))) inUse.insert(folder);
        }
    }

    QStringList cleared;
    for (const QString &folder : candidates) {
        if (inUse.contains(folder)) continue;
        // Only what an update puts there, files: a folder holding a folder is left alone.
        const QFileInfoList entries =
            QDir(folder).entryInfoList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
        if (std::any_of(entries.cbegin(), entries.cend(), [](const QFileInfo &e) { return e.isDir() && !e.isSymLink(); }))
            continue;
        for (const QFileInfo &entry : entries) QFile::remove(entry.filePath()); // a link itself, not what it names
        if (QDir().rmdir(folder)) cleared.append(folder);
    }
    if (!cleared.isEmpty())
        diagnostic(QStringLiteral("Removed what earlier updates left: ") + cleared.join(QStringLiteral(", ")));
    return cleared;
}
