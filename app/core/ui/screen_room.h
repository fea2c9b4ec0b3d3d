#pragma once
// Where windows of the program may stand: the screen's available geometry (the screen without
// the desktop's panels), the room a window's frame takes around it, and the placing of a
// dialog as a window manager places it: as large as its content asks, never larger than that
// room, centred over the window it opens over and held inside the available geometry. A body
// that scrolls takes the height the screen leaves, so the buttons under it stay in view.

#include <QMargins>
#include <QRect>
#include <optional>

class QDialog;
class QWidget;

namespace ui {

// The available geometry of the screen `w` stands on (the primary screen when it has none).
QRect availableGeometry(const QWidget *w);

// Tests and the gallery: the available geometry every widget's screen gives instead of the
// platform's (which cannot show a desktop panel headless); nullopt: the platform's again.
void setAvailableGeometryForTesting(std::optional<QRect> area);

// What a window's frame adds around its client area: room for a window manager's title bar and
// borders, or the platform's frame margins where it knows them and they are larger.
QMargins frameAllowance(const QWidget *window);

// Sizes and places `dialog` before it is shown, and again while it is shown whenever its window
// moves or changes size or the screen's available geometry changes: its frame inside the
// available geometry of its parent's screen, centred over the parent's window as far as that
// allows; a dialog that grows is held inside. The dialog keeps a size its caller gave it when that
// fits; otherwise it takes its content's size, its scroll areas growing to show their content
// while the room allows.
void fitToScreen(QDialog *dialog);

} // namespace ui
