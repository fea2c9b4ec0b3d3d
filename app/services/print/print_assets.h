#pragma once
// Where the receipts find the application's assets (fonts and logo): the "assets" folder
// below the UI kit's asset root unless a folder was set (tests set their own).

#include <QImage>
#include <QString>

namespace print_assets {

QString folder();
void setFolder(const QString &folder);   // an empty text returns to the default

// Path of an asset below the folder, e.g. "img/logo.png".
QString path(const QString &relative);

// Decodes an image file by its content (whatever its name says); a null image when
// the file is missing or is no image.
QImage loadImage(const QString &filePath);

} // namespace print_assets
