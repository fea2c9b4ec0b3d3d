/*
 * Copies Qt's current screen data into Display values, in the device-independent pixels that Qt
 * reports.
 */
#include "screen_info_linux.h"

#include <QGuiApplication>
#include <QScreen>

namespace platform {

static Display describe(const QScreen *screen) {
    Display d;
    // Qt has no primary screen when no display is attached; the caller then gets a default
    // Display.
    if (!screen) return d;
    d.name = screen->name();
    d.bounds = screen->geometry();
    d.workArea = screen->availableGeometry();
    d.scaleFactor = screen->devicePixelRatio();
    return d;
}

QCoro::Task<Display> LinuxScreenInfo::primaryDisplay() { co_return describe(QGuiApplication::primaryScreen()); }

QCoro::Task<std::vector<Display>> LinuxScreenInfo::allDisplays() {
    std::vector<Display> all;
    for (const QScreen *s : QGuiApplication::screens()) all.push_back(describe(s));
    co_return all;
}

} // namespace platform
