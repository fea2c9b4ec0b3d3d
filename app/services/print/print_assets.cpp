/*
 * Builds asset paths and decodes images; the folder is looked up for each path, so setFolder()
 * affects later calls only.
 */
#include "services/print/print_assets.h"

#include <QImageReader>

#include "core/ui/assets.h"

namespace print_assets {

namespace {
// Holds the one override for the process, created at first use.
QString &overrideFolder() {
    static QString folder;
    return folder;
}
} // namespace

QString folder() {
    if (!overrideFolder().isEmpty()) return overrideFolder();
    return ui::assetPath(QStringLiteral("assets"));
}

void setFolder(const QString &f) { overrideFolder() = f; }

QString path(const QString &relative) { return folder() + QLatin1Char('/') + relative; }

QImage loadImage(const QString &filePath) {
    QImageReader reader(filePath);
    reader.setDecideFormatFromContent(true);
    return reader.read();
}

} // namespace print_assets
