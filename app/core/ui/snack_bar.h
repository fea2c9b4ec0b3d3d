#pragma once
// A short message at the bottom of the window. One bar at a time: a new bar replaces the
// one shown. The bar has the objectName "snackBar", its text label "snackBarText".
//
// Its text takes two lines at the most and ends in "…" past them, with the whole text as
// tooltip. Where it stands: at the bottom of the window, centred, as wide as its text (within
// bounds), unless it would cover an enabled control, a shown row of a list or a figure (a text
// that holds a digit: a price, a total) there; then at the lowest place, nearest the centre,
// where it covers none. Where every place covers something, it covers a list's rows, then a
// field, before it covers a button or a figure. It moves when what lies under it changes. It belongs to the screen it was shown for (the page of the
// navigator or of the shell that holds the widget, through the sheets and dialogs opened from
// it): when that screen is hidden because another takes its place, the bar goes with it; when
// the screen was closed (its result is what the bar tells), the bar stays over what is shown
// next. A sheet, a dialog or an inner view of the screen that closes right after telling its
// outcome leaves the bar over the page beneath, for its whole time.

#include <QColor>
#include <QString>

class QWidget;
class QFrame;

namespace ui {

enum class SnackKind { Normal, Success, Error, Warning };

QColor snackColor(SnackKind kind);

// How often a shown bar looks whether what lies under it changed (a side menu folded, a list
// filled): within this time after such a change it stands clear again.
inline constexpr int kSnackBarRecheckMs = 250;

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
