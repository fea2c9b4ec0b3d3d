/*
 * Looks for the typeface in a search that leaves Idle once: an installed family or a checked copy
 * on disk ends it at once, while a download passes through Fetching to Loaded or Failed. A call to
 * font() starts the search through ensureStarted() and returns with whatever is there. Both the
 * disk and the download route end in loadBytes(), which registers the font and sets the family.
 * loaded() is emitted only when a download ends well, so a caller that finds the family already
 * there gets no signal.
 */
#include "core/ui/fira_code.h"

#include "core/utils/reply_limits.h"

#include <QCryptographicHash>
#include <QDebug>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QFontDatabase>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QSaveFile>
#include <QSslConfiguration>
#include <QStandardPaths>
#include <QWidget>

#include "brevolan_config.h"

namespace ui {

namespace {

const QString kFileName = QStringLiteral("FiraCode.ttf");

} // namespace

FiraCode &FiraCode::instance() {
    static FiraCode *provider = new FiraCode(buildSettings()); // lives as long as the process
    return *provider;
}

FiraCode::Settings FiraCode::buildSettings() {
    Settings s;
    s.url = QUrl(QStringLiteral(BREVOLAN_FIRA_CODE_URL));
    // Text that is not a number becomes 0, which turns off both the download and the use of a kept
    // copy.
    s.expectedLength = QByteArray(BREVOLAN_FIRA_CODE_LENGTH).trimmed().toLongLong();
    s.sha256Hex = QByteArray(BREVOLAN_FIRA_CODE_SHA256).trimmed();
    return s;
}

FiraCode::FiraCode(Settings settings, QObject *parent) : QObject(parent), m_settings(std::move(settings)) {
    // toHex() gives lower-case digits, so the expected digest is lowered once here for the plain
    // comparison in matchesExpected().
    m_settings.sha256Hex = m_settings.sha256Hex.trimmed().toLower();
}

FiraCode::~FiraCode() {
    // abort() emits finished(), so onFetched() still takes its failure path while the members
    // exist.
    if (m_reply) m_reply->abort();
}

QString FiraCode::cachedFilePath() const {
    QString folder = m_settings.cacheFolder;
    if (folder.isEmpty())
        folder = QStandardPaths::writableLocation(QStandardPaths::AppDataLocation) + QStringLiteral("/fonts");
    return QDir(folder).filePath(kFileName);
}

bool FiraCode::matchesExpected(const QByteArray &bytes) const {
    // A SHA-256 digest has 64 hex digits. Without a length and a full digest nothing matches, and
    // bytes of another length are turned down before the hash is computed.
    if (m_settings.expectedLength <= 0 || m_settings.sha256Hex.size() != 64) return false;
    if (bytes.size() != m_settings.expectedLength) return false;
    return QCryptographicHash::hash(bytes, QCryptographicHash::Sha256).toHex() == m_settings.sha256Hex;
}

bool FiraCode::canFetch() const {
    return m_settings.url.isValid() && m_settings.url.scheme() == QLatin1String("https") &&
           !m_settings.url.host().isEmpty() && m_settings.expectedLength > 0 && m_settings.sha256Hex.size() == 64;
}

void FiraCode::ensureStarted() {
    if (m_state != State::Idle) return;
    if (!m_settings.systemFamily.isEmpty() && QFontDatabase::hasFamily(m_settings.systemFamily)) {
        m_family = m_settings.systemFamily;
        m_state = State::Loaded;
        return;
    }
    // A copy that is absent, rejected or not loadable as a font falls through to the download.
    if (loadCached()) return;
    if (!canFetch()) {
        // Set directly and not through fail(): with no download configured there is neither a
        // warning nor a failed() signal.
        m_state = State::Failed;
        m_failure = QStringLiteral("Fira Code is not installed and no download is configured");
        return;
    }
    fetch();
}

bool FiraCode::loadCached() {
    const QString path = cachedFilePath();
    QFile file(path);
    if (!file.exists()) return false;
    // Without an expected length and digest the copy cannot be checked: left alone, not loaded.
    if (m_settings.expectedLength <= 0 || m_settings.sha256Hex.size() != 64) return false;
    // The kept copy is checked again: a file changed on disk is removed, never loaded.
    bool good = file.size() == m_settings.expectedLength && file.open(QIODevice::ReadOnly);
    // Filled only when the size on disk fits, so a file of another length is never read into
    // memory.
    QByteArray bytes;
    if (good) {
        bytes = file.readAll();
        file.close();
        good = matchesExpected(bytes);
    }
    if (!good) {
        // A wrong size, a file that does not open and a wrong digest all end here; ensureStarted()
        // then goes on to the download.
        QFile::remove(path);
        return false;
    }
    return loadBytes(bytes);
}

bool FiraCode::loadBytes(const QByteArray &bytes) {
    // The id is -1 when the data is not a usable font. The state changes only on success, so after
    // false the caller can try another source.
    const int id = QFontDatabase::addApplicationFontFromData(bytes);
    const QStringList families = id < 0 ? QStringList() : QFontDatabase::applicationFontFamilies(id);
    if (families.isEmpty()) return false;
    m_family = families.first();
    m_state = State::Loaded;
    return true;
}

void FiraCode::fetch() {
    m_state = State::Fetching;
    if (!m_network) m_network = new QNetworkAccessManager(this);
    QNetworkRequest request(m_settings.url);
    // This is a copy of the default configuration, so the extra certificates count for this
    // request alone.
    QSslConfiguration tls = QSslConfiguration::defaultConfiguration();
    tls.setPeerVerifyMode(QSslSocket::VerifyPeer);
    if (!m_settings.extraCaCertificates.isEmpty())
        tls.setCaCertificates(tls.caCertificates() + m_settings.extraCaCertificates);
    request.setSslConfiguration(tls);
    // Redirects are followed, but not from https down to http.
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::NoLessSafeRedirectPolicy);
    request.setTransferTimeout(m_settings.timeoutMs);
    m_reply = m_network->get(request);
    // No more than the expected bytes are ever taken in, nor for longer than the deadline.
    net::limitReply(m_reply, m_settings.expectedLength, m_settings.deadlineMs);
    connect(m_reply, &QNetworkReply::finished, this, &FiraCode::onFetched);
}

void FiraCode::onFetched() {
    QNetworkReply *reply = m_reply;
    // Cleared first, so the destructor does not abort a reply that is done. The reply is still
    // emitting finished() here, hence deleteLater() instead of a direct delete.
    m_reply = nullptr;
    if (!reply) return;
    reply->deleteLater();
    const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    // A reply without an error can still carry another success status, such as 204, so 200 is
    // asked for as well.
    if (reply->error() != QNetworkReply::NoError || status != 200) {
        fail(QStringLiteral("download failed: %1").arg(reply->errorString()));
        return;
    }
    // The extra byte shows a body that is too long: with 1000 bytes expected, up to 1001 are read
    // and the size comparison fails.
    const QByteArray bytes = reply->read(m_settings.expectedLength + 1);
    if (!matchesExpected(bytes)) {
        fail(QStringLiteral("download does not match the expected length and digest"));
        return;
    }
    const QString path = cachedFilePath();
    QDir().mkpath(QFileInfo(path).absolutePath());
    QSaveFile out(path); // a temporary file beside it, renamed into place on commit
    // When a step fails, the uncommitted QSaveFile drops its temporary file and an earlier file at
    // the path stays as it was.
    const bool kept = out.open(QIODevice::WriteOnly) && out.write(bytes) == bytes.size() && out.commit();
    // A stored copy is read back and checked like on the next start. If it could not be stored,
    // the bytes checked above are loaded from memory, and the next run downloads again.
    if (kept ? loadCached() : loadBytes(bytes)) {
        if (!kept) qWarning() << "Fira Code could not be kept in" << path;
        emit loaded(m_family);
        return;
    }
    fail(QStringLiteral("the downloaded typeface could not be loaded"));
}

// Ends the search for this run, since ensureStarted() acts only in the Idle state.
void FiraCode::fail(const QString &reason) {
    m_state = State::Failed;
    m_failure = reason;
    qWarning().noquote() << "Fira Code:" << reason << "- figures stay in the default typeface";
    emit failed(reason);
}

QFont FiraCode::font(const QFont &base, QFont::Weight weight) {
    // The search can end inside this call, so even the first caller may get the family.
    ensureStarted();
    QFont f(base);
    f.setWeight(weight);
    // The text face stays behind Fira Code: whatever Fira Code cannot draw falls back to it
    // (tabular figures too), never to the system's substitute for a monospace family.
    if (m_state == State::Loaded) f.setFamilies(figureFamilies(base));
    return f;
}

QStringList FiraCode::figureFamilies(const QFont &base) const {
    // With "Fira Code" loaded and a base listing "Inter", the result is "Fira Code", "Inter".
    // Names already in the list are skipped, so applying the font again to the same widget does
    // not make the list grow.
    QStringList families{m_family};
    for (const QString &family : base.families())
        if (!families.contains(family)) families << family;
    if (base.families().isEmpty() && !base.family().isEmpty() && !families.contains(base.family())) families << base.family();
    return families;
}

namespace {

// Marks a widget whose style sheet was set below: a later call may replace that sheet, while one
// set by the screen is left alone.
const char *kOwnSheet = "firaCodeSheet";

// The families and weight on the widget. The application's style sheet names its text font
// for every widget, which would win over setFont: a widget without a style sheet of its own
// gets one naming the families (Fira Code, then the text face).
void setFigureFont(QWidget *widget, const QFont &font, bool loaded) {
    widget->setFont(font);
    if (!loaded) return;
    if (!widget->styleSheet().isEmpty() && !widget->property(kOwnSheet).toBool()) return;
    QStringList quoted;
    // The quotes keep a family name with spaces together as one name.
    for (const QString &family : font.families()) quoted << QLatin1Char('"') + family + QLatin1Char('"');
    widget->setProperty(kOwnSheet, true);
    widget->setStyleSheet(QStringLiteral("font-family: %1;").arg(quoted.join(QStringLiteral(", "))));
}

} // namespace

void FiraCode::applyTo(QWidget *widget, QFont::Weight weight) {
    if (!widget) return;
    setFigureFont(widget, font(widget->font(), weight), isLoaded());
    // Loaded and Failed are final, so only a running download can still change the widget's font.
    if (m_state != State::Fetching) return;
    QPointer<QWidget> target(widget);
    // The widget is the connection's context, so the connection goes when the widget does. The
    // base font is read again when the signal comes, which keeps a size set in the meantime; the
    // weight is the one given to this call.
    connect(
        this, &FiraCode::loaded, widget,
        [this, target, weight] {
            if (target) setFigureFont(target, font(target->font(), weight), isLoaded());
        },
        Qt::SingleShotConnection);
}

} // namespace ui
