#pragma once
// A short message at the bottom of the window. One bar at a time: a new bar replaces the
// one shown. The bar has the objectName "snackBar", its text label "snackBarText".

#include <QColor>
#include <QString>

class QWidget;
class QFrame;

namespace ui {

enum class SnackKind { Normal, Success, Error, Warning };

QColor snackColor(SnackKind kind);

// Shows `text` over the window that holds `anyWidgetInWindow` for `durationMs`.
QFrame *showSnackBar(QWidget *anyWidgetInWindow, const QString &text, SnackKind kind = SnackKind::Normal,
                     int durationMs = 4000);
// The same with a background colour of the caller's choosing.
QFrame *showSnackBar(QWidget *anyWidgetInWindow, const QString &text, const QColor &background,
                     int durationMs = 4000);
// Removes the bar shown over that window, if any.
void hideSnackBar(QWidget *anyWidgetInWindow);
// The bar shown over that window, or nullptr.
QFrame *currentSnackBar(QWidget *anyWidgetInWindow);

} // namespace ui
