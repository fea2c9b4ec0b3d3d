#pragma once
// After a co_await a screen acts only while it still exists and is still shown by its
// navigator:
//     ui::ScreenGuard self(this);
//     auto reply = co_await ApiService::instance().get(...);
//     if (!self) co_return;

#include <QPointer>
#include <QWidget>

namespace ui {

// Set on a page the navigator has removed (it is deleted shortly after).
inline constexpr const char *kDisposedProperty = "_ui_disposed";

// Set (true) on a screen: a page of the navigator, or a page of the shell. What a screen's
// sheets, dialogs and inner views show belongs to it (a snack bar stays while it is shown).
inline constexpr const char *kScreenProperty = "_ui_screen";

// True while `w` exists and neither it nor a widget above it was removed by a navigator.
inline bool isAlive(const QWidget *w) {
    for (const QWidget *p = w; p; p = p->parentWidget())
        if (p->property(kDisposedProperty).toBool()) return false;
    return w != nullptr;
}

class ScreenGuard {
public:
    explicit ScreenGuard(QWidget *screen) : m_screen(screen) {}
    bool alive() const { return m_screen && isAlive(m_screen.data()); }
    explicit operator bool() const { return alive(); }
    QWidget *get() const { return m_screen.data(); }

private:
    QPointer<QWidget> m_screen;
};

} // namespace ui
