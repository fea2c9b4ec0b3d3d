// Shared main of every test program: a headless QApplication, a private runtime
// folder, the bundled assets of the source tree (fonts, icon font, images), then GoogleTest.
#include <QApplication>
#include <QDir>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <openssl/crypto.h>

#include <cstdio>
#include <string>

#include "core/ui/assets.h"
#include "core/unknown_writes.h"
#include "support/source_tree.h"

namespace {

// The memory of writes whose outcome is unknown is the process's: every case starts and ends
// with it empty, without a store.
class FreshUnknownWrites : public ::testing::EmptyTestEventListener {
    void OnTestStart(const ::testing::TestInfo &) override { writes::UnknownWrites::shared().reset(); }
    void OnTestEnd(const ::testing::TestInfo &) override { writes::UnknownWrites::shared().reset(); }
};

} // namespace

int main(int argc, char **argv) {
    // OpenSSL frees its per-thread state from an exit handler; a network thread of Qt that ends
    // at that moment frees its own share again, a double free the sanitizers report (and then
    // hang in, the report and the leak check waiting for each other). A test program leaves
    // that memory to the end of the process.
    OPENSSL_init_crypto(OPENSSL_INIT_NO_ATEXIT, nullptr);
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QTemporaryDir runtime;
    if (!qEnvironmentVariableIsSet("XDG_RUNTIME_DIR") && runtime.isValid()) {
        QFile::setPermissions(runtime.path(), QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
        qputenv("XDG_RUNTIME_DIR", runtime.path().toLocal8Bit());
    }
    ui::setAssetRoot(test_support::sourceDir());
    ::testing::InitGoogleTest(&argc, argv);
    // Cases that ctest runs as entries of their own (BREVOLAN_TEST_APART, "Suite.Case:..."),
    // left out here whatever else the filter says.
    if (const QByteArray apart = qgetenv("BREVOLAN_TEST_APART"); !apart.isEmpty()) {
        std::string filter = GTEST_FLAG_GET(filter);
        filter += filter.find('-') == std::string::npos ? '-' : ':';
        GTEST_FLAG_SET(filter, filter + apart.toStdString());
    }
    QApplication app(argc, argv);
    ::testing::UnitTest::GetInstance()->listeners().Append(new FreshUnknownWrites);
    const int status = RUN_ALL_TESTS();
    // A case that skipped itself did not show what it is for: the run says so with the exit
    // code ctest reports as "Skipped" (brevolan_test), not as a pass.
    const int skipped = ::testing::UnitTest::GetInstance()->skipped_test_count();
    if (status == 0 && skipped > 0) {
        std::printf("%d case%s skipped (see \"[  SKIPPED ]\" above): exit code 77\n", skipped, skipped == 1 ? "" : "s");
        return 77;
    }
    return status;
}
