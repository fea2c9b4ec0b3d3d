#pragma once
// Platform service 3: the secure key store (the system keyring). Failures are thrown as
// std::runtime_error with a readable text; a value is never written to a plain file instead.

#include <QCoroTask>
#include <QString>
#include <optional>

namespace platform {

class SecureStore {
public:
    virtual ~SecureStore() = default;
    // nullopt when there is no such entry.
    virtual QCoro::Task<std::optional<QString>> read(const QString &key) = 0;
    virtual QCoro::Task<> write(const QString &key, const QString &value) = 0;
    // Deleting an absent entry is no error.
    virtual QCoro::Task<> remove(const QString &key) = 0;
    virtual QCoro::Task<> removeAll() = 0;
};

} // namespace platform
