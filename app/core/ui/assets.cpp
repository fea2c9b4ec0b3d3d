/*
 * Builds paths to bundled files under one root folder, which setAssetRoot can replace at run time;
 * an empty override falls back to the default folder.
 */
#include "core/ui/assets.h"

#include <QCoreApplication>
#include <QDir>

namespace ui {

namespace {
QString &overrideRoot() {
    static QString root;
    return root;
}
} // namespace

QString assetRoot() {
    if (!overrideRoot().isEmpty()) return overrideRoot();
    return QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral("data"));
}

void setAssetRoot(const QString &folder) { overrideRoot() = folder; }

QString assetPath(const QString &relative) { return QDir(assetRoot()).filePath(relative); }

} // namespace ui
