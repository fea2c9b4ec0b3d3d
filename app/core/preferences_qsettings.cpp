/*
 * Stores preferences through QSettings in an INI file that is created with owner-only permissions.
 * Each read or write first goes through ensureOpen(), which opens the file once and leaves
 * m_settings null on failure. Each change then passes through commit(), which writes it to disk
 * before the task completes. openStore() chooses between the test store and one shared user store,
 * and opens whichever it returns.
 */
#include "core/preferences_qsettings.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSettings>
#include <QStandardPaths>
#include <stdexcept>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

constexpr auto kOwnerOnly = QFileDevice::ReadOwner | QFileDevice::WriteOwner;

[[noreturn]] void fail(const QString &what) { throw std::runtime_error(what.toStdString()); }

} // namespace

QString QSettingsPreferences::defaultFilePath() {
    return QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) +
           QStringLiteral("/brevolan/preferences.ini");
}

QSettingsPreferences::QSettingsPreferences(QString filePath) : m_path(std::move(filePath)) {}

QSettingsPreferences::~QSettingsPreferences() = default;

// m_settings doubles as the "already open" flag, so it is set only after the folder and the file
// exist with their permissions.
void QSettingsPreferences::ensureOpen() {
    if (m_settings) return;
    const QFileInfo info(m_path);
    const QString dir = info.absolutePath();
    if (!QDir().exists(dir)) {
        if (!QDir().mkpath(dir)) fail(QStringLiteral("Folder preferensi tidak dapat dibuat: ") + dir);
        ::chmod(QFile::encodeName(dir).constData(), 0700);
    }
    // Create the file readable by the user only before anything is written into it.
    const QByteArray path = QFile::encodeName(m_path);
    // Without O_TRUNC an existing file keeps its contents. The mode given here counts only on
    // creation, so fchmod() also narrows a file that was already there with wider permissions.
    const int fd = ::open(path.constData(), O_WRONLY | O_CREAT | O_CLOEXEC, 0600);
    if (fd < 0) fail(QStringLiteral("File preferensi tidak dapat dibuka: ") + m_path);
    ::fchmod(fd, 0600);
    ::close(fd);
    m_settings = std::make_unique<QSettings>(m_path, QSettings::IniFormat);
    if (m_settings->status() != QSettings::NoError) {
        // Dropping the object makes the next call try the whole opening again instead of using a
        // store that could not be read.
        m_settings.reset();
        fail(QStringLiteral("File preferensi tidak dapat dibaca: ") + m_path);
    }
}

// Needs m_settings, so callers run ensureOpen() first. sync() comes before the status check
// because write errors show up only once the data is flushed.
void QSettingsPreferences::commit() {
    m_settings->sync();
    // QSettings may replace the file while syncing, so the owner-only permissions are applied
    // again after each write.
    QFile::setPermissions(m_path, kOwnerOnly);
    if (m_settings->status() != QSettings::NoError)
        fail(QStringLiteral("Preferensi tidak dapat disimpan: ") + m_path);
}

QCoro::Task<> QSettingsPreferences::open() {
    ensureOpen();
    co_return;
}

QCoro::Task<std::optional<QString>> QSettingsPreferences::getString(const QString &key) {
    ensureOpen();
    const QVariant v = m_settings->value(key);
    if (!v.isValid()) co_return std::nullopt;
    co_return v.toString();
}

QCoro::Task<std::optional<bool>> QSettingsPreferences::getBool(const QString &key) {
    ensureOpen();
    const QVariant v = m_settings->value(key);
    if (!v.isValid()) co_return std::nullopt;
    // Only the exact lower-case texts that setBool() writes count: "true" gives true, while "1" or
    // "True" gives nullopt, the same as an absent key.
    const QString t = v.toString();
    if (t == QLatin1String("true")) co_return true;
    if (t == QLatin1String("false")) co_return false;
    co_return std::nullopt;
}

QCoro::Task<> QSettingsPreferences::setString(const QString &key, const QString &value) {
    ensureOpen();
    m_settings->setValue(key, value);
    commit();
    co_return;
}

QCoro::Task<> QSettingsPreferences::setBool(const QString &key, bool value) {
    ensureOpen();
    m_settings->setValue(key, value ? QStringLiteral("true") : QStringLiteral("false"));
    commit();
    co_return;
}

QCoro::Task<> QSettingsPreferences::remove(const QString &key) {
    ensureOpen();
    m_settings->remove(key);
    commit();
    co_return;
}

QCoro::Task<> QSettingsPreferences::clear() {
    ensureOpen();
    m_settings->clear();
    commit();
    co_return;
}

namespace preferences {

namespace {
Preferences *testStore = nullptr;
} // namespace

QCoro::Task<Preferences *> openStore() {
    if (testStore) {
        // The pointer is copied before the await, so the store returned is the one that was opened
        // even if the hook changes meanwhile.
        Preferences *store = testStore;
        co_await store->open();
        co_return store;
    }
    // Built on the first call that reaches this line, so the default path is not computed while a
    // test store is set.
    static QSettingsPreferences userStore;
    co_await userStore.open();
    co_return &userStore;
}

void setStoreForTesting(Preferences *store) { testStore = store; }

} // namespace preferences
