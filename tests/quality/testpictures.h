#pragma once

#include <QBuffer>
#include <QByteArray>
#include <QImage>
#include <QImageWriter>
#include <QList>
#include <QRect>

#include <algorithm>
#include <cstdint>

// Pictures for the bad-picture tests. GIFs are written byte by byte, so a
// test can make a picture whose size and frames cost what it wants without a
// large image in memory: every frame is one colour, and its data is what
// giflib's encoder writes for that.
namespace testpictures {

// LZW data (code size 2) for `pixels` pixels of colour index `colour`: each
// code stands for one pixel more than the one before, until the table is
// full and starts again, so 5600 x 5600 pixels take about 22 KB.
inline QByteArray oneColourData(qint64 pixels, int colour)
{
    constexpr int MinCodeSize = 2, Clear = 4, End = 5;
    QByteArray out(1, char(MinCodeSize));
    QByteArray block;
    quint32 bits = 0;
    int bitCount = 0;
    int width = MinCodeSize + 1;
    int next = End + 1;
    auto put = [&](int code) {
        bits |= quint32(code) << bitCount;
        bitCount += width;
        while (bitCount >= 8) {
            block.append(char(bits & 0xFF));
            bits >>= 8;
            bitCount -= 8;
            if (block.size() == 255) {
                out.append(char(255)).append(block);
                block.clear();
            }
        }
        if (next >= (1 << width) && code <= 4095)
            ++width;
    };
    put(Clear);
    qint64 left = pixels;
    int longest = 1;  // the longest run the table knows
    int runCode = 0;  // the code of a run of two
    while (left > 0) {
        const int run = int(std::min<qint64>(left, longest));
        put(run == 1 ? colour : runCode + run - 2);
        left -= run;
        if (left == 0)
            break;
        if (next >= 4095) {
            put(Clear);
            next = End + 1;
            width = MinCodeSize + 1;
            longest = 1;
        } else {
            if (longest == 1)
                runCode = next;
            ++next;
            ++longest;
        }
    }
    put(End);
    if (bitCount > 0)
        block.append(char(bits & 0xFF));
    if (!block.isEmpty())
        out.append(char(block.size())).append(block);
    out.append(char(0));
    return out;
}

inline void appendShort(QByteArray &bytes, int value)
{
    bytes.append(char(value & 0xFF)).append(char((value >> 8) & 0xFF));
}

struct Frame
{
    QRect rect;
    int colour = 1; // 0 transparent, 1 red, 2 green, 3 blue
};

// A GIF89a with a logical screen of `screen`, the frames given, each shown
// `delay` hundredths of a second and disposed of to the background, looping
// `loops` times after the first pass (0: forever; -1: no loop block at all).
inline QByteArray gif(QSize screen, const QList<Frame> &frames, int delay, int loops = 0)
{
    QByteArray g("GIF89a");
    appendShort(g, screen.width());
    appendShort(g, screen.height());
    g.append(char(0x81)).append(char(0)).append(char(0)); // four colours, background 0
    g.append(QByteArray("\0\0\0\xff\0\0\0\xff\0\0\0\xff", 12));
    if (loops >= 0) {
        g.append(QByteArray("\x21\xff\x0bNETSCAPE2.0\x03\x01", 16));
        appendShort(g, loops);
        g.append(char(0));
    }
    for (const Frame &frame : frames) {
        g.append(QByteArray("\x21\xf9\x04\x09", 4)); // disposal 2, transparent index given
        appendShort(g, delay);
        g.append(char(0)).append(char(0));
        g.append(char(0x2C));
        appendShort(g, frame.rect.x());
        appendShort(g, frame.rect.y());
        appendShort(g, frame.rect.width());
        appendShort(g, frame.rect.height());
        g.append(char(0));
        g.append(oneColourData(qint64(frame.rect.width()) * frame.rect.height(), frame.colour));
    }
    g.append(char(0x3B));
    return g;
}

// `count` frames filling a screen of `size`, red and green by turns.
inline QByteArray fullFrames(QSize size, int count, int delay, int loops = 0)
{
    QList<Frame> frames;
    for (int i = 0; i < count; ++i)
        frames.append({QRect(QPoint(), size), 1 + i % 2});
    return gif(size, frames, delay, loops);
}

// The two GIFs of the bug report. The first: a 5800 x 5700 screen with one
// looping 1 x 1 frame, 68 bytes. The second: 30 frames filling a 5600 x 5600
// screen, about 654 KB.
inline QByteArray hugeScreenGif()
{
    return gif({5800, 5700}, {{QRect(0, 0, 1, 1), 1}}, 0);
}

inline QByteArray hugeFramesGif()
{
    return fullFrames({5600, 5600}, 30, 10);
}

// A photo-sized JPEG: smooth colour bands with a little texture, as a photo
// compresses (about 1 MB at 4000 x 3000).
inline QByteArray photoJpeg(QSize size)
{
    QImage photo(size, QImage::Format_RGB32);
    for (int y = 0; y < size.height(); ++y) {
        auto *line = reinterpret_cast<QRgb *>(photo.scanLine(y));
        for (int x = 0; x < size.width(); ++x)
            line[x] = qRgb((x / 16) & 255, (y / 12) & 255, (x ^ y) & 31);
    }
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    photo.save(&buffer, "JPG", 85);
    return bytes;
}

inline QByteArray encoded(const QImage &image, const char *format, bool progressive = false)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, format);
    writer.setProgressiveScanWrite(progressive);
    writer.write(image);
    return bytes;
}

// A grey progressive JPEG of one shade whose last scan is repeated until it
// has `scans` scans: each one a pass of the decoder over the whole picture,
// for a few dozen bytes of file.
inline QByteArray scanBombJpeg(QSize size, int scans)
{
    QImage grey(size, QImage::Format_Grayscale8);
    grey.fill(128);
    const QByteArray jpeg = encoded(grey, "jpeg", true);
    const qsizetype lastScan = jpeg.lastIndexOf("\xff\xda");
    const qsizetype end = jpeg.lastIndexOf("\xff\xd9");
    const int written = int(jpeg.count("\xff\xda"));
    return jpeg.left(end) + jpeg.mid(lastScan, end - lastScan).repeated(std::max(0, scans - written)) + jpeg.mid(end);
}

// A grey progressive JPEG with one stray byte before its frame header, which
// decoders skip.
inline QByteArray strayByteJpeg(QSize size)
{
    QImage grey(size, QImage::Format_Grayscale8);
    grey.fill(200);
    QByteArray jpeg = encoded(grey, "jpeg", true);
    return jpeg.insert(jpeg.indexOf("\xff\xc2"), '\0');
}

// A BMP of 8 bits a pixel, run-length encoded: rows of red and blue halves,
// about 35 bytes a row whatever its width.
inline QByteArray runLengthBmp(QSize size)
{
    QByteArray data;
    for (int y = 0; y < size.height(); ++y) {
        for (int x = 0; x < size.width(); x += 255) {
            const int run = std::min(255, size.width() - x);
            data.append(char(run)).append(char(x < size.width() / 2 ? 1 : 2));
        }
        data.append('\0').append('\0'); // end of row
    }
    data.append('\0').append('\1'); // end of picture
    QByteArray b("BM");
    auto put32 = [&b](quint32 v) {
        for (int i = 0; i < 4; ++i)
            b.append(char((v >> (8 * i)) & 0xFF));
    };
    const quint32 header = 14 + 40 + 256 * 4;
    put32(header + quint32(data.size()));
    put32(0);
    put32(header);
    put32(40);
    put32(quint32(size.width()));
    put32(quint32(size.height()));
    b.append("\x01\x00\x08\x00", 4); // one plane, 8 bits
    put32(1);                        // RLE8
    put32(quint32(data.size()));
    put32(2835);
    put32(2835);
    put32(256);
    put32(0);
    for (int i = 0; i < 256; ++i)
        put32(i == 1 ? 0xFF0000 : i == 2 ? 0x0000FF : 0);
    return b + data;
}

// A full-colour picture of broad bands, which compresses well.
inline QImage bands(QSize size)
{
    QImage image(size, QImage::Format_RGB32);
    for (int y = 0; y < size.height(); ++y) {
        auto *line = reinterpret_cast<QRgb *>(image.scanLine(y));
        for (int x = 0; x < size.width(); ++x)
            line[x] = qRgb((x / 256) * 16, (y / 256) * 16, 96);
    }
    return image;
}

} // namespace testpictures
