/*
 * Builds the laughing-face icon in several forms. picture() fills a 16 x 16 palette image from the
 * character map, ico() writes those pixel indices by hand into a one-image icon file, and png()
 * saves the same pixels. drawn() and svg() ignore the character map and draw from the shared eye
 * and mouth constants, so changing a constant moves both of them, while the map has to be edited
 * on its own.
 */
#include "mediagen/appicon.h"

#include "mediagen/parts.h"

#include <QBuffer>
#include <QPainter>
#include <QPainterPath>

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

// The same face as lines, in the units of the 16-pixel grid (a pixel's
// centre at x + 0.5): two arched eyes and a mouth open like a bowl.
constexpr double EyeY = 6.9;
constexpr double EyeRadiusX = 1.6;
constexpr double EyeRadiusY = 1.4;
// Each eye centre falls between the two pixels that top an eye in face: 4.0 between columns 3 and
// 4, 12.0 between 11 and 12.
constexpr double EyeCentresX[] = {4.0, 12.0};
constexpr double MouthTop = 9.5;
constexpr double MouthLeft = 2.5;
constexpr double MouthRight = 13.5;
constexpr double MouthDepth = 2.0;
constexpr double Stroke = 1.0;

QPainterPath faceLines()
{
    QPainterPath path;
    for (const double x : EyeCentresX) {
        const QRectF eye(x - EyeRadiusX, EyeY - EyeRadiusY, 2 * EyeRadiusX, 2 * EyeRadiusY);
        // Qt counts arc angles counter-clockwise from three o'clock, so a sweep of -180 from 180
        // goes clockwise from the left end through the top; for x = 4 it starts at (2.4, 6.9).
        path.arcMoveTo(eye, 180);
        path.arcTo(eye, 180, -180); // over the top
    }
    const QRectF bowl(MouthLeft, MouthTop - MouthDepth, MouthRight - MouthLeft, 2 * MouthDepth);
    path.moveTo(MouthLeft, MouthTop);
    path.lineTo(MouthRight, MouthTop);
    // The line ends at the bowl's 0-degree point (13.5, 9.5), so arcTo adds no joining segment
    // before it sweeps under the bottom to the left end.
    path.arcTo(bowl, 0, -180); // under the bottom
    path.closeSubpath();
    return path;
}

QByteArray pngOf(const QImage &image)
{
    QByteArray out;
    QBuffer buffer(&out);
    buffer.open(QIODevice::WriteOnly);
    parts::expect(image.save(&buffer, "PNG"), "the icon saves as PNG");
    return out;
}

// Writes the lowest `width` bytes of value, least significant first, and drops any higher ones:
// 296 at width 4 gives 0x28 0x01 0x00 0x00.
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
    // Bitmap header, 16 four-byte palette entries and both bitmaps: 40 + 64 + 128 + 64 = 296
    // bytes.
    constexpr int bitmapBytes = 40 + 16 * 4 + xorBytes + andBytes;

    QByteArray out;
    // The 6-byte directory header and one 16-byte entry come to 22 bytes, which is why the bitmap
    // starts at offset 22.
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
    // This height counts the colour and mask bitmaps together, so it is twice the icon's 16.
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
        // Each colour row is 8 bytes, already a multiple of 4, so it needs no padding; black (0)
        // then red (9) packs to 0x09, and two reds pack to 0x99.
        for (int x = 0; x < 16; x += 2)
            out.append(char(image.pixelIndex(x, y) << 4 | image.pixelIndex(x + 1, y)));
    }
    // One mask bit a pixel gives 2 bytes a row, padded to 4, so 16 rows need 64 bytes.
    out.append(QByteArray(andBytes, '\0')); // every pixel opaque
    parts::expect(out.size() == 22 + bitmapBytes, "the icon is one 16 x 16 image at 4 bits");
    return out;
}

QByteArray png()
{
    return pngOf(picture().convertToFormat(QImage::Format_RGB32));
}

QImage drawn(int size)
{
    // The painter maps each grid unit to size / 16 pixels, so at 48 pixels a unit and the stroke
    // are both 3 pixels.
    parts::expect(size >= 16 && size <= 1024, "a launcher icon size");
    QImage image(size, size, QImage::Format_RGB32);
    image.fill(QColor(windowsPalette[red]));
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.scale(size / 16.0, size / 16.0);
    painter.setPen(QPen(QColor(windowsPalette[black]), Stroke, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    painter.drawPath(faceLines());
    return image;
}

QByteArray drawnPng(int size)
{
    return pngOf(drawn(size));
}

QByteArray svg()
{
    const auto n = [](double v) { return QByteArray::number(v, 'g', 4); };
    QByteArray lines;
    // Each eye is an SVG arc from its left end to its right end. Sweep flag 1 turns the
    // positive-angle way, which with y pointing down passes over the top as in faceLines(). For x
    // = 4 this gives M 2.4 6.9 A 1.6 1.4 0 0 1 5.6 6.9.
    for (const double x : EyeCentresX)
        lines += "M " + n(x - EyeRadiusX) + ' ' + n(EyeY) + " A " + n(EyeRadiusX) + ' ' + n(EyeRadiusY)
                 + " 0 0 1 " + n(x + EyeRadiusX) + ' ' + n(EyeY) + ' ';
    // The mouth crosses the top, then arcs back under the bottom with radii 5.5 and 2, and Z
    // closes it as closeSubpath() does.
    lines += "M " + n(MouthLeft) + ' ' + n(MouthTop) + " H " + n(MouthRight) + " A "
             + n((MouthRight - MouthLeft) / 2) + ' ' + n(MouthDepth) + " 0 0 1 " + n(MouthLeft) + ' '
             + n(MouthTop) + " Z";
    // The fill and stroke colours are written out here and do not follow windowsPalette by
    // themselves.
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
           "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"16\" height=\"16\" viewBox=\"0 0 16 16\">\n"
           "  <rect width=\"16\" height=\"16\" fill=\"#ff0000\"/>\n"
           "  <path d=\""
        + lines + "\" fill=\"none\" stroke=\"#000000\" stroke-width=\"" + n(Stroke)
        + "\" stroke-linecap=\"round\" stroke-linejoin=\"round\"/>\n"
          "</svg>\n";
}

} // namespace appicon
