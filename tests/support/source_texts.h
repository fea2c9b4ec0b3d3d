#pragma once
// The program's source files (app/, host/, platform/) as text with their comments removed
// (string literals stay), for tests that look for what the sources write.

#include <QDirIterator>
#include <QFile>
#include <QList>
#include <QRegularExpression>
#include <QString>
#include <utility>

#include "support/source_tree.h"

namespace test_support {

// Pairs of (path below the source root, text without comments).
inline QList<std::pair<QString, QString>> sourceTexts() {
    static const QStringList folders = {QStringLiteral("app"), QStringLiteral("host"), QStringLiteral("platform")};
    QList<std::pair<QString, QString>> out;
    for (const QString &folder : folders) {
        const QString root = sourceDir();
        QDirIterator it(root + QLatin1Char('/') + folder, {QStringLiteral("*.cpp"), QStringLiteral("*.h")},
                        QDir::Files, QDirIterator::Subdirectories);
        while (it.hasNext()) {
            const QString path = it.next();
            QFile f(path);
            if (!f.open(QIODevice::ReadOnly)) continue;
            QString text = QString::fromUtf8(f.readAll());
            static const QRegularExpression comments(QStringLiteral(R"(//[^\n]*|/\*.*?\*/)"),
                                                     QRegularExpression::DotMatchesEverythingOption);
            // (A "//" inside a string literal would cut it short; the tests look for none.)
            text.remove(comments);
            out.append({path.mid(root.size() + 1), text});
        }
    }
    return out;
}

} // namespace test_support
