// brevolan-message: shows, in a window, why Brevolan cannot start, for a user who started it from
// the desktop's menu and reads no terminal. The launcher (packaging/launcher.sh) starts it from
// the copy's data/ folder when it starts no copy:
//
//   brevolan-message TITLE NOTICE [DETAILS]
//
// TITLE is the window's title, NOTICE the short text for the user, DETAILS the lines for the
// administrator (what is missing, the command that brings it), selectable for copying. It ends
// with 0 when the window has been shown and closed, with 2 for other arguments, and with what Qt
// ends with when it cannot show one (no display).
//
// Linked with Qt's widgets alone, which the package depends on, and drawn with the fonts of the
// copy's own assets, so that it shows where the program itself cannot start (its other libraries
// missing) and on a machine without a font package.
#include <QAbstractButton>
#include <QApplication>
#include <QFont>
#include <QFontDatabase>
#include <QMessageBox>
#include <QString>

#include <cstdio>

namespace {

// Every text from outside is bounded: longer ones end in "…".
constexpr int kMaxTextUnits = 4000;

QString bounded(const char *raw) {
    QString text = QString::fromLocal8Bit(raw);
    if (text.size() > kMaxTextUnits) text = text.left(kMaxTextUnits - 1) + QChar(0x2026);
    return text;
}

} // namespace

int main(int argc, char **argv) {
    if (argc < 3 || argc > 4) {
        std::fprintf(stderr, "usage: brevolan-message TITLE NOTICE [DETAILS]\n");
        return 2;
    }
    // Qt is given none of the arguments: a text is never read as one of its options.
    int qtArgc = 1;
    char *qtArgv[] = {argv[0], nullptr};
    QApplication app(qtArgc, qtArgv);
    QCoreApplication::setApplicationName(QStringLiteral("brevolan"));

    const QString fonts = QCoreApplication::applicationDirPath() + QStringLiteral("/assets/fonts/");
    const int regular = QFontDatabase::addApplicationFont(fonts + QStringLiteral("ABeeZee-Regular.ttf"));
    QFontDatabase::addApplicationFont(fonts + QStringLiteral("NotoSans-Bold.ttf"));
    if (regular >= 0) {
        const QStringList families = QFontDatabase::applicationFontFamilies(regular);
        if (!families.isEmpty()) QApplication::setFont(QFont(families.constFirst(), 10));
    }

    QMessageBox box(QMessageBox::NoIcon, bounded(argv[1]), bounded(argv[2]), QMessageBox::Ok);
    box.setObjectName(QStringLiteral("launcherMessage"));
    box.setAccessibleName(bounded(argv[1]));
    box.setTextFormat(Qt::PlainText);
    if (argc == 4) box.setInformativeText(bounded(argv[3]));
    box.setTextInteractionFlags(Qt::TextSelectableByMouse);
    box.button(QMessageBox::Ok)->setAccessibleName(QStringLiteral("OK"));
    box.exec();
    return 0;
}
