#include "cloudoutline.h"

#include <QRect>

#include <algorithm>
#include <cmath>

namespace {

// Centres spread evenly from `first` to `last`, rounded so that the row is
// mirror-symmetric and the end circles touch the window's edge.
QRegion scallopRow(int first, int last, int across, int radius, bool horizontal)
{
    const int span = last - first;
    const int count = std::max(1, int(std::lround(span / (1.6 * radius))));
    QRegion row;
    const auto add = [&](int along) {
        const QRect box = horizontal ? QRect(along - radius, across - radius, 2 * radius, 2 * radius)
                                     : QRect(across - radius, along - radius, 2 * radius, 2 * radius);
        row += QRegion(box, QRegion::Ellipse);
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
