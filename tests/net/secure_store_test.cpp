// The Linux secure store against a real Secret Service (run under scripts/with-keyring).

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <gtest/gtest.h>

#include "support/await_task.h"

#include "secure_store_linux.h"

namespace {

// The connection is checked first because interface() is null on a disconnected bus. Only a name
// that currently has an owner counts, so a service that could be started on demand but is not
// running gives false and the test is skipped.
bool secretServiceRunning() {
    QDBusConnection bus = QDBusConnection::sessionBus();
    return bus.isConnected() && bus.interface()->isServiceRegistered(QStringLiteral("org.freedesktop.secrets"));
}

TEST(LinuxSecureStore, ReadWriteDeleteThroughTheKeyring) {
    if (!secretServiceRunning())
        GTEST_SKIP() << "no Secret Service on the session bus (run under scripts/with-keyring)";
    // The process id sets this run's name apart from other runs, which the first read relies on to
    // find nothing.
    platform::LinuxSecureStore store(QStringLiteral("brevolan-test-%1").arg(QCoreApplication::applicationPid()));

    // A missing key is an ordinary result: reading gives nullopt and removing does not throw.
    EXPECT_EQ(awaitTask(store.read(QStringLiteral("auth_token"))), std::nullopt);
    EXPECT_NO_THROW(awaitTask(store.remove(QStringLiteral("auth_token"))));

    // The ü shows that text outside ASCII comes back intact.
    awaitTask(store.write(QStringLiteral("auth_token"), QStringLiteral("tok-ü-123")));
    EXPECT_EQ(awaitTask(store.read(QStringLiteral("auth_token"))), std::optional<QString>(QStringLiteral("tok-ü-123")));
    // Writing an existing key replaces its value.
    awaitTask(store.write(QStringLiteral("auth_token"), QStringLiteral("offline")));
    EXPECT_EQ(awaitTask(store.read(QStringLiteral("auth_token"))), std::optional<QString>(QStringLiteral("offline")));

    awaitTask(store.remove(QStringLiteral("auth_token")));
    EXPECT_EQ(awaitTask(store.read(QStringLiteral("auth_token"))), std::nullopt);

    // Two keys, so that removeAll() has to clear more than the usual entry.
    awaitTask(store.write(QStringLiteral("auth_token"), QStringLiteral("a")));
    awaitTask(store.write(QStringLiteral("other"), QStringLiteral("b")));
    awaitTask(store.removeAll());
    EXPECT_EQ(awaitTask(store.read(QStringLiteral("auth_token"))), std::nullopt);
    EXPECT_EQ(awaitTask(store.read(QStringLiteral("other"))), std::nullopt);

    // Registered as platform service 3.
    platform::Services services;
    platform::registerSecureStore(services);
    EXPECT_NE(services.secureStore, nullptr);
}

} // namespace
