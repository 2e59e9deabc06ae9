#pragma once

#include "game/spriteframe.h"

#include <QImageReader>

#include <functional>
#include <memory>
#include <optional>

class PictureStream;

// Reads a picture's frames one after the other, each scaled to the size the
// box shows it at, so that only the decoder's own canvas is ever full size.
// It runs on the picture's worker; it may pass from one pool thread to the
// next between frames, never be used by two at once.
class SpriteDecoder
{
public:
    SpriteDecoder(std::unique_ptr<PictureStream> stream, QSize shown);
    ~SpriteDecoder();

    // Asked before every read of the file; see PictureStream.
    void setStop(std::function<bool()> stop);
    // The next frame, or nothing after the last one, where the data ends or
    // the decoder gives up.
    std::optional<SpriteFrame> next();
    // As the toolkit tells it: -1 forever, 0 one pass, n passes after the first.
    int loopCount() const { return m_reader.loopCount(); }
    // Why the last next() gave nothing, as the decoder says it.
    QString errorString() const { return m_reader.errorString(); }

private:
    std::unique_ptr<PictureStream> m_stream;
    QImageReader m_reader;
    QSize m_shown;
};
