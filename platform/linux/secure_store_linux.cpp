/*
 * Keeps strings in the system keyring, running one QKeychain job for each access: makeJob builds
 * it, run awaits its end and the caller checks its error. The keyring entries are joined by an
 * index, a JSON array of key names under kIndexKey in the same service, which write and remove
 * update after the entry itself. A missing entry is an empty result for a read and a success for a
 * delete; other errors leave through fail as exceptions.
 */
#include "secure_store_linux.h"

#include <QCoroSignal>
#include <QJsonArray>
#include <QJsonDocument>
#include <QTimer>
#include <memory>
#include <stdexcept>

#include <qt6keychain/keychain.h>

namespace platform {

namespace {

// Keys written through this store, so that removeAll() can find them again.
const QString kIndexKey = QStringLiteral("__brevolan_keys");

// The awaiting coroutine can resume from within the job's finished signal, so a plain delete could
// destroy the job while it is still emitting.
struct JobDeleter {
    void operator()(QKeychain::Job *job) const { job->deleteLater(); }
};
template <typename T> using JobPtr = std::unique_ptr<T, JobDeleter>;

template <typename T> JobPtr<T> makeJob(const QString &service, const QString &key) {
    JobPtr<T> job(new T(service));
    // JobPtr owns the job. With auto-delete on, the job would also delete itself after finishing,
    // while its error and text are still to be read.
    job->setAutoDelete(false);
    job->setInsecureFallback(false); // never a plain file
    job->setKey(key);
    return job;
}

// Starts the job once the wait for its end is in place, then waits for it.
QCoro::Task<> run(QKeychain::Job *job) {
    // The job is also the timer's context object, so the start is dropped if the job is destroyed
    // first.
    QTimer::singleShot(0, job, [job] { job->start(); });
    co_await qCoro(job, &QKeychain::Job::finished);
}

[[noreturn]] void fail(const char *action, const QKeychain::Job &job) {
    const QString text = QStringLiteral("Penyimpanan kunci aman tidak tersedia (%1): %2 [%3]")
                             .arg(QString::fromLatin1(action), job.errorString())
                             .arg(int(job.error()));
    throw std::runtime_error(text.toStdString());
}

} // namespace

LinuxSecureStore::LinuxSecureStore(QString serviceName) : m_service(std::move(serviceName)) {}

QCoro::Task<std::optional<QString>> LinuxSecureStore::read(const QString &key) {
    auto job = makeJob<QKeychain::ReadPasswordJob>(m_service, key);
    co_await run(job.get());
    if (job->error() == QKeychain::EntryNotFound) co_return std::nullopt;
    if (job->error() != QKeychain::NoError) fail("read", *job);
    co_return job->textData();
}

QCoro::Task<> LinuxSecureStore::writeRaw(const QString &key, const QString &value) {
    auto job = makeJob<QKeychain::WritePasswordJob>(m_service, key);
    job->setTextData(value);
    co_await run(job.get());
    if (job->error() != QKeychain::NoError) fail("write", *job);
}

QCoro::Task<> LinuxSecureStore::removeRaw(const QString &key) {
    auto job = makeJob<QKeychain::DeletePasswordJob>(m_service, key);
    co_await run(job.get());
    if (job->error() != QKeychain::NoError && job->error() != QKeychain::EntryNotFound) fail("delete", *job);
}

QCoro::Task<QStringList> LinuxSecureStore::knownKeys() {
    const auto text = co_await read(kIndexKey);
    QStringList keys;
    if (!text) co_return keys;
    for (const QJsonValue &v : QJsonDocument::fromJson(text->toUtf8()).array())
        if (v.isString()) keys.append(v.toString());
    co_return keys;
}

QCoro::Task<> LinuxSecureStore::rememberKey(const QString &key, bool present) {
    QStringList keys = co_await knownKeys();
    // Nothing is written when the index already agrees, so overwriting a known key leaves the
    // index alone and lists the key once.
    if (keys.contains(key) == present) co_return;
    if (present) keys.append(key);
    else keys.removeAll(key);
    co_await writeRaw(kIndexKey, QString::fromUtf8(QJsonDocument(QJsonArray::fromStringList(keys)).toJson(QJsonDocument::Compact)));
}

QCoro::Task<> LinuxSecureStore::write(const QString &key, const QString &value) {
    co_await writeRaw(key, value);
    co_await rememberKey(key, true);
}

QCoro::Task<> LinuxSecureStore::remove(const QString &key) {
    co_await removeRaw(key);
    co_await rememberKey(key, false);
}

QCoro::Task<> LinuxSecureStore::removeAll() {
    const QStringList keys = co_await knownKeys();
    for (const QString &key : keys) co_await removeRaw(key);
    // The index goes last: if a removal above throws, it still lists the keys and the call can be
    // repeated.
    co_await removeRaw(kIndexKey);
}

void registerSecureStore(Services &services) {
    // Services receives a bare pointer, so the store is static and outlives this call.
    static LinuxSecureStore store;
    services.secureStore = &store;
    services.registered.push_back("secure_store");
}

} // namespace platform
