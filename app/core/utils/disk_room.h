#pragma once
// The words for a folder whose disk lacks room, the same wherever the program meets one (an
// update that does not fit, a local database that cannot be written): which folder, how much is
// free and needed, and how much to free, in whole MB rounded up.

#include <QString>

namespace disk_room {

// Bytes as whole MB, rounded up.
qint64 megabytes(qint64 bytes);

// "ruang di <folder> tidak cukup (sisa 6 MB, perlu 9 MB)"
QString shortOfRoom(const QString &folder, qint64 freeBytes, qint64 neededBytes);

// "Kosongkan sedikitnya 4 MB di disk folder itu (atau minta IT)": what is needed beyond what is free.
QString freeSome(qint64 freeBytes, qint64 neededBytes);

} // namespace disk_room
