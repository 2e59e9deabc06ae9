#include "mediagen/appicon.h"

#include "mediagen/parts.h"

#include <QBuffer>

namespace appicon {

namespace {

// The classic 16-colour palette: index 0 black, 9 bright red.
const QList<QRgb> windowsPalette = {
    qRgb(0x00, 0x00, 0x00), qRgb(0x80, 0x00, 0x00), qRgb(0x00, 0x80, 0x00), qRgb(0x80, 0x80, 0x00),
    qRgb(0x00, 0x00, 0x80), qRgb(0x80, 0x00, 0x80), qRgb(0x00, 0x80, 0x80), qRgb(0xc0, 0xc0, 0xc0),
    qRgb(0x80, 0x80, 0x80), qRgb(0xff, 0x00, 0x00), qRgb(0x00, 0xff, 0x00), qRgb(0xff, 0xff, 0x00),
    qRgb(0x00, 0x00, 0xff), qRgb(0xff, 0x00, 0xff), qRgb(0x00, 0xff, 0xff), qRgb(0xff, 0xff, 0xff),
};
constexpr int red = 9;
constexpr int black = 0;

// Eyes squeezed shut with laughing and a wide-open mouth, across the middle.
const char *const face[16] = {
    "................",
    "................",
    "................",
    "................",
    "................",
    "...XX......XX...",
    "..X..X....X..X..",
    "................",
    "................",
    "..XXXXXXXXXXXX..",
    "...X........X...",
    "....XXXXXXXX....",
    "................",
    "................",
    "................",
    "................",
};

void appendLittleEndian(QByteArray &out, quint32 value, int width)
{
    for (int i = 0; i < width; ++i)
        out.append(char((value >> (8 * i)) & 0xFF));
}

} // namespace

QImage picture()
{
    QImage image(16, 16, QImage::Format_Indexed8);
    image.setColorTable(windowsPalette);
    for (int y = 0; y < 16; ++y) {
        for (int x = 0; x < 16; ++x)
            image.setPixel(x, y, face[y][x] == 'X' ? black : red);
    }
    return image;
}

QByteArray ico()
{
    const QImage image = picture();
    constexpr int xorBytes = 16 * 16 / 2;
    constexpr int andBytes = 16 * 4; // one bit a pixel, rows padded to 32 bits
    constexpr int bitmapBytes = 40 + 16 * 4 + xorBytes + andBytes;

    QByteArray out;
    appendLittleEndian(out, 0, 2); // reserved
    appendLittleEndian(out, 1, 2); // an icon
    appendLittleEndian(out, 1, 2); // one image
    out.append(char(16));          // width
    out.append(char(16));          // height
    out.append(char(16));          // colours
    out.append(char(0));
    appendLittleEndian(out, 1, 2); // planes
    appendLittleEndian(out, 4, 2); // bits per pixel
    appendLittleEndian(out, bitmapBytes, 4);
    appendLittleEndian(out, 22, 4); // where the bitmap starts

    appendLittleEndian(out, 40, 4);     // BITMAPINFOHEADER
    appendLittleEndian(out, 16, 4);
    appendLittleEndian(out, 32, 4);     // colour and mask bitmaps stacked
    appendLittleEndian(out, 1, 2);
    appendLittleEndian(out, 4, 2);
    appendLittleEndian(out, 0, 4);      // uncompressed
    appendLittleEndian(out, xorBytes + andBytes, 4);
    appendLittleEndian(out, 0, 4);
    appendLittleEndian(out, 0, 4);
    appendLittleEndian(out, 16, 4);     // colours used
    appendLittleEndian(out, 0, 4);
    for (QRgb c : windowsPalette) {
        out.append(char(qBlue(c)));
        out.append(char(qGreen(c)));
        out.append(char(qRed(c)));
        out.append(char(0));
    }
    // Rows bottom up, two pixels a byte, the left one in the high nibble.
    for (int y = 15; y >= 0; --y) {
        for (int x = 0; x < 16; x += 2)
            out.append(char(image.pixelIndex(x, y) << 4 | image.pixelIndex(x + 1, y)));
    }
    out.append(QByteArray(andBytes, '\0')); // every pixel opaque
    parts::expect(out.size() == 22 + bitmapBytes, "the icon is one 16 x 16 image at 4 bits");
    return out;
}

QByteArray png()
{
    QByteArray out;
    QBuffer buffer(&out);
    buffer.open(QIODevice::WriteOnly);
    parts::expect(picture().convertToFormat(QImage::Format_RGB32).save(&buffer, "PNG"),
                  "the icon saves as PNG");
    return out;
}

} // namespace appicon
