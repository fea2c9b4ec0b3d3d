#pragma once
// The application's bundled files (images, fonts), kept under "data/" beside the program:
// assetPath("assets/img/logo.png") -> <program dir>/data/assets/img/logo.png.

#include <QString>

namespace ui {

QString assetPath(const QString &relative);
// The folder that holds "assets/"; defaults to <program dir>/data. Tests point it elsewhere.
QString assetRoot();
void setAssetRoot(const QString &folder);

} // namespace ui
