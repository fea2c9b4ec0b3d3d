#pragma once
// Window-management double: keeps the window state in memory and logs every call in order.

#include <QSet>
#include <QStringList>
#include <functional>

#include <platform/window_manager.h>

class FakeWindowManager : public platform::WindowManager {
public:
    // State of the pretend window.
    bool visible = false;
    bool maximized = false;
    bool minimized = false;
    bool fullScreen = false;
    bool focused = false;
    bool preventClose = false;
    bool closed = false;        // really closed (the host would now end the program)
    int closeCount = 0;
    QString title;
    QSizeF size;
    QSizeF minimumSize;
    QColor background;
    bool skipTaskbar = true;
    platform::TitleBarStyle titleBarStyle = platform::TitleBarStyle::Hidden;

    QStringList calls;          // "setTitle:Brevolan", "maximize", ...
    // Told of every call as well, as "window.setTitle:Brevolan" (order across doubles).
    std::function<void(const QString &)> journal;
    QSet<QString> failing;      // operation names that throw

    // The user presses the window's close button.
    void pressCloseButton();
    void emitEvent(platform::WindowEvent e) {
        if (m_listener) m_listener(e);
    }
    bool hasListener() const { return bool(m_listener); }

    QCoro::Task<> ensureInitialized() override;
    void setListener(std::function<void(platform::WindowEvent)> listener) override;
    QCoro::Task<> waitUntilReadyToShow() override;
    QCoro::Task<> setTitleBarStyle(platform::TitleBarStyle style, bool windowButtonsVisible) override;
    QCoro::Task<bool> isFullScreen() override;
    QCoro::Task<> setFullScreen(bool value) override;
    QCoro::Task<bool> isMaximized() override;
    QCoro::Task<> maximize() override;
    QCoro::Task<> unmaximize() override;
    QCoro::Task<bool> isMinimized() override;
    QCoro::Task<> restore() override;
    QCoro::Task<> setSize(QSizeF value) override;
    QCoro::Task<> center() override;
    QCoro::Task<> setMinimumSize(QSizeF value) override;
    QCoro::Task<> setBackgroundColor(QColor color) override;
    QCoro::Task<> setSkipTaskbar(bool skip) override;
    QCoro::Task<bool> isVisible() override;
    QCoro::Task<> setTitle(QString value) override;
    QCoro::Task<> show() override;
    QCoro::Task<> hide() override;
    QCoro::Task<> focus() override;
    QCoro::Task<> setPreventClose(bool value) override;
    QCoro::Task<bool> isPreventClose() override;
    QCoro::Task<> close() override;

private:
    void log(const QString &call);
    std::function<void(platform::WindowEvent)> m_listener;
};
