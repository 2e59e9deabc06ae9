#pragma once

#include <QImage>
#include <QSize>
#include <QString>

class PictureStream;

// Decodes a PNG straight through libpng, row by row, shrinking each row as it
// comes: only the size shown is kept, interlaced or not. Asked whether to
// stop after every row; text, profiles and every other chunk a sprite does
// not show are passed over unread.
namespace pngdecoder {

struct Result
{
    QImage image;  // null: nothing decoded, see `fault`
    QString fault; // as libpng says it
};

// The picture on `stream`, from its start, shrunk to `shown` or its own
// size where that is smaller.
Result decode(PictureStream &stream, QSize shown);

} // namespace pngdecoder
