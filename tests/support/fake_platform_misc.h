/*
 * Answers screen, permission and SQLite queries from fixed values or fields a test sets, asking
 * nothing of the system.
 */
#pragma once
// Doubles of the small platform services: screen information, permissions, SQLite library.

#include <platform/permissions.h>
#include <platform/screen_info.h>
#include <platform/sqlite_library.h>

class FakeScreenInfo : public platform::ScreenInfo {
public:
    std::vector<platform::Display> displays{
        platform::Display{QStringLiteral("fake"), QRectF(0, 0, 1920, 1080), QRectF(0, 0, 1920, 1040), 1.0}};
    // Copies: this compiler moves from a member named in co_return.
    QCoro::Task<platform::Display> primaryDisplay() override {
        // front() needs an entry, so a test that replaces the displays must leave at least one for
        // this call.
        const platform::Display first = displays.front();
        co_return first;
    }
    QCoro::Task<std::vector<platform::Display>> allDisplays() override {
        const auto all = displays;
        co_return all;
    }
};

class FakePermissions : public platform::Permissions {
public:
    platform::PermissionStatus answer = platform::PermissionStatus::Granted;
    int requests = 0;
    // Reads the answer without counting, so `requests` tells of request() alone. Both give the
    // same answer whichever permission is named.
    QCoro::Task<platform::PermissionStatus> status(platform::Permission) override { co_return answer; }
    QCoro::Task<platform::PermissionStatus> request(platform::Permission) override {
        ++requests;
        co_return answer;
    }
};

class FakeSqliteLibrary : public platform::SqliteLibrary {
public:
    QString version() const override { return QStringLiteral("3.40.1"); }
    bool threadSafe() const override { return true; }
};
