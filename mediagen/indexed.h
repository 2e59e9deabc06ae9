#pragma once

#include <QImage>
#include <QList>
#include <QRect>
#include <QRgb>

// From drawn ARGB pictures to the indexed pixels a GIF stores.
namespace indexed {

// Up to `count` colours standing for every opaque pixel of the pictures
// (median cut), darkest first.
QList<QRgb> medianCut(const QList<QImage> &pictures, int count);

// Pixels less than half covered become `transparent`, the rest the nearest
// other colour of the palette.
QImage map(const QImage &picture, const QList<QRgb> &palette, int transparent);

// The smallest rectangle holding every pixel that is not `transparent`.
QRect opaqueBounds(const QImage &indexedPicture, int transparent);

// True when every pixel opaque in `inner` is opaque in `outer` too.
bool coveredBy(const QImage &inner, const QImage &outer, int transparent);

} // namespace indexed
