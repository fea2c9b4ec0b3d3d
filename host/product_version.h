#pragma once
// The program's version resource: the product version ("0.1.0-alpha+18") kept in the file
// data/product-version beside the application library. The build writes it; packaging
// rewrites it with a release's build number, so two releases that differ only in their build
// number share every other byte.

#include <QString>

namespace host {

// Longest product-version file read, in bytes; a longer file is not a version.
inline constexpr qint64 kMaxProductVersionBytes = 64;

// The product version of the file `path` when it is "<versionText>+<build>", the build number
// a whole number from 1 to 999999999 without leading zeros (one line; a final line break is
// allowed). Anything else (no file,
// an unreadable, longer, empty or malformed one, another version text) gives an empty text:
// the application then shows build 1, as it does when a version resource cannot be read.
QString readProductVersion(const QString &path, const QString &versionText);

} // namespace host
