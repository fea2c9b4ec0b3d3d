// Reliability: the program (a child process) is killed in the middle of a push or
// while it queues sales, and started again over the same database file.
#include "sync_fixture.h"

#include <QProcess>

using namespace sync_test;

namespace {

class SyncKillTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(dir.isValid());
        ASSERT_TRUE(server.start());
        QFile pem(dir.filePath(QStringLiteral("server.pem")));
        ASSERT_TRUE(pem.open(QIODevice::WriteOnly));
        pem.write(server.certificate().toPem());
    }

    QString db() const { return dir.filePath(QStringLiteral("brevolan_local.db")); }

    void startChild(QProcess &child, const QStringList &command) {
        child.setProgram(QStringLiteral(SYNC_PUSH_CHILD));
        child.setArguments(QStringList{db(), server.baseUrl(), dir.filePath(QStringLiteral("server.pem"))} + command);
        child.setProcessChannelMode(QProcess::SeparateChannels);
        child.start();
        ASSERT_TRUE(child.waitForStarted(10000));
    }

    // Waits with the event loop running, so the in-process server keeps answering.
    static bool waitFinished(QProcess &child, int ms) {
        if (child.state() == QProcess::NotRunning) return true;
        QEventLoop loop;
        QObject::connect(&child, &QProcess::finished, &loop, &QEventLoop::quit);
        QTimer::singleShot(ms, &loop, &QEventLoop::quit);
        loop.exec();
        return child.state() == QProcess::NotRunning;
    }

    // Runs the program to its end; its output lines.
    QStringList run(const QStringList &command) {
        QProcess child;
        startChild(child, command);
        EXPECT_TRUE(waitFinished(child, 30000));
        EXPECT_EQ(child.exitStatus(), QProcess::NormalExit);
        EXPECT_EQ(child.exitCode(), 0) << child.readAllStandardError().toStdString();
        return QString::fromUtf8(child.readAllStandardOutput()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    }

    static void kill(QProcess &child) {
        child.kill(); // SIGKILL: no clean-up of any kind
        ASSERT_TRUE(child.waitForFinished(10000));
        EXPECT_EQ(child.exitStatus(), QProcess::CrashExit);
    }

    QStringList outbox() const {
        return sqlRows(db(), QStringLiteral("SELECT id, uuid, action, status, error_message, payload, created_at FROM outbox ORDER BY id"));
    }

    QTemporaryDir dir;
    FakeBackOffice server;
};

} // namespace

TEST_F(SyncKillTest, KilledDuringAPushLosesNothingAndTheNextPushSendsEachSaleOnce) {
    const QStringList queued = run({QStringLiteral("queue"), QStringLiteral("5")});
    ASSERT_EQ(queued.size(), 5);
    const QStringList before = outbox();
    ASSERT_EQ(before.size(), 5);

    // The server holds its answer; the program dies while it waits.
    server.on("POST", "sync/push", [](const RecordedRequest &r) {
        std::vector<Json> v;
        for (const QString &id : pushedUuids(r)) v.push_back(verdict(id, "processed"));
        return pushVerdicts(v).withDelay(20000);
    });
    QProcess child;
    startChild(child, {QStringLiteral("push")});
    ASSERT_TRUE(server.waitForRequests(1, 20000));
    EXPECT_EQ(pushedUuids(server.lastRequest()), queued);
    kill(child);
    EXPECT_EQ(outbox(), before); // nothing lost, nothing half-changed

    // Started again: one push carries each sale once, under the same ids.
    server.clearScript();
    server.clearRequests();
    server.on("POST", "sync/push", [last = queued.last()](const RecordedRequest &r) {
        std::vector<Json> v;
        for (const QString &id : pushedUuids(r)) v.push_back(verdict(id, id == last ? "failed" : "processed"));
        return pushVerdicts(v);
    });
    EXPECT_EQ(run({QStringLiteral("push")}), QStringList{QStringLiteral("{\"pushed\":4,\"conflicts\":0,\"failed\":1}")});
    const QList<RecordedRequest> pushes = server.requestsTo(QStringLiteral("sync/push"));
    ASSERT_EQ(pushes.size(), 1);
    EXPECT_EQ(pushedUuids(pushes.first()), queued);
    EXPECT_EQ(sqlRows(db(), QStringLiteral("SELECT uuid, status FROM outbox")), QStringList{queued.last() + "|failed"});

    // The next push sends nothing twice: the processed sales are gone and the failed one waits out its pause.
    EXPECT_EQ(run({QStringLiteral("push")}), QStringList{QStringLiteral("{\"pushed\":0,\"conflicts\":0,\"failed\":0,\"nothing_due\":true}")});
    EXPECT_EQ(server.requestsTo(QStringLiteral("sync/push")).size(), 1);
}

TEST_F(SyncKillTest, EverySaleReportedQueuedSurvivesAKill) {
    QProcess child;
    startChild(child, {QStringLiteral("queue-forever")});
    QByteArray output;
    for (int i = 0; i < 400 && output.count('\n') < 25; ++i) {
        child.waitForReadyRead(50);
        output += child.readAllStandardOutput();
    }
    kill(child);
    output += child.readAllStandardOutput();
    // Only whole lines were reported; a line cut by the kill was not.
    const QStringList reported = QString::fromUtf8(output.left(output.lastIndexOf('\n') + 1)).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    ASSERT_GE(reported.size(), 25);

    EXPECT_EQ(sqlValue(db(), QStringLiteral("PRAGMA integrity_check")), "ok");
    const QStringList stored = sqlRows(db(), QStringLiteral("SELECT uuid FROM outbox"));
    for (const QString &uuid : reported) EXPECT_TRUE(stored.contains(uuid)) << uuid.toStdString();
    for (const QString &payload : sqlRows(db(), QStringLiteral("SELECT payload FROM outbox"))) {
        const std::optional<Json> decoded = json::parse(payload);
        ASSERT_TRUE(decoded && decoded->is_object()) << payload.toStdString();
        EXPECT_EQ((*decoded)["_retry_count"], 0);
    }

    // The file is still usable by the next start.
    EXPECT_EQ(run({QStringLiteral("queue"), QStringLiteral("1")}).size(), 1);
    EXPECT_EQ(sqlRows(db(), QStringLiteral("SELECT uuid FROM outbox")).size(), stored.size() + 1);
}
