// Stands in for data/app.so in the host tests: reports what the host handed over on
// standard output, then behaves as HOST_DOUBLE_MODE asks.
//   quit     - returns a view, then ends the program through the window service ("Keluar")
//   null     - returns no view
//   prevent  - holds a close back with prevent-close on, then quits as "quit" does
#include <QByteArray>
#include <QCoreApplication>
#include <QLabel>
#include <QTimer>
#include <cstdio>

#include <platform/app_entry.h>
#include <platform/services.h>
#include <platform/window_manager.h>

namespace {

void say(const QByteArray &line) {
    std::fwrite(line.constData(), 1, size_t(line.size()), stdout);
    std::fputc('\n', stdout);
    std::fflush(stdout);
}

void quitThrough(platform::WindowManager *wm) {
    // Tasks of the Linux window manager complete at once.
    wm->setPreventClose(false);
    wm->close();
}

} // namespace

extern "C" __attribute__((visibility("default"))) QWidget *brevolan_app_main(platform::Services *services, int argc,
                                                                               const char *const *argv) {
    say("argc " + QByteArray::number(argc));
    for (int i = 0; i < argc; ++i) say("arg[" + QByteArray(argv[i]).toHex() + "]");
    QByteArray names;
    for (const auto &n : services->registered) names += QByteArray::fromStdString(n) + ' ';
    say("registered " + names.trimmed());
    const void *held[] = {services->connectivity, services->usbSerial,  services->secureStore, services->permissions,
                           services->bluetooth,    services->printing,   services->screen,      services->sqlite,
                           services->tray,         services->windowManager};
    QByteArray filled;
    for (const void *slot : held) filled += slot ? '1' : '0';
    say("filled " + filled);
    say("version [" + QCoreApplication::applicationVersion().toUtf8() + "]");

    const QByteArray mode = qgetenv("HOST_DOUBLE_MODE");
    if (mode == "null") return nullptr;

    auto *view = new QLabel(QStringLiteral("double"));
    platform::WindowManager *wm = services->windowManager;
    if (mode == "prevent") {
        QTimer::singleShot(100, view, [wm, view] {
            wm->setPreventClose(true);
            wm->setListener([](platform::WindowEvent e) {
                if (e == platform::WindowEvent::Close) say("close held back");
            });
            wm->close();
            say(QByteArray("still visible ") + (view->window()->isVisible() ? "yes" : "no"));
            QTimer::singleShot(100, [wm] { quitThrough(wm); });
        });
    } else {
        QTimer::singleShot(100, view, [wm, view] {
            say(QByteArray("shown ") + (view->window()->isVisible() ? "yes" : "no") + " title " +
                view->window()->windowTitle().toUtf8());
            quitThrough(wm);
        });
    }
    return view;
}
