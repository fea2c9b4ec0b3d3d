// Opens the local store as the program does at start-up (SyncService::init) on the
// given file and prints "opened" or the failure text. The tests run it under another
// user when they run as root, since root may write whatever the permissions say.
//
//   db_open_child DB

#include <QCoreApplication>
#include <cstdio>
#include <exception>

#include "services/sync/sync_service.h"
#include "store_fixture.h"

int main(int argc, char **argv) {
    QCoreApplication app(argc, argv);
    if (argc != 2) {
        std::fprintf(stderr, "usage: db_open_child DB\n");
        return 2;
    }
    SyncService::setDatabasePathForTesting(QString::fromLocal8Bit(argv[1]));
    SyncService::instance();
    int status = 0;
    try {
        store_test::wait(SyncService::init());
        std::printf("opened\n");
    } catch (const std::exception &e) {
        std::printf("%s\n", e.what());
        status = 1;
    }
    std::fflush(stdout);
    SyncService::resetInstanceForTesting();
    return status;
}
