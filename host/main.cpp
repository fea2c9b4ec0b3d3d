// The brevolan program: opens the main window, starts the application library in it and
// runs the event loop until the window is closed.
#include <QApplication>
#include <QCoreApplication>

#include "arguments.h"
#include "console.h"
#include "engine_window.h"
#include "product_version.h"

int main(int argc, char **argv) {
    host::attachOrCreateConsole();
    host::ComApartment com;

    // The application's arguments; Qt itself is given none of them.
    std::vector<std::string> arguments = host::commandLineArgumentsUtf8(argc, argv);
    int qtArgc = 1;
    char *qtArgv[] = {argv[0], nullptr};
    QApplication app(qtArgc, qtArgv);
    QCoreApplication::setApplicationName(QStringLiteral("brevolan"));
    // The version resource: the product version written beside the application library.
    QCoreApplication::setApplicationVersion(host::readProductVersion(
        QCoreApplication::applicationDirPath() + QStringLiteral("/data/product-version"),
        QStringLiteral(BREVOLAN_VERSION_TEXT)));
    QApplication::setQuitOnLastWindowClosed(false);

    host::EngineWindow window(host::Project::fromProgramFolder(QCoreApplication::applicationDirPath(), std::move(arguments)));
    if (!window.openWindow(QStringLiteral("Brevolan"), QPoint(10, 10), QSize(1280, 720))) return 1;
    window.setQuitOnWindowClose(true);
    return app.exec();
}
