#pragma once
// A private assets folder for the receipt tests: the two receipt fonts (the shipped ones
// when present, else close system fonts) and, on request, a logo.

#include <QDir>
#include <QFile>
#include <QImage>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

#include "support/source_tree.h"

namespace print_test {

inline QString firstExisting(const QStringList &candidates) {
    for (const QString &c : candidates)
        if (QFile::exists(c)) return c;
    return {};
}

inline QString regularFontSource() {
    return firstExisting({test_support::sourceDir() + QStringLiteral("/assets/fonts/ABeeZee-Regular.ttf"),
                          QStringLiteral("/usr/share/fonts/truetype/noto/NotoSans-Regular.ttf"),
                          QStringLiteral("/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf")});
}

inline QString boldFontSource() {
    return firstExisting({test_support::sourceDir() + QStringLiteral("/assets/fonts/NotoSans-Bold.ttf"),
                          QStringLiteral("/usr/share/fonts/truetype/noto/NotoSans-Bold.ttf"),
                          QStringLiteral("/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf")});
}

// Fills dir with fonts/ABeeZee-Regular.ttf and fonts/NotoSans-Bold.ttf; false when no font is found.
inline bool fillAssets(const QTemporaryDir &dir, bool withLogo = false) {
    QDir(dir.path()).mkpath(QStringLiteral("fonts"));
    QDir(dir.path()).mkpath(QStringLiteral("img"));
    const QString regular = regularFontSource();
    const QString bold = boldFontSource();
    if (regular.isEmpty() || bold.isEmpty()) return false;
    QFile::copy(regular, dir.filePath(QStringLiteral("fonts/ABeeZee-Regular.ttf")));
    QFile::copy(bold, dir.filePath(QStringLiteral("fonts/NotoSans-Bold.ttf")));
    if (withLogo) {
        QImage logo(48, 30, QImage::Format_ARGB32);
        logo.fill(Qt::black);
        logo.save(dir.filePath(QStringLiteral("img/logo.png")), "PNG");
    }
    return true;
}

} // namespace print_test
