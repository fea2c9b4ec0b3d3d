#pragma once
// How every dialog of the program stands over its window, whoever made it (the kit's helpers,
// a screen's own QDialog, a message box, the print or file dialog): on the surface colour of a
// card, and, while it is modal, over its window dimmed as a sheet dims its page (a scrim,
// "dialogBackdrop", over the whole window behind it, the dialog's parent's window or else the
// active one). The backdrop goes when the dialog is hidden or destroyed. AppTheme::apply sets
// this up for the application.

class QApplication;
class QDialog;
class QWidget;

namespace ui {

// Watches the application's dialogs as they are shown (once for an application).
void watchDialogs(QApplication *app);

// The backdrop a shown modal dialog puts over the window behind it, or nullptr.
QWidget *backdropOf(const QDialog *dialog);

} // namespace ui
