// Shared main of every test program: a headless QApplication, a private runtime
// folder, the bundled assets of the source tree (fonts, icon font, images), then GoogleTest.
#include <QApplication>
#include <QDir>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <openssl/crypto.h>

#include "core/ui/assets.h"
#include "support/source_tree.h"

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
    QApplication app(argc, argv);
    return RUN_ALL_TESTS();
}
