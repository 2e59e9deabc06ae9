#include "game/picturecost.h"

#include <QBuffer>
#include <QImageReader>

#include <algorithm>

namespace picturecost {
namespace {

int byteAt(const QByteArray &bytes, qsizetype i)
{
    return i < bytes.size() ? quint8(bytes[i]) : 0;
}

int littleEndian16(const QByteArray &bytes, qsizetype i)
{
    return byteAt(bytes, i) | byteAt(bytes, i + 1) << 8;
}

qsizetype pastSubBlocks(const QByteArray &bytes, qsizetype i)
{
    while (i < bytes.size() && byteAt(bytes, i) != 0)
        i += byteAt(bytes, i) + 1;
    return i + 1;
}

// A GIF's canvas is its logical screen, grown to hold every frame, and its
// frames are counted by walking the blocks without decoding them.
void measureGif(const QByteArray &bytes, Measure &picture)
{
    int width = littleEndian16(bytes, 6);
    int height = littleEndian16(bytes, 8);
    const int packed = byteAt(bytes, 10);
    qsizetype i = 13 + ((packed & 0x80) ? 3 << ((packed & 7) + 1) : 0);
    int frames = 0;
    while (i < bytes.size()) {
        const int block = byteAt(bytes, i);
        if (block == 0x21) {
            i = pastSubBlocks(bytes, i + 2);
        } else if (block == 0x2C) {
            width = std::max(width, littleEndian16(bytes, i + 1) + littleEndian16(bytes, i + 5));
            height = std::max(height, littleEndian16(bytes, i + 3) + littleEndian16(bytes, i + 7));
            const int local = byteAt(bytes, i + 9);
            i += 10 + ((local & 0x80) ? 3 << ((local & 7) + 1) : 0);
            i = pastSubBlocks(bytes, i + 1); // past the LZW code size and the data
            ++frames;
        } else {
            break; // the trailer, or bytes the decoder stops at as well
        }
    }
    picture.canvas = QSize(width, height);
    picture.frames = frames;
}

// A progressive JPEG keeps every coefficient of the whole picture while it
// decodes, so it costs what its full size does; a baseline one is scaled
// down by the decoder.
bool progressiveJpeg(const QByteArray &bytes)
{
    qsizetype i = 2;
    while (i + 4 <= bytes.size()) {
        if (byteAt(bytes, i) != 0xFF)
            return false;
        const int marker = byteAt(bytes, i + 1);
        if (marker == 0xFF) {
            ++i;
        } else if (marker == 0x01 || (marker >= 0xD0 && marker <= 0xD8)) {
            i += 2;
        } else if (marker >= 0xC0 && marker <= 0xCF && marker != 0xC4 && marker != 0xC8 && marker != 0xCC) {
            return (marker & 0x03) == 0x02; // C2, C6, CA, CE
        } else {
            i += 2 + (byteAt(bytes, i + 2) << 8 | byteAt(bytes, i + 3));
        }
    }
    return false;
}

qint64 pixels(QSize size)
{
    return qint64(size.width()) * size.height();
}

} // namespace

std::optional<Measure> measure(const QByteArray &bytes)
{
    QBuffer buffer;
    buffer.setData(bytes);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer);
    if (!reader.canRead())
        return std::nullopt;
    Measure picture;
    picture.format = reader.format();
    if (picture.format == "gif") {
        measureGif(bytes, picture);
    } else {
        picture.canvas = reader.size();
        picture.frames = reader.supportsAnimation() ? reader.imageCount() : 1;
        picture.fullSize = picture.format != "jpeg" || progressiveJpeg(bytes);
    }
    if (picture.canvas.isEmpty())
        return std::nullopt;
    return picture;
}

int maxFrames(const Measure &picture, QSize shown)
{
    const qint64 kept = MaxKeptBytes / std::max<qint64>(1, 4 * pixels(shown));
    const qint64 decoded = MaxAnimationPixels / std::max<qint64>(1, pixels(picture.canvas));
    return int(std::clamp<qint64>(std::min(kept, decoded), 1, 1 << 20));
}

bool affordable(const Measure &picture, QSize shown)
{
    const qint64 canvas = pixels(picture.canvas);
    if (!picture.fullSize)
        return canvas <= MaxScaledSource;
    if (!picture.animated() && picture.format != "gif")
        return canvas <= MaxCanvas;
    return canvas <= MaxLayeredCanvas && picture.frames <= maxFrames(picture, shown);
}

QString describe(const Measure &picture)
{
    QString frames = picture.frames == 0 ? QStringLiteral("frames untold")
                                         : QStringLiteral("%1 frame%2").arg(picture.frames).arg(picture.frames == 1 ? "" : "s");
    return QStringLiteral("%1 x %2 pixels, %3").arg(picture.canvas.width()).arg(picture.canvas.height()).arg(frames);
}

} // namespace picturecost
