#pragma once
// The dimmed layer that a sheet, the drawer and a modal dialog put over the window behind them:
// black at 54 % opacity over the whole window.

#include <QColor>
#include <QWidget>

namespace ui {

// Black at 54 % opacity.
inline constexpr QRgb kScrimColour = qRgba(0, 0, 0, 138);

// A scrim over the whole of its window, raised above the window's other children, keeping the
// window's size. With `keepOnTop` it raises itself again after the window changes size (what
// else follows the size, a sheet, may raise itself meanwhile). It takes no focus; whoever made
// it shows it and takes it away.
class Scrim : public QWidget {
    Q_OBJECT
public:
    Scrim(QWidget *window, const QString &objectName, bool keepOnTop = false);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private:
    bool m_keepOnTop;
};

} // namespace ui
