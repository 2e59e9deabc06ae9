#pragma once

#include "game/spriteframe.h"

#include <QBuffer>
#include <QImageReader>

#include <optional>

// Reads a picture's frames one after the other, each scaled to the size the
// box shows it at, so that only the decoder's own canvas is ever full size.
// It may run on any thread; one decoder belongs to one thread.
class SpriteDecoder
{
public:
    SpriteDecoder(const QByteArray &bytes, QSize shown);

    // The next frame, or nothing after the last one or where the data ends.
    std::optional<SpriteFrame> next();
    // As the toolkit tells it: -1 forever, 0 one pass, n passes after the first.
    int loopCount() const { return m_reader.loopCount(); }

private:
    QBuffer m_buffer;
    QImageReader m_reader;
    QSize m_shown;
};
