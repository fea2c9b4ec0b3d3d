#pragma once
// Fira Code, the typeface of the report figures (counts, dates, amounts). It is not among
// the bundled assets; the one provider of the process finds it, in this order:
//
//   1. the installed family "Fira Code" (Debian's fonts-firacode);
//   2. the copy kept in the application-data folder ("fonts/FiraCode.ttf"), read whole and
//      checked against the expected length and SHA-256 before it is loaded;
//   3. one download per run from the URL fixed into the build (BREVOLAN_FIRA_CODE_URL with
//      BREVOLAN_FIRA_CODE_LENGTH and BREVOLAN_FIRA_CODE_SHA256): HTTPS only, certificates
//      verified, no more bytes than expected, checked, written through a temporary file and
//      renamed into place, then loaded as in 2. Without a URL, a length and a digest nothing
//      is ever fetched.
//
// Nothing waits for it: until it has loaded, or when it cannot be had, font() gives the
// default typeface (the base font with the weight asked for). Screens that want the family
// once it arrives listen to loaded() and build their figures again, or use applyTo().
//
//     auto &fira = ui::FiraCode::instance();
//     label->setFont(fira.font(label->font(), QFont::DemiBold));   // starts the search
//     connect(&fira, &ui::FiraCode::loaded, this, [this] { rebuild(); });
//     fira.applyTo(label, QFont::Bold);                             // now, or when it loads

#include <QByteArray>
#include <QFont>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QSslCertificate>
#include <QString>
#include <QStringList>
#include <QUrl>

class QNetworkAccessManager;
class QNetworkReply;
class QWidget;

namespace ui {

class FiraCode : public QObject {
    Q_OBJECT
public:
    struct Settings {
        QString systemFamily = QStringLiteral("Fira Code"); // empty: an installed family is not used
        QUrl url;                   // empty: never fetched
        qint64 expectedLength = 0;  // bytes; 0: never fetched
        QByteArray sha256Hex;       // lower- or upper-case hex; empty: never fetched
        QString cacheFolder;        // empty: <application data>/fonts
        int timeoutMs = 30000;      // without a byte
        int deadlineMs = 120000;    // the whole download, however steadily its bytes come
        QList<QSslCertificate> extraCaCertificates; // trusted besides the system's (tests)
    };

    enum class State { Idle, Fetching, Loaded, Failed };

    // The provider of the process, with the build's settings.
    static FiraCode &instance();
    // The settings fixed into the build.
    static Settings buildSettings();

    explicit FiraCode(Settings settings, QObject *parent = nullptr);
    ~FiraCode() override;

    // Starts the search when it has not started yet; the installed family and the kept copy
    // are taken at once, a download runs in the background. Later calls do nothing: one
    // attempt per run.
    void ensureStarted();

    State state() const { return m_state; }
    bool isLoaded() const { return m_state == State::Loaded; }
    // The loaded family; empty until then.
    QString family() const { return m_family; }
    // Why the last attempt failed (for logs); empty otherwise.
    QString failureReason() const { return m_failure; }
    // Where the downloaded copy is kept.
    QString cachedFilePath() const;

    // `base` with the weight, in Fira Code once loaded (with base's family behind it for
    // anything Fira Code lacks); until then, or without it, in base's own family. Starts the
    // search.
    QFont font(const QFont &base, QFont::Weight weight);
    // Sets the widget's font now, and again when the family loads later.
    void applyTo(QWidget *widget, QFont::Weight weight);

    // Whether `bytes` are the expected file (length and digest).
    bool matchesExpected(const QByteArray &bytes) const;

signals:
    void loaded(const QString &family);
    void failed(const QString &reason);

private:
    QStringList figureFamilies(const QFont &base) const;
    bool canFetch() const;
    bool loadCached();
    bool loadBytes(const QByteArray &bytes);
    void fetch();
    void onFetched();
    void fail(const QString &reason);

    Settings m_settings;
    State m_state = State::Idle;
    QString m_family;
    QString m_failure;
    QNetworkAccessManager *m_network = nullptr;
    QPointer<QNetworkReply> m_reply;
};

} // namespace ui
