#pragma once

#include <QByteArray>
#include <QString>

// Reads the picture file the player picks for the first sprite.
namespace picturefile {

// Qt refuses to decode images past this size, so larger files are not read.
inline constexpr qint64 MaxBytes = qint64(256) * 1024 * 1024;

// The whole file as bytes; no bytes for an empty name, a file that is not a
// regular file, cannot be read or is larger than MaxBytes. The file is opened
// without waiting and then looked at, so a name swapped for a pipe or a
// device after the dialog closed never blocks.
QByteArray read(const QString &fileName);

} // namespace picturefile
