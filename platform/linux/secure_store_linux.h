#pragma once
// The secure key store on Linux: qtkeychain over the Secret Service (gnome-keyring, KWallet).
// Without a Secret Service every operation fails with a clear error; nothing is ever written
// to a plain file instead.

#include <QString>

#include <platform/secure_store.h>
#include <platform/services.h>

namespace platform {

class LinuxSecureStore : public SecureStore {
public:
    // Entries are kept under this service name in the keyring.
    explicit LinuxSecureStore(QString serviceName = QStringLiteral("brevolan"));

    QCoro::Task<std::optional<QString>> read(const QString &key) override;
    QCoro::Task<> write(const QString &key, const QString &value) override;
    QCoro::Task<> remove(const QString &key) override;
    QCoro::Task<> removeAll() override;

private:
    QCoro::Task<> writeRaw(const QString &key, const QString &value);
    QCoro::Task<> removeRaw(const QString &key);
    QCoro::Task<QStringList> knownKeys();
    QCoro::Task<> rememberKey(const QString &key, bool present);

    QString m_service;
};

// Registers the process-wide Linux secure store as platform service 3.
void registerSecureStore(Services &services);

} // namespace platform
