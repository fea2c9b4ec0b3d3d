/*
 * Builds a detail dialog in two steps around the caller's own rows. `startDetailDialog` hands out
 * the empty layouts, the caller fills them, and `finishDetailDialog` must come last because it
 * measures the finished body.
 */
#include "screens/purchasing/detail_dialog.h"

#include <QDialog>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>
#include <algorithm>

#include "core/ui/widgets.h"
#include "core/ui/shown_text.h"

namespace purchasing {

DetailDialog startDetailDialog(QWidget *parent, const QString &objectName, const QString &title, int rowSpacing) {
    DetailDialog d;
    d.dialog = new QDialog(parent ? parent->window() : nullptr);
    d.dialog->setObjectName(objectName);
    d.dialog->setWindowTitle(title);
    d.dialog->setFixedWidth(600);
    d.outer = new QVBoxLayout(d.dialog);
    d.outer->setContentsMargins(24, 24, 24, 16);
    d.outer->setSpacing(12);
    // Has no parent yet; it gets an owner when `finishDetailDialog` hands it to the scroll area.
    d.body = new QWidget;
    d.column = new QVBoxLayout(d.body);
    d.column->setContentsMargins(0, 0, 8, 0);
    d.column->setSpacing(rowSpacing);
    return d;
}

QDialog *finishDetailDialog(const DetailDialog &d, const QString &closeName) {
    // Takes up spare height, so that a few rows stay at the top instead of spreading out.
    d.column->addStretch(1);
    auto *scroll = new QScrollArea(d.dialog);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->setWidget(d.body);
    // A body 200 high gets a scroll area at least 200 high; one of 900 gets a minimum of 480 and
    // may scroll.
    scroll->setMinimumHeight(std::min(d.body->sizeHint().height(), 480));
    d.outer->addWidget(scroll, 1);

    auto *buttons = new QHBoxLayout;
    buttons->addStretch(1);
    auto *close = new QPushButton(QStringLiteral("Tutup"), d.dialog);
    close->setObjectName(closeName);
    QObject::connect(close, &QPushButton::clicked, d.dialog, &QDialog::accept);
    buttons->addWidget(close);
    d.outer->addLayout(buttons);
    return d.dialog;
}

QLabel *plainLabel(const QString &text, const QString &name, QWidget *parent, const QString &style, bool elides) {
    // names and codes from the server
    QLabel *label = elides ? new ui::ElidedLabel(text, parent) : new QLabel(ui::shownText(text), parent);
    label->setObjectName(name);
    // Without this Qt guesses the format, and a name containing tags would be rendered as rich
    // text.
    label->setTextFormat(Qt::PlainText);
    if (!style.isEmpty()) label->setStyleSheet(style);
    return label;
}

} // namespace purchasing
