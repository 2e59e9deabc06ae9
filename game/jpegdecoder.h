#pragma once

#include <QImage>
#include <QSize>
#include <QString>

#include <functional>

class QIODevice;

// Decodes a JPEG straight through libjpeg, so that its bounds hold inside
// the decoder: asked whether to stop after every row of blocks it works
// through, held to a memory bound, and never keeping the markers a sprite
// does not show (comments, EXIF, colour profiles).
namespace jpegdecoder {

struct Result
{
    QImage image;       // null: nothing decoded, see `fault`
    QString fault;      // as libjpeg says it
    bool memory = false; // the fault is the memory bound
};

// The picture on `device`, from its start, shrunk on the way to `shown`
// or its own size where that is smaller. `stop` is asked often; the decode
// ends with a fault once it says so.
Result decode(QIODevice &device, QSize shown, const std::function<bool()> &stop, qint64 memoryBytes);

} // namespace jpegdecoder
