#pragma once

#include <QString>

#include <memory>

class QFile;

// Opens the picture file the player picks for the first sprite. Runs on the
// picture's worker: nothing here is done on the window's thread.
namespace picturefile {

// Decoders stream their input, so the size of a file costs no memory; this
// bounds how much a decoder may be asked to wade through.
inline constexpr qint64 MaxBytes = qint64(256) * 1024 * 1024;

// The file opened for reading at its start, or nothing, with `fault` saying
// why ("cannot be read: …"), for an empty name, a file that is not a regular
// file, cannot be opened or is larger than MaxBytes. The file is opened
// without waiting and then looked at, so a name swapped for a pipe or a
// device after the dialog closed never blocks.
std::unique_ptr<QFile> open(const QString &fileName, QString *fault);

} // namespace picturefile
