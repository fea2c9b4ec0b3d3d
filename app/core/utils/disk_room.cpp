/*
 * Builds Indonesian messages about missing disk space from byte counts.
 */
#include "core/utils/disk_room.h"

namespace disk_room {

// Adding one byte less than a megabyte before dividing rounds up: 1 byte gives 1 and 1048577 bytes
// give 2. Negative counts are taken as 0.
qint64 megabytes(qint64 bytes) { return (qMax<qint64>(bytes, 0) + 1024 * 1024 - 1) / (1024 * 1024); }

QString shortOfRoom(const QString &folder, qint64 freeBytes, qint64 neededBytes) {
    return QStringLiteral("ruang di %1 tidak cukup (sisa %2 MB, perlu %3 MB)")
        .arg(folder)
        .arg(megabytes(freeBytes))
        .arg(megabytes(neededBytes));
}

QString freeSome(qint64 freeBytes, qint64 neededBytes) {
    return QStringLiteral("Kosongkan sedikitnya %1 MB di disk folder itu (atau minta IT)")
        .arg(megabytes(neededBytes > freeBytes ? neededBytes - freeBytes : 0));
}

} // namespace disk_room
