#pragma once
// Shared set-up of the synchronisation tests: the fake back-office with the server
// client pointed at it, a connectivity double, and SyncService over a private
// database file; plus direct reads of that file through SQLite.

#include "services/sync/sync_service.h"

#include <QCoroTask>
#include <QEventLoop>
#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTimer>
#include <gtest/gtest.h>
#include <sqlite3.h>

#include "support/api_fixture.h"
#include "support/fake_connectivity.h"
#include "sync_wait.h"

namespace sync_test {

inline Json j(const char *text) { return Json::parse(text); }

// Rows of a statement run directly on the file, columns joined by "|" (NULL as "<null>").
// Opened for writing, as the program opens it: after a killed process SQLite must be able
// to roll back the journal of a transaction that was cut off.
inline QStringList sqlRows(const QString &path, const QString &sql) {
    sqlite3 *h = nullptr;
    QStringList out;
    if (sqlite3_open_v2(QFile::encodeName(path).constData(), &h, SQLITE_OPEN_READWRITE, nullptr) != SQLITE_OK) {
        sqlite3_close(h);
        ADD_FAILURE() << "cannot open " << path.toStdString();
        return out;
    }
    sqlite3_busy_timeout(h, 5000); // the service's worker may be writing (an id it does not wait for)
    sqlite3_stmt *s = nullptr;
    if (sqlite3_prepare_v2(h, sql.toUtf8().constData(), -1, &s, nullptr) != SQLITE_OK) {
        ADD_FAILURE() << sqlite3_errmsg(h) << " in " << sql.toStdString();
        sqlite3_close(h);
        return out;
    }
    while (sqlite3_step(s) == SQLITE_ROW) {
        QStringList cols;
        for (int i = 0; i < sqlite3_column_count(s); ++i) {
            const auto *t = reinterpret_cast<const char *>(sqlite3_column_text(s, i));
            cols << (t ? QString::fromUtf8(t) : QStringLiteral("<null>"));
        }
        out << cols.join(QLatin1Char('|'));
    }
    sqlite3_finalize(s);
    sqlite3_close(h);
    return out;
}

inline QString sqlValue(const QString &path, const QString &sql) {
    const QStringList rows = sqlRows(path, sql);
    return rows.isEmpty() ? QString() : rows.first();
}

inline void sqlExec(const QString &path, const QString &sql) {
    sqlite3 *h = nullptr;
    ASSERT_EQ(sqlite3_open(QFile::encodeName(path).constData(), &h), SQLITE_OK);
    sqlite3_busy_timeout(h, 5000);
    char *err = nullptr;
    const int rc = sqlite3_exec(h, sql.toUtf8().constData(), nullptr, nullptr, &err);
    const QString message = err ? QString::fromUtf8(err) : QString();
    sqlite3_free(err);
    sqlite3_close(h);
    ASSERT_EQ(rc, SQLITE_OK) << message.toStdString();
}

// A reply of the back-office: {"success": true, "data": data}.
inline FakeReply okData(const Json &data) {
    Json body = Json::object();
    body["success"] = true;
    body["data"] = data;
    return FakeReply::json(body);
}

// A push reply with one verdict per (uuid, status[, message]).
inline FakeReply pushVerdicts(const std::vector<Json> &verdicts) {
    Json details = Json::array();
    for (const Json &v : verdicts) details.push_back(v);
    Json data = Json::object();
    data["details"] = details;
    return okData(data);
}

inline Json verdict(const QString &uuid, const char *status, std::optional<const char *> message = std::nullopt) {
    Json v = Json::object();
    v["transaction_uuid"] = json::str(uuid);
    v["sync_status"] = status;
    if (message) v["message"] = *message;
    return v;
}

// A cash sale record as the checkout builds it.
inline Json cashSale(double total = 15000) {
    Json sale = Json::object();
    Json item = Json::object();
    item["product_id"] = 7;
    item["variant_id"] = nullptr;
    item["qty"] = 1;
    item["price"] = total;
    sale["items"] = Json::array({item});
    sale["payment_method"] = "cash";
    sale["payment_method_id"] = 1;
    sale["customer_type"] = "santri";
    sale["customer_id"] = nullptr;
    sale["customer_name"] = "Umum";
    sale["discount"] = 0;
    sale["total_amount"] = total;
    sale["cash_received"] = total;
    sale["shift_id"] = 12;
    return sale;
}

// Uuids named in the push body, in order ("transactions[i][uuid]").
inline QStringList pushedUuids(const RecordedRequest &request) {
    QStringList out;
    for (const auto &[key, value] : request.formItems()) {
        static const QRegularExpression pattern(QStringLiteral("^transactions\\[\\d+\\]\\[uuid\\]$"));
        if (pattern.match(key).hasMatch() && value) out << *value;
    }
    return out;
}

class SyncNetFixture : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(dir.isValid());
        ASSERT_TRUE(env.install()) << "fake back-office did not start";
        env.services.connectivity = &connectivity;
        SyncService::setDatabasePathForTesting(dbPath());
    }
    void TearDown() override {
        if (started) {
            wait(SyncService::instance().waitUntilSyncIdle());
            SyncService::resetInstanceForTesting();
        }
        SyncService::setDatabasePathForTesting(QString());
        env.uninstall();
    }

    QString dbPath() const { return dir.filePath(QStringLiteral("brevolan_local.db")); }

    SyncService &start() {
        SyncService &s = SyncService::instance();
        wait(SyncService::init());
        started = true;
        return s;
    }
    SyncService &restart() {
        wait(SyncService::instance().waitUntilSyncIdle());
        SyncService::resetInstanceForTesting();
        return start();
    }

    // Runs the event loop for a while (lets detached runs make their requests).
    static void spin(int ms) {
        QEventLoop loop;
        QTimer::singleShot(ms, &loop, &QEventLoop::quit);
        loop.exec();
    }

    QStringList outboxRows() const {
        return sqlRows(dbPath(), QStringLiteral("SELECT uuid, status, error_message, payload FROM outbox ORDER BY id"));
    }

    QTemporaryDir dir;
    ApiTestEnvironment env;
    FakeConnectivity connectivity;
    FakeBackOffice &server = env.server;
    bool started = false;
};

} // namespace sync_test
