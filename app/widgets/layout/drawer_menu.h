#pragma once
// The drawer of narrow windows: a scrim over the whole window (black at 54 %) and, at the left
// edge, a 360-pixel panel holding a fresh side menu. A choice calls onItemSelected and closes
// the drawer; a tap on the scrim or on an empty part of the panel closes it without a choice.

#include <QString>
#include <QWidget>
#include <functional>

class AuthProvider;
class SideNavBar;

class DrawerMenu : public QWidget {
public:
    static constexpr int kPanelWidth = 360;

    // Covers `window` until it is closed; deletes itself then.
    DrawerMenu(QWidget *window, AuthProvider *auth, int selectedIndex, const QString &role,
               std::function<void(int)> onItemSelected);

    int selectedIndex() const { return m_selectedIndex; }
    const QString &role() const { return m_role; }
    SideNavBar *menu() const { return m_menu; }
    void dismiss();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void paintEvent(QPaintEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;

private:
    int m_selectedIndex;
    QString m_role;
    std::function<void(int)> m_onItemSelected;
    SideNavBar *m_menu = nullptr;
    QWidget *m_panel = nullptr;
    bool m_closing = false;
};
