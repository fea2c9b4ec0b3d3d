// The release from outside: this build's program packaged by scripts/package (the packaging
// scripts/release runs), the installer run as the program's update runs it, the launcher's
// choice between the package's copy and a user's, the Debian package's contents, dependencies
// and lintian's verdict, and the update itself from one build to the next.
//
// The program that updates itself is this build's brevolan with the update test's application
// library (tests/release/CMakeLists.txt): the same objects, made for the back-office
// "brevolan-update.test" (the fake back-office behind a tunnelling proxy) and a publisher key
// made for this build folder, with a stand-in user that presses "Perbarui Sekarang" and notes
// the version labels it sees.
#include "release_paths.h"
#include "tunnel_proxy.h"

#include "support/demo_world.h"
#include "support/fake_backoffice.h"
#include "support/source_tree.h"

#include <QDir>
#include <QFile>
#include <QHash>
#include <QProcess>
#include <QRegularExpression>
#include <QSet>
#include <QSettings>
#include <QStandardPaths>
#include <QStorageInfo>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>
#include <memory>
#include <unistd.h>

namespace {

constexpr int kInstalled = 41;          // the build installed first
constexpr int kOffered = kInstalled + 1; // the build the back-office offers
constexpr int kProgramWaitMs = 180000;  // generous: a sanitizer build starts slowly
const QString kHost = QStringLiteral("brevolan-update.test");

struct Result {
    bool finished = false;
    int code = -1;
    QProcess::ExitStatus status = QProcess::CrashExit;
    QByteArray out;
    QByteArray err;
    bool ok() const { return finished && status == QProcess::NormalExit && code == 0; }
};

std::ostream &operator<<(std::ostream &os, const Result &r) {
    return os << "exit " << r.code << (r.status == QProcess::NormalExit ? "" : " (crashed or killed)") << "\n"
              << r.out.constData() << r.err.constData();
}

// Runs a command to its end (no event loop: nothing of this process is needed meanwhile).
Result runTool(const QString &program, const QStringList &arguments,
               const QProcessEnvironment &env = QProcessEnvironment::systemEnvironment(), const QByteArray &input = {},
               const QString &workingDirectory = {}) {
    QProcess p;
    p.setProcessEnvironment(env);
    p.setWorkingDirectory(workingDirectory);
    p.start(program, arguments);
    Result r;
    if (!p.waitForStarted(30000)) {
        r.err = ("cannot start " + program).toUtf8();
        return r;
    }
    if (!input.isEmpty()) p.write(input);
    p.closeWriteChannel();
    r.finished = p.waitForFinished(kProgramWaitMs);
    if (!r.finished) {
        p.kill();
        p.waitForFinished();
    }
    r.code = p.exitCode();
    r.status = p.exitStatus();
    r.out = p.readAllStandardOutput();
    r.err = p.readAllStandardError();
    return r;
}

QString readLink(const QString &path) {
    char buffer[4096];
    const ssize_t n = ::readlink(QFile::encodeName(path).constData(), buffer, sizeof buffer);
    return n > 0 ? QFile::decodeName(QByteArray(buffer, int(n))) : QString();
}

QByteArray readFile(const QString &path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

bool writeFile(const QString &path, const QByteArray &bytes) {
    QFile f(path);
    return f.open(QIODevice::WriteOnly | QIODevice::Truncate) && f.write(bytes) == bytes.size();
}

// Processes whose program lies under `folder`.
QList<qint64> programsUnder(const QString &folder) {
    const QString prefix = QDir(folder).canonicalPath() + QLatin1Char('/');
    QList<qint64> out;
    for (const QString &entry : QDir(QStringLiteral("/proc")).entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        bool number = false;
        const qint64 pid = entry.toLongLong(&number);
        if (number && readLink(QStringLiteral("/proc/%1/exe").arg(pid)).startsWith(prefix)) out.append(pid);
    }
    return out;
}

// Ends every program started from under `folder` (the installed copies the tests started).
void endProgramsUnder(const QString &folder) {
    for (qint64 pid : programsUnder(folder)) ::kill(pid_t(pid), SIGTERM);
    if (!QTest::qWaitFor([&] { return programsUnder(folder).isEmpty(); }, 20000))
        for (qint64 pid : programsUnder(folder)) ::kill(pid_t(pid), SIGKILL);
    EXPECT_TRUE(QTest::qWaitFor([&] { return programsUnder(folder).isEmpty(); }, 10000))
        << "programs still running under " << folder.toStdString();
}

// The version text of this build ("0.1.0-alpha"), from its version resource.
QString versionText() {
    const QString product = QString::fromUtf8(readFile(release_paths::dataDir() + QStringLiteral("/product-version")));
    return product.left(product.indexOf(QLatin1Char('+')));
}
QString productVersion(int build) { return versionText() + QLatin1Char('+') + QString::number(build); }
QString debVersion(int build) {
    return QString(versionText()).replace(QLatin1Char('-'), QLatin1Char('~')) + QLatin1Char('+') + QString::number(build);
}

// A user's home with the XDG folders, and a temporary folder of its own for the program.
struct Home {
    QString root;
    QString name = QStringLiteral("home"); // the home folder's own name, in root
    QString path() const { return root + QLatin1Char('/') + name; }
    QString dataHome() const { return path() + QStringLiteral("/.local/share"); }
    QString brevolan() const { return dataHome() + QStringLiteral("/brevolan"); }
    QString versions() const { return brevolan() + QStringLiteral("/versions"); }
    QString current() const { return readLink(brevolan() + QStringLiteral("/current")); }
    QString program() const { return brevolan() + QStringLiteral("/current/brevolan"); }
    QString tmp() const { return root + QStringLiteral("/tmp"); }
    QString report() const { return root + QStringLiteral("/report"); }
    QString log() const { return path() + QStringLiteral("/.local/state/brevolan/installer.log"); }
    QString launch() const { return brevolan() + QStringLiteral("/launch"); }
    QString menuEntry() const { return dataHome() + QStringLiteral("/applications/id.brevolan.pos.desktop"); }
    // The folder that stands for / to the launcher and the installer (BREVOLAN_TEST_ROOT): the
    // package's copy (opt/brevolan) and the machine's hold (etc/brevolan/hold) a test lays there.
    QString system() const { return root + QStringLiteral("/system"); }

    QStringList versionFolders() const {
        return QDir(versions()).entryList(QDir::Dirs | QDir::NoDotAndDotDot | QDir::Hidden, QDir::Name);
    }

    // The environment a signed-in user's program (and the installer it starts) gets.
    QProcessEnvironment env(quint16 proxyPort = 0) const {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        for (const char *name : {"http_proxy", "HTTP_PROXY", "https_proxy", "HTTPS_PROXY", "all_proxy", "ALL_PROXY",
                                 "no_proxy", "NO_PROXY", "DISPLAY", "WAYLAND_DISPLAY"})
            env.remove(QString::fromLatin1(name));
        env.insert(QStringLiteral("HOME"), path());
        env.insert(QStringLiteral("XDG_DATA_HOME"), dataHome());
        env.insert(QStringLiteral("XDG_CONFIG_HOME"), path() + QStringLiteral("/.config"));
        env.insert(QStringLiteral("XDG_STATE_HOME"), path() + QStringLiteral("/.local/state"));
        env.insert(QStringLiteral("XDG_CACHE_HOME"), path() + QStringLiteral("/.cache"));
        env.insert(QStringLiteral("TMPDIR"), tmp());
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        env.insert(QStringLiteral("BREVOLAN_TEST_REPORT"), report());
        env.insert(QStringLiteral("BREVOLAN_TEST_PRESS_UPDATE"), QStringLiteral("1"));
        env.insert(QStringLiteral("BREVOLAN_TEST_ROOT"), system());
        if (proxyPort) env.insert(QStringLiteral("https_proxy"), QStringLiteral("http://127.0.0.1:%1").arg(proxyPort));
        return env;
    }

    // Process ids that showed a version label holding `text`, in the order they were noted.
    QList<qint64> showing(const QString &text) const { return noted({"splashVersion", "footerVersion"}, text); }
    // Process ids whose update dialog said `text` (its line breaks read as spaces).
    QList<qint64> dialogSaid(const QString &text) const { return noted({"updateStatusText"}, text); }
    QList<qint64> noted(const QList<QByteArray> &labels, const QString &text) const {
        QList<qint64> out;
        for (const QByteArray &line : readFile(report()).split('\n')) {
            const QList<QByteArray> parts = line.split(' ');
            if (parts.size() > 3 && parts[1] == "label" && labels.contains(parts[2]) && QString::fromUtf8(line).contains(text))
                out.append(parts[0].toLongLong());
        }
        return out;
    }
    bool pressed(qint64 pid) const { return readFile(report()).contains(QByteArray::number(pid) + " pressed\n"); }
};

// The run-time needs the launcher checks (packaging/runtime-needs): each need's packages (the
// alternatives, in order) and the files that show it met.
struct RuntimeNeed {
    QStringList packages;
    QStringList files;
};
QList<RuntimeNeed> runtimeNeeds() {
    QList<RuntimeNeed> needs;
    for (const QByteArray &raw : readFile(test_support::sourceDir() + QStringLiteral("/packaging/runtime-needs")).split('\n')) {
        const QString line = QString::fromUtf8(raw).trimmed();
        if (line.isEmpty() || line.startsWith(QLatin1Char('#'))) continue;
        const qsizetype colon = line.indexOf(QStringLiteral(" : "));
        EXPECT_GT(colon, 0) << line.toStdString();
        RuntimeNeed need;
        for (const QString &package : line.left(colon).split(QLatin1Char('|'))) need.packages.append(package.trimmed());
        need.files = line.mid(colon + 3).split(QLatin1Char(' '), Qt::SkipEmptyParts);
        needs.append(need);
    }
    EXPECT_FALSE(needs.isEmpty());
    return needs;
}

// The machine the launcher looks at under the home's stand-in for /: every run-time need met by
// the last of its packages (KeePassXC for the Secret Service store), except the needs whose
// first package `lacks` names. Recorded in dpkg's records, or, `byFiles`, without dpkg's records
// and with the needs' files in place instead.
void fakeMachine(const QString &system, const QStringList &lacks = {}, bool byFiles = false) {
    const QString records = system + QStringLiteral("/var/lib/dpkg");
    ASSERT_TRUE(QDir(records).removeRecursively());
    QByteArray status;
    for (const RuntimeNeed &need : runtimeNeeds()) {
        if (lacks.contains(need.packages.constFirst())) continue;
        if (byFiles) {
            const QString file = system + need.files.constLast();
            ASSERT_TRUE(QDir().mkpath(QFileInfo(file).absolutePath()));
            ASSERT_TRUE(writeFile(file, ""));
        } else {
            status += "Package: " + need.packages.constLast().toUtf8() +
                      "\nStatus: install ok installed\nArchitecture: amd64\nVersion: 1\nMaintainer: Test\nDescription: test\n\n";
        }
    }
    if (byFiles) return;
    ASSERT_TRUE(QDir().mkpath(records));
    ASSERT_TRUE(writeFile(records + QStringLiteral("/status"), status));
}

// The build's program packaged as releases, made once for every test.
class ReleaseTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        s_work = std::make_unique<QTemporaryDir>();
        ASSERT_TRUE(s_work->isValid());
        // The program folder as a build lays it out, with the update test's library.
        const QString program = s_work->filePath(QStringLiteral("program"));
        ASSERT_TRUE(QDir().mkpath(program + QStringLiteral("/data")));
        ASSERT_TRUE(QFile::link(release_paths::program(), program + QStringLiteral("/brevolan")));
        ASSERT_TRUE(QFile::link(release_paths::updateTestApp(), program + QStringLiteral("/data/app.so")));
        ASSERT_TRUE(QFile::link(release_paths::dataDir() + QStringLiteral("/assets"), program + QStringLiteral("/data/assets")));
        ASSERT_TRUE(QFile::link(release_paths::dataDir() + QStringLiteral("/brevolan-message"),
                                program + QStringLiteral("/data/brevolan-message")));
        ASSERT_TRUE(QFile::copy(release_paths::dataDir() + QStringLiteral("/product-version"),
                                program + QStringLiteral("/data/product-version")));
        for (int build : {kInstalled, kOffered}) {
            const Result r = package(build, QStringLiteral("installer"));
            ASSERT_TRUE(r.ok()) << r;
        }
    }
    static void TearDownTestSuite() { s_work.reset(); }

    void TearDown() override {
        for (const auto &home : m_homes) endProgramsUnder(home->root);
        m_homes.clear();
    }

    static QString out(int build) { return s_work->filePath(QStringLiteral("release-%1").arg(build)); }

    // The Debian package of build kInstalled, made once for the cases that read it (empty when
    // scripts/package failed), and its files unpacked.
    static QString debPackage() {
        static const QString deb = [] {
            const Result made = package(kInstalled, QStringLiteral("deb"));
            EXPECT_TRUE(made.ok()) << made;
            return made.ok() ? out(kInstalled) + QStringLiteral("/brevolan_%1_amd64.deb").arg(debVersion(kInstalled)) : QString();
        }();
        return deb;
    }
    static QString debRoot() {
        static const QString root = [] {
            const QString dir = s_work->filePath(QStringLiteral("deb-root"));
            const Result r = runTool(QStringLiteral("dpkg-deb"), {QStringLiteral("-x"), debPackage(), dir});
            EXPECT_TRUE(r.ok()) << r;
            return dir;
        }();
        return root;
    }
    static QString installer(int build) {
        return out(build) + QStringLiteral("/brevolan-setup-%1.bin").arg(productVersion(build));
    }

    // scripts/package on the program folder; `only`: "deb", "installer" or both when empty.
    static Result package(int build, const QString &only = {}) {
        QStringList args{QStringLiteral("--program"), s_work->filePath(QStringLiteral("program")),
                         QStringLiteral("--build-number"), QString::number(build),
                         QStringLiteral("--key"), release_paths::updateTestKey(),
                         QStringLiteral("--out"), out(build), QStringLiteral("--fast")};
        if (!only.isEmpty()) args << QStringLiteral("--only") << only;
        return runTool(test_support::sourceDir() + QStringLiteral("/scripts/package"), args);
    }

    // A fresh home (its folders made), kept until the test ends; `name` is the home folder's own.
    Home &makeHome(const QString &name = QStringLiteral("home")) {
        auto dir = std::make_unique<QTemporaryDir>(s_work->filePath(QStringLiteral("home-XXXXXX")));
        EXPECT_TRUE(dir->isValid());
        dir->setAutoRemove(false); // removed with the suite's folder, after its programs ended
        auto home = std::make_unique<Home>(Home{dir->path(), name});
        for (const QString &sub : {QStringLiteral("/.config/brevolan"), QStringLiteral("/Documents")})
            EXPECT_TRUE(QDir().mkpath(home->path() + sub));
        EXPECT_TRUE(QDir().mkpath(home->tmp()));
        EXPECT_TRUE(QDir().mkpath(home->system()));
        fakeMachine(home->system());
        m_homes.push_back(std::move(home));
        return *m_homes.back();
    }

    static Result install(const Home &home, int build, const QStringList &arguments = {QStringLiteral("/SILENT")},
                          const QList<std::pair<QString, QString>> &extraEnv = {}) {
        QProcessEnvironment env = home.env();
        for (const auto &[name, value] : extraEnv) env.insert(name, value);
        return runTool(installer(build), arguments, env);
    }

    static inline std::unique_ptr<QTemporaryDir> s_work;
    std::vector<std::unique_ptr<Home>> m_homes;
};

// The back-office of the update test: the demo's data, a stored sign-in's token, the offer of
// build kOffered with the installer bytes given, behind the tunnelling proxy.
class UpdateBackOffice {
public:
    UpdateBackOffice(const QByteArray &installer, const QByteArray &signature, int offeredBuild = kOffered) {
        m_world = demo::makeWorld();
        m_world->tokens["release-test-token"] = "admin";
        demo::installAll(m_server, m_world);
        const QString file = QStringLiteral("brevolan-setup-%1.bin").arg(productVersion(offeredBuild));
        const QString versionText = ::versionText();
        m_server.on("GET", QStringLiteral("/api/v2/app/latest-version"), [file, versionText, offeredBuild](const RecordedRequest &) {
            Json data = Json::object();
            data["version"] = versionText.toStdString();
            data["build_number"] = offeredBuild;
            data["release_notes"] = "Build berikutnya.";
            data["download_url"] = ("https://" + kHost + QStringLiteral("/files/") + file).toStdString();
            data["file_name"] = file.toStdString();
            return FakeReply::json(Json{{"success", true}, {"data", data}});
        });
        m_server.on("GET", QStringLiteral("/files/") + file, FakeReply::text(installer, 200, "application/octet-stream"));
        m_server.on("GET", QStringLiteral("/files/") + file + QStringLiteral(".sig"),
                    FakeReply::text(signature, 200, "application/octet-stream"));
        EXPECT_TRUE(m_server.start());
        m_proxy = std::make_unique<TunnelProxy>(kHost, m_server.port());
        EXPECT_TRUE(m_proxy->start());
    }

    quint16 proxyPort() const { return m_proxy->port(); }
    QStringList tunnelled() const { return m_proxy->requested(); }
    QList<QByteArray> paths() const {
        QList<QByteArray> out;
        for (const RecordedRequest &r : m_server.requests()) out.append(r.path);
        return out;
    }

    // The demo's admin signed in on `home` earlier: the user record in the preferences and the
    // token in the keyring, so the program opens its shell (and checks for an update) by itself.
    void signIn(const Home &home) const {
        QSettings prefs(home.path() + QStringLiteral("/.config/brevolan/preferences.ini"), QSettings::IniFormat);
        prefs.setValue(QStringLiteral("user_data"),
                       QString::fromStdString(m_world->accounts.at("admin").user.dump()));
        prefs.sync();
        const Result stored = runTool(QStringLiteral("secret-tool"),
                                      {QStringLiteral("store"), QStringLiteral("--label=brevolan"), QStringLiteral("user"),
                                       QStringLiteral("auth_token"), QStringLiteral("server"), QStringLiteral("brevolan"),
                                       QStringLiteral("type"), QStringLiteral("plaintext")},
                                      QProcessEnvironment::systemEnvironment(), "release-test-token");
        EXPECT_TRUE(stored.ok()) << stored;
    }

private:
    FakeBackOffice m_server;
    DemoWorld m_world;
    std::unique_ptr<TunnelProxy> m_proxy;
};

// The installed program, started as a user starts it (by default through the user's launcher, as
// the user's menu entry does), read while the test's event loop runs. `program` and `arguments`
// start it otherwise; the process id is the program's as long as what runs first ends in exec.
class Program {
public:
    Program(const Home &home, quint16 proxyPort, const QString &program = {}, const QStringList &arguments = {},
            const QList<std::pair<QString, QString>> &extraEnv = {}) {
        QProcessEnvironment env = home.env(proxyPort);
        for (const auto &[name, value] : extraEnv) env.insert(name, value);
        m_process.setProcessEnvironment(env);
        m_process.setWorkingDirectory(home.path());
        m_process.start(program.isEmpty() ? home.launch() : program, arguments);
        EXPECT_TRUE(m_process.waitForStarted(30000));
        m_pid = m_process.processId();
    }
    ~Program() {
        if (m_process.state() != QProcess::NotRunning) {
            m_process.terminate();
            if (!m_process.waitForFinished(20000)) m_process.kill();
            m_process.waitForFinished();
        }
    }
    qint64 pid() const { return m_pid; }
    bool running() const { return m_process.state() == QProcess::Running; }
    // Waits (running the event loop) until `done` holds; false after `ms`.
    bool waitFor(const std::function<bool()> &done, int ms = kProgramWaitMs) { return QTest::qWaitFor(done, ms); }
    bool waitForEnd() {
        return waitFor([this] { return m_process.state() == QProcess::NotRunning; });
    }
    QByteArray output() {
        m_out += m_process.readAllStandardOutput();
        return m_out;
    }
    int exitCode() const { return m_process.exitCode(); }
    QProcess::ExitStatus exitStatus() const { return m_process.exitStatus(); }

private:
    QProcess m_process;
    qint64 m_pid = 0;
    QByteArray m_out;
};

QString versionLabel(int build) { return QStringLiteral("(Build %1)").arg(build); }

// The command line a desktop starts for a desktop entry: its Exec value, the string escapes undone
// (\s \n \t \r \\), split at spaces outside double quotes, where a backslash keeps the next of
// " ` $ \ as it is, and %% read as % (inside quotes too, as GLib reads it), as a desktop reads
// a menu entry. Empty when the entry has no Exec line, a quote is left open or it holds a
// field code (none is expected here).
QStringList execArguments(const QByteArray &entry) {
    QString value;
    bool found = false;
    for (const QByteArray &line : entry.split('\n'))
        if (line.startsWith("Exec=")) {
            value = QString::fromUtf8(line.mid(5));
            found = true;
            break;
        }
    if (!found) return {};
    QString unescaped;
    for (qsizetype i = 0; i < value.size(); ++i) {
        if (value[i] != u'\\' || i + 1 == value.size()) {
            unescaped += value[i];
            continue;
        }
        const QChar next = value[++i];
        unescaped += next == u's' ? QChar(u' ') : next == u'n' ? QChar(u'\n') : next == u't' ? QChar(u'\t')
                   : next == u'r' ? QChar(u'\r') : next == u'\\' ? QChar(u'\\') : QChar();
        if (unescaped.endsWith(QChar())) return {}; // not a string escape
    }
    QStringList arguments;
    QString argument;
    bool quoted = false, started = false;
    for (qsizetype i = 0; i < unescaped.size(); ++i) {
        const QChar c = unescaped[i];
        if (quoted) {
            if (c == u'"') quoted = false;
            else if (c == u'\\' && i + 1 < unescaped.size() && QStringLiteral("\"`$\\").contains(unescaped[i + 1])) argument += unescaped[++i];
            else if (c == u'%' && i + 1 < unescaped.size() && unescaped[i + 1] == u'%') argument += unescaped[++i];
            else argument += c;
        } else if (c == u' ') {
            if (started) arguments.append(argument);
            argument.clear();
            started = false;
            continue;
        } else if (c == u'"') {
            quoted = true;
        } else if (c == u'%') {
            if (i + 1 == unescaped.size() || unescaped[i + 1] != u'%') return {};
            argument += unescaped[++i];
        } else {
            argument += c;
        }
        started = true;
    }
    if (quoted) return {};
    if (started) arguments.append(argument);
    return arguments;
}

} // namespace


TEST_F(ReleaseTest, InstallerRefusesUnknownArgumentsAndInstallsNothing) {
    const Home &home = makeHome();
    const struct { QStringList arguments; QString refused; } cases[] = {
        {{QStringLiteral("/FOO")}, QStringLiteral("/FOO")},
        {{QStringLiteral("/SILENT"), QStringLiteral("--target"), QStringLiteral("/tmp/x")}, QStringLiteral("--target")},
        {{QStringLiteral("/SILENT"), QStringLiteral("/CLOSEAPPLICATIONS"), QStringLiteral("/NORESTART")},
         QStringLiteral("/NORESTART")},
        {{QStringLiteral("SILENT")}, QStringLiteral("SILENT")},
    };
    for (const auto &c : cases) {
        const Result r = install(home, kInstalled, c.arguments);
        EXPECT_TRUE(r.finished);
        EXPECT_EQ(r.code, 2) << r;
        EXPECT_TRUE(r.err.contains("unknown argument '" + c.refused.toUtf8() + "'")) << r;
        EXPECT_FALSE(QFileInfo::exists(home.brevolan())) << c.refused.toStdString();
    }
    EXPECT_TRUE(readFile(home.log()).contains("refused: unknown argument '/FOO'"));
}

TEST_F(ReleaseTest, InstallKilledBeforeTheSwitchLeavesThePreviousVersionRunnable) {
    const Home &home = makeHome();
    const QString installed = productVersion(kInstalled), offered = productVersion(kOffered);
    const Result first = install(home, kInstalled);
    ASSERT_TRUE(first.ok()) << first << readFile(home.log()).constData();
    EXPECT_EQ(home.current(), QStringLiteral("versions/") + installed);

    // The install killed after the new version was unpacked, before `current` was switched, as the
    // update starts it (the program has ended): the installer says so, removes what the install
    // unpacked (its room given back) and starts the previous version again, which shows its build.
    const Result killed = install(home, kOffered, {QStringLiteral("/SILENT"), QStringLiteral("/RESTARTAPPLICATIONS")},
                                  {{QStringLiteral("BREVOLAN_INSTALLER_TEST_KILL_AFTER_UNPACK"), QStringLiteral("1")}});
    EXPECT_TRUE(killed.finished && killed.status == QProcess::NormalExit && killed.code == 1) << killed;
    EXPECT_TRUE(readFile(home.log()).contains("failed: the install was ended (signal 9) before it finished"))
        << readFile(home.log()).constData();
    EXPECT_EQ(home.current(), QStringLiteral("versions/") + installed);
    EXPECT_TRUE(readFile(home.log()).contains("removed the unfinished install " + home.versions().toUtf8() + "/.partial-" +
                                              offered.toUtf8() + '-'))
        << readFile(home.log()).constData();
    EXPECT_EQ(home.versionFolders(), QStringList{installed});
    ASSERT_TRUE(QTest::qWaitFor([&] { return !home.showing(versionLabel(kInstalled)).isEmpty(); }, kProgramWaitMs))
        << readFile(home.log()).constData();
    EXPECT_EQ(readLink(QStringLiteral("/proc/%1/exe").arg(home.showing(versionLabel(kInstalled)).constFirst())),
              QDir(home.versions()).canonicalPath() + QLatin1Char('/') + installed + QStringLiteral("/brevolan"));
    endProgramsUnder(home.root);

    // The next install finishes the job.
    const Result again = install(home, kOffered);
    ASSERT_TRUE(again.ok()) << again << readFile(home.log()).constData();
    EXPECT_EQ(home.current(), QStringLiteral("versions/") + offered);
    EXPECT_EQ(home.versionFolders(), (QStringList{installed, offered}));

    // A third build: the two newest stay; the same build again (a repair) keeps both.
    const int third = kOffered + 1;
    const Result packaged = package(third, QStringLiteral("installer"));
    ASSERT_TRUE(packaged.ok()) << packaged;
    for (int round = 0; round < 2; ++round) {
        const Result r = install(home, third);
        ASSERT_TRUE(r.ok()) << r << readFile(home.log()).constData();
        EXPECT_EQ(home.current(), QStringLiteral("versions/") + productVersion(third)) << round;
        EXPECT_EQ(home.versionFolders(), (QStringList{offered, productVersion(third)})) << round;
    }

    // The user's menu entry starts the launcher the installer put beside `current`, read by the
    // shell (the home may let no program run); the icons are the user's own.
    const QByteArray entry = readFile(home.menuEntry());
    const QStringList command = execArguments(entry);
    EXPECT_EQ(command.value(0), QStringLiteral("/bin/sh"));
    EXPECT_EQ(command.value(3), home.launch()) << entry.constData();
    EXPECT_EQ(readFile(home.launch()), readFile(test_support::sourceDir() + QStringLiteral("/packaging/launcher.sh")));
    EXPECT_TRUE(QFileInfo(home.launch()).isExecutable());
    EXPECT_TRUE(entry.contains("\nIcon=id.brevolan.pos\n")) << entry.constData();
    EXPECT_TRUE(QFileInfo::exists(home.dataHome() + QStringLiteral("/icons/hicolor/256x256/apps/id.brevolan.pos.png")));
}

TEST_F(ReleaseTest, DebianPackageHoldsProgramMenuEntryIconsAndMetainfo) {
    const QString deb = debPackage();
    ASSERT_FALSE(deb.isEmpty());
    const Result contents = runTool(QStringLiteral("dpkg-deb"), {QStringLiteral("--contents"), deb});
    ASSERT_TRUE(contents.ok()) << contents;
    const QString listing = QString::fromUtf8(contents.out);
    for (const char *path : {"./opt/brevolan/brevolan", "./opt/brevolan/data/app.so", "./opt/brevolan/data/product-version",
                             "./opt/brevolan/data/runtime-needs",
                             "./opt/brevolan/data/assets/fonts/ABeeZee-Regular.ttf",
                             "./usr/share/applications/id.brevolan.pos.desktop",
                             "./usr/share/icons/hicolor/16x16/apps/id.brevolan.pos.png",
                             "./usr/share/icons/hicolor/48x48/apps/id.brevolan.pos.png",
                             "./usr/share/icons/hicolor/256x256/apps/id.brevolan.pos.png",
                             "./usr/share/icons/hicolor/512x512/apps/id.brevolan.pos.png",
                             "./usr/share/metainfo/id.brevolan.pos.metainfo.xml", "./usr/share/doc/brevolan/copyright"})
        EXPECT_TRUE(listing.contains(QString::fromLatin1(path))) << path << "\n" << listing.toStdString();
    for (const char *program : {"./opt/brevolan/brevolan", "./opt/brevolan/data/brevolan-message", "./usr/bin/brevolan"})
        EXPECT_TRUE(listing.contains(QRegularExpression(QStringLiteral("-rwxr-xr-x root/root .* %1\n").arg(QLatin1String(program)))))
            << program << "\n" << listing.toStdString();

    const Result fields = runTool(QStringLiteral("dpkg-deb"), {QStringLiteral("--field"), deb, QStringLiteral("Package"),
                                                               QStringLiteral("Version"), QStringLiteral("Architecture"),
                                                               QStringLiteral("Depends")});
    ASSERT_TRUE(fields.ok()) << fields;
    EXPECT_TRUE(fields.out.contains("Package: brevolan\nVersion: " + debVersion(kInstalled).toUtf8() +
                                    "\nArchitecture: amd64\n"))
        << fields.out.constData();
    // The libraries' packages as dpkg-shlibdeps found them, and what is loaded at run time (the
    // plug-ins the program loads are checked against these below).
    for (const char *dependency : {"libc6 (>=", "libqt6widgets6 (>=", "libqt6network6 (>=", "libssl3 (>=", "libsecret-1-0",
                                   ", gnome-keyring | libkf5wallet-bin | keepassxc", ", libqt6svg6", ", ca-certificates"})
        EXPECT_TRUE(fields.out.contains(dependency)) << dependency << "\n" << fields.out.constData();
    EXPECT_EQ(runTool(QStringLiteral("dpkg-deb"), {QStringLiteral("--field"), deb, QStringLiteral("Recommends")}).out.trimmed(), "");

    // The launcher is /usr/bin/brevolan; every installed file is in md5sums, with its sum.
    const QString root = debRoot();
    EXPECT_EQ(readFile(root + QStringLiteral("/usr/bin/brevolan")),
              readFile(test_support::sourceDir() + QStringLiteral("/packaging/launcher.sh")));
    const QString control = s_work->filePath(QStringLiteral("deb-control"));
    ASSERT_TRUE(runTool(QStringLiteral("dpkg-deb"), {QStringLiteral("--control"), deb, control}).ok());
    const QByteArray md5sums = readFile(control + QStringLiteral("/md5sums"));
    const Result checked = runTool(QStringLiteral("md5sum"), {QStringLiteral("--check"), QStringLiteral("--strict"),
                                                             control + QStringLiteral("/md5sums")},
                                   QProcessEnvironment::systemEnvironment(), {}, root);
    EXPECT_TRUE(checked.ok()) << checked;
    const Result files = runTool(QStringLiteral("find"), {QStringLiteral("opt"), QStringLiteral("usr"), QStringLiteral("-type"),
                                                          QStringLiteral("f")}, QProcessEnvironment::systemEnvironment(), {}, root);
    ASSERT_TRUE(files.ok()) << files;
    const QList<QByteArray> installed = files.out.trimmed().split('\n');
    EXPECT_EQ(md5sums.count('\n'), installed.size()) << md5sums.constData();
    for (const QByteArray &file : installed) EXPECT_TRUE(md5sums.contains("  " + file + '\n')) << file.constData();

    // dpkg lists /opt among the package's folders and removes it with them when nothing else is
    // in it: the postrm makes it again after a remove or a purge. Run where / has no /opt (this
    // machine's programs bound into a root of their own, in a mount namespace; root only).
    const QString postrmRoot = s_work->filePath(QStringLiteral("postrm-root"));
    ASSERT_TRUE(QDir().mkpath(postrmRoot));
    ASSERT_TRUE(QFile::copy(control + QStringLiteral("/postrm"), postrmRoot + QStringLiteral("/postrm")));
    const Result postrm = runTool(
        QStringLiteral("unshare"),
        {QStringLiteral("-m"), QStringLiteral("sh"), QStringLiteral("-c"),
         QStringLiteral("cd \"$0\" && mkdir usr && mount --rbind /usr usr && ln -s usr/bin bin && ln -s usr/lib lib && "
                        "ln -s usr/lib64 lib64 || exit 77; "
                        "for action in upgrade remove purge; do chroot . /bin/sh /postrm \"$action\" 1 || exit 1; "
                        "echo \"$action: $(ls -d opt 2>/dev/null)\"; rmdir opt 2>/dev/null || true; done"),
         postrmRoot});
    if (postrm.code == 77) {
        std::cout << "[ NOTE     ] the postrm is not run here (no mount namespace): " << postrm.err.constData() << "\n";
    } else {
        EXPECT_TRUE(postrm.ok()) << postrm;
        EXPECT_EQ(postrm.out.toStdString(), "upgrade: \nremove: opt\npurge: opt\n") << postrm;
    }

    // The desktop's own checks accept the entry and the metainfo; the version is the release's.
    EXPECT_EQ(readFile(root + QStringLiteral("/opt/brevolan/data/product-version")), productVersion(kInstalled).toUtf8() + '\n');
    const Result entry = runTool(QStringLiteral("desktop-file-validate"),
                                 {root + QStringLiteral("/usr/share/applications/id.brevolan.pos.desktop")});
    EXPECT_TRUE(entry.ok() && entry.out.isEmpty()) << entry;
    const Result meta = runTool(QStringLiteral("appstreamcli"),
                                {QStringLiteral("validate"), QStringLiteral("--no-net"), QStringLiteral("--pedantic"),
                                 root + QStringLiteral("/usr/share/metainfo/id.brevolan.pos.metainfo.xml")});
    EXPECT_TRUE(meta.ok()) << meta;
    EXPECT_TRUE(readFile(root + QStringLiteral("/usr/share/metainfo/id.brevolan.pos.metainfo.xml"))
                    .contains("<release version=\"" + debVersion(kInstalled).toUtf8() + "\""));

    // Signed with the publisher key, listed in SHA256SUMS.
    for (const QString &file : {deb, out(kInstalled) + QStringLiteral("/SHA256SUMS")}) {
        const Result verified = runTool(QStringLiteral("openssl"),
                                        {QStringLiteral("dgst"), QStringLiteral("-sha256"), QStringLiteral("-verify"),
                                         release_paths::updateTestPublicKey(), QStringLiteral("-signature"),
                                         file + QStringLiteral(".sig"), file});
        EXPECT_TRUE(verified.ok()) << file.toStdString() << verified;
    }
    QProcess sums;
    sums.setWorkingDirectory(out(kInstalled));
    sums.start(QStringLiteral("sha256sum"), {QStringLiteral("--check"), QStringLiteral("SHA256SUMS")});
    ASSERT_TRUE(sums.waitForFinished(60000));
    EXPECT_EQ(sums.exitCode(), 0) << sums.readAll().constData();
}

TEST_F(ReleaseTest, UpdateDownloadsVerifiesAndStartsTheOfferedBuild) {
    const QByteArray installerBytes = readFile(installer(kOffered));
    const QByteArray signature = readFile(installer(kOffered) + QStringLiteral(".sig"));
    ASSERT_FALSE(installerBytes.isEmpty());
    ASSERT_FALSE(signature.isEmpty());
    UpdateBackOffice backOffice(installerBytes, signature);
    const Home &home = makeHome();
    const Result installed = install(home, kInstalled);
    ASSERT_TRUE(installed.ok()) << installed;
    backOffice.signIn(home);

    // Build N checks, is offered N+1, the user presses "Perbarui Sekarang": it downloads,
    // verifies, starts the installer and ends with 0.
    Program program(home, backOffice.proxyPort());
    ASSERT_TRUE(program.waitForEnd()) << program.output().constData();
    EXPECT_EQ(program.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(program.exitCode(), 0) << program.output().constData();
    EXPECT_TRUE(home.showing(versionLabel(kInstalled)).contains(program.pid()));
    EXPECT_TRUE(home.pressed(program.pid()));
    EXPECT_FALSE(program.output().contains("Failed to apply update")) << program.output().constData();

    // The installer replaced it and started build N+1, whose label reads N+1.
    ASSERT_TRUE(program.waitFor([&] { return !home.showing(versionLabel(kOffered)).isEmpty(); }))
        << readFile(home.report()).constData() << readFile(home.log()).constData();
    const qint64 next = home.showing(versionLabel(kOffered)).constFirst();
    EXPECT_EQ(readLink(QStringLiteral("/proc/%1/exe").arg(next)),
              QDir(home.versions()).canonicalPath() + QStringLiteral("/%1/brevolan").arg(productVersion(kOffered)));
    EXPECT_EQ(home.current(), QStringLiteral("versions/") + productVersion(kOffered));
    EXPECT_EQ(home.versionFolders(), (QStringList{productVersion(kInstalled), productVersion(kOffered)}));
    // The download went with the installer; the program reached only its back-office.
    EXPECT_TRUE(QDir(home.tmp()).isEmpty()) << QDir(home.tmp()).entryList().join(u' ').toStdString();
    const QByteArray file = "/files/brevolan-setup-" + productVersion(kOffered).toUtf8() + ".bin";
    EXPECT_TRUE(backOffice.paths().contains(file));
    EXPECT_TRUE(backOffice.paths().contains(file + ".sig"));
    EXPECT_EQ(backOffice.tunnelled().filter(QStringLiteral("brevolan-update.test:443")).size(),
              backOffice.tunnelled().size())
        << backOffice.tunnelled().join(u' ').toStdString();
}

TEST_F(ReleaseTest, TamperedInstallerIsRefusedAndARunningProgramIsClosedByTheInstaller) {
    QByteArray tampered = readFile(installer(kOffered));
    ASSERT_FALSE(tampered.isEmpty());
    tampered[tampered.size() / 2] = char(tampered.at(tampered.size() / 2) ^ 0x01);
    UpdateBackOffice backOffice(tampered, readFile(installer(kOffered) + QStringLiteral(".sig")));
    const Home &home = makeHome();
    const Result installed = install(home, kInstalled);
    ASSERT_TRUE(installed.ok()) << installed;
    backOffice.signIn(home);

    // One byte changed: the signature is refused and build N keeps running.
    Program program(home, backOffice.proxyPort());
    ASSERT_TRUE(program.waitFor([&] {
        return program.output().contains("Failed to apply update: signature refused") || !program.running();
    })) << program.output().constData();
    EXPECT_TRUE(program.output().contains("Failed to apply update: signature refused: ")) << program.output().constData();
    EXPECT_TRUE(home.pressed(program.pid()));
    EXPECT_TRUE(program.running());
    EXPECT_EQ(home.current(), QStringLiteral("versions/") + productVersion(kInstalled));
    EXPECT_EQ(home.versionFolders(), QStringList{productVersion(kInstalled)});
    // The refused installer's folder goes right after the line is written.
    EXPECT_TRUE(program.waitFor([&] { return QDir(home.tmp()).isEmpty(); }, 20000))
        << QDir(home.tmp()).entryList().join(u' ').toStdString();
    EXPECT_TRUE(home.showing(versionLabel(kOffered)).isEmpty());

    // The genuine installer started by hand with the update's arguments: it waits for the
    // running program (here shortened to a second), ends it, installs and starts build N+1.
    const Result r = install(home, kOffered,
                             {QStringLiteral("/SILENT"), QStringLiteral("/CLOSEAPPLICATIONS"),
                              QStringLiteral("/RESTARTAPPLICATIONS")},
                             {{QStringLiteral("BREVOLAN_INSTALLER_TEST_CLOSE_WAIT"), QStringLiteral("1")},
                              {QStringLiteral("https_proxy"), QStringLiteral("http://127.0.0.1:%1").arg(backOffice.proxyPort())}});
    EXPECT_TRUE(r.ok()) << r << readFile(home.log()).constData();
    EXPECT_TRUE(program.waitForEnd());
    EXPECT_TRUE(readFile(home.log()).contains("asking Brevolan to end (process " + QByteArray::number(program.pid())))
        << readFile(home.log()).constData();
    ASSERT_TRUE(program.waitFor([&] { return !home.showing(versionLabel(kOffered)).isEmpty(); }))
        << readFile(home.report()).constData() << readFile(home.log()).constData();
    EXPECT_EQ(home.current(), QStringLiteral("versions/") + productVersion(kOffered));
}

// ---------------------------------------------------------------------------------------------
// The launcher: which copy runs for a user

namespace {

QString launcherSource() { return test_support::sourceDir() + QStringLiteral("/packaging/launcher.sh"); }

bool copyExecutable(const QString &from, const QString &to) {
    return QDir().mkpath(QFileInfo(to).absolutePath()) && QFile::copy(from, to) &&
           QFile::setPermissions(to, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
}

// A copy of the program as the launcher sees one: `brevolan`, a script that notes in `ran` the
// path it was started as and its arguments; data/brevolan-message, a script that notes its
// arguments in `ran`-message, a line each; data/product-version of `build`; and data/app.so, an
// ELF file whose libraries are installed (this build's program) or, `librariesGone`, the same
// with a library it needs renamed, as after that library's package was removed. `text`: the
// version text, this build's when empty.
void fakeCopy(const QString &dir, int build, const QString &ran, bool librariesGone = false, const QString &text = {}) {
    ASSERT_TRUE(QDir().mkpath(dir + QStringLiteral("/data")));
    ASSERT_TRUE(writeFile(dir + QStringLiteral("/brevolan"),
                          "#!/bin/sh\nprintf '%s %s\\n' \"$0\" \"$*\" >>'" + ran.toUtf8() + "'\n"));
    ASSERT_TRUE(QFile::setPermissions(dir + QStringLiteral("/brevolan"),
                                      QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner));
    ASSERT_TRUE(writeFile(dir + QStringLiteral("/data/brevolan-message"),
                          "#!/bin/sh\nprintf '%s\\n' \"$@\" >>'" + ran.toUtf8() + "-message'\n"));
    ASSERT_TRUE(QFile::setPermissions(dir + QStringLiteral("/data/brevolan-message"),
                                      QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner));
    const QString version = text.isEmpty() ? productVersion(build) : text + QLatin1Char('+') + QString::number(build);
    ASSERT_TRUE(writeFile(dir + QStringLiteral("/data/product-version"), version.toUtf8() + '\n'));
    ASSERT_TRUE(QFile::copy(test_support::sourceDir() + QStringLiteral("/packaging/runtime-needs"),
                            dir + QStringLiteral("/data/runtime-needs")));
    QByteArray library = readFile(release_paths::program());
    ASSERT_TRUE(library.contains("libQt6Network.so.6"));
    if (librariesGone) library.replace("libQt6Network.so.6", "libQt6Netwerk.so.6");
    ASSERT_TRUE(writeFile(dir + QStringLiteral("/data/app.so"), library));
}

// The package's copy of `build` in the home's stand-in for /, its launcher as /usr/bin/brevolan.
void fakePackage(const Home &home, int build, const QString &ran, const QString &text = {}) {
    fakeCopy(home.system() + QStringLiteral("/opt/brevolan"), build, ran, false, text);
    ASSERT_TRUE(copyExecutable(launcherSource(), home.system() + QStringLiteral("/usr/bin/brevolan")));
}

// The user's copy of `build` as the installer leaves it: the version folder, `current`, the
// launcher, the menu entry that starts it and an icon.
void fakeUserCopy(const Home &home, int build, const QString &ran, bool librariesGone, const QString &text = {}) {
    const QString version = text.isEmpty() ? productVersion(build) : text + QLatin1Char('+') + QString::number(build);
    fakeCopy(home.versions() + QLatin1Char('/') + version, build, ran, librariesGone, text);
    ASSERT_TRUE(QFile::link(QStringLiteral("versions/") + version, home.brevolan() + QStringLiteral("/current")));
    ASSERT_TRUE(copyExecutable(launcherSource(), home.launch()));
    ASSERT_TRUE(QDir().mkpath(QFileInfo(home.menuEntry()).absolutePath()));
    ASSERT_TRUE(writeFile(home.menuEntry(), "[Desktop Entry]\nType=Application\nName=Brevolan\nExec=\"" +
                                                home.launch().toUtf8() + "\"\n"));
    const QString icon = home.dataHome() + QStringLiteral("/icons/hicolor/48x48/apps/id.brevolan.pos.png");
    ASSERT_TRUE(QDir().mkpath(QFileInfo(icon).absolutePath()));
    ASSERT_TRUE(writeFile(icon, "png"));
}

} // namespace

// Builds 41, 42 and 43 as the package's copy and a user's: the user's menu entry (and the
// installer's restart) start the user's launcher, the package's menu entry and the command line
// /usr/bin/brevolan; both start the same copy.
TEST_F(ReleaseTest, LauncherStartsTheNewestBuildInstalledForTheUser) {
    enum Runs { None, Package, User };
    const QString apt = QStringLiteral("  apt install ./brevolan_%1_amd64.deb\n").arg(debVersion(42));
    const QString fixBroken = QStringLiteral("  apt --fix-broken install\n");
    const QString keyring = QStringLiteral("gnome-keyring | libkf5wallet-bin | keepassxc");
    const struct {
        const char *what;
        int package, user; // 0: not installed
        bool held, userLibrariesGone;
        QStringList lacks; // the run-time needs (by their first package) the machine lacks
        bool byFiles;      // the machine has no dpkg records: the needs are shown by their files
        Runs runs;
        bool userCleared;
        QStringList says; // on standard error and in the log; nothing said when empty
        bool userNotExecutable = false; // the user's program has lost its mode
        QString packageText, userText;  // the copies' version texts, when not this build's
    } cases[] = {
        {"the package alone", 41, 0, false, false, {}, false, Package, false, {}},
        {"the user's update is newer", 41, 42, false, false, {}, false, User, false, {}},
        {"a package upgrade past the user's update", 43, 42, false, false, {}, false, Package, true, {"cleared the older copy"}},
        {"the package at the user's build", 42, 42, false, false, {}, false, Package, true, {"cleared the older copy"}},
        {"the user's copy alone (the package removed)", 0, 42, false, false, {}, false, User, false, {}},
        {"the user's copy alone, on a machine without dpkg's records", 0, 42, false, false, {}, true, User, false, {}},
        {"a machine held at the package's version", 41, 42, true, false, {}, false, Package, false,
         {"Brevolan 0.1.0-alpha+42 in ", "/.local/share/brevolan is passed over: updates are held on this machine (",
          "the package's 0.1.0-alpha+41 starts"}},
        {"a machine held at the package's version whose package was removed", 0, 42, true, false, {}, false, None, false,
         {"does not start: updates are held on this machine (", "and the Brevolan package is not installed.", apt,
          "or lift the hold, which lets this user's copy start:", "/system/etc/brevolan\n"}},
        {"the user's program lost its mode", 41, 42, false, false, {}, false, Package, false,
         {"/.local/share/brevolan is passed over: its program ", "/current/brevolan is not executable; the package's "
          "0.1.0-alpha+41 starts instead"}, true},
        {"the user's copy misses libraries", 41, 42, false, true, {}, false, Package, false,
         {"misses what it needs (libQt6Netwerk.so.6): the package's 0.1.0-alpha+41 starts instead"}},
        // The packages first, the libraries after.
        {"the user's copy misses libraries and run-time needs, and there is no package", 0, 42, false, true,
         {"libsecret-1-0", "ca-certificates"}, false, None, false,
         {"cannot start: this machine does not have what it needs: libsecret-1-0, ca-certificates, libQt6Netwerk.so.6.", apt}},
        // The per-user installer alone, on a machine that never had the package.
        {"a user's copy on a machine without what it loads at run time", 0, 42, false, false,
         {"libsecret-1-0", "gnome-keyring"}, false, None, false,
         {"cannot start: this machine does not have what it needs: libsecret-1-0, " + keyring + ".", apt}},
        {"a user's copy on a machine without certificates or dpkg's records", 0, 42, false, false,
         {"ca-certificates"}, true, None, false, {"does not have what it needs: ca-certificates.", apt}},
        {"the package installed without its dependencies", 41, 0, false, false, {"libqt6svg6", "ca-certificates"}, false,
         None, false, {"Brevolan 0.1.0-alpha+41 cannot start: the package's dependencies are not all installed: "
                       "libqt6svg6, ca-certificates.", fixBroken}},
        // Versions compared as numbers, across a change in the count of their digits.
        {"the user's build 100 over the package's 99", 99, 100, false, false, {}, false, User, false, {}},
        {"the package's 0.10.0 past the user's 0.9.0", 1, 7, false, false, {}, false, Package, true,
         {"cleared the older copy"}, false, QStringLiteral("0.10.0"), QStringLiteral("0.9.0")},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        const Home &home = makeHome();
        fakeMachine(home.system(), c.lacks, c.byFiles);
        const QString ran = home.root + QStringLiteral("/ran");
        if (c.package) fakePackage(home, c.package, ran, c.packageText);
        if (c.user) fakeUserCopy(home, c.user, ran, c.userLibrariesGone, c.userText);
        if (c.userNotExecutable)
            ASSERT_TRUE(QFile::setPermissions(home.program(), QFileDevice::ReadOwner | QFileDevice::WriteOwner));
        if (c.held) {
            ASSERT_TRUE(QDir().mkpath(home.system() + QStringLiteral("/etc/brevolan")));
            ASSERT_TRUE(writeFile(home.system() + QStringLiteral("/etc/brevolan/hold"), ""));
        }
        const QString expected = c.runs == Package ? home.system() + QStringLiteral("/opt/brevolan/brevolan")
                                                   : home.brevolan() + QStringLiteral("/current/brevolan");
        int started = 0;
        QByteArray said;
        for (const QString &entry : {home.launch(), home.system() + QStringLiteral("/usr/bin/brevolan")}) {
            if (!QFileInfo::exists(entry)) continue; // not installed, or cleared by the first start
            ++started;
            // On a desktop (the display is never opened here), started from its menu.
            QProcessEnvironment env = home.env();
            env.insert(QStringLiteral("DISPLAY"), QStringLiteral(":97"));
            const Result r = runTool(entry, {QStringLiteral("--from"), entry}, env);
            said += r.err;
            const QList<QByteArray> lines = readFile(ran).trimmed().split('\n');
            if (c.runs == None) {
                EXPECT_EQ(r.code, 1) << r;
                EXPECT_FALSE(QFileInfo::exists(ran)) << readFile(ran).constData();
            } else {
                EXPECT_TRUE(r.ok()) << r;
                EXPECT_EQ(lines.constLast(), (expected + QStringLiteral(" --from ") + entry).toUtf8()) << entry.toStdString();
            }
        }
        // Both entries started one after the other: the user's first, which may clear the user's copy.
        EXPECT_EQ(started, int(c.user != 0) + int(c.package != 0));
        const QByteArray log = readFile(home.path() + QStringLiteral("/.local/state/brevolan/launcher.log"));
        for (const QString &words : c.says) {
            EXPECT_TRUE(said.contains(words.toUtf8())) << words.toStdString() << "\n" << said.constData();
            EXPECT_TRUE(log.contains(words.toUtf8())) << words.toStdString() << "\n" << log.constData();
        }
        if (c.says.isEmpty()) EXPECT_TRUE(said.isEmpty()) << said.constData();
        // A refusal is shown in a window of the message program, with its lines for the administrator.
        const QByteArray shown = readFile(ran + QStringLiteral("-message"));
        if (c.runs == None) {
            EXPECT_TRUE(shown.startsWith("Brevolan cannot start\n")) << shown.constData();
            EXPECT_TRUE(shown.contains("Ask the administrator")) << shown.constData();
            for (const QString &words : c.says) EXPECT_TRUE(shown.contains(words.toUtf8())) << words.toStdString() << "\n" << shown.constData();
        } else {
            EXPECT_TRUE(shown.isEmpty()) << shown.constData();
        }
        // Nothing that assumes the package was there once, nor a command a minimal machine lacks.
        for (const char *never : {"no longer", "again", "sudo"}) EXPECT_FALSE(said.contains(never)) << said.constData();
        // Cleared: the user's builds, launcher, menu entry and icon; kept otherwise.
        if (c.user) {
            for (const QString &path : {home.versions(), home.launch(), home.menuEntry(),
                                        home.dataHome() + QStringLiteral("/icons/hicolor/48x48/apps/id.brevolan.pos.png")})
                EXPECT_EQ(QFileInfo::exists(path), !c.userCleared) << path.toStdString();
            EXPECT_EQ(QFileInfo(home.brevolan() + QStringLiteral("/current")).isSymLink(), !c.userCleared);
        }
    }
}

// The user's menu entry names nothing that must run from the home (a desktop would refuse such a
// program on a home mounted noexec, and its entry, broken, would hide the package's), and its
// command survives whatever the folder is called: the desktop reads back the launcher's path (and
// the two it falls back on), and the launcher knows the entry for the installer's when it clears
// the user's copy. The launcher and the entry reach the disk before their names do (traced where
// strace may trace): each new file is synced, renamed into place, and its folder synced.
TEST_F(ReleaseTest, UserMenuEntryStartsTheLauncherThroughTheShellWhateverTheFolderIsCalled) {
    const Home &home = makeHome();
    const bool traced = runTool(QStringLiteral("strace"), {QStringLiteral("-o"), QStringLiteral("/dev/null"), QStringLiteral("true")}).ok();
    if (!traced) std::cout << "[ NOTE     ] strace cannot trace here: the order of the writes is not checked\n";
    for (const char *name : {"share", "with space", "it's \"quoted\"", "dollar $HOME `x`", "back\\slash", "100% data"}) {
        SCOPED_TRACE(name);
        const QString dataHome = home.root + QStringLiteral("/") + QString::fromUtf8(name);
        const bool tracing = traced && QByteArray(name) == "share";
        const QString trace = home.root + QStringLiteral("/trace");
        const Result r = tracing ? runTool(QStringLiteral("strace"),
                                           {QStringLiteral("-f"), QStringLiteral("--seccomp-bpf"), QStringLiteral("-qq"),
                                            QStringLiteral("-y"), QStringLiteral("-e"),
                                            QStringLiteral("trace=fsync,fdatasync,rename,renameat,renameat2"), QStringLiteral("-o"), trace,
                                            installer(kInstalled), QStringLiteral("/SILENT")},
                                           [&] {
                                               QProcessEnvironment env = home.env();
                                               env.insert(QStringLiteral("XDG_DATA_HOME"), dataHome);
                                               return env;
                                           }())
                                 : install(home, kInstalled, {QStringLiteral("/SILENT")}, {{QStringLiteral("XDG_DATA_HOME"), dataHome}});
        ASSERT_TRUE(r.ok()) << r << readFile(home.log()).constData();
        const QString entryPath = dataHome + QStringLiteral("/applications/id.brevolan.pos.desktop");
        const QByteArray entry = readFile(entryPath);
        const QStringList command = execArguments(entry);
        ASSERT_EQ(command.size(), 6) << entry.constData();
        EXPECT_EQ(command.mid(0, 2), (QStringList{QStringLiteral("/bin/sh"), QStringLiteral("-c")}));
        EXPECT_EQ(command.mid(3), (QStringList{dataHome + QStringLiteral("/brevolan/launch"),
                                               home.system() + QStringLiteral("/usr/bin/brevolan"),
                                               dataHome + QStringLiteral("/brevolan/current/launcher")}))
            << entry.constData();
        if (tracing) {
            // Per file: its sync, then the rename of its new name over its place, then the sync
            // of the folder.
            const QList<QByteArray> lines = readFile(trace).split('\n');
            const auto at = [&](qsizetype from, const std::function<bool(const QByteArray &)> &is) {
                for (qsizetype i = from; i < lines.size(); ++i)
                    if (is(lines[i])) return i;
                return qsizetype(-1);
            };
            const auto synced = [](const QString &path) {
                return [path = path.toUtf8()](const QByteArray &line) {
                    return (line.contains(" fsync(") || line.contains(" fdatasync(")) && line.contains("<" + path + ">)");
                };
            };
            const struct { QString folder, newName, place; } files[] = {
                {dataHome + QStringLiteral("/brevolan"), dataHome + QStringLiteral("/brevolan/.launch-"),
                 dataHome + QStringLiteral("/brevolan/launch")},
                {dataHome + QStringLiteral("/applications"), entryPath + QStringLiteral(".tmp-"), entryPath},
            };
            for (const auto &f : files) {
                SCOPED_TRACE(f.place.toStdString());
                const qsizetype sync = at(0, [&](const QByteArray &line) {
                    return (line.contains(" fsync(") || line.contains(" fdatasync(")) && line.contains("<" + f.newName.toUtf8());
                });
                ASSERT_GE(sync, 0) << readFile(trace).constData();
                const qsizetype rename = at(sync, [&](const QByteArray &line) {
                    return line.contains(" rename") && line.contains("\"" + f.newName.toUtf8()) &&
                           line.contains("\"" + f.place.toUtf8() + "\"");
                });
                ASSERT_GT(rename, sync) << readFile(trace).constData();
                EXPECT_GT(at(rename, synced(f.folder)), rename) << readFile(trace).constData();
            }
        }
        EXPECT_FALSE(entry.contains("TryExec")) << entry.constData();
        const Result valid = runTool(QStringLiteral("desktop-file-validate"), {entryPath});
        EXPECT_TRUE(valid.ok() && valid.out.isEmpty()) << valid;

        // Once the package's copy is as new, the launcher knows the entry for the installer's and
        // clears it with the user's copy, so that the package's entry shows again.
        const QString ran = home.root + QStringLiteral("/ran");
        fakePackage(home, kInstalled, ran);
        QProcessEnvironment env = home.env();
        env.insert(QStringLiteral("XDG_DATA_HOME"), dataHome);
        const Result started = runTool(dataHome + QStringLiteral("/brevolan/launch"), {}, env);
        EXPECT_TRUE(started.ok()) << started;
        EXPECT_TRUE(started.err.contains("cleared the older copy")) << started;
        EXPECT_FALSE(QFileInfo::exists(entryPath));
        EXPECT_FALSE(QFileInfo::exists(dataHome + QStringLiteral("/brevolan/versions")));
        ASSERT_TRUE(QDir(home.system()).removeRecursively());
        fakeMachine(home.system());
    }
}

// ---------------------------------------------------------------------------------------------
// Updates that cannot go back

// Under /SILENT (and wherever nobody at a terminal can say yes) the installer installs no build
// older than the newest installed for the user, the user's copy or the package's, and nothing
// on a machine held at the package's version.
TEST_F(ReleaseTest, InstallerRefusesAnOlderBuildAndAHeldMachine) {
    const QString older = productVersion(kInstalled), newer = productVersion(kOffered);
    {
        SCOPED_TRACE("older than the user's copy");
        const Home &home = makeHome();
        ASSERT_TRUE(install(home, kOffered).ok()) << readFile(home.log()).constData();
        const Result r = install(home, kInstalled);
        EXPECT_EQ(r.code, 1) << r;
        EXPECT_TRUE(readFile(home.log()).contains(("failed: refused: " + older + " is older than the installed " + newer).toUtf8()))
            << readFile(home.log()).constData();
        EXPECT_EQ(home.current(), QStringLiteral("versions/") + newer);
        EXPECT_EQ(home.versionFolders(), QStringList{newer});
    }
    {
        SCOPED_TRACE("older than the package's copy, started without arguments and without a terminal");
        const Home &home = makeHome();
        fakeCopy(home.system() + QStringLiteral("/opt/brevolan"), kOffered, home.root + QStringLiteral("/ran"));
        const Result r = install(home, kInstalled, {});
        EXPECT_EQ(r.code, 1) << r;
        EXPECT_TRUE(readFile(home.log()).contains(("is older than the installed " + newer).toUtf8())) << readFile(home.log()).constData();
        EXPECT_FALSE(QFileInfo::exists(home.versions()));
    }
    {
        // Compared as numbers, across a change in the count of their digits: build 41 is older than
        // 100 (as text it would sort after it).
        SCOPED_TRACE("older than a build of three digits");
        const Home &home = makeHome();
        fakeCopy(home.system() + QStringLiteral("/opt/brevolan"), 100, home.root + QStringLiteral("/ran"));
        const Result refused = install(home, kInstalled);
        EXPECT_EQ(refused.code, 1) << refused;
        EXPECT_TRUE(readFile(home.log()).contains(("refused: " + older + " is older than the installed " + productVersion(100)).toUtf8()))
            << readFile(home.log()).constData();
        EXPECT_FALSE(QFileInfo::exists(home.versions()));
    }
    {
        SCOPED_TRACE("a held machine");
        const Home &home = makeHome();
        ASSERT_TRUE(QDir().mkpath(home.system() + QStringLiteral("/etc/brevolan")));
        ASSERT_TRUE(writeFile(home.system() + QStringLiteral("/etc/brevolan/hold"), "held for the exams\n"));
        const Result r = install(home, kOffered);
        EXPECT_EQ(r.code, 1) << r;
        EXPECT_TRUE(readFile(home.log()).contains("failed: updates are held on this machine")) << readFile(home.log()).constData();
        EXPECT_FALSE(QFileInfo::exists(home.versions()));
    }
}

// A home on a file system that keeps no file modes (FAT): the installer can write there but cannot
// make its program runnable, and says so, with chmod's own words, not that the disk is full or
// read-only. (FAT's refusal is stood in for by a chmod that answers as it does there.)
TEST_F(ReleaseTest, InstallerNamesAHomeWhoseFileSystemKeepsNoFileModes) {
    const Home &home = makeHome();
    const QString shim = home.root + QStringLiteral("/shim");
    ASSERT_TRUE(QDir().mkpath(shim));
    ASSERT_TRUE(writeFile(shim + QStringLiteral("/chmod"), "#!/bin/sh\nfor a; do f=$a; done\n"
                                                          "echo \"chmod: changing permissions of '$f': Function not implemented\" >&2\n"
                                                          "exit 1\n"));
    ASSERT_TRUE(QFile::setPermissions(shim + QStringLiteral("/chmod"), QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner));
    const Result r = install(home, kInstalled, {QStringLiteral("/SILENT")},
                             {{QStringLiteral("PATH"), shim + QLatin1Char(':') + qEnvironmentVariable("PATH")}});
    EXPECT_EQ(r.code, 1) << r;
    const QByteArray log = readFile(home.log());
    EXPECT_TRUE(log.contains("failed: programs cannot be installed in " + home.versions().toUtf8() +
                             ": its file system keeps no file modes (FAT?): chmod: changing permissions of '" +
                             home.versions().toUtf8() + "/.probe-"))
        << log.constData();
    EXPECT_TRUE(log.contains("': Function not implemented; updates on this machine come through the Brevolan package\n"))
        << log.constData();
    EXPECT_FALSE(log.contains("full or read-only")) << log.constData();
    EXPECT_EQ(home.versionFolders(), QStringList());
}

// A copy installed for a user of a machine that lacks what it needs (the per-user installer run
// at a terminal, where the package never was): the installer says that it cannot start here,
// what it lacks, the packages first, and the command that brings it, instead of "done".
TEST_F(ReleaseTest, InstallerSaysWhenTheCopyItInstalledCannotStartHere) {
    const Home &home = makeHome();
    fakeMachine(home.system(), {QStringLiteral("libsecret-1-0"), QStringLiteral("gnome-keyring")});
    // At a terminal (script(1) gives it one), answering its question.
    const Result r = runTool(QStringLiteral("script"), {QStringLiteral("-qec"), installer(kInstalled), QStringLiteral("/dev/null")},
                             home.env(), "y\n");
    ASSERT_TRUE(r.ok()) << r << readFile(home.log()).constData();
    const QByteArray lacks = "Brevolan " + productVersion(kInstalled).toUtf8() +
                             " cannot start on this machine: it does not have what it needs: libsecret-1-0, "
                             "gnome-keyring | libkf5wallet-bin | keepassxc.";
    const QByteArray apt = "  apt install ./brevolan_" + debVersion(kInstalled).toUtf8() + "_amd64.deb";
    for (const QByteArray &text : {r.out, readFile(home.log())}) {
        EXPECT_TRUE(text.contains(lacks)) << text.constData();
        EXPECT_TRUE(text.contains(apt)) << text.constData();
        EXPECT_FALSE(text.contains("done")) << text.constData();
    }
    EXPECT_EQ(home.current(), QStringLiteral("versions/") + productVersion(kInstalled));

    // Once the machine has it all, the same install is done and says nothing of the kind.
    fakeMachine(home.system());
    const Result again = install(home, kInstalled);
    ASSERT_TRUE(again.ok()) << again;
    const QByteArray log = readFile(home.log());
    EXPECT_TRUE(log.endsWith(" done\n")) << log.constData();
    EXPECT_EQ(log.count("cannot start on this machine"), 1) << log.constData();
}

// Someone who controls only the file server offers "build 50" with the genuine, signed installer
// of build 41 to a till running 42: the program reads the build the signed installer carries,
// refuses it and goes on running 42.
TEST_F(ReleaseTest, OlderSignedInstallerOfferedAsANewerBuildIsRefused) {
    const int claimed = 50;
    UpdateBackOffice backOffice(readFile(installer(kInstalled)), readFile(installer(kInstalled) + QStringLiteral(".sig")), claimed);
    const Home &home = makeHome();
    const Result installed = install(home, kOffered);
    ASSERT_TRUE(installed.ok()) << installed;
    backOffice.signIn(home);

    Program program(home, backOffice.proxyPort());
    ASSERT_TRUE(program.waitFor([&] { return program.output().contains("Failed to apply update") || !program.running(); }))
        << program.output().constData();
    const QByteArray refusal = "Failed to apply update: the installer is " + productVersion(kInstalled).toUtf8() +
                               ", not the offered " + versionText().toUtf8() + " (build 50)";
    EXPECT_TRUE(program.output().contains(refusal)) << program.output().constData();
    EXPECT_TRUE(home.pressed(program.pid()));
    EXPECT_TRUE(program.running());
    EXPECT_TRUE(home.showing(versionLabel(kOffered)).contains(program.pid()));
    EXPECT_EQ(home.current(), QStringLiteral("versions/") + productVersion(kOffered));
    EXPECT_EQ(home.versionFolders(), QStringList{productVersion(kOffered)});
    EXPECT_TRUE(program.waitFor([&] { return QDir(home.tmp()).isEmpty(); }, 20000))
        << QDir(home.tmp()).entryList().join(u' ').toStdString();
    EXPECT_TRUE(home.showing(versionLabel(kInstalled)).isEmpty());
}

namespace {

// The command a program runs under in a mount namespace of its own whose home is a noexec bind
// mount of itself: a home on a file system that lets no program run, as a hardened till's.
const QString kNoexecHome =
    QStringLiteral("mount --bind \"$HOME\" \"$HOME\" && mount -o remount,bind,noexec \"$HOME\" && exec \"$0\" \"$@\"");

} // namespace

// Where a file system lets no program run (a common hardening), each case in a mount namespace
// of its own. A temporary folder mounted noexec does not stop the update: the program runs the
// installer through the shell (the installer it starts and the build that installer starts share
// the namespace). On a home mounted noexec the installer cannot install a program the user can
// run: the package's copy, running, sees it before it ends for an update and goes on, its dialog
// saying how the machine is updated; the launcher says why it passes over the user's copy there;
// the installer started as the update starts it fails with that reason and starts the copy that
// ran before again. Needs root (mount namespaces): skipped elsewhere.
TEST_F(ReleaseTest, UpdateWhereAFileSystemLetsNoProgramRun) {
    const Home &home = makeHome();
    const QString probe = home.root + QStringLiteral("/probe");
    ASSERT_TRUE(QDir().mkpath(probe));
    const Result noexec = runTool(QStringLiteral("unshare"),
                                  {QStringLiteral("-m"), QStringLiteral("sh"), QStringLiteral("-c"),
                                   QStringLiteral("mount -t tmpfs -o noexec tmpfs \"$0\" && cp /bin/true \"$0/t\" && ! \"$0/t\" 2>/dev/null"),
                                   probe});
    if (!noexec.ok()) GTEST_SKIP() << "no mount namespace with a noexec tmpfs here (it needs root): " << noexec.err.constData();

    {
        SCOPED_TRACE("a noexec temporary folder");
        UpdateBackOffice backOffice(readFile(installer(kOffered)), readFile(installer(kOffered) + QStringLiteral(".sig")));
        const Result installed = install(home, kInstalled);
        ASSERT_TRUE(installed.ok()) << installed;
        backOffice.signIn(home);
        Program program(home, backOffice.proxyPort(), QStringLiteral("unshare"),
                        {QStringLiteral("-m"), QStringLiteral("sh"), QStringLiteral("-c"),
                         QStringLiteral("mount -t tmpfs -o noexec,mode=700 tmpfs \"$TMPDIR\" && exec \"$0\""), home.launch()});
        ASSERT_TRUE(program.waitFor([&] { return program.output().contains("Failed to apply update") || !program.running(); }))
            << program.output().constData();
        EXPECT_FALSE(program.output().contains("Failed to apply update")) << program.output().constData();
        EXPECT_TRUE(program.waitForEnd());
        EXPECT_EQ(program.exitCode(), 0);
        EXPECT_TRUE(home.showing(versionLabel(kInstalled)).contains(program.pid()));
        ASSERT_TRUE(program.waitFor([&] { return !home.showing(versionLabel(kOffered)).isEmpty(); }))
            << readFile(home.report()).constData() << readFile(home.log()).constData();
        EXPECT_EQ(home.current(), QStringLiteral("versions/") + productVersion(kOffered));
        endProgramsUnder(home.root);
    }
    {
        SCOPED_TRACE("a noexec home");
        // Whose path has spaces and quotes, which the user's menu entry must carry through.
        const Home &hardened = makeHome(QStringLiteral("kasir \"satu\" it's"));
        // The package's copy of build kInstalled (laid out by its installer elsewhere) and its launcher;
        // the user's copy of build kOffered, installed before the home was hardened.
        const QString packaged = hardened.root + QStringLiteral("/package-data");
        ASSERT_TRUE(install(hardened, kInstalled, {QStringLiteral("/SILENT")}, {{QStringLiteral("XDG_DATA_HOME"), packaged}}).ok());
        ASSERT_TRUE(QDir().mkpath(hardened.system() + QStringLiteral("/opt")));
        ASSERT_TRUE(runTool(QStringLiteral("cp"), {QStringLiteral("-a"), packaged + QStringLiteral("/brevolan/versions/") + productVersion(kInstalled),
                                                  hardened.system() + QStringLiteral("/opt/brevolan")}).ok());
        const QString packageLauncher = hardened.system() + QStringLiteral("/usr/bin/brevolan");
        ASSERT_TRUE(copyExecutable(launcherSource(), packageLauncher));
        ASSERT_TRUE(install(hardened, kOffered).ok()) << readFile(hardened.log()).constData();
        const QString offeredPackage = QStringLiteral("brevolan_%1_amd64.deb").arg(debVersion(kOffered));
        const QString cannotRun = QStringLiteral("programs cannot run from %1: its file system does not allow it (mounted noexec?)");

        UpdateBackOffice backOffice(readFile(installer(kOffered)), readFile(installer(kOffered) + QStringLiteral(".sig")));
        backOffice.signIn(hardened);
        qint64 first = 0;
        {
            Program program(hardened, backOffice.proxyPort(), QStringLiteral("unshare"),
                            {QStringLiteral("-m"), QStringLiteral("sh"), QStringLiteral("-c"), kNoexecHome, packageLauncher});
            ASSERT_TRUE(program.waitFor([&] { return program.output().contains("Update not downloaded") || !program.running(); }))
                << program.output().constData();
            first = program.pid();
            const QString line = QStringLiteral("Update not downloaded: ") + cannotRun.arg(hardened.versions()) +
                                 QStringLiteral("; updates on this machine come through the Brevolan package: as root, in the "
                                                "folder of the release, run apt install ./") + offeredPackage;
            EXPECT_TRUE(program.output().contains(line.toUtf8())) << program.output().constData();
            // Refused before the download: the installer was never fetched.
            const QList<QByteArray> fetched = backOffice.paths();
            EXPECT_FALSE(std::any_of(fetched.begin(), fetched.end(), [](const QByteArray &p) { return p.startsWith("/files/"); }))
                << QByteArrayList(fetched).join(' ').constData();
            // It goes on: the package's copy, whose dialog says why and what IT runs.
            EXPECT_TRUE(program.running());
            EXPECT_TRUE(hardened.showing(versionLabel(kInstalled)).contains(program.pid()));
            EXPECT_TRUE(program.waitFor([&] {
                return hardened.dialogSaid(QStringLiteral("tidak mengizinkan program dijalankan (noexec). Brevolan tetap berjalan.")).contains(program.pid()) &&
                       hardened.dialogSaid(QStringLiteral("apt install ./") + offeredPackage).contains(program.pid());
            }, 20000)) << readFile(hardened.report()).constData();
            EXPECT_TRUE(program.running());
        }
        const QByteArray launcherLog = readFile(hardened.path() + QStringLiteral("/.local/state/brevolan/launcher.log"));
        EXPECT_TRUE(launcherLog.contains((QStringLiteral("Brevolan %1 in %2 is passed over: ").arg(productVersion(kOffered), hardened.brevolan()) +
                                          cannotRun.arg(hardened.brevolan() + QStringLiteral("/current")) +
                                          QStringLiteral("; the package's %1 starts instead").arg(productVersion(kInstalled))).toUtf8()))
            << launcherLog.constData();
        EXPECT_FALSE(readFile(hardened.log()).contains("cannot run")) << "no installer was started";
        EXPECT_EQ(hardened.versionFolders(), QStringList{productVersion(kOffered)}) << "the check left nothing behind";

        // The installer as the update starts it, the program having ended: it fails with the true
        // reason and starts the copy that ran before again.
        const Result r = runTool(QStringLiteral("unshare"),
                                 {QStringLiteral("-m"), QStringLiteral("sh"), QStringLiteral("-c"), kNoexecHome, installer(kOffered),
                                  QStringLiteral("/SILENT"), QStringLiteral("/CLOSEAPPLICATIONS"), QStringLiteral("/RESTARTAPPLICATIONS")},
                                 hardened.env(backOffice.proxyPort()));
        EXPECT_TRUE(r.finished && r.code == 1) << r;
        const QByteArray log = readFile(hardened.log());
        EXPECT_TRUE(log.contains(("failed: " + cannotRun.arg(hardened.versions())).toUtf8())) << log.constData();
        EXPECT_FALSE(log.contains("no complete program")) << log.constData();
        ASSERT_TRUE(QTest::qWaitFor([&] {
            const QList<qint64> shown = hardened.showing(versionLabel(kInstalled));
            return std::any_of(shown.begin(), shown.end(), [&](qint64 pid) { return pid != first; });
        }, kProgramWaitMs)) << readFile(hardened.report()).constData() << log.constData();
        EXPECT_EQ(hardened.current(), QStringLiteral("versions/") + productVersion(kOffered));
        EXPECT_EQ(hardened.versionFolders(), QStringList{productVersion(kOffered)});
        endProgramsUnder(hardened.root);

        // The user's menu entry (which hides the package's), started as the desktop starts it: its
        // command line read as the desktop-entry rules say, and through GLib's `gio launch` where
        // it is installed. Nothing in it has to run from the home: a till comes up, the package's
        // copy, the launcher passing over the user's. So it does after a power cut that left the
        // user's launcher empty (the disk had its name, not yet its bytes), or with the launcher
        // gone: the entry starts the package's launcher then (the shell would run an empty file
        // and end, and the cashier's click would start nothing).
        const QByteArray entry = readFile(hardened.menuEntry());
        const QStringList command = execArguments(entry);
        ASSERT_EQ(command.mid(3), (QStringList{hardened.launch(), packageLauncher,
                                               hardened.brevolan() + QStringLiteral("/current/launcher")}))
            << entry.constData();
        const QByteArray launcher = readFile(hardened.launch());
        // Its output not to this test's pipe, which closes when gio has ended (as a desktop's
        // does not).
        const QStringList gio{QStringLiteral("sh"), QStringLiteral("-c"),
                              QStringLiteral("exec gio launch \"$0\" </dev/null >/dev/null 2>&1"), hardened.menuEntry()};
        const bool haveGio = !QStandardPaths::findExecutable(QStringLiteral("gio")).isEmpty();
        if (!haveGio) std::cout << "[ NOTE     ] gio is not installed: the entry is started by its command line only\n";
        enum class Launcher { AsInstalled, Empty, Gone };
        const struct {
            const char *how;
            Launcher launch;
            bool byGio;
        } starts[] = {
            {"the entry's command line", Launcher::AsInstalled, false},
            {"gio launch", Launcher::AsInstalled, true},
            {"gio launch, the launcher empty", Launcher::Empty, true},
            {"the entry's command line, the launcher empty", Launcher::Empty, false},
            {"the entry's command line, the launcher gone", Launcher::Gone, false},
        };
        for (const auto &c : starts) {
            if (c.byGio && !haveGio) continue;
            SCOPED_TRACE(c.how);
            QFile::remove(hardened.launch());
            if (c.launch != Launcher::Gone)
                ASSERT_TRUE(writeFile(hardened.launch(), c.launch == Launcher::Empty ? QByteArray() : launcher));
            const QStringList start = c.byGio ? gio : command;
            const QList<qint64> before = hardened.showing(versionLabel(kInstalled));
            Program program(hardened, backOffice.proxyPort(), QStringLiteral("unshare"),
                            QStringList{QStringLiteral("-m"), QStringLiteral("sh"), QStringLiteral("-c"), kNoexecHome} + start);
            qint64 till = 0;
            ASSERT_TRUE(program.waitFor([&] {
                for (qint64 pid : hardened.showing(versionLabel(kInstalled)))
                    if (!before.contains(pid)) till = pid;
                return till != 0;
            })) << program.output().constData() << readFile(hardened.report()).constData();
            EXPECT_EQ(readLink(QStringLiteral("/proc/%1/exe").arg(till)),
                      QDir(hardened.system()).canonicalPath() + QStringLiteral("/opt/brevolan/brevolan"));
            EXPECT_EQ(::kill(pid_t(till), 0), 0) << "the till runs";
            endProgramsUnder(hardened.root);
        }
    }
}

// A home without the room the update needs, each case in a mount namespace of its own on a small
// tmpfs that holds the home and the update's download (as a minimal Debian's one file system holds
// /home and /tmp), the installer started as the update starts it from the download's folder: a
// home with room for an eighth of the program but not the whole is refused; a home that fills while
// the installer unpacks (something else takes the room as tar starts) is told with the first of
// tar's complaints that gives the system's reason. Either way the partial unpack and the download are removed before the copy that ran
// before starts again, and it opens its database in the room given back. Needs root: skipped
// elsewhere.
TEST_F(ReleaseTest, UpdateOnAHomeWithoutRoomGivesItsRoomBackAndRestartsThePreviousCopy) {
    const Home &probeHome = makeHome();
    const Result tmpfs = runTool(QStringLiteral("unshare"),
                                 {QStringLiteral("-m"), QStringLiteral("sh"), QStringLiteral("-c"),
                                  QStringLiteral("mount -t tmpfs -o size=1m tmpfs \"$0\" && fallocate -l 64k \"$0/f\""),
                                  probeHome.path()});
    if (!tmpfs.ok()) GTEST_SKIP() << "no mount namespace with a tmpfs here (it needs root): " << tmpfs.err.constData();

    static const QRegularExpression sizeLine(QStringLiteral("\nUNPACKED_SIZE=([0-9]+)"));
    const QRegularExpressionMatch size = sizeLine.match(QString::fromLatin1(readFile(installer(kOffered)).left(65536)));
    ASSERT_TRUE(size.hasMatch());
    const qint64 unpacked = size.captured(1).toLongLong();
    const qint64 download = QFileInfo(installer(kOffered)).size() + QFileInfo(installer(kOffered) + QStringLiteral(".sig")).size();
    const qint64 left = unpacked / 2; // room for an eighth of the program, not for the whole
    const QString tar = QStandardPaths::findExecutable(QStringLiteral("tar"));
    ASSERT_FALSE(tar.isEmpty());
    // The home: the copy installed before, the download, and room for the program once more.
    const qint64 homeSize = 2 * unpacked + download + 32 * 1024 * 1024;
    const QString folder = QStringLiteral("brevolan-update-Ab12Cd");
    const QString offeredName = QFileInfo(installer(kOffered)).fileName();
    // $0 the installer installed before, $1 the offered one, $2 the home's size, $3 the room to leave,
    // $4 "unpack" to leave it when tar starts (through a tar that fills the home first), else at once.
    const QString script = QStringLiteral(
        "mount -t tmpfs -o size=\"$2\" tmpfs \"$HOME\" || exit 77; "
        "mkdir -p \"$HOME/.config/brevolan\" \"$HOME/Documents\" \"$HOME/tmp\" && \"$0\" /SILENT || exit 3; "
        "d=\"$HOME/tmp/%1\"; mkdir -m 700 \"$d\" && cp \"$1\" \"$1.sig\" \"$d/\" || exit 3; "
        "if [ \"$4\" = unpack ]; then export BREVOLAN_TEST_LEAVE_FREE=\"$3\" PATH=\"$HOME/../shim:$PATH\"; "
        "else fallocate -l $(( $(stat -f -c '%a * %S' \"$HOME\") - $3 )) \"$HOME/Documents/filler\" || exit 3; fi; "
        "\"$d/%2\" /SILENT /CLOSEAPPLICATIONS /RESTARTAPPLICATIONS; echo \"installer: $?\"").arg(folder, offeredName);

    const struct {
        const char *what;
        const char *when;
    } cases[] = {
        {"room for an eighth, not the whole", "at once"},
        {"the home fills during the unpack", "unpack"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        const Home &home = makeHome();
        ASSERT_TRUE(QDir().mkpath(home.root + QStringLiteral("/shim")));
        ASSERT_TRUE(writeFile(home.root + QStringLiteral("/shim/tar"),
                              "#!/bin/sh\n# Something else takes the room as the unpack starts.\n"
                              "free=$(( $(stat -f -c '%a * %S' \"$HOME\") ))\n"
                              "[ \"$free\" -gt \"$BREVOLAN_TEST_LEAVE_FREE\" ] && "
                              "fallocate -l $(( free - BREVOLAN_TEST_LEAVE_FREE )) \"$HOME/Documents/filler\"\n"
                              "exec '" + tar.toUtf8() + "' \"$@\"\n"));
        ASSERT_TRUE(QFile::setPermissions(home.root + QStringLiteral("/shim/tar"),
                                          QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner));
        const Result r = runTool(QStringLiteral("unshare"),
                                 {QStringLiteral("-m"), QStringLiteral("sh"), QStringLiteral("-c"), script, installer(kInstalled),
                                  installer(kOffered), QString::number(homeSize), QString::number(left),
                                  QString::fromLatin1(c.when)},
                                 home.env());
        ASSERT_TRUE(r.ok() && r.out.contains("installer: 1")) << r;

        // The copy that ran before starts again, and opens its database: its shell shows its build.
        qint64 till = 0;
        ASSERT_TRUE(QTest::qWaitFor([&] {
            const QList<qint64> shown = home.showing(versionLabel(kInstalled));
            till = shown.isEmpty() ? 0 : shown.constFirst();
            return till != 0;
        }, kProgramWaitMs)) << readFile(home.report()).constData();
        // The home as the till sees it, in its namespace.
        const QString seen = QStringLiteral("/proc/%1/root").arg(till) + home.path();
        const QByteArray log = readFile(seen + QStringLiteral("/.local/state/brevolan/installer.log"));
        if (QByteArray(c.when) == "unpack") {
            // The first of tar's complaints that gives the system's reason, not its last.
            const QByteArray says = "failed: cannot unpack the program into " + home.versions().toUtf8() + "/.partial-" +
                                    productVersion(kOffered).toUtf8() + '-';
            ASSERT_TRUE(log.contains(says)) << log.constData();
            const QByteArray line = log.mid(log.indexOf(says)).split('\n').constFirst();
            EXPECT_TRUE(line.contains(": No space left on device")) << line.constData();
            EXPECT_FALSE(log.contains("Exiting with failure status")) << log.constData();
        } else {
            // The room left (the log's few lines aside) against the whole program, in MB.
            const QRegularExpression says(QStringLiteral("failed: not enough room in %1: ([0-9]+) MB free, %2 MB needed\n")
                                              .arg(QRegularExpression::escape(home.versions()))
                                              .arg(unpacked / (1024 * 1024) + 1));
            const QRegularExpressionMatch m = says.match(QString::fromUtf8(log));
            ASSERT_TRUE(m.hasMatch()) << log.constData();
            EXPECT_LE(m.captured(1).toLongLong(), left / (1024 * 1024));
            EXPECT_GE(m.captured(1).toLongLong(), left / (1024 * 1024) - 1);
        }
        EXPECT_FALSE(log.contains("Start-up failed")) << log.constData();
        EXPECT_EQ(readLink(QStringLiteral("/proc/%1/exe").arg(till)),
                  QDir(home.path()).canonicalPath() + QStringLiteral("/.local/share/brevolan/versions/") +
                      productVersion(kInstalled) + QStringLiteral("/brevolan"));
        // Given back: no partial unpack, no download; the room they took is free again.
        EXPECT_EQ(QDir(seen + QStringLiteral("/.local/share/brevolan/versions"))
                      .entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
                  QStringList{productVersion(kInstalled)});
        EXPECT_TRUE(QDir(seen + QStringLiteral("/tmp")).isEmpty(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot))
            << QDir(seen + QStringLiteral("/tmp")).entryList().join(u' ').toStdString();
        QStorageInfo room(seen);
        room.refresh();
        EXPECT_GT(room.bytesAvailable(), left + download - 4 * 1024 * 1024) << "free: " << room.bytesAvailable();
        endProgramsUnder(home.root);
    }
}

// The program stays up until the installer has taken the update over. An installer killed before
// that, with its install, leaves the till running and restarts nothing; one whose install is
// killed after (the program has ended) removes what it unpacked and the download and starts the
// copy that ran before again.
TEST_F(ReleaseTest, InstallerKilledBeforeItTakesTheUpdateOverLeavesTheTillRunning) {
    const struct {
        const char *what;
        const char *hook;
        bool tookOver;
    } cases[] = {
        {"killed before it takes over", "BREVOLAN_INSTALLER_TEST_KILL_BEFORE_TAKING_OVER", false},
        {"its install killed after it took over", "BREVOLAN_INSTALLER_TEST_KILL_AFTER_UNPACK", true},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        UpdateBackOffice backOffice(readFile(installer(kOffered)), readFile(installer(kOffered) + QStringLiteral(".sig")));
        const Home &home = makeHome();
        const Result installed = install(home, kInstalled);
        ASSERT_TRUE(installed.ok()) << installed;
        backOffice.signIn(home);
        Program program(home, backOffice.proxyPort(), {}, {}, {{QString::fromLatin1(c.hook), QStringLiteral("1")}});
        if (!c.tookOver) {
            ASSERT_TRUE(program.waitFor([&] { return program.output().contains("Failed to apply update") || !program.running(); }))
                << program.output().constData();
            EXPECT_TRUE(program.output().contains(
                "Failed to apply update: the installer ended before it took the update over (its log: " + home.log().toUtf8() +
                "); the program goes on"))
                << program.output().constData();
            EXPECT_TRUE(readFile(home.log()).contains("test hook: killed before taking over")) << readFile(home.log()).constData();
            EXPECT_TRUE(home.pressed(program.pid()));
            // Its download goes; the till it is goes on, and no other starts.
            EXPECT_TRUE(program.waitFor([&] { return QDir(home.tmp()).isEmpty(); }, 20000))
                << QDir(home.tmp()).entryList().join(u' ').toStdString();
            EXPECT_TRUE(program.running());
            const QList<qint64> shown = home.showing(versionLabel(kInstalled));
            EXPECT_TRUE(std::all_of(shown.begin(), shown.end(), [&](qint64 pid) { return pid == program.pid(); }))
                << readFile(home.report()).constData();
        } else {
            ASSERT_TRUE(program.waitForEnd()) << program.output().constData();
            EXPECT_EQ(program.exitStatus(), QProcess::NormalExit);
            EXPECT_EQ(program.exitCode(), 0) << program.output().constData();
            qint64 restarted = 0;
            ASSERT_TRUE(program.waitFor([&] {
                for (qint64 pid : home.showing(versionLabel(kInstalled)))
                    if (pid != program.pid()) restarted = pid;
                return restarted != 0;
            })) << readFile(home.report()).constData() << readFile(home.log()).constData();
            const QByteArray log = readFile(home.log());
            EXPECT_TRUE(log.contains("failed: the install was ended (signal 9) before it finished")) << log.constData();
            EXPECT_TRUE(log.contains("removed the unfinished install")) << log.constData();
            EXPECT_EQ(home.versionFolders(), QStringList{productVersion(kInstalled)});
            EXPECT_TRUE(QDir(home.tmp()).isEmpty()) << QDir(home.tmp()).entryList().join(u' ').toStdString();
        }
        EXPECT_EQ(home.current(), QStringLiteral("versions/") + productVersion(kInstalled));
        endProgramsUnder(home.root);
    }
}

// ---------------------------------------------------------------------------------------------
// The package's dependencies and lintian

namespace {

// The installed packages that the dependencies `depends` (a Depends field) bring on a machine
// that has none of them yet: each package's own Depends and Pre-Depends, recursively; of a
// group of alternatives the first, as apt takes it (a virtual one: its installed providers).
QSet<QString> broughtBy(const QString &depends) {
    const Result db = runTool(QStringLiteral("dpkg-query"),
                              {QStringLiteral("-W"), QStringLiteral("-f=${db:Status-Abbrev}\\t${Package}\\t${Provides}\\t${Depends}, ${Pre-Depends}\\n")});
    EXPECT_TRUE(db.ok()) << db;
    const auto name = [](QString alternative) {
        alternative = alternative.trimmed();
        alternative = alternative.left(alternative.indexOf(QLatin1Char('('))).trimmed();
        return alternative.left(alternative.indexOf(QLatin1Char(':')));
    };
    QHash<QString, QString> dependsOf;
    QHash<QString, QStringList> providers;
    for (const QByteArray &line : db.out.split('\n')) {
        const QStringList fields = QString::fromUtf8(line).split(QLatin1Char('\t'));
        if (fields.size() != 4 || !fields[0].startsWith(QLatin1String("ii"))) continue;
        dependsOf[fields[1]] = fields[3];
        for (const QString &provided : fields[2].split(QLatin1Char(','), Qt::SkipEmptyParts))
            providers[name(provided)].append(fields[1]);
    }
    QSet<QString> brought;
    QStringList queue{depends};
    while (!queue.isEmpty()) {
        for (const QString &group : queue.takeFirst().split(QLatin1Char(','), Qt::SkipEmptyParts)) {
            const QString first = name(group.split(QLatin1Char('|')).constFirst());
            const QStringList packages = dependsOf.contains(first) ? QStringList{first} : providers.value(first);
            for (const QString &package : packages)
                if (!brought.contains(package)) {
                    brought.insert(package);
                    queue.append(dependsOf.value(package));
                }
        }
    }
    return brought;
}

// Every file of `files` belongs to a package that the Depends of `deb` bring: the package dpkg
// names as the file's owner, or, for a file no package owns (a link a package's script made,
// such as the certificate store's), the owner of the file it leads to.
void expectBroughtByDepends(const QString &deb, const QStringList &files) {
    const Result depends = runTool(QStringLiteral("dpkg-deb"), {QStringLiteral("--field"), deb, QStringLiteral("Depends")});
    ASSERT_TRUE(depends.ok()) << depends;
    const QSet<QString> brought = broughtBy(QString::fromUtf8(depends.out));
    QHash<QString, QStringList> ownersOf;
    const auto ask = [&](const QStringList &paths) {
        // dpkg -S answers "package[, package]: path" for each owned path (and fails for the others).
        const Result owners = runTool(QStringLiteral("dpkg"), QStringList{QStringLiteral("-S")} + paths);
        for (const QByteArray &line : owners.out.split('\n')) {
            const qsizetype colon = line.indexOf(": /");
            if (colon < 0) continue;
            for (QByteArray package : line.left(colon).split(',')) {
                package = package.trimmed();
                if (package.contains(':')) package.truncate(package.indexOf(':')); // "libfoo:amd64"
                ownersOf[QString::fromUtf8(line.mid(colon + 2))].append(QString::fromUtf8(package));
            }
        }
    };
    // The names dpkg may know a file by: as given, the file a link leads to, and /lib/... for
    // /usr/lib/... (the packages of a merged /usr still list their libraries under /lib).
    const auto namesOf = [](const QString &file) {
        QStringList names{file, QFileInfo(file).canonicalFilePath()};
        for (const QString &name : QStringList(names))
            if (name.startsWith(QLatin1String("/usr/lib/"))) names.append(name.mid(4));
        names.removeAll(QString());
        names.removeDuplicates();
        return names;
    };
    QStringList asked;
    for (const QString &file : files) asked += namesOf(file);
    asked.removeDuplicates();
    ask(asked);
    // One line for each package (or lack of one) that Depends do not bring, with its first file.
    QStringList unowned;
    QHash<QString, QString> notBrought;
    for (const QString &file : files) {
        QStringList owners;
        for (const QString &name : namesOf(file)) owners += ownersOf.value(name);
        owners.removeDuplicates();
        if (owners.isEmpty()) unowned.append(file);
        else if (std::none_of(owners.begin(), owners.end(), [&](const QString &p) { return brought.contains(p); }))
            notBrought.insert(owners.join(QStringLiteral(" or ")), file);
    }
    EXPECT_TRUE(unowned.isEmpty()) << "no package owns " << unowned.join(QStringLiteral(", ")).toStdString();
    QStringList lines;
    for (auto it = notBrought.cbegin(); it != notBrought.cend(); ++it) lines.append(it.key() + QStringLiteral(" (") + it.value() + u')');
    EXPECT_TRUE(lines.isEmpty()) << "not brought by Depends: " << lines.join(QStringLiteral(", ")).toStdString()
                                 << "\nDepends: " << depends.out.constData();
}

} // namespace

// The program as the package installs it, on a display of its own (the platform plug-in a till
// loads), until the sign-in window has been drawn: every Qt plug-in it has loaded then belongs to
// a package that the package's Depends bring. (dpkg-shlibdeps sees only the linked libraries.)
TEST_F(ReleaseTest, PackageDependsBringEveryPluginTheProgramLoads) {
    const QString deb = debPackage();
    ASSERT_FALSE(deb.isEmpty());
    const Home &home = makeHome();
    QProcessEnvironment env = home.env();
    env.remove(QStringLiteral("QT_QPA_PLATFORM"));
    env.remove(QStringLiteral("BREVOLAN_TEST_PRESS_UPDATE"));
    QProcess program;
    program.setProcessEnvironment(env);
    program.setWorkingDirectory(home.path());
    program.start(QStringLiteral("xvfb-run"), {QStringLiteral("-a"), QStringLiteral("-s"), QStringLiteral("-screen 0 1280x800x24 -nolisten tcp"),
                                               debRoot() + QStringLiteral("/opt/brevolan/brevolan")});
    ASSERT_TRUE(program.waitForStarted(30000));
    qint64 pid = 0;
    const bool shown = QTest::qWaitFor([&] {
        for (const QByteArray &line : readFile(home.report()).split('\n'))
            if (line.endsWith(" shown loginScreen")) pid = line.split(' ').constFirst().toLongLong();
        return pid > 0 || program.state() == QProcess::NotRunning;
    }, kProgramWaitMs);
    ASSERT_TRUE(shown && pid > 0) << program.readAll().constData();
    QStringList plugins;
    for (const QByteArray &line : readFile(QStringLiteral("/proc/%1/maps").arg(pid)).split('\n')) {
        const qsizetype at = line.indexOf(" /");
        const QString file = at < 0 ? QString() : QString::fromUtf8(line.mid(at + 1));
        if (file.contains(QLatin1String("/qt6/plugins/")) && !plugins.contains(file)) plugins.append(file);
    }
    ::kill(pid_t(pid), SIGTERM);
    EXPECT_TRUE(program.waitForFinished(30000));

    // What the check must see to mean anything: the X11 platform plug-in and the image plug-ins.
    EXPECT_FALSE(plugins.filter(QStringLiteral("/platforms/libqxcb.so")).isEmpty()) << plugins.join(u'\n').toStdString();
    EXPECT_FALSE(plugins.filter(QStringLiteral("/imageformats/libqsvg.so")).isEmpty()) << plugins.join(u'\n').toStdString();
    expectBroughtByDepends(deb, plugins);

    // The launcher's message window, shown where no copy can start: every library it loads, the
    // platform plug-in among them, is brought by the same Depends.
    const QString messageFolder = debRoot() + QStringLiteral("/opt/brevolan/data");
    QProcess message;
    message.setProcessEnvironment(env);
    message.start(QStringLiteral("xvfb-run"), {QStringLiteral("-a"), QStringLiteral("-s"), QStringLiteral("-screen 0 1024x768x24 -nolisten tcp"),
                                               messageFolder + QStringLiteral("/brevolan-message"), QStringLiteral("Brevolan cannot start"),
                                               QStringLiteral("It cannot start."), QStringLiteral("apt install ./brevolan.deb")});
    ASSERT_TRUE(message.waitForStarted(30000));
    // Libraries only (the loader's /etc/ld.so.cache is mapped while it loads them).
    static const QRegularExpression library(QStringLiteral("\\.so(\\.[0-9]+)*$"));
    QStringList loaded;
    const bool showing = QTest::qWaitFor([&] {
        const QList<qint64> running = programsUnder(messageFolder);
        loaded.clear();
        for (qint64 shown : running)
            for (const QByteArray &line : readFile(QStringLiteral("/proc/%1/maps").arg(shown)).split('\n')) {
                const qsizetype at = line.indexOf(" /");
                const QString file = at < 0 ? QString() : QString::fromUtf8(line.mid(at + 1));
                if (library.match(file).hasMatch() && !loaded.contains(file)) loaded.append(file);
            }
        return !loaded.filter(QStringLiteral("/platforms/libqxcb.so")).isEmpty() || message.state() == QProcess::NotRunning;
    }, kProgramWaitMs);
    ASSERT_TRUE(showing && message.state() == QProcess::Running) << message.readAll().constData();
    for (qint64 shown : programsUnder(messageFolder)) ::kill(pid_t(shown), SIGTERM);
    EXPECT_TRUE(message.waitForFinished(30000));
    EXPECT_FALSE(loaded.filter(QStringLiteral("/libQt6Widgets.so")).isEmpty()) << loaded.join(u'\n').toStdString();
    expectBroughtByDepends(deb, loaded);
}

// The packaged program signed in (its token in the keyring), on a display of its own, under
// strace until it has asked its back-office over https: every library it loaded while running
// (what dpkg-shlibdeps cannot see: libsecret, plug-ins) and the certificate store it looked in
// belong to packages that the package's Depends bring. A minimal Debian has no certificates.
TEST_F(ReleaseTest, PackageDependsBringWhatTheProgramLoadsAndTrustsWhenItReachesItsServer) {
    const QString deb = debPackage();
    ASSERT_FALSE(deb.isEmpty());
    const Result probe = runTool(QStringLiteral("strace"), {QStringLiteral("-f"), QStringLiteral("-o"), QStringLiteral("/dev/null"),
                                                           QStringLiteral("true")});
    if (!probe.ok()) GTEST_SKIP() << "strace cannot trace a program here (ptrace is not permitted): " << probe;

    UpdateBackOffice backOffice(readFile(installer(kOffered)), readFile(installer(kOffered) + QStringLiteral(".sig")));
    const Home &home = makeHome();
    backOffice.signIn(home);
    QProcessEnvironment env = home.env(backOffice.proxyPort());
    env.remove(QStringLiteral("QT_QPA_PLATFORM"));
    env.remove(QStringLiteral("BREVOLAN_TEST_PRESS_UPDATE"));
    const QString trace = home.root + QStringLiteral("/trace");
    QProcess program;
    program.setProcessEnvironment(env);
    program.setWorkingDirectory(home.path());
    program.start(QStringLiteral("xvfb-run"),
                  {QStringLiteral("-a"), QStringLiteral("-s"), QStringLiteral("-screen 0 1280x800x24 -nolisten tcp"),
                   QStringLiteral("strace"), QStringLiteral("-f"), QStringLiteral("-qq"), QStringLiteral("-e"),
                   QStringLiteral("trace=open,openat,openat2"), QStringLiteral("-o"), trace,
                   debRoot() + QStringLiteral("/opt/brevolan/brevolan")});
    ASSERT_TRUE(program.waitForStarted(30000));
    // Signed in, its shell shown (its version label noted) and its back-office asked over https.
    const bool reached = QTest::qWaitFor([&] {
        return (!home.showing(versionLabel(kInstalled)).isEmpty() &&
                backOffice.paths().contains("/api/v2/app/latest-version")) ||
               program.state() == QProcess::NotRunning;
    }, kProgramWaitMs);
    const QList<qint64> shown = home.showing(versionLabel(kInstalled));
    ASSERT_TRUE(reached && !shown.isEmpty()) << program.readAll().constData() << readFile(home.report()).constData();
    QTest::qWait(500); // the reply read and shown
    // The libraries it has loaded (Qt opens every plug-in of a folder to read its metadata, but
    // maps only those it loads).
    QStringList loaded;
    for (const QByteArray &line : readFile(QStringLiteral("/proc/%1/maps").arg(shown.constFirst())).split('\n')) {
        const qsizetype at = line.indexOf(" /");
        const QString file = at < 0 ? QString() : QString::fromUtf8(line.mid(at + 1));
        if (file.contains(QLatin1String(".so")) && !file.startsWith(debRoot()) && !loaded.contains(file)) loaded.append(file);
    }
    ::kill(pid_t(shown.constFirst()), SIGTERM);
    EXPECT_TRUE(program.waitForFinished(30000));

    // The absolute paths it asked to open, opened or not.
    QSet<QString> asked;
    static const QRegularExpression open(QStringLiteral("open(?:at2?)?\\((?:[^,]*, )?\"(/[^\"]+)\""));
    for (const QByteArray &line : readFile(trace).split('\n')) {
        const QRegularExpressionMatch m = open.match(QString::fromUtf8(line));
        if (m.hasMatch()) asked.insert(QDir::cleanPath(m.captured(1)));
    }
    ASSERT_FALSE(asked.isEmpty()) << readFile(trace).left(2000).constData();
    // The certificate store: the folder itself or an entry of it, by whichever name.
    const QString storeDir = QFileInfo(QStringLiteral("/etc/ssl/certs")).canonicalFilePath();
    const bool lookedInStore = std::any_of(asked.begin(), asked.end(), [&](const QString &path) {
        return QFileInfo(path).canonicalFilePath() == storeDir ||
               QFileInfo(QFileInfo(path).absolutePath()).canonicalFilePath() == storeDir;
    });
    EXPECT_FALSE(loaded.filter(QStringLiteral("/libsecret-1.so")).isEmpty()) << loaded.join(u'\n').toStdString();
    EXPECT_FALSE(loaded.filter(QStringLiteral("/qt6/plugins/")).isEmpty()) << loaded.join(u'\n').toStdString();
    EXPECT_TRUE(lookedInStore) << "the program did not look in /etc/ssl/certs: "
                               << QStringList(asked.begin(), asked.end()).filter(QStringLiteral("ssl")).join(u' ').toStdString();
    // The store: its entries that lead to the distribution's certificates (an administrator's
    // own, kept in /usr/local or /etc, belong to no package).
    QStringList store;
    for (const QFileInfo &entry : QDir(QStringLiteral("/etc/ssl/certs")).entryInfoList(QDir::Files))
        if (entry.fileName().endsWith(QLatin1String(".0")) && entry.canonicalFilePath().startsWith(QLatin1String("/usr/share/")))
            store.append(entry.filePath());
    EXPECT_FALSE(store.isEmpty()) << "no certificate authorities in /etc/ssl/certs on this machine";
    std::sort(loaded.begin(), loaded.end());
    expectBroughtByDepends(deb, loaded + store);
}

// lintian finds nothing, information included, beyond the tags packaging/lintian-allow lists
// with its reasons (what a package kept outside Debian may leave). Among what it would report:
// missing hardening of the build, a missing md5sums file.
TEST_F(ReleaseTest, DebianPackagePassesLintian) {
    const QString deb = debPackage();
    ASSERT_FALSE(deb.isEmpty());
    // Its cache files in a folder of the test's.
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("TMPDIR"), s_work->path());
    const Result r = runTool(QStringLiteral("lintian"),
                             {QStringLiteral("--display-info"), QStringLiteral("--fail-on"), QStringLiteral("error,warning,info"),
                              QStringLiteral("--suppress-tags-from-file"),
                              test_support::sourceDir() + QStringLiteral("/packaging/lintian-allow"), deb},
                             env);
    EXPECT_TRUE(r.ok()) << r;
    EXPECT_FALSE(QRegularExpression(QStringLiteral("^[EWI]: "), QRegularExpression::MultilineOption)
                     .match(QString::fromUtf8(r.out))
                     .hasMatch())
        << r;
}
