/*
 * Builds a simple page that shows a route name in large type and, when given, a line of details
 * below it.
 */
#include "routes/placeholder_pages.h"

#include <QLabel>
#include <QVBoxLayout>

QWidget *makePlaceholderPage(const QString &objectName, const QString &routeName, const QString &details) {
    auto *page = new QWidget;
    page->setObjectName(objectName);
    page->setAutoFillBackground(true);
    auto *layout = new QVBoxLayout(page);
    // This stretch and the one after the labels share the spare height equally, which keeps the
    // text in the vertical middle.
    layout->addStretch();
    auto *title = new QLabel(routeName, page);
    title->setObjectName(QStringLiteral("placeholderRoute"));
    title->setAlignment(Qt::AlignCenter);
    title->setStyleSheet(QStringLiteral("font-size: 24px; font-weight: bold;"));
    layout->addWidget(title);
    // With empty details no second label is created, so a lookup of "placeholderDetails" finds
    // nothing.
    if (!details.isEmpty()) {
        auto *more = new QLabel(details, page);
        more->setObjectName(QStringLiteral("placeholderDetails"));
        more->setAlignment(Qt::AlignCenter);
        more->setWordWrap(true);
        layout->addWidget(more);
    }
    layout->addStretch();
    return page;
}
