#pragma once
// In-memory secure key store for tests.

#include <QHash>
#include <QString>
#include <stdexcept>

#include <platform/secure_store.h>

class FakeSecureStore : public platform::SecureStore {
public:
    QHash<QString, QString> entries;
    bool failReads = false;  // read throws
    bool failWrites = false; // write/remove/removeAll throw

    QCoro::Task<std::optional<QString>> read(const QString &key) override {
        if (failReads) throw std::runtime_error("secure store unavailable (test)");
        auto it = entries.constFind(key);
        if (it == entries.constEnd()) co_return std::nullopt;
        co_return *it;
    }
    QCoro::Task<> write(const QString &key, const QString &value) override {
        check();
        entries.insert(key, value);
        co_return;
    }
    QCoro::Task<> remove(const QString &key) override {
        check();
        entries.remove(key);
        co_return;
    }
    QCoro::Task<> removeAll() override {
        check();
        entries.clear();
        co_return;
    }

private:
    void check() const {
        if (failWrites) throw std::runtime_error("secure store unavailable (test)");
    }
};
