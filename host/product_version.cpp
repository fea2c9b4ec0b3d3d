/*
 * Reads a small file and returns its text only when it passes each check on its form.
 */
#include "product_version.h"

#include <QFile>

namespace host {

QString readProductVersion(const QString &path, const QString &versionText) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) return {};
    // One byte more than the limit is requested, so 64 bytes pass and 65 reveal a longer file.
    QByteArray bytes = file.read(kMaxProductVersionBytes + 1);
    if (bytes.size() > kMaxProductVersionBytes) return {};
    if (bytes.endsWith('\n')) bytes.chop(1);
    const QByteArray prefix = versionText.toUtf8() + '+';
    if (versionText.isEmpty() || !bytes.startsWith(prefix)) return {};
    const QByteArray build = bytes.mid(prefix.size());
    // For "0.1.0-alpha+18" the build is "18"; the first digit rules out "0" and "018", the size
    // ten digits.
    if (build.isEmpty() || build.size() > 9 || build.front() == '0') return {};
    for (char c : build)
        if (c < '0' || c > '9') return {};
    return QString::fromLatin1(bytes);
}

} // namespace host
