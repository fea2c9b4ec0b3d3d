#pragma once
// In-memory preferences store for tests.

#include <QHash>
#include <QString>
#include <QVariant>
#include <stdexcept>

#include "core/preferences.h"

class FakePreferences : public Preferences {
public:
    QHash<QString, QVariant> values; // QString or bool
    bool failWrites = false;         // every write/remove/clear throws
    int openCount = 0;
    int writeCount = 0;

    QCoro::Task<> open() override {
        ++openCount;
        co_return;
    }
    QCoro::Task<std::optional<QString>> getString(const QString &key) override {
        auto it = values.constFind(key);
        if (it == values.constEnd() || it->typeId() != QMetaType::QString) co_return std::nullopt;
        co_return it->toString();
    }
    QCoro::Task<std::optional<bool>> getBool(const QString &key) override {
        auto it = values.constFind(key);
        if (it == values.constEnd() || it->typeId() != QMetaType::Bool) co_return std::nullopt;
        co_return it->toBool();
    }
    QCoro::Task<> setString(const QString &key, const QString &value) override {
        check();
        values.insert(key, value);
        ++writeCount;
        co_return;
    }
    QCoro::Task<> setBool(const QString &key, bool value) override {
        check();
        values.insert(key, value);
        ++writeCount;
        co_return;
    }
    QCoro::Task<> remove(const QString &key) override {
        check();
        values.remove(key);
        co_return;
    }
    QCoro::Task<> clear() override {
        check();
        values.clear();
        co_return;
    }

private:
    void check() const {
        if (failWrites) throw std::runtime_error("preferences store unavailable (test)");
    }
};
