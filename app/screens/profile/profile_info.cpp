/*
 * Turns the signed-in user record into the texts of the profile page and decides whether a picked
 * file may go out as a photo. The label functions read the record through textOf, so an absent or
 * null key takes a default; a key that is present but empty does not take that default. For a
 * photo, the page calls extensionOf, then isAcceptablePhoto, and photoDataText once the check has
 * passed.
 */
#include "screens/profile/profile_info.h"

#include <QBuffer>
#include <QImageReader>
#include <QStringList>

namespace profile_info {

namespace {

QString capitalized(const QString &word) {
    if (word.isEmpty()) return word;
    return word.left(1).toUpper() + word.mid(1).toLower();
}

// The text of a key; nullopt when absent or null.
std::optional<QString> textOf(const Json &user, const char *key) {
    const Json *v = json::member(user, key);
    if (!v || v->is_null()) return std::nullopt;
    return json::text(*v);
}

// Where the WebP image plug-in is missing, a WebP photo is known by its container header.
bool looksLikeWebp(const QByteArray &bytes) {
    // The four bytes at offset 4 are the RIFF length and are not compared. This looks at the
    // header and decodes nothing.
    return bytes.size() >= 16 && bytes.startsWith("RIFF") && bytes.mid(8, 4) == "WEBP" &&
           (bytes.mid(12, 4) == "VP8 " || bytes.mid(12, 4) == "VP8L" || bytes.mid(12, 4) == "VP8X");
}

} // namespace

QString displayName(const Json &user) {
    // The user name stands in only for an absent or null full name. A `full_name` of "" with the
    // user name "siti" gives "User".
    const QString raw = textOf(user, "full_name").value_or(textOf(user, "username").value_or(QStringLiteral("User")));
    if (raw.isEmpty()) return QStringLiteral("User");
    // Empty pieces are kept, so the join below restores double blanks.
    QStringList pieces = raw.split(QLatin1Char(' '));
    for (QString &piece : pieces) piece = capitalized(piece);
    return pieces.join(QLatin1Char(' '));
}

QString initials(const QString &name) {
    // Unlike displayName, this drops empty pieces, so a double blank cannot use up one of the two
    // letters.
    const QStringList words = name.trimmed().split(QLatin1Char(' '), Qt::SkipEmptyParts);
    if (words.isEmpty()) return QStringLiteral("U");
    QString out;
    for (int i = 0; i < words.size() && i < 2; ++i) out += words[i].left(1).toUpper();
    return out;
}

QString roleLabel(const Json &user) {
    const QString role = textOf(user, "role").value_or(QStringLiteral("KASIR")).trimmed();
    const QString upper = role.toUpper();
    if (upper == QLatin1String("ADMINISTRATOR") || upper == QLatin1String("ADMIN")) return QStringLiteral("Admin");
    if (upper == QLatin1String("CASHIER") || upper == QLatin1String("KASIR")) return QStringLiteral("Kasir");
    // Other roles keep their own word: "SUPERVISOR" reads "Supervisor", and a role of blanks reads
    // "-".
    return role.isEmpty() ? QStringLiteral("-") : capitalized(role);
}

QString portalLabel(const Json &user) {
    const QString portal = textOf(user, "portal").value_or(QStringLiteral("VELMOR")).trimmed();
    if (portal.toUpper() == QLatin1String("BUMP")) return QStringLiteral("Brevolan");
    return portal.isEmpty() ? QStringLiteral("-") : capitalized(portal);
}

QString userNameLabel(const Json &user) {
    return QStringLiteral("@") + textOf(user, "username").value_or(QStringLiteral("-"));
}

QString extensionOf(const QString &fileName) {
    const qsizetype dot = fileName.lastIndexOf(QLatin1Char('.'));
    // "foto.baru.PNG" gives "PNG"; "foto." gives an empty text, which isAcceptablePhoto refuses.
    return dot < 0 ? fileName : fileName.mid(dot + 1);
}

bool isAcceptablePhoto(const QString &extension, const QByteArray &bytes) {
    static const QStringList kinds = {QStringLiteral("bmp"), QStringLiteral("gif"), QStringLiteral("jpeg"),
                                      QStringLiteral("jpg"), QStringLiteral("png"), QStringLiteral("webp")};
    if (!kinds.contains(extension.toLower())) return false;
    // The limit is inclusive: 2097152 bytes pass, one more is refused.
    if (bytes.isEmpty() || bytes.size() > kMaxPhotoBytes) return false;
    // QBuffer wants a non-const array and keeps a pointer to it, so the copy must outlive the
    // buffer and the reader.
    QByteArray copy = bytes;
    QBuffer buffer(&copy);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer);
    if (reader.canRead() && !reader.read().isNull()) return true;
    static const bool webpDecoder = QImageReader::supportedImageFormats().contains("webp");
    // With a WebP decoder present a failed decode is final; the header check counts only without
    // one.
    return !webpDecoder && looksLikeWebp(bytes);
}

QString photoDataText(const QString &extension, const QByteArray &bytes) {
    return QStringLiteral("data:image/") + extension + QStringLiteral(";base64,") + QString::fromLatin1(bytes.toBase64());
}

} // namespace profile_info
