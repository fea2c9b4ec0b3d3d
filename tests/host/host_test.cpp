/*
 * Runs the host's own pieces inside the test process, where the neighbouring process test starts
 * the whole program. Command-line arguments, the product-version file and the portal's values go
 * through tables of input and expected result, with bad input expected to come back empty. The
 * title bar theme is driven through a fake source and a fake applier, which the test steers and
 * reads through raw pointers after handing over ownership. The service start-up test takes the
 * real service names but swaps in start functions that fail on demand, so each failure can be
 * placed exactly.
 */
#include "arguments.h"
#include "engine_window.h"
#include "native_plugins.h"
#include "product_version.h"
#include "title_bar_theme.h"

#include <QDBusVariant>
#include <QFile>
#include <QTemporaryDir>
#include <QWidget>
#include <gtest/gtest.h>

TEST(HostArguments, ConversionTable) {
    const std::string high = "\xF0\x9F\x98\x80";   // U+1F600, a surrogate pair in UTF-16
    const struct { std::string in; std::string out; } cases[] = {
        {"a", "a"},
        {"", ""},
        {"Bunga mawar \xC3\xA9\xE2\x82\xAC", "Bunga mawar \xC3\xA9\xE2\x82\xAC"},
        {high, high},
        {"\xFF\xFE", ""},                  // not UTF-8
        {"ab\xC3", ""},                    // cut sequence
        {"\xED\xA0\x80", ""},              // an encoded lone surrogate
        {"\xC0\xAF", ""},                  // overlong
    };
    // Input goes in as a C string, and one bad sequence empties the whole result: "ab\xC3" gives
    // "", not "ab".
    for (const auto &c : cases) EXPECT_EQ(host::argumentToUtf8(c.in.c_str()), c.out) << c.in;
    EXPECT_EQ(host::argumentToUtf8(nullptr), "");
}

// The limit counts UTF-16 units, not bytes. An 'x' is one unit, so 40000 of them shrink to exactly
// kMaxArgumentUnits; the test length must stay above the limit for the cut to show.
TEST(HostArguments, LongArgumentsAreCutToTheLimit) {
    const std::string longAscii(40000, 'x');
    EXPECT_EQ(host::argumentToUtf8(longAscii.c_str()), std::string(host::kMaxArgumentUnits, 'x'));
    // The cut falls between the two halves of a surrogate pair: no valid text is left.
    std::string split(host::kMaxArgumentUnits - 1, 'x');
    // The emoji takes two units, which makes the text one unit too long. Cutting at the limit
    // would keep only its first half, and the whole argument then becomes empty instead of keeping
    // the leading x's.
    split += "\xF0\x9F\x98\x80";
    EXPECT_EQ(host::argumentToUtf8(split.c_str()), "");
}

// A file is accepted only as the expected version text, a plus sign and a build number of one to
// nine digits without a leading zero, with at most one line feed after it.
TEST(HostProductVersion, FileTable) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString path = dir.filePath(QStringLiteral("product-version"));
    const QString text = QStringLiteral("0.1.0-alpha");
    const struct { QByteArray file; QString read; } cases[] = {
        {"0.1.0-alpha+18\n", QStringLiteral("0.1.0-alpha+18")},
        {"0.1.0-alpha+999999999", QStringLiteral("0.1.0-alpha+999999999")},
        {"0.1.0-alpha+1000000000\n", QString()},   // more than nine digits
        {"0.1.0-alpha+", QString()},
        {"0.1.0-alpha+0", QString()},
        {"0.1.0-alpha+018", QString()},
        {"0.1.0-alpha+18\r\n", QString()},
        {"0.1.0-alpha+18\n\n", QString()},
        {"0.1.0-alpha+1 8", QString()},
        {"0.1.0-alpha", QString()},
        {"0.2.0-alpha+18", QString()},           // another version text
        {"", QString()},
        {"0.1.0-alpha+1" + QByteArray(60, '0'), QString()}, // longer than the file may be
    };
    for (const auto &c : cases) {
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(c.file);
        // Closing flushes the buffered bytes; the reader opens the same path on its own and could
        // otherwise see an empty file.
        f.close();
        EXPECT_EQ(host::readProductVersion(path, text), c.read) << c.file.constData();
    }
    // An unreadable path ends like bad contents, with no version. QString() also equals an empty
    // string here, so null and empty are not told apart.
    EXPECT_EQ(host::readProductVersion(dir.filePath(QStringLiteral("missing")), text), QString());
    EXPECT_EQ(host::readProductVersion(dir.path(), text), QString()); // a folder
}

TEST(HostArguments, ProgramPathIsDroppedAndOrderKept) {
    const char *argv[] = {"/usr/bin/brevolan", "a", "\xFF", "b", nullptr};
    // The count of 4 includes the program path. The unreadable "\xFF" keeps its place as an empty
    // string, so "b" is still the third argument and positions don't shift.
    EXPECT_EQ(host::commandLineArgumentsUtf8(4, argv), (std::vector<std::string>{"a", "", "b"}));
    const char *only[] = {"/usr/bin/brevolan", nullptr};
    EXPECT_TRUE(host::commandLineArgumentsUtf8(1, only).empty());
}

TEST(HostProject, PathsBesideTheProgram) {
    const auto p = host::Project::fromProgramFolder(QStringLiteral("/opt/brevolan"), {"x"});
    EXPECT_EQ(p.libraryPath, QStringLiteral("/opt/brevolan/data/app.so"));
    EXPECT_EQ(p.assetsPath, QStringLiteral("/opt/brevolan/data"));
    EXPECT_EQ(p.entryArguments, std::vector<std::string>{"x"});
}

namespace {

// Answers at once inside read(), so the test needs no event loop. An empty answer is a reply
// without a usable value, while answers set to false leaves the callback uncalled.
struct FakeScheme : host::ColorSchemeSource {
    std::optional<bool> answer;
    bool answers = true;
    std::function<void()> changed;
    int reads = 0;
    void read(std::function<void(std::optional<bool>)> done) override {
        ++reads;
        if (answers) done(answer);
    }
    // Holds one callback; the test calls it to play a change of the desktop setting.
    void watch(std::function<void()> c) override { changed = std::move(c); }
};

// Records each request in order and leaves the window alone.
struct FakeApplier : host::TitleBarApplier {
    std::vector<bool> applied;
    void apply(QWidget *, bool dark) override { applied.push_back(dark); }
};

} // namespace

TEST(TitleBarTheme, FollowsTheDesktopAndIgnoresSilence) {
    QWidget window;
    auto source = std::make_unique<FakeScheme>();
    auto applier = std::make_unique<FakeApplier>();
    // Taken before the moves below, which empty both unique_ptrs. The fakes then live only as long
    // as their new owner.
    FakeScheme *s = source.get();
    FakeApplier *a = applier.get();
    host::TitleBarTheme theme(&window, std::move(source), std::move(applier));

    s->answer = std::nullopt;           // no answer: no change
    theme.applyNow();
    EXPECT_TRUE(a->applied.empty());

    s->answer = true;
    theme.applyNow();
    // Calling an empty std::function throws, so the test stops here if no callback was registered.
    ASSERT_TRUE(s->changed);
    s->answer = false;
    s->changed();                       // the desktop switched back to light
    EXPECT_EQ(a->applied, (std::vector<bool>{true, false}));
    // Two calls of applyNow and one change make three reads, yet only two were applied, because
    // the first read had no answer.
    EXPECT_EQ(s->reads, 3);
}

TEST(TitleBarTheme, PortalValues) {
    using host::PortalColorScheme;
    EXPECT_EQ(PortalColorScheme::darkFromValue(QVariant(1u)), std::optional<bool>(true));
    EXPECT_EQ(PortalColorScheme::darkFromValue(QVariant(2u)), std::optional<bool>(false));
    // Zero means no preference and counts as light, while an unknown number such as 7 gives no
    // answer and so differs from light.
    EXPECT_EQ(PortalColorScheme::darkFromValue(QVariant(0u)), std::optional<bool>(false));
    EXPECT_EQ(PortalColorScheme::darkFromValue(QVariant(7u)), std::nullopt);
    EXPECT_EQ(PortalColorScheme::darkFromValue(QVariant()), std::nullopt);
    // The portal wraps the value in two variants.
    const QVariant wrapped = QVariant::fromValue(QDBusVariant(QVariant::fromValue(QDBusVariant(QVariant(1u)))));
    EXPECT_EQ(PortalColorScheme::darkFromValue(wrapped), std::optional<bool>(true));
}

TEST(NativePlugins, AServiceThatFailsToStartWritesOneLineAndTheOthersStillRegisterInOrder) {
    // Only the names are used from this list; the real start functions are not called here. Their
    // order is part of what is checked.
    const auto real = host::NativePlugins::platformServices(nullptr);
    std::vector<std::string> names;
    for (const auto &r : real) names.emplace_back(r.name);
    ASSERT_EQ(names, (std::vector<std::string>{"connectivity", "usb_serial", "secure_store", "permissions",
                                               "bluetooth_printer", "printing", "screen_info", "sqlite3",
                                               "system_tray", "window_manager"}));

    // Each position fails in turn: by a standard exception, or by anything else.
    for (size_t failing = 0; failing < names.size(); ++failing) {
        // Ten positions with two kinds of failure make twenty runs, each with a fresh plugins
        // object so that no slot or name carries over.
        for (const bool standard : {true, false}) {
            host::NativePlugins plugins;
            QStringList lines;
            plugins.setDiagnosticSink([&](const QString &l) { lines << l; });
            std::vector<std::string> started;
            std::vector<host::NativePlugins::Registration> list;
            for (size_t i = 0; i < names.size(); ++i) {
                const char *name = real[i].name;
                // The functions run later, in registerEach, when the loop variable i is gone. The
                // values are therefore copied, and only the shared list is taken by reference.
                list.push_back({name, [&started, name, i, failing, standard](platform::Services &s) -> std::shared_ptr<void> {
                                    // Noted before any throw, so a service that fails still counts
                                    // as tried.
                                    started.emplace_back(name);
                                    // The secure store fills its slot before it may fail.
                                    if (i == 2) s.secureStore = reinterpret_cast<platform::SecureStore *>(&started);
                                    if (i != failing) return std::make_shared<int>(int(i));
                                    if (standard) throw std::runtime_error("no service today");
                                    // An int is no std::exception, so a handler for that type
                                    // alone would let it through.
                                    throw 42;
                                }});
            }
            plugins.registerEach(list);
            const std::string what = names[failing] + (standard ? " (std)" : " (other)");
            EXPECT_EQ(started, names) << what; // every one was tried, in order
            std::vector<std::string> expected = names;
            // With failing at 0, "connectivity" drops out and the other nine names must remain in
            // their order.
            expected.erase(expected.begin() + long(failing));
            EXPECT_EQ(plugins.services().registered, expected) << what;
            // Stops here unless there is exactly one line, since lines[0] is read next.
            ASSERT_EQ(lines.size(), 1) << what;
            EXPECT_TRUE(lines[0].contains(QString::fromStdString(names[failing]))) << what;
            EXPECT_TRUE(lines[0].contains(standard ? QStringLiteral("no service today") : QStringLiteral("unknown error")))
                << lines[0].toStdString();
            // The slot must be empty exactly when the secure store itself fails, even though its
            // start function had already filled it. The pointer is a mere marker, compared with
            // null and not followed.
            EXPECT_EQ(plugins.services().secureStore == nullptr, failing == 2) << what << ": a failed slot stays empty";
        }
    }
}
