/*
 * Joins two directions over one widget: the public calls change it, and the event filter tells the
 * listener what happened to it. The two sides meet in m_preventClose, which setPreventClose() sets
 * and the filter reads at the next close request. The object has to be a QObject, since Qt accepts
 * only those as event filters.
 */
#pragma once
// Window management on Linux: drives the host's top-level QWidget. Watches the window's
// events ahead of the window itself, so that a close request can be held back while
// prevent-close is on.

#include <QObject>
#include <QPointer>
#include <QWidget>

#include <platform/window_manager.h>

namespace platform {

class LinuxWindowManager : public QObject, public WindowManager {
public:
    explicit LinuxWindowManager(QWidget *window, QObject *parent = nullptr);
    ~LinuxWindowManager() override;

    QCoro::Task<> ensureInitialized() override;
    // Holds one listener: a new one replaces the old, and an empty one silences the events.
    void setListener(std::function<void(WindowEvent)> listener) override;
    QCoro::Task<> waitUntilReadyToShow() override;

    QCoro::Task<> setTitleBarStyle(TitleBarStyle style, bool windowButtonsVisible) override;
    QCoro::Task<bool> isFullScreen() override;
    QCoro::Task<> setFullScreen(bool fullScreen) override;
    QCoro::Task<bool> isMaximized() override;
    QCoro::Task<> maximize() override;
    QCoro::Task<> unmaximize() override;
    QCoro::Task<bool> isMinimized() override;
    QCoro::Task<> restore() override;
    QCoro::Task<> setSize(QSizeF size) override;
    QCoro::Task<> center() override;
    QCoro::Task<> setMinimumSize(QSizeF size) override;
    QCoro::Task<> setBackgroundColor(QColor color) override;
    QCoro::Task<> setSkipTaskbar(bool skip) override;

    QCoro::Task<bool> isVisible() override;
    QCoro::Task<> setTitle(QString title) override;
    QCoro::Task<> show() override;
    QCoro::Task<> hide() override;
    QCoro::Task<> focus() override;

    QCoro::Task<> setPreventClose(bool preventClose) override;
    QCoro::Task<bool> isPreventClose() override;
    QCoro::Task<> close() override;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    // Throws std::runtime_error when the widget is gone, so callers need no null check of their
    // own.
    QWidget &window();
    void notify(WindowEvent event);
    void setState(Qt::WindowStates state);

    // Becomes null by itself when the widget is destroyed, which may happen before this object
    // goes.
    QPointer<QWidget> m_window;
    std::function<void(WindowEvent)> m_listener;
    bool m_preventClose = false;
};

} // namespace platform
