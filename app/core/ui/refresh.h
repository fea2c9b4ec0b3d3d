#pragma once
// Stands in for pull-to-refresh on the desktop: F5 on the page and a refresh button
// ("refreshButton") run the page's reload. A second request while one runs is ignored.

#include <QCoroTask>
#include <QObject>
#include <QPointer>
#include <functional>

class QToolButton;
class QShortcut;
class QWidget;

namespace ui {

class RefreshAction : public QObject {
    Q_OBJECT
public:
    using Reload = std::function<QCoro::Task<>()>;

    // Lives as long as `page`. The button is created as a child of `page`; place it with
    // button() in the page's layout (or leave it hidden).
    RefreshAction(QWidget *page, Reload reload);

    QToolButton *button() const { return m_button; }
    bool isRefreshing() const { return m_running; }
    // Runs the reload now; completes when it has finished (at once when one is running).
    QCoro::Task<> refresh();

signals:
    void refreshingChanged(bool refreshing);

private:
    QPointer<QWidget> m_page;
    Reload m_reload;
    QToolButton *m_button = nullptr;
    QShortcut *m_shortcut = nullptr;
    bool m_running = false;
};

} // namespace ui
