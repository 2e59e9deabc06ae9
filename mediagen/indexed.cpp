/*
 * Reduces drawn pictures to a GIF palette and indexed pixels. medianCut gathers every pixel with
 * alpha of at least 128, made opaque, into one box, and splits boxes until there are count of them
 * or none can split. Each box is then averaged into a palette colour, and the palette is sorted by
 * luminance. map renders a picture as Format_Indexed8 against such a palette: pixels under half
 * alpha get the transparent index, and the rest get the nearest other entry by weighted RGB
 * distance. opaqueBounds and coveredBy compare indexed pictures by which pixels are not
 * transparent.
 */
#include "mediagen/indexed.h"

#include <algorithm>
#include <array>
#include <limits>

namespace indexed {

namespace {

// Perceptual weights: the eye tells greens apart best, blues least.
int distance(QRgb a, QRgb b)
{
    const int dr = qRed(a) - qRed(b);
    const int dg = qGreen(a) - qGreen(b);
    const int db = qBlue(a) - qBlue(b);
    // Squared channel differences weighted 3:4:2. For example, pure red against black scores
    // 3·255² = 195075.
    return 3 * dr * dr + 4 * dg * dg + 2 * db * db;
}

QRgb opaqueColour(QRgb premultiplied)
{
    // Undoes the premultiplication before forcing alpha to full, so a half-covered red keeps its
    // full red instead of a darkened value.
    return qUnpremultiply(premultiplied) | 0xFF000000u;
}

int luminance(QRgb c)
{
    // Integer form of 0.299R + 0.587G + 0.114B scaled by 1000, so white gives 255000.
    return 299 * qRed(c) + 587 * qGreen(c) + 114 * qBlue(c);
}

using Box = QList<QRgb>;

QRgb average(const Box &box)
{
    qint64 r = 0, g = 0, b = 0;
    for (QRgb c : box) {
        r += qRed(c);
        g += qGreen(c);
        b += qBlue(c);
    }
    const qint64 n = box.size();
    // Adding n / 2 before dividing rounds to nearest. Reds 10 and 11 sum to 21, and (21 + 1) / 2 =
    // 11.
    return qRgb(int((r + n / 2) / n), int((g + n / 2) / n), int((b + n / 2) / n));
}

// The channel with the widest spread, and how wide it is.
std::pair<int, int> widest(const Box &box)
{
    // Low starts at 255 and high at 0, so the first colour sets both.
    std::array<int, 3> low{255, 255, 255}, high{0, 0, 0};
    for (QRgb c : box) {
        const int v[3] = {qRed(c), qGreen(c), qBlue(c)};
        for (int i = 0; i < 3; ++i) {
            low[i] = std::min(low[i], v[i]);
            high[i] = std::max(high[i], v[i]);
        }
    }
    int channel = 0;
    for (int i = 1; i < 3; ++i) {
        // Strict > keeps the earlier channel on a tie, so red beats green and green beats blue.
        if (high[i] - low[i] > high[channel] - low[channel])
            channel = i;
    }
    return {channel, high[channel] - low[channel]};
}

int component(QRgb c, int channel)
{
    return channel == 0 ? qRed(c) : channel == 1 ? qGreen(c) : qBlue(c);
}

} // namespace

QList<QRgb> medianCut(const QList<QImage> &pictures, int count)
{
    Box all;
    for (const QImage &picture : pictures) {
        // Converting to premultiplied ARGB32 lets every scan line be read as QRgb values, whatever
        // the picture's format.
        const QImage argb = picture.convertToFormat(QImage::Format_ARGB32_Premultiplied);
        for (int y = 0; y < argb.height(); ++y) {
            const auto *line = reinterpret_cast<const QRgb *>(argb.constScanLine(y));
            for (int x = 0; x < argb.width(); ++x) {
                // Uses the same 128 alpha threshold as map, so the palette is built only from
                // pixels that map will draw opaque.
                if (qAlpha(line[x]) >= 128)
                    all.append(opaqueColour(line[x]));
            }
        }
    }
    QList<Box> boxes{all};
    while (boxes.size() < count) {
        // Split the box whose colours spread widest, weighted by its pixels.
        qsizetype pick = -1;
        qint64 best = 0;
        for (qsizetype i = 0; i < boxes.size(); ++i) {
            // Spread times pixel count: a box of 100 pixels spreading 40 scores 4000 and is split
            // before 10 pixels spreading 200, which score 2000.
            const qint64 score = qint64(widest(boxes.at(i)).second) * boxes.at(i).size();
            // Since best starts at 0, a box with zero spread scores 0 and is never picked.
            // Likewise, a single-pixel box never splits.
            if (boxes.at(i).size() > 1 && score > best) {
                best = score;
                pick = i;
            }
        }
        // No box can be split, so the palette ends with fewer than count colours.
        if (pick < 0)
            break;
        Box box = boxes.takeAt(pick);
        const int channel = widest(box).first;
        // Sorted along the widest channel and cut at the middle index. Each half holds half the
        // pixels, and on an odd count the upper half gets one more.
        std::stable_sort(box.begin(), box.end(), [channel](QRgb a, QRgb b) {
            return component(a, channel) < component(b, channel);
        });
        const qsizetype half = box.size() / 2;
        boxes.append(box.mid(0, half));
        boxes.append(box.mid(half));
    }
    QList<QRgb> palette;
    for (const Box &box : boxes)
        palette.append(average(box));
    // The stable sort keeps colours of equal luminance in box order, so the output is the same on
    // every run.
    std::stable_sort(palette.begin(), palette.end(),
                     [](QRgb a, QRgb b) { return luminance(a) < luminance(b); });
    // Drops each colour equal to the one just before it in the sorted palette.
    palette.erase(std::unique(palette.begin(), palette.end()), palette.end());
    return palette;
}

QImage map(const QImage &picture, const QList<QRgb> &palette, int transparent)
{
    const QImage argb = picture.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    QImage out(argb.size(), QImage::Format_Indexed8);
    // The copy's transparent entry gets alpha 0, so the QImage itself shows those pixels as clear.
    QList<QRgb> table = palette;
    table[transparent] = qRgba(qRed(table[transparent]), qGreen(table[transparent]),
                               qBlue(table[transparent]), 0);
    out.setColorTable(table);
    for (int y = 0; y < argb.height(); ++y) {
        const auto *line = reinterpret_cast<const QRgb *>(argb.constScanLine(y));
        uchar *target = out.scanLine(y);
        for (int x = 0; x < argb.width(); ++x) {
            if (qAlpha(line[x]) < 128) {
                target[x] = uchar(transparent);
                continue;
            }
            const QRgb colour = opaqueColour(line[x]);
            int best = -1;
            int bestDistance = std::numeric_limits<int>::max();
            for (int i = 0; i < palette.size(); ++i) {
                // The transparent entry is never chosen for a visible pixel, even when its colour
                // is the closest match.
                if (i == transparent)
                    continue;
                const int d = distance(colour, palette.at(i));
                if (d < bestDistance) {
                    bestDistance = d;
                    best = i;
                }
            }
            target[x] = uchar(best);
        }
    }
    return out;
}

QRect opaqueBounds(const QImage &indexedPicture, int transparent)
{
    // Qt's union returns the other rectangle when one is null, so the first opaque pixel starts
    // the bounds. A picture with no opaque pixel returns a null QRect.
    QRect bounds;
    for (int y = 0; y < indexedPicture.height(); ++y) {
        const uchar *line = indexedPicture.constScanLine(y);
        for (int x = 0; x < indexedPicture.width(); ++x) {
            if (line[x] != transparent)
                bounds |= QRect(x, y, 1, 1);
        }
    }
    return bounds;
}

bool coveredBy(const QImage &inner, const QImage &outer, int transparent)
{
    for (int y = 0; y < inner.height(); ++y) {
        for (int x = 0; x < inner.width(); ++x) {
            // Reads both images at the same coordinates, so outer must be at least as large as
            // inner.
            if (inner.constScanLine(y)[x] != transparent && outer.constScanLine(y)[x] == transparent)
                return false;
        }
    }
    return true;
}

} // namespace indexed
