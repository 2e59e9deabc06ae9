#pragma once

#include "picture/picturejob.h"

#include <QImageReader>

#include <memory>
#include <optional>

class PictureStream;

// Reads a picture's frames one after the other, each at the size the box
// shows it at. A JPEG or PNG is shrunk row by row as it decodes; the
// toolkit's GIF and BMP decoders work at full size within the bounds of
// picturecost.h and are scaled after.
class PictureDecoder
{
public:
    // `format` as picturecost::measure() names it; `memoryBytes` bounds
    // what libjpeg may keep of a JPEG.
    PictureDecoder(PictureStream &stream, const QByteArray &format, QSize shown, qint64 memoryBytes);
    ~PictureDecoder();

    // The next frame, or nothing after the last one, where the data ends or
    // the decoder gives up.
    std::optional<PictureFrame> next();
    // As the toolkit tells it: -1 forever, 0 one pass, n passes after the first.
    int loopCount() const { return m_reader ? m_reader->loopCount() : 0; }
    // Why the first next() gave nothing, as a line says it: "is cut short …",
    // "is damaged (…)", "is too large to show (…)".
    QString fault() const { return m_fault; }

private:
    std::optional<PictureFrame> decodeWhole();

    PictureStream &m_stream;
    std::unique_ptr<QImageReader> m_reader; // GIF and BMP only
    QByteArray m_format;
    QSize m_shown;
    qint64 m_memoryBytes;
    bool m_done = false;
    QString m_fault;
};
