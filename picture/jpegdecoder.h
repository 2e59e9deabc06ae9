#pragma once

#include <QImage>
#include <QSize>
#include <QString>

class PictureStream;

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

// The picture on `stream`, from its start, shrunk on the way to `shown`
// or its own size where that is smaller; the decode ends with a fault once
// the stream says to stop.
Result decode(PictureStream &stream, QSize shown, qint64 memoryBytes);

} // namespace jpegdecoder
