#include "picture/picturecost.h"

#include "picture/bytewindow.h"

#include <QImageReader>

#include <algorithm>
#include <climits>

namespace picturecost {
namespace {

int littleEndian16(ByteWindow &bytes, qint64 i)
{
    return bytes.at(i) | bytes.at(i + 1) << 8;
}

int bigEndian16(ByteWindow &bytes, qint64 i)
{
    return bytes.at(i) << 8 | bytes.at(i + 1);
}

qint64 bigEndian32(ByteWindow &bytes, qint64 i)
{
    return qint64(bigEndian16(bytes, i)) << 16 | bigEndian16(bytes, i + 2);
}

qint64 pastSubBlocks(ByteWindow &bytes, qint64 i)
{
    while (i < bytes.size() && bytes.at(i) != 0)
        i += bytes.at(i) + 1;
    return i + 1;
}

qint64 pixels(QSize size)
{
    return qint64(size.width()) * size.height();
}

// A GIF's canvas is its logical screen, grown to hold every frame, and its
// frames are counted by walking the blocks without decoding them.
void measureGif(ByteWindow &bytes, Measure &picture)
{
    int width = littleEndian16(bytes, 6);
    int height = littleEndian16(bytes, 8);
    const int packed = bytes.at(10);
    qint64 i = 13 + ((packed & 0x80) ? 3 << ((packed & 7) + 1) : 0);
    int frames = 0;
    while (i < bytes.size()) {
        const int block = bytes.at(i);
        if (block == 0x21) {
            i = pastSubBlocks(bytes, i + 2);
        } else if (block == 0x2C) {
            width = std::max(width, littleEndian16(bytes, i + 1) + littleEndian16(bytes, i + 5));
            height = std::max(height, littleEndian16(bytes, i + 3) + littleEndian16(bytes, i + 7));
            const int local = bytes.at(i + 9);
            i += 10 + ((local & 0x80) ? 3 << ((local & 7) + 1) : 0);
            i = pastSubBlocks(bytes, i + 1); // past the LZW code size and the data
            ++frames;
        } else {
            break; // the trailer, or bytes the decoder stops at as well
        }
    }
    picture.canvas = QSize(width, height);
    picture.frames = frames;
    picture.decodedBytes = 4 * pixels(picture.canvas);
}

// The bytes of the coefficients libjpeg keeps for the whole picture when it
// decodes more than one scan: 64 of 16 bits a block, each component's blocks
// padded to whole MCUs.
qint64 coefficientBytes(ByteWindow &bytes, qint64 frameHeader, QSize size)
{
    const int components = bytes.at(frameHeader + 9);
    int hMax = 1, vMax = 1;
    for (int c = 0; c < components; ++c) {
        const int sampling = bytes.at(frameHeader + 11 + 3 * c);
        hMax = std::max(hMax, sampling >> 4);
        vMax = std::max(vMax, sampling & 15);
    }
    qint64 total = 0;
    for (int c = 0; c < components; ++c) {
        const int sampling = bytes.at(frameHeader + 11 + 3 * c);
        const int h = std::max(1, sampling >> 4), v = std::max(1, sampling & 15);
        const qint64 mcusWide = (size.width() + 8 * hMax - 1) / (8 * hMax);
        const qint64 mcusHigh = (size.height() + 8 * vMax - 1) / (8 * vMax);
        total += mcusWide * h * mcusHigh * v * 64 * 2;
    }
    return total;
}

// Walks a JPEG's markers as libjpeg does: bytes before a marker that are not
// 0xFF are skipped, so a stray byte changes nothing here either. Every scan
// is counted, the entropy-coded data between them passed over.
void measureJpeg(ByteWindow &bytes, Measure &picture)
{
    int scans = 0;
    int firstScanComponents = 0;
    bool progressive = false;
    qint64 frameHeader = -1;
    qint64 i = 2;
    while (i < bytes.size()) {
        i = bytes.find('\xFF', i);
        const int marker = bytes.at(i + 1);
        if (marker == 0xFF) {
            ++i; // fill byte
            continue;
        }
        if (marker == 0x00 || marker == 0x01 || (marker >= 0xD0 && marker <= 0xD8)) {
            i += 2; // stuffed data, TEM, restarts, SOI: no length follows
            continue;
        }
        if (marker == 0xD9)
            break;
        const int length = bigEndian16(bytes, i + 2);
        if (marker >= 0xC0 && marker <= 0xCF && marker != 0xC4 && marker != 0xC8 && marker != 0xCC
            && frameHeader < 0) {
            frameHeader = i;
            progressive = (marker & 0x03) == 0x02; // C2, C6, CA, CE
        } else if (marker == 0xDA) {
            if (scans++ == 0)
                firstScanComponents = bytes.at(i + 4);
        }
        i += 2 + std::max(2, length);
    }
    if (frameHeader < 0)
        return; // no size: cut short, or no JPEG after all
    picture.canvas = QSize(bigEndian16(bytes, frameHeader + 7), bigEndian16(bytes, frameHeader + 5));
    picture.frames = 1;
    picture.scans = std::max(1, scans);
    // A frame whose first scan holds all its colours is decoded a row of
    // blocks at a time; otherwise libjpeg keeps every coefficient of the
    // picture until the last scan has come.
    const bool oneScan = !progressive && firstScanComponents >= bytes.at(frameHeader + 9);
    picture.decodedBytes = oneScan ? 0 : coefficientBytes(bytes, frameHeader, picture.canvas);
}

// A PNG's size is its first chunk's; libpng holds two rows of up to 8 bytes
// a pixel, and the decoder one more of 4.
void measurePng(ByteWindow &bytes, Measure &picture)
{
    if (bigEndian32(bytes, 12) != 0x49484452) // IHDR
        return;
    const qint64 width = bigEndian32(bytes, 16), height = bigEndian32(bytes, 20);
    if (width <= 0 || height <= 0 || width > INT_MAX || height > INT_MAX)
        return;
    picture.canvas = QSize(int(width), int(height));
    picture.frames = 1;
    picture.decodedBytes = width * (8 + 8 + 4);
}

bool startsWith(ByteWindow &bytes, QByteArrayView magic)
{
    for (qsizetype i = 0; i < magic.size(); ++i) {
        if (bytes.at(i) != quint8(magic[i]))
            return false;
    }
    return true;
}

qint64 bitsPerPixel(QImage::Format format)
{
    return format == QImage::Format_Invalid ? 32 : QImage::toPixelFormat(format).bitsPerPixel();
}

} // namespace

std::optional<Measure> measure(QIODevice &device)
{
    Measure picture;
    {
        ByteWindow bytes(device);
        if (startsWith(bytes, "GIF87a") || startsWith(bytes, "GIF89a")) {
            picture.format = "gif";
            measureGif(bytes, picture);
        } else if (startsWith(bytes, "\xFF\xD8\xFF")) {
            picture.format = "jpeg";
            measureJpeg(bytes, picture);
        } else if (startsWith(bytes, "\x89PNG\r\n\x1A\n")) {
            picture.format = "png";
            measurePng(bytes, picture);
        } else if (startsWith(bytes, "BM")) {
            picture.format = "bmp";
        } else {
            return std::nullopt;
        }
    }
    if (picture.format == "bmp" && device.seek(0)) {
        QImageReader reader(&device, picture.format);
        reader.setAutoDetectImageFormat(false);
        picture.canvas = reader.size();
        picture.frames = 1;
        picture.decodedBytes = pixels(picture.canvas) * bitsPerPixel(reader.imageFormat()) / 8;
    }
    if (!picture.canvas.isValid())
        picture.canvas = QSize(0, 0);
    return picture;
}

int maxFrames(const Measure &picture, QSize shown)
{
    const qint64 kept = MaxKeptBytes / std::max<qint64>(1, 4 * pixels(shown));
    const qint64 decoded = MaxAnimationPixels / std::max<qint64>(1, pixels(picture.canvas));
    return int(std::clamp<qint64>(std::min(kept, decoded), 1, 1 << 20));
}

Verdict verdict(const Measure &picture, QSize shown)
{
    const qint64 canvas = pixels(picture.canvas);
    bool fits = false;
    if (picture.format == "gif")
        fits = canvas <= MaxLayeredCanvas && picture.frames <= maxFrames(picture, shown);
    else if (picture.format == "bmp")
        fits = picture.decodedBytes <= MaxDecodedBytes && canvas <= MaxDecodedPixels;
    else if (picture.format == "png")
        fits = picture.decodedBytes <= MaxDecodedBytes && canvas <= MaxShrunkSource;
    else
        fits = picture.decodedBytes <= MaxCoefficientBytes && canvas <= MaxShrunkSource;
    if (!fits)
        return Verdict::TooLarge;
    if (canvas * picture.scans > MaxScanPixels)
        return Verdict::TooCostly;
    return Verdict::Affordable;
}

QString describe(const Measure &picture)
{
    QString text = QStringLiteral("%1 x %2 pixels, ").arg(picture.canvas.width()).arg(picture.canvas.height());
    text += picture.frames == 0 ? QStringLiteral("frames untold")
                                : QStringLiteral("%1 frame%2").arg(picture.frames).arg(picture.frames == 1 ? "" : "s");
    if (picture.scans > 1)
        text += QStringLiteral(", %1 scans").arg(picture.scans);
    return text;
}

} // namespace picturecost
