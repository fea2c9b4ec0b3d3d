/*
 * Keeps a pretend window whose coroutine operations pass their name to log() before they read or
 * change any state. log() throws for an operation listed in `failing`, so a failed call is
 * recorded but leaves the window as it was. close() and the simulated button press share one path,
 * which `preventClose` turns into an event.
 */
#include "support/fake_window_manager.h"

#include <stdexcept>

void FakeWindowManager::log(const QString &call) {
    calls << call;
    if (journal) journal(QStringLiteral("window.") + call);
    // `failing` holds bare names, so the arguments are cut off first: "setSize:800x600" is looked
    // up as "setSize".
    const QString name = call.section(QLatin1Char(':'), 0, 0);
    if (failing.contains(name)) throw std::runtime_error(("window manager failed: " + name).toStdString());
}

void FakeWindowManager::pressCloseButton() {
    // The window stays open and the listener decides what follows; without a listener the press
    // has no effect. When closing is not prevented, no event is sent.
    if (preventClose) {
        emitEvent(platform::WindowEvent::Close);
        return;
    }
    closed = true;
    visible = false;
    ++closeCount;
}

QCoro::Task<> FakeWindowManager::ensureInitialized() {
    log(QStringLiteral("ensureInitialized"));
    co_return;
}
void FakeWindowManager::setListener(std::function<void(platform::WindowEvent)> listener) { m_listener = std::move(listener); }
QCoro::Task<> FakeWindowManager::waitUntilReadyToShow() {
    log(QStringLiteral("waitUntilReadyToShow"));
    co_return;
}
QCoro::Task<> FakeWindowManager::setTitleBarStyle(platform::TitleBarStyle style, bool buttons) {
    log(QStringLiteral("setTitleBarStyle:%1:%2").arg(style == platform::TitleBarStyle::Normal ? "normal" : "hidden",
                                                     buttons ? "buttons" : "nobuttons"));
    titleBarStyle = style;
    co_return;
}
QCoro::Task<bool> FakeWindowManager::isFullScreen() {
    // Queries are logged and can be made to fail just like the setters.
    log(QStringLiteral("isFullScreen"));
    co_return fullScreen;
}
QCoro::Task<> FakeWindowManager::setFullScreen(bool value) {
    // The flag is logged as a number: "setFullScreen:1" for true, "setFullScreen:0" for false.
    log(QStringLiteral("setFullScreen:%1").arg(value));
    fullScreen = value;
    co_return;
}
QCoro::Task<bool> FakeWindowManager::isMaximized() {
    log(QStringLiteral("isMaximized"));
    co_return maximized;
}
QCoro::Task<> FakeWindowManager::maximize() {
    log(QStringLiteral("maximize"));
    maximized = true;
    co_return;
}
QCoro::Task<> FakeWindowManager::unmaximize() {
    log(QStringLiteral("unmaximize"));
    maximized = false;
    co_return;
}
QCoro::Task<bool> FakeWindowManager::isMinimized() {
    log(QStringLiteral("isMinimized"));
    co_return minimized;
}
QCoro::Task<> FakeWindowManager::restore() {
    log(QStringLiteral("restore"));
    // Only the minimized flag changes; a maximized window is still maximized afterwards, and a
    // hidden one still hidden.
    minimized = false;
    co_return;
}
QCoro::Task<> FakeWindowManager::setSize(QSizeF value) {
    log(QStringLiteral("setSize:%1x%2").arg(value.width()).arg(value.height()));
    size = value;
    co_return;
}
QCoro::Task<> FakeWindowManager::center() {
    log(QStringLiteral("center"));
    co_return;
}
QCoro::Task<> FakeWindowManager::setMinimumSize(QSizeF value) {
    log(QStringLiteral("setMinimumSize:%1x%2").arg(value.width()).arg(value.height()));
    minimumSize = value;
    co_return;
}
QCoro::Task<> FakeWindowManager::setBackgroundColor(QColor color) {
    // HexArgb puts alpha first, so opaque red is logged as "#ffff0000".
    log(QStringLiteral("setBackgroundColor:%1").arg(color.name(QColor::HexArgb)));
    background = color;
    co_return;
}
QCoro::Task<> FakeWindowManager::setSkipTaskbar(bool skip) {
    log(QStringLiteral("setSkipTaskbar:%1").arg(skip));
    skipTaskbar = skip;
    co_return;
}
QCoro::Task<bool> FakeWindowManager::isVisible() {
    log(QStringLiteral("isVisible"));
    co_return visible;
}
QCoro::Task<> FakeWindowManager::setTitle(QString value) {
    log(QStringLiteral("setTitle:") + value);
    title = value;
    co_return;
}
QCoro::Task<> FakeWindowManager::show() {
    log(QStringLiteral("show"));
    visible = true;
    // Showing also undoes minimizing, but gives no focus; that takes a call of focus().
    minimized = false;
    co_return;
}
QCoro::Task<> FakeWindowManager::hide() {
    log(QStringLiteral("hide"));
    visible = false;
    // A hidden window cannot keep the focus, and a later show() does not bring it back.
    focused = false;
    co_return;
}
QCoro::Task<> FakeWindowManager::focus() {
    log(QStringLiteral("focus"));
    focused = true;
    co_return;
}
QCoro::Task<> FakeWindowManager::setPreventClose(bool value) {
    log(QStringLiteral("setPreventClose:%1").arg(value));
    preventClose = value;
    co_return;
}
QCoro::Task<bool> FakeWindowManager::isPreventClose() {
    log(QStringLiteral("isPreventClose"));
    co_return preventClose;
}
QCoro::Task<> FakeWindowManager::close() {
    log(QStringLiteral("close"));
    // Goes the way of the user's press, so while `preventClose` is set this only sends the Close
    // event. To end the window, setPreventClose(false) must come first.
    pressCloseButton();
    co_return;
}
