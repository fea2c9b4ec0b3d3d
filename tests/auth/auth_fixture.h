#pragma once
// Test environment of the sign-in: the fake back-office (api_fixture.h), a private local
// database for SyncService, a connectivity double and a fixed clock. Also bcrypt fixtures
// and a wait that hands back a task's failure.

#include <QCoroTask>
#include <QDateTime>
#include <QFile>
#include <QTemporaryDir>
#include <crypt.h>
#include <gtest/gtest.h>

#include <cstring>
#include <exception>
#include <memory>
#include <optional>
#include <stdexcept>

#include "support/api_fixture.h"
#include "support/fake_connectivity.h"
#include "services/sync/sync_service.h"

namespace auth_test {

// A bcrypt verifier of `plain` (cost 4: fast enough for tests).
inline QString bcryptHash(const QString &plain) {
    char salt[CRYPT_GENSALT_OUTPUT_SIZE];
    if (!crypt_gensalt_rn("$2b$", 4, nullptr, 0, salt, sizeof salt)) throw std::runtime_error("crypt_gensalt_rn failed");
    auto data = std::make_unique<crypt_data>();
    std::memset(data.get(), 0, sizeof(crypt_data));
    const QByteArray phrase = plain.toUtf8();
    const char *hash = crypt_r(phrase.constData(), salt, data.get());
    if (!hash || hash[0] == '*') throw std::runtime_error("crypt_r failed");
    return QString::fromLatin1(hash);
}

// QCoro::waitFor of this QCoro version never returns when the task throws: catch inside.
template <class T>
QCoro::Task<std::optional<T>> catching(QCoro::Task<T> task, std::exception_ptr *error) {
    try {
        co_return co_await task;
    } catch (...) {
        *error = std::current_exception();
    }
    co_return std::nullopt;
}

inline QCoro::Task<bool> catchingVoid(QCoro::Task<> task, std::exception_ptr *error) {
    try {
        co_await task;
    } catch (...) {
        *error = std::current_exception();
    }
    co_return true;
}

template <class T>
T wait(QCoro::Task<T> &&task) {
    std::exception_ptr error;
    std::optional<T> result = QCoro::waitFor(catching<T>(std::move(task), &error));
    if (error) std::rethrow_exception(error);
    return std::move(*result);
}

inline void wait(QCoro::Task<> &&task) {
    std::exception_ptr error;
    QCoro::waitFor(catchingVoid(std::move(task), &error));
    if (error) std::rethrow_exception(error);
}

// The text of what a task threw; empty when it did not throw.
template <class T>
QString thrownBy(QCoro::Task<T> &&task) {
    try {
        wait(std::move(task));
    } catch (const std::exception &e) {
        return QString::fromUtf8(e.what());
    }
    return {};
}

// Runs the event loop until `done` holds or the time runs out.
template <class F>
bool spinUntil(F done, int timeoutMs = 5000) {
    QDeadlineTimer deadline(timeoutMs);
    while (!done()) {
        if (deadline.hasExpired()) return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    }
    return true;
}

inline Json j(const char *text) { return Json::parse(text); }
inline std::string dumped(const Json &v) { return v.dump(); }

class AuthFixture : public ApiFixture {
protected:
    void SetUp() override {
        ApiFixture::SetUp();
        ASSERT_TRUE(dir.isValid());
        services.connectivity = &connectivity;
        SyncService::setDatabasePathForTesting(dir.filePath(QStringLiteral("brevolan_local.db")));
        wait(SyncService::init());
        sync().setClock([this] { return now; });
    }
    void TearDown() override {
        SyncService::resetInstanceForTesting();
        SyncService::setDatabasePathForTesting(QString());
        ApiFixture::TearDown();
    }

    SyncService &sync() { return SyncService::instance(); }
    std::optional<QString> pref(const QString &key) { return wait(StorageService::read(key)); }
    std::optional<QString> secret() { return wait(StorageService::secureRead()); }

    // Makes the device ready for offline work today: a valid credential, today's online
    // shift and filled product, customer and staff copies.
    void prepareOffline(Json staff) {
        wait(sync().setMeta(QStringLiteral("credential_expires_at"),
                            now.addDays(3).toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"))));
        wait(sync().setMeta(QStringLiteral("last_online_shift_date"), now.date().toString(QStringLiteral("yyyy-MM-dd"))));
        wait(sync().storeStaff(std::move(staff)));
        wait(sync().storeProducts(j(R"([{"product_id": 1, "product_name": "Roti", "stock": 3}])"), true));
        wait(sync().storeCustomers({j(R"({"id": 5, "name": "Ali", "owner_type": "santri"})")}));
    }

    QTemporaryDir dir;
    FakeConnectivity connectivity;
    QDateTime now{QDate(2025, 3, 4), QTime(7, 30)};
};

} // namespace auth_test
