// Without a Secret Service the secure store fails clearly and writes no plain file.
// Own program: the session bus is chosen before anything in the process connects to it.

#include <QDirIterator>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include "support/await_task.h"

#include "secure_store_linux.h"

namespace {

// A private session bus that activates nothing (no service folders).
class BareSessionBus {
public:
    // Writes a bus configuration into dir, launches dbus-daemon on it and keeps the address it
    // prints. A false return covers an unwritable file, a daemon that does not start or stays
    // silent for five seconds, and a blank address. The socket is also created under dir, so dir
    // must exist and outlast the daemon.
    bool start(const QString &dir) {
        const QString config = dir + QStringLiteral("/bus.conf");
        QFile f(config);
        if (!f.open(QIODevice::WriteOnly))
            return false;
        f.write("<!DOCTYPE busconfig PUBLIC \"-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN\"\n"
                " \"http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd\">\n"
                "<busconfig><type>session</type><listen>unix:dir=" +
                dir.toUtf8() +
                "</listen><auth>EXTERNAL</auth>"
                "<policy context=\"default\"><allow send_destination=\"*\" eavesdrop=\"true\"/>"
                "<allow eavesdrop=\"true\"/><allow own=\"*\"/></policy></busconfig>\n");
        f.close();
        // With --nofork the daemon stays a direct child, so kill() in the destructor reaches it.
        // The socket name under dir is picked at startup, which is why the address has to be read
        // back from standard output.
        m_daemon.start(QStringLiteral("dbus-daemon"),
                       {QStringLiteral("--config-file=") + config, QStringLiteral("--nofork"),
                        QStringLiteral("--print-address=1")});
        if (!m_daemon.waitForStarted(5000) || !m_daemon.waitForReadyRead(5000))
            return false;
        address = QString::fromUtf8(m_daemon.readLine()).trimmed();
        return !address.isEmpty();
    }
    ~BareSessionBus() {
        m_daemon.kill();
        m_daemon.waitForFinished(2000);
    }
    QString address;

private:
    QProcess m_daemon;
};

TEST(LinuxSecureStoreMissing, WriteFailsClearlyAndNothingGoesToAFile) {
    QTemporaryDir home;
    ASSERT_TRUE(home.isValid());
    // Declared after home so that it is destroyed first: the daemon stops before its folder is
    // removed.
    BareSessionBus bus;
    ASSERT_TRUE(bus.start(home.path())) << "dbus-daemon did not start";
    // These must be set before the store first touches the session bus, because Qt keeps that
    // connection for the rest of the process. The home and XDG paths steer any file written as a
    // fallback into the folder searched below.
    qputenv("DBUS_SESSION_BUS_ADDRESS", bus.address.toUtf8());
    qputenv("HOME", home.path().toUtf8());
    qputenv("XDG_CONFIG_HOME", (home.path() + QStringLiteral("/config")).toUtf8());
    qputenv("XDG_DATA_HOME", (home.path() + QStringLiteral("/data")).toUtf8());

    platform::LinuxSecureStore store;
    const QString token = QStringLiteral("secret-token-5f1e9a");
    // Written as try/catch because the message is checked as well as the type. An exception of
    // another type escapes and fails the test.
    try {
        awaitTask(store.write(QStringLiteral("auth_token"), token));
        ADD_FAILURE() << "write succeeded without a Secret Service";
    } catch (const std::runtime_error &e) {
        EXPECT_TRUE(QString::fromUtf8(e.what()).startsWith(QStringLiteral("Penyimpanan kunci aman tidak tersedia")))
            << e.what();
    }
    // A read has to throw as well; an empty result would look like a key that was never stored.
    EXPECT_THROW(awaitTask(store.read(QStringLiteral("auth_token"))), std::runtime_error);

    // Hidden files and subfolders are included, since settings often live in dot folders.
    QDirIterator it(home.path(), QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        QFile f(it.next());
        if (f.open(QIODevice::ReadOnly))
            EXPECT_FALSE(f.readAll().contains(token.toUtf8())) << qPrintable(f.fileName());
    }
}

} // namespace
