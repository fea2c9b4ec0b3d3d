#pragma once
// Self-update: asks the back-office whether a newer build is offered, downloads
// the installer with its detached signature into a private temporary folder,
// checks the signature against the publisher key fixed into the build and the
// version the signed installer carries against the offer, starts the installer
// and ends the program.

#include <QCoroTask>
#include <QObject>
#include <QString>
#include <functional>
#include <memory>
#include <optional>

class QNetworkAccessManager;
class QNetworkReply;
class QNetworkRequest;
class QTemporaryDir;
class ProcessLauncher;

// Why this user's copy cannot be installed on this machine: the installer puts it into
// ${XDG_DATA_HOME:-~/.local/share}/brevolan/versions, which must take files, let a program placed
// there run (a home mounted noexec does not) and have room for it.
struct InstallBlocker {
    enum class Kind { NotWritable, CannotRun, NoRoom };
    Kind kind = Kind::NotWritable;
    QString folder;
    QString reason;          // NotWritable: the system's words ("Read-only file system"); CannotRun:
                             // the system's words where the folder keeps no file modes (FAT), else empty
    qint64 freeBytes = 0;    // NoRoom
    qint64 neededBytes = 0;  // NoRoom
    QString package;         // the release's Debian package, which IT installs instead

    // "programs cannot run from /home/k/.local/share/brevolan/versions: ..."
    QString text() const;
    // What takes it away: room freed in the folder (NoRoom, shortBytes() at least), else the
    // release's package installed by IT.
    QString remedy() const;
    // NoRoom: how many bytes more the folder must have free.
    qint64 shortBytes() const { return neededBytes > freeBytes ? neededBytes - freeBytes : 0; }
};

// One offer of the back-office.
struct UpdateInfo {
    QString version;
    qint64 buildNumber = 0;
    QString releaseNotes;
    std::optional<QString> downloadUrl;
    QString fileName;
    bool isUpdateAvailable = false;
};

class UpdateService : public QObject {
    Q_OBJECT
public:
    // The one service of the process, created on first use.
    static UpdateService &instance();

    // The offer of the back-office (also when it is not newer), or none. Never throws. While the
    // machine's updates are held (updatesHeld) no offer counts as newer.
    QCoro::Task<std::optional<UpdateInfo>> checkForUpdate();

    // Downloads `url` as `fileName` (a plain base name) into the private update
    // folder, with the installer's detached signature beside it (`fileName`.sig).
    // `onProgress` gets the fraction done (0..1) while the total size is known.
    // Gives the installer's path, or none after writing "Download error: ..."; a failed
    // download deletes the folder with whatever it wrote.
    QCoro::Task<std::optional<QString>> downloadUpdate(const QString &url, const QString &fileName,
                                                       std::function<void(double)> onProgress = {});

    // What the user is told beside the failure of the last check or download, where the failure
    // says more than that it failed: the server's certificate refused for its dates, with the
    // computer's date (tls::dateRefusalMessage). Empty otherwise.
    QString failureForUser() const { return m_failureForUser; }

    // Verifies the installer's signature, then the version it carries (installerVersion): it
    // must be the build `offer` names and newer than the running one, so that a file server can
    // neither roll the program back to an older signed build nor send it round in a loop. Starts
    // it detached through the shell (kInstallerShell, the installer as its first argument, so
    // that it runs from a temporary folder mounted noexec too) with "/SILENT"
    // "/CLOSEAPPLICATIONS" "/RESTARTAPPLICATIONS" and ends the process with exit code 0 once the
    // installer has taken the update over (takenOverMarker): an installer that ends before that,
    // or has not taken it over within kHandOverWaitMs, is a failure, and the program goes on. Before
    // that it checks that the installer can install this user's copy (installBlocker): when it
    // cannot, the program does not end for an installer that would fail after it, and `blocked`
    // gets why. Gives false after writing "Failed to apply update: ..." when anything fails,
    // deleting the installer's private folder; the program then keeps running.
    QCoro::Task<bool> applyUpdate(const QString &filePath, UpdateInfo offer,
                                  std::optional<InstallBlocker> *blocked = nullptr);

    // Why `offer` could not be installed here, as far as that is known before its download, or
    // none: this user's copy folder must take files and run a program (installBlocker); its room
    // is known only once the installer's header names the size. Writes "Update not downloaded:
    // ..." when it could not. None too for an offer whose version names no package: its
    // installer's own version is checked after the download.
    QCoro::Task<std::optional<InstallBlocker>> offerBlocker(UpdateInfo offer);

    // Why the installer could not install this user's copy of `neededBytes` here, or none: its
    // folder (userCopyFolder()/versions, made when missing) must take files, run a tiny program
    // placed there and hold `neededBytes`. Leaves nothing behind.
    QCoro::Task<std::optional<InstallBlocker>> installBlocker(qint64 neededBytes);

    // ${XDG_DATA_HOME:-$HOME/.local/share}/brevolan, where the installer puts this user's copy (a
    // relative XDG_DATA_HOME counts as unset, as the installer reads it); empty without an
    // absolute HOME.
    QString userCopyFolder() const;

    // The bytes the installed program takes, as the installer's header says (its line
    // UNPACKED_SIZE=<bytes>), or none.
    static std::optional<qint64> installerUnpackedSize(const QString &filePath);

    // The file name of a release's Debian package: "brevolan_0.1.1~rc+19_amd64.deb".
    static QString debianPackageName(const QString &version, qint64 build);

    // The shell that runs the installer (a shell script: its first line names it).
    static constexpr const char *kInstallerShell = "/bin/bash";

    // The file a started installer writes beside itself once it has taken the update over (its
    // archive whole, the version one this machine takes): from then on a failed or killed install
    // starts the copy that ran before again, so the program may end.
    static QString takenOverMarker(const QString &installerPath);
    // How long the program waits, running, for that.
    static constexpr int kHandOverWaitMs = 60 * 1000;

    // Deletes what updates of this user left in the temporary folder (a killed installer's private
    // brevolan-update-* folder with the installer in it): folders of this user only, none that a
    // process still has a file open in or works in, never following a link. Gives the folders
    // deleted.
    QStringList clearEarlierDownloads();

    // The product version an installer of this program carries in its header, the line
    // VERSION='<version text>+<build>' before its archive: the version text and the build, or
    // none when the file is no such installer (also when it does not start with kInstallerShell).
    static std::optional<std::pair<QString, qint64>> installerVersion(const QString &filePath);

    // True while the file /etc/brevolan/hold exists: the machine stays at the package's version
    // (the launcher then starts the package's copy only), so no update is offered.
    bool updatesHeld() const;

    // The newer-than rule: the first three numeric positions of the versions,
    // then the build numbers when both are above 0.
    static bool isNewer(qint64 currentBuild, const QString &currentVersion, qint64 candidateBuild,
                        const QString &candidateVersion);

    // The platform name sent with the check and used for the per-platform override.
    static QString platformName();

    // True for a plain base name: not empty, no separator, not "." or "..",
    // not hidden (leading "."), no control characters.
    static bool isPlainFileName(const QString &name);

    // Checks `signature` (raw, over the SHA-256 of the file) with the PEM public key.
    // Gives an empty text when it holds, else the reason.
    static QString verifySignature(const QString &filePath, const QByteArray &signature,
                                   const QByteArray &publicKeyPem);

    // The running program's version text and build number.
    std::pair<QString, qint64> runningVersion() const;

    // Where applyUpdate starts the installer and ends the process (the system launcher by default).
    void setProcessLauncher(ProcessLauncher *launcher);

    // Test hooks.
    void setPublicKeyPemForTesting(std::optional<QByteArray> pem);
    void setRunningVersionForTesting(std::optional<std::pair<QString, qint64>> version);
    void setHoldFileForTesting(std::optional<QString> path);
    void setUserCopyFolderForTesting(std::optional<QString> path);
    void setTimeoutsForTesting(int connectMs, int receiveMs);
    void setHandOverWaitForTesting(int ms);
    void resetNetworkForTesting(); // drops kept-alive connections of earlier tests
    QString downloadFolderForTesting();

private:
    UpdateService();
    ~UpdateService() override;

    QCoro::Task<std::optional<UpdateInfo>> fetchOtaFromBaseUrl(qint64 currentBuild, const QString &currentVersion);
    QCoro::Task<std::optional<QString>> downloadInto(const QString &url, const QString &fileName,
                                                     std::function<void(double)> onProgress);
    // Deletes the private folder with its files, unless a download is still writing into it.
    void discardFolder();
    // How a started installer answered: it took the update over, it ended without, or it did
    // not answer within the wait (still running without taking it over: stopped, or hung).
    enum class HandOver { TookOver, Ended, NoAnswer };
    // Waits, for at most the hand-over wait (kHandOverWaitMs), until the installer started as
    // process `pid` from `installerPath` has taken the update over.
    QCoro::Task<HandOver> installerTookOver(const QString &installerPath, qint64 pid);
    static void discardFolderAtExit();
    QNetworkRequest makeRequest(const QUrl &url) const;
    // A GET with the connect time-out and the reply's limits (net::limitReply).
    QNetworkReply *startGet(const QUrl &url, qint64 maxBodyBytes, int deadlineMs);
    QString privateFolder(QString *error);
    QByteArray publicKeyPem() const;

    QNetworkAccessManager *m_network = nullptr;
    ProcessLauncher *m_launcher = nullptr;
    std::unique_ptr<QTemporaryDir> m_folder;
    int m_activeDownloads = 0;
    std::optional<QByteArray> m_testKey;
    std::optional<std::pair<QString, qint64>> m_testVersion;
    std::optional<QString> m_testHoldFile;
    std::optional<QString> m_testUserCopyFolder;
    int m_connectTimeoutMs = 15000;
    int m_receiveTimeoutMs = 30000;
    int m_handOverWaitMs = kHandOverWaitMs;
    QString m_failureForUser;
};
