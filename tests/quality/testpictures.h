#pragma once

#include <QBuffer>
#include <QByteArray>
#include <QImage>
#include <QImageWriter>
#include <QList>
#include <QRect>

#include <algorithm>
#include <csetjmp>
#include <cstdint>
#include <cstdio>
#include <functional>
#include <vector>

#include <jpeglib.h>
#include <zlib.h>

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

// A photo-like JPEG written a row at a time through libjpeg, so that even 48
// megapixels never sit whole in memory (a progressive one keeps its
// coefficients while it is written, as its decoder will): smooth gradients
// with fine texture, about 1 to 2 bits a pixel at quality 90.
inline QByteArray photo(QSize size, bool progressive, bool subsampled, int quality = 90)
{
    jpeg_compress_struct info = {};
    jpeg_error_mgr error = {};
    info.err = jpeg_std_error(&error);
    jpeg_create_compress(&info);
    unsigned char *out = nullptr;
    unsigned long outSize = 0;
    jpeg_mem_dest(&info, &out, &outSize);
    info.image_width = JDIMENSION(size.width());
    info.image_height = JDIMENSION(size.height());
    info.input_components = 3;
    info.in_color_space = JCS_RGB;
    jpeg_set_defaults(&info);
    jpeg_set_quality(&info, quality, TRUE);
    const int h = subsampled ? 2 : 1;
    info.comp_info[0].h_samp_factor = h;
    info.comp_info[0].v_samp_factor = h;
    if (progressive)
        jpeg_simple_progression(&info);
    jpeg_start_compress(&info, TRUE);
    std::vector<JSAMPLE> row(size_t(size.width()) * 3);
    quint32 noise = 12345;
    while (info.next_scanline < info.image_height) {
        const int y = int(info.next_scanline);
        for (int x = 0; x < size.width(); ++x) {
            noise = noise * 1664525u + 1013904223u;
            const int grain = int(noise >> 28) - 8;
            row[size_t(3 * x)] = JSAMPLE(std::clamp(x * 255 / size.width() + grain, 0, 255));
            row[size_t(3 * x + 1)] = JSAMPLE(std::clamp(y * 255 / size.height() + grain, 0, 255));
            row[size_t(3 * x + 2)] = JSAMPLE(std::clamp(((x + y) / 64 % 2) * 120 + 60 + grain, 0, 255));
        }
        JSAMPROW rows[1] = {row.data()};
        jpeg_write_scanlines(&info, rows, 1);
    }
    jpeg_finish_compress(&info);
    jpeg_destroy_compress(&info);
    const QByteArray bytes(reinterpret_cast<const char *>(out), qsizetype(outSize));
    std::free(out);
    return bytes;
}

// A JPEG of one shade of grey whose frame claims three colours while its one
// scan holds only the first, as a file cut after its first scan of three:
// libjpeg must keep every coefficient of all three until the others come.
inline QByteArray separateScansJpeg(QSize size)
{
    QImage grey(size, QImage::Format_Grayscale8);
    grey.fill(90);
    QByteArray jpeg = encoded(grey, "jpeg");
    const qsizetype frame = jpeg.indexOf("\xff\xc0");
    // Length 11 and one component become length 17 and three, sharing its table.
    QByteArray header = jpeg.mid(frame, 13);
    header[3] = char(17);
    header[9] = char(3);
    header += QByteArray("\x02\x11\x00\x03\x11\x00", 6);
    jpeg.replace(frame, 13, header);
    return jpeg.left(jpeg.lastIndexOf("\xff\xd9"));
}

// A JPEG with `count` segments of `marker` (0xFE a comment, 0xE2 an ICC
// profile, 0xE1 EXIF) of 64 KiB each before its frame.
inline QByteArray stuffedJpeg(const QByteArray &jpeg, int count, int marker)
{
    QByteArray segment(4, '\0');
    segment[0] = char(0xFF);
    segment[1] = char(marker);
    segment[2] = char(0xFF);
    segment[3] = char(0xFF);
    QByteArray payload(0xFFFF - 2, 'x');
    if (marker == 0xE2)
        payload.replace(0, 14, QByteArray("ICC_PROFILE\0\x01\x01", 14));
    else if (marker == 0xE1)
        payload.replace(0, 6, QByteArray("Exif\0\0", 6));
    segment += payload;
    return jpeg.left(2) + segment.repeated(count) + jpeg.mid(2);
}

inline void appendBigEndian(QByteArray &bytes, quint32 value)
{
    for (int shift = 24; shift >= 0; shift -= 8)
        bytes.append(char((value >> shift) & 0xFF));
}

inline QByteArray pngChunk(const char *type, const QByteArray &data)
{
    QByteArray chunk;
    appendBigEndian(chunk, quint32(data.size()));
    const QByteArray body = QByteArray(type, 4) + data;
    chunk += body;
    appendBigEndian(chunk, quint32(crc32(0, reinterpret_cast<const Bytef *>(body.constData()), uInt(body.size()))));
    return chunk;
}

// A small PNG with `count` compressed text chunks after its header, each
// inflating to `textBytes` of spaces from a few KB.
inline QByteArray textChunksPng(int count, qint64 textBytes)
{
    const QByteArray png = encoded(bands({64, 64}), "png");
    const QByteArray text(textBytes, ' ');
    uLongf packedSize = compressBound(uLong(text.size()));
    QByteArray packed(qsizetype(packedSize), '\0');
    compress(reinterpret_cast<Bytef *>(packed.data()), &packedSize, reinterpret_cast<const Bytef *>(text.constData()),
             uLong(text.size()));
    packed.resize(qsizetype(packedSize));
    const QByteArray chunk = pngChunk("zTXt", QByteArray("Comment\0\0", 9) + packed);
    const qsizetype afterHeader = 8 + 12 + 13;
    return png.left(afterHeader) + chunk.repeated(count) + png.mid(afterHeader);
}

// An icon file whose one entry says `claimed` pixels square and holds `png`.
inline QByteArray icoHolding(const QByteArray &png, int claimed)
{
    QByteArray ico("\0\0\1\0\1\0", 6);
    ico.append(char(claimed & 0xFF)).append(char(claimed & 0xFF)).append(char(0)).append(char(0));
    ico.append("\1\0\x20\0", 4); // one plane, 32 bits
    for (const quint32 v : {quint32(png.size()), quint32(22)})
        for (int i = 0; i < 4; ++i)
            ico.append(char((v >> (8 * i)) & 0xFF));
    return ico + png;
}

} // namespace testpictures
