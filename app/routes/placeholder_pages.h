#pragma once
// Stand-ins for pages that are not built yet: the route name in the middle of the page.

#include <QString>
#include <QWidget>

QWidget *makePlaceholderPage(const QString &objectName, const QString &routeName, const QString &details = {});
