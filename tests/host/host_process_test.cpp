// The real program run as a child process with a stand-in application library.
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QPair>
#include <QTemporaryDir>
#include <optional>
#include <gtest/gtest.h>

namespace {

struct ProgramRun {
    int exitCode = -1;
    QProcess::ExitStatus status = QProcess::CrashExit;
    QByteArray out;
    QByteArray err;
};

// Lays out <tmp>/brevolan and, when `library` is given, <tmp>/data/app.so (and, when given,
// <tmp>/data/product-version).
ProgramRun runProgram(const QString &library, const QStringList &arguments, const QByteArray &mode = "quit",
                      const std::optional<QByteArray> &productVersion = std::nullopt,
                      const QList<QPair<QString, QString>> &environment = {}) {
    QTemporaryDir dir;
    EXPECT_TRUE(dir.isValid());
    const QString program = dir.filePath(QStringLiteral("brevolan"));
    EXPECT_TRUE(QFile::copy(QStringLiteral(BREVOLAN_PROGRAM), program));
    QFile::setPermissions(program, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    if (!library.isEmpty()) {
        QDir(dir.path()).mkpath(QStringLiteral("data"));
        EXPECT_TRUE(QFile::copy(library, dir.filePath(QStringLiteral("data/app.so"))));
    }
    if (productVersion) {
        QFile file(dir.filePath(QStringLiteral("data/product-version")));
        EXPECT_TRUE(file.open(QIODevice::WriteOnly) && file.write(*productVersion) == productVersion->size());
    }
    QProcess p;
    auto env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    env.insert(QStringLiteral("HOST_DOUBLE_MODE"), QString::fromLatin1(mode));
    for (const auto &[name, value] : environment) env.insert(name, value);
    p.setProcessEnvironment(env);
    p.start(program, arguments);
    ProgramRun r;
    if (!p.waitForFinished(20000)) {
        p.kill();
        p.waitForFinished();
        ADD_FAILURE() << "the program did not end";
    }
    r.exitCode = p.exitCode();
    r.status = p.exitStatus();
    r.out = p.readAllStandardOutput();
    r.err = p.readAllStandardError();
    return r;
}

} // namespace

TEST(HostProgram, QuitsWithZeroAndHandsOverArgumentsAndServices) {
    const ProgramRun r = runProgram(QStringLiteral(HOST_DOUBLE_APP), {QStringLiteral("a"), QStringLiteral("b")});
    EXPECT_EQ(r.status, QProcess::NormalExit);
    EXPECT_EQ(r.exitCode, 0) << r.err.constData();
    EXPECT_TRUE(r.out.contains("argc 2\narg[" + QByteArray("a").toHex() + "]\narg[" + QByteArray("b").toHex() + "]\n"))
        << r.out.constData();
    EXPECT_TRUE(r.out.contains("registered connectivity usb_serial secure_store permissions bluetooth_printer printing "
                               "screen_info sqlite3 system_tray window_manager\n"))
        << r.out.constData();
    // Every slot holds its Linux service.
    EXPECT_TRUE(r.out.contains("filled 1111111111\n")) << r.out.constData();
    // Shown once the view had drawn, titled "Brevolan".
    EXPECT_TRUE(r.out.contains("shown yes title Brevolan")) << r.out.constData();
    EXPECT_FALSE(r.err.contains("Failed to create view controller."));
}

TEST(HostProgram, NoArgumentsGiveAnEmptyList) {
    const ProgramRun r = runProgram(QStringLiteral(HOST_DOUBLE_APP), {});
    EXPECT_EQ(r.exitCode, 0);
    EXPECT_TRUE(r.out.contains("argc 0\n")) << r.out.constData();
}

TEST(HostProgram, PreventCloseHoldsTheWindowOpen) {
    const ProgramRun r = runProgram(QStringLiteral(HOST_DOUBLE_APP), {}, "prevent");
    EXPECT_EQ(r.exitCode, 0) << r.err.constData();
    EXPECT_TRUE(r.out.contains("close held back\nstill visible yes\n")) << r.out.constData();
}

TEST(HostProgram, MissingLibraryEntryPointOrViewExitsWithOne) {
    const struct { QString library; QByteArray mode; } cases[] = {
        {QString(), "quit"},                                // no data/app.so
        {QStringLiteral(HOST_DOUBLE_NOENTRY), "quit"},      // no entry point
        {QStringLiteral(HOST_DOUBLE_APP), "null"},          // no view
    };
    for (const auto &c : cases) {
        const ProgramRun r = runProgram(c.library, {}, c.mode);
        EXPECT_EQ(r.status, QProcess::NormalExit);
        EXPECT_EQ(r.exitCode, 1) << c.library.toStdString() << " " << c.mode.constData();
        EXPECT_TRUE(r.err.contains("Failed to create view controller.\n")) << r.err.constData();
    }
}

TEST(HostProgram, VersionComesFromTheFileBesideTheLibrary) {
    // The build writes data/product-version; packaging rewrites it. A bad file is no version.
    const QByteArray version = QByteArrayLiteral(BREVOLAN_VERSION_TEXT);
    const struct { std::optional<QByteArray> file; QByteArray shown; } cases[] = {
        {version + "+18\n", version + "+18"},
        {version + "+7", version + "+7"},
        {std::nullopt, ""},
        {"9.9.9+18\n", ""},
    };
    for (const auto &c : cases) {
        const ProgramRun r = runProgram(QStringLiteral(HOST_DOUBLE_APP), {}, "quit", c.file);
        EXPECT_EQ(r.exitCode, 0) << r.err.constData();
        EXPECT_TRUE(r.out.contains("version [" + c.shown + "]\n")) << r.out.constData();
    }
}

#if defined(BREVOLAN_ADDRESS_SANITIZER)
// The sanitizer stage fails on anything written to its report folder. A leak the program leaves
// out on purpose (Qt's D-Bus thread data, now and then) must write nothing there, not even the
// table of suppressions used.
TEST(HostProgram, ALeakLeftOutOnPurposeWritesNoReport) {
    // "help" prints every flag with its value, to standard error since no log path is given.
    const ProgramRun r = runProgram(QStringLiteral(HOST_DOUBLE_APP), {}, "quit", std::nullopt,
                                    {{QStringLiteral("ASAN_OPTIONS"), QStringLiteral("help=1")},
                                     {QStringLiteral("LSAN_OPTIONS"), QString()}});
    EXPECT_EQ(r.exitCode, 0) << r.err.constData();
    const qsizetype flag = r.err.indexOf("\tprint_suppressions\n");
    ASSERT_GE(flag, 0) << r.err.left(2000).constData();
    const qsizetype end = r.err.indexOf('\n', r.err.indexOf('\n', flag) + 1);
    EXPECT_TRUE(r.err.mid(flag, end - flag).contains("(Current Value: false)")) << r.err.mid(flag, end - flag).constData();
}
#endif
