#pragma once
// The frame of the purchasing detail dialogs: a fixed-width dialog whose heading the caller
// adds to `outer`, a scrolling body (`column`) and the "Tutup" button; and the plain-text
// labels of the purchasing screens.

#include <QString>

class QDialog;
class QLabel;
class QVBoxLayout;
class QWidget;

namespace purchasing {

struct DetailDialog {
    QDialog *dialog = nullptr;
    QVBoxLayout *outer = nullptr;   // heading first, then finish() adds the body and the button
    QWidget *body = nullptr;
    QVBoxLayout *column = nullptr;  // the body's rows
};

DetailDialog startDetailDialog(QWidget *parent, const QString &objectName, const QString &title, int rowSpacing);

// Ends the body, puts it in its scroll area under the heading and adds "Tutup" (`closeName`).
QDialog *finishDetailDialog(const DetailDialog &d, const QString &closeName);

// A label named `name` that shows `text` as it is (never as rich text), with an optional
// style sheet.
// With `elides`, a one-line label of a row or cell that gives way with "…" (ui::ElidedLabel).
QLabel *plainLabel(const QString &text, const QString &name, QWidget *parent, const QString &style = QString(),
                  bool elides = false);

} // namespace purchasing
