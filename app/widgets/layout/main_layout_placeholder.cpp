/*
 * Builds a plain page with one centred label that shows the route "/home".
 */
#include "widgets/layout/main_layout_placeholder.h"

#include <QLabel>
#include <QVBoxLayout>

MainLayoutPlaceholder::MainLayoutPlaceholder(QWidget *parent) : QWidget(parent) {
    setObjectName(QStringLiteral("placeholder_home"));
    // Paints the palette's window colour, so nothing behind the page shows through.
    setAutoFillBackground(true);
    auto *layout = new QVBoxLayout(this);
    auto *label = new QLabel(QStringLiteral("/home"), this);
    label->setObjectName(QStringLiteral("placeholderRoute"));
    label->setAlignment(Qt::AlignCenter);
    label->setStyleSheet(QStringLiteral("font-size: 24px; font-weight: bold;"));
    layout->addWidget(label);
}
