#pragma once
// Platform service 10: window management of the program's top-level window.
// Every operation is an asynchronous request; failures are thrown as std::runtime_error.
// Sizes are logical pixels.

#include <QColor>
#include <QCoroTask>
#include <QSizeF>
#include <QString>
#include <functional>

namespace platform {

enum class TitleBarStyle { Normal, Hidden };

// Events the window reports to its listener.
enum class WindowEvent {
    Close,        // the close button was pressed while prevent-close is on
    Focus,
    Blur,
    Maximize,
    Unmaximize,
    Minimize,
    Restore,
    Resize,
    Move,
    EnterFullScreen,
    LeaveFullScreen,
};

class WindowManager {
public:
    virtual ~WindowManager() = default;

    virtual QCoro::Task<> ensureInitialized() = 0;
    // One listener; a new one replaces the previous (an empty function removes it).
    virtual void setListener(std::function<void(WindowEvent)> listener) = 0;
    // Completes once the window can be shown.
    virtual QCoro::Task<> waitUntilReadyToShow() = 0;

    virtual QCoro::Task<> setTitleBarStyle(TitleBarStyle style, bool windowButtonsVisible) = 0;
    virtual QCoro::Task<bool> isFullScreen() = 0;
    virtual QCoro::Task<> setFullScreen(bool fullScreen) = 0;
    virtual QCoro::Task<bool> isMaximized() = 0;
    virtual QCoro::Task<> maximize() = 0;
    virtual QCoro::Task<> unmaximize() = 0;
    virtual QCoro::Task<bool> isMinimized() = 0;
    virtual QCoro::Task<> restore() = 0;
    virtual QCoro::Task<> setSize(QSizeF size) = 0;
    virtual QCoro::Task<> center() = 0;
    virtual QCoro::Task<> setMinimumSize(QSizeF size) = 0;
    virtual QCoro::Task<> setBackgroundColor(QColor color) = 0;
    virtual QCoro::Task<> setSkipTaskbar(bool skip) = 0;

    virtual QCoro::Task<bool> isVisible() = 0;
    virtual QCoro::Task<> setTitle(QString title) = 0;
    virtual QCoro::Task<> show() = 0;
    virtual QCoro::Task<> hide() = 0;
    virtual QCoro::Task<> focus() = 0;

    // With prevent-close on, the close button raises WindowEvent::Close instead of closing.
    virtual QCoro::Task<> setPreventClose(bool preventClose) = 0;
    virtual QCoro::Task<bool> isPreventClose() = 0;
    // Closes the window (the close button's path: prevent-close still applies).
    virtual QCoro::Task<> close() = 0;
};

} // namespace platform
