#pragma once
// Shared helpers of the local-store tests: a private database file per test,
// starting and restarting SyncService on it, and direct reads of the file
// through SQLite (to see what is really stored).

#include "services/sync/sync_service.h"

#include <QCoroTask>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <sqlite3.h>

namespace store_test {

// Rows of a statement run directly on the file, each row's columns joined by "|"
// (NULL written as "<null>").
inline QStringList sqlRows(const QString &path, const QString &sql) {
    sqlite3 *h = nullptr;
    QStringList out;
    if (sqlite3_open_v2(QFile::encodeName(path).constData(), &h, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK) {
        sqlite3_close(h);
        ADD_FAILURE() << "cannot open " << path.toStdString();
        return out;
    }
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

// Runs statements directly on the file (to prepare unusual content).
inline void sqlExec(const QString &path, const QString &sql) {
    sqlite3 *h = nullptr;
    ASSERT_EQ(sqlite3_open(QFile::encodeName(path).constData(), &h), SQLITE_OK);
    char *err = nullptr;
    const int rc = sqlite3_exec(h, sql.toUtf8().constData(), nullptr, nullptr, &err);
    const QString message = err ? QString::fromUtf8(err) : QString();
    sqlite3_free(err);
    sqlite3_close(h);
    ASSERT_EQ(rc, SQLITE_OK) << message.toStdString();
}

inline QByteArray fileBytes(const QString &path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Blocks on a task in a nested event loop and hands back its result or rethrows
// its failure (QCoro::waitFor of this QCoro version never returns when the task throws).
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

// A fixed local clock for SyncService.
inline SyncService::Clock fixedClock(const QDateTime &at) {
    return [at] { return at; };
}

inline Json j(const char *text) { return Json::parse(text); }

class SyncFixture : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(dir.isValid());
        SyncService::setDatabasePathForTesting(dbPath());
    }
    void TearDown() override {
        SyncService::resetInstanceForTesting();
        SyncService::setDatabasePathForTesting(QString());
    }

    QString dbPath() const { return dir.filePath(QStringLiteral("brevolan_local.db")); }

    // Creates the instance on the test file and waits for its cache load.
    SyncService &start() {
        SyncService &s = SyncService::instance();
        wait(SyncService::init());
        return s;
    }
    // As after a program restart: the instance is made afresh over the same file.
    SyncService &restart() {
        SyncService::resetInstanceForTesting();
        return start();
    }

    QTemporaryDir dir;
};

} // namespace store_test
