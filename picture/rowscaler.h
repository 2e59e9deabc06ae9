#pragma once

#include <QImage>
#include <QSize>

#include <vector>

// Shrinks a picture as its decoder hands out its rows, in any order, each
// pixel added to the one it falls in at the smaller size: only that size is
// ever held, however large the picture. Rows arrive as 32-bit pixels, the
// byte order B, G, R, A of the toolkit's ARGB32 on this machine.
class RowScaler
{
public:
    // `target` no larger than `source` either way.
    RowScaler(QSize source, QSize target);

    // Pixels of row `y` at columns x0, x0 + step, x0 + 2 step, …; a picture
    // sent in passes sends each of its rows in parts.
    void add(int y, const uchar *pixels, int count, int x0 = 0, int step = 1);
    // The average of what arrived in each pixel, premultiplied; a pixel no
    // row reached stays clear.
    QImage image() const;

    // The size within `shown` that a picture of `source` is shrunk to: the
    // size shown, or the source's own where that is smaller.
    static QSize targetFor(QSize source, QSize shown);

private:
    QSize m_target;
    QSize m_source;
    std::vector<int> m_column; // target column of each source column
    // Per target pixel: alpha-weighted blue, green, red, then alpha and count.
    std::vector<quint64> m_sums;
};
