#pragma once
// What the profile page shows of the signed-in user record, and the checks of a new photo.

#include <QByteArray>
#include <QString>

#include "core/json.h"

namespace profile_info {

// `full_name`, else `username`, else "User"; each piece between single blanks with its first
// character in upper case and the rest in lower case ("siti  AMINAH" -> "Siti  Aminah").
QString displayName(const Json &user);
// The first characters of the first two words, in upper case ("SA"); "U" for an empty name.
QString initials(const QString &displayName);
// "Admin", "Kasir", the role with a capital first letter, or "-"; an absent role reads "KASIR".
QString roleLabel(const Json &user);
// "Brevolan" for BUMP, the portal with a capital first letter, or "-"; absent reads "VELMOR".
QString portalLabel(const Json &user);
// "@" and the user name, "@-" when there is none.
QString userNameLabel(const Json &user);

// The part of a file name after its last "." (the whole name without one), case kept.
QString extensionOf(const QString &fileName);
inline constexpr qint64 kMaxPhotoBytes = 2 * 1024 * 1024;
// A photo may be sent when its extension is bmp, gif, jpeg, jpg, png or webp (any case), it
// is at most 2 MB and its bytes are an image.
bool isAcceptablePhoto(const QString &extension, const QByteArray &bytes);
// "data:image/<extension as written>;base64,<bytes>".
QString photoDataText(const QString &extension, const QByteArray &bytes);

inline const QString kPhotoRefused =
    QStringLiteral("Foto harus gambar BMP, GIF, JPEG, PNG atau WebP, paling besar 2 MB.");

} // namespace profile_info
