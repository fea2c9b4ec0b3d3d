#pragma once
// Breakpoints and spacing by the size of the application window (logical pixels).

#include <QMargins>
#include <QSizeF>
#include <QWidget>
#include <utility>

class Responsive {
public:
    static constexpr double narrowBelow = 720;

    static bool isNarrow(double width) { return width < narrowBelow; }
    static bool isWide(double width) { return !isNarrow(width); }
    // Left/right by the width, top/bottom by the height: 24 from 900, 16 from 600, else 12.
    static QMargins padding(double width, double height);
    // Half the size when the height is below 700.
    static double spacer(double height, double size) { return height < 700 ? size / 2 : size; }
    // 4 from 1200, 3 from 900, else 2.
    static int gridColumns(double width) { return width >= 1200 ? 4 : width >= 900 ? 3 : 2; }

    // The same rules read from the window that holds `w`.
    static QSizeF windowSize(const QWidget *w);
    static bool isNarrow(const QWidget *w) { return isNarrow(windowSize(w).width()); }
    static bool isWide(const QWidget *w) { return isWide(windowSize(w).width()); }
    static QMargins padding(const QWidget *w) {
        const QSizeF s = windowSize(w);
        return padding(s.width(), s.height());
    }
    static double spacer(const QWidget *w, double size) { return spacer(windowSize(w).height(), size); }
    static int gridColumns(const QWidget *w) { return gridColumns(windowSize(w).width()); }

    // Runs the wide builder when the window is wide, the narrow one otherwise.
    template <class Narrow, class Wide>
    static auto layout(const QWidget *w, Narrow &&narrow, Wide &&wide) {
        return isWide(w) ? std::forward<Wide>(wide)() : std::forward<Narrow>(narrow)();
    }
};
