// The gallery: pictures of every scene (tests/gallery/scenes.cpp), light and dark, at
// 1600x900 and at the smallest window the program allows (its side menu folded, as a window
// opened at that size shows it), and with the side menu open beside the page: toggled open at
// the smallest size and at 1280x800, and left open by a window made narrower (from 1600x900 to
// the smallest size); signed in as the demo admin.
//
//   gallery --out DIR [--server URL --certificate FILE] [--scene ID]... [--walk] [--hostile VARIANT]
//
// Without --server every scene starts from the demo's first state: a demo back-office of its
// own in this process, a new window, an empty cart, no shift. (An outside back-office keeps
// what the scenes did.) --walk also prints what the page walk finds on each scene. --hostile
// signs in (and opens the scene's shift) with the ordinary replies, then has the demo
// back-office bend every reply one way (support/hostile_replies.h) before the scene opens. Runs
// headless (offscreen, on a 1920x1080 screen) unless another platform is set; each picture is
// a window at the screen's top left with its dialogs where a window manager places them in the
// available geometry the stage's desktop panel leaves (gallery::Stage).
#include <QApplication>
#include <QCommandLineParser>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QTemporaryDir>
#include <cstdio>

#include "support/source_tree.h"
#include "core/ui/assets.h"
#include "scenes.h"
#include "services/desktop_manager.h"
#include "stage.h"
#include "walk.h"

namespace {

struct Pass {
    QString folder;
    QSize size;
    bool dark;
    // The side menu opened beside the page (the top bar's menu button pressed when the window
    // folded it on opening).
    bool menuOpen = false;
    // The window opened at this size and was then brought to `size` (empty: opened at `size`).
    QSize openedAt = {};
};

void say(const QString &line) {
    std::fprintf(stdout, "%s\n", qPrintable(line));
    std::fflush(stdout);
}

} // namespace

int main(int argc, char **argv) {
    // Offscreen, on a screen as large as a shop's desktop (the plugin's own is 800x600, which
    // pushes every dialog into its corner instead of over the window's centre).
    QTemporaryDir screenDir;
    const QByteArray platform = qgetenv("QT_QPA_PLATFORM");
    if ((platform.isEmpty() || platform == "offscreen") && screenDir.isValid()) {
        QFile config(screenDir.filePath(QStringLiteral("screen.json")));
        if (config.open(QIODevice::WriteOnly) &&
            config.write(R"({"screens":[{"name":"gallery","x":0,"y":0,"width":1920,"height":1080,)"
                         R"("logicalDpi":96,"logicalBaseDpi":96,"dpr":1}]})") > 0) {
            config.close();
            qputenv("QT_QPA_PLATFORM", "offscreen:configfile=" + QFile::encodeName(config.fileName()));
        } else {
            qputenv("QT_QPA_PLATFORM", "offscreen");
        }
    }
    QApplication app(argc, argv);
    // A text cursor that does not blink shows the same in every picture.
    QApplication::setCursorFlashTime(0);
    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral("Pictures of every page against the demo back-office"));
    parser.addHelpOption();
    const QCommandLineOption out(QStringLiteral("out"), QStringLiteral("Folder of the pictures."), QStringLiteral("dir"),
                                 QStringLiteral("gallery"));
    const QCommandLineOption server(QStringLiteral("server"), QStringLiteral("Address of the demo back-office."),
                                    QStringLiteral("url"));
    const QCommandLineOption certificate(QStringLiteral("certificate"),
                                         QStringLiteral("The demo back-office's certificate (PEM)."), QStringLiteral("file"));
    const QCommandLineOption only(QStringLiteral("scene"), QStringLiteral("Only this scene (repeatable)."), QStringLiteral("id"));
    const QCommandLineOption walkOption(QStringLiteral("walk"), QStringLiteral("Print what the page walk finds."));
    const QCommandLineOption assets(QStringLiteral("assets"), QStringLiteral("Folder holding assets/."), QStringLiteral("dir"),
                                    test_support::sourceDir());
    const QCommandLineOption hostileOption(QStringLiteral("hostile"),
                                           QStringLiteral("Bend every reply one way once signed in (long, marks, nulls, ...)."),
                                           QStringLiteral("variant"));
    parser.addOptions({out, server, certificate, only, walkOption, assets, hostileOption});
    parser.process(app);
    ui::setAssetRoot(parser.value(assets));

    const QStringList wanted = parser.values(only);
    for (const QString &id : wanted)
        if (!gallery::scene(id)) {
            say(QStringLiteral("gallery: no scene %1").arg(id));
            return 2;
        }
    const std::optional<hostile::Variant> variant = hostile::fromName(parser.value(hostileOption));
    if (parser.isSet(hostileOption) && (!variant || parser.isSet(server))) {
        say(QStringLiteral("gallery: --hostile needs a known variant and the gallery's own back-office"));
        return 2;
    }
    const QDir root(QDir(parser.value(out)).absolutePath());
    const QSize smallest(DesktopManager::kMinimumWidth, DesktopManager::kMinimumHeight);
    const QSize wide(1600, 900), middle(1280, 800);
    const auto named = [](bool dark, QSize size, const QString &state) {
        return QStringLiteral("%1-%2x%3%4").arg(dark ? QStringLiteral("dark") : QStringLiteral("light")).arg(size.width()).arg(size.height()).arg(state);
    };
    QList<Pass> passes;
    for (const bool dark : {false, true}) {
        passes << Pass{named(dark, wide, {}), wide, dark};
        passes << Pass{named(dark, smallest, {}), smallest, dark};
    }
    // The side menu open beside the page: toggled open at the smallest size and at 1280x800, and
    // left open by a window made narrower after it opened wide.
    for (const bool dark : {false, true}) {
        passes << Pass{named(dark, smallest, QStringLiteral("-menu")), smallest, dark, true};
        passes << Pass{named(dark, middle, QStringLiteral("-menu")), middle, dark, true};
        passes << Pass{named(dark, smallest, QStringLiteral("-from-%1x%2").arg(wide.width()).arg(wide.height())), smallest, dark, true, wide};
    }

    int pictures = 0;
    int failures = 0;
    for (const Pass &pass : passes) {
        const QString folder = root.filePath(pass.folder);
        QDir().mkpath(folder);
        for (const gallery::Scene &scene : gallery::scenes()) {
            if (!wanted.isEmpty() && !wanted.contains(scene.id)) continue;
            // Every scene from the demo's first state: a stage (and a demo back-office) of its own.
            gallery::Stage stage({pass.openedAt.isValid() ? pass.openedAt : pass.size, pass.dark, parser.value(server),
                                  parser.value(certificate)});
            if (const QString error = stage.start(); !error.isEmpty()) {
                say(QStringLiteral("gallery: %1").arg(error));
                return 1;
            }
            stage.settle();
            if (pass.openedAt.isValid()) stage.resize(pass.size);
            if (pass.menuOpen && !stage.openMenu()) {
                say(QStringLiteral("gallery: the side menu did not open (%1)").arg(pass.folder));
                return 1;
            }
            if (variant) {
                if (scene.opensShift && !stage.ensureShiftOpen()) say(QStringLiteral("gallery: no shift for %1").arg(scene.id));
                stage.settle();
                stage.setHostile(variant);
            }
            if (const QString error = scene.open(stage); !error.isEmpty()) {
                say(QStringLiteral("gallery: %1 (%2): %3").arg(scene.id, pass.folder, error));
                ++failures;
                continue;
            }
            stage.settle();
            stage.holdAnimations();
            const QString file = QDir(folder).filePath(scene.id + QStringLiteral(".png"));
            if (!stage.picture().save(file)) {
                say(QStringLiteral("gallery: cannot write %1").arg(file));
                return 1;
            }
            ++pictures;
            say(file);
            if (parser.isSet(walkOption))
                for (const QString &fault : gallery::walk(stage)) say(QStringLiteral("  %1").arg(fault));
            // An outside back-office keeps its shifts: leave none open for the next scene.
            if (parser.isSet(server)) {
                stage.reset();
                stage.closeShift();
            }
        }
    }
    say(QStringLiteral("gallery: %1 pictures in %2%3")
            .arg(pictures)
            .arg(root.path(), failures ? QStringLiteral(" (%1 scenes could not be opened)").arg(failures) : QString()));
    return failures ? 1 : 0;
}
