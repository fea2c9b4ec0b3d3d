#pragma once
// Stands in for pull-to-refresh on the desktop: F5 on the page and a refresh button
// ("refreshButton") run the page's reload. A second request while one runs is ignored.
//
// F5 belongs to the page while the keyboard focus is inside it and the action is available:
// a window-wide F5 (the shell's own reload of a narrow window) does not fire then. While the
// action is unavailable (setAvailable(false): an empty list, a table that does not scroll)
// the button is hidden and F5 is left to the window.

#include <QCoroTask>
#include <QObject>
#include <QPointer>
#include <functional>

class QBoxLayout;
class QColor;
class QToolButton;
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

    // The button's tooltip, which is also what a screen reader says for it.

    void setToolTip(const QString &text);
    // Puts the button at the end of a filter bar: a 46 px square, its icon in `iconColor`,
    // aligned to the top.
    void placeInFilterBar(QBoxLayout *bar, const QColor &iconColor);
    bool isRefreshing() const { return m_running; }
    // Whether the page offers the reload now (button shown, F5 taken).
    void setAvailable(bool available);
    bool isAvailable() const { return m_available; }
    // Runs the reload now; completes when it has finished (at once when one is running or
    // the action is unavailable).
    QCoro::Task<> refresh();

signals:
    void refreshingChanged(bool refreshing);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    QPointer<QWidget> m_page;
    Reload m_reload;
    QToolButton *m_button = nullptr;
    bool m_running = false;
    bool m_available = true;
};

} // namespace ui
