#include "about/cloudoutline.h"

#include <QList>
#include <QRect>

#include <algorithm>
#include <cmath>

namespace {

// A round disc of pixels whose centres lie within the circle. Built row by
// row because QRegion::Ellipse is not mirror-symmetric, which shows as
// uneven scallops.
QRegion disc(QPoint topLeft, int radius)
{
    QList<QRect> rows;
    rows.reserve(2 * radius);
    for (int y = 0; y < 2 * radius; ++y) {
        const double dy = y + 0.5 - radius;
        const int half = std::min(radius, int(std::floor(std::sqrt(radius * radius - dy * dy) + 0.5)));
        if (half > 0)
            rows.append(QRect(topLeft.x() + radius - half, topLeft.y() + y, 2 * half, 1));
    }
    QRegion region;
    region.setRects(rows.constData(), int(rows.size()));
    return region;
}

// Centres spread evenly from `first` to `last`, rounded so that the row is
// mirror-symmetric and the end circles touch the window's edge.
QRegion scallopRow(int first, int last, int across, int radius, bool horizontal)
{
    const int span = last - first;
    const int count = std::max(1, int(std::lround(span / (1.6 * radius))));
    QRegion row;
    const auto add = [&](int along) {
        row += horizontal ? disc(QPoint(along - radius, across - radius), radius)
                          : disc(QPoint(across - radius, along - radius), radius);
    };
    for (int i = 0; 2 * i <= count; ++i) {
        const int along = first + int(std::lround(double(span) * i / count));
        add(along);
        add(first + last - along);
    }
    return row;
}

} // namespace

QRegion cloudOutline(QSize size, int radius)
{
    const QRect whole(QPoint(0, 0), size.expandedTo(QSize(0, 0)));
    if (radius <= 0 || size.width() < 4 * radius || size.height() < 4 * radius)
        return QRegion(whole);

    const int left = radius;
    const int top = radius;
    const int right = size.width() - radius;
    const int bottom = size.height() - radius;

    QRegion outline(QRect(QPoint(left, top), QPoint(right - 1, bottom - 1)));
    outline += scallopRow(left, right, top, radius, true);
    outline += scallopRow(left, right, bottom, radius, true);
    outline += scallopRow(top, bottom, left, radius, false);
    outline += scallopRow(top, bottom, right, radius, false);
    return outline & whole;
}
