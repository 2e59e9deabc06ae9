/*
 * Shrinks a picture by box averaging. Each source pixel is summed, weighted by its alpha, into the
 * target pixel that its row and column map to, and image() divides the sums out. Each target pixel
 * has five fields in one flat array.
 */
#include "picture/rowscaler.h"

#include <algorithm>

namespace {

constexpr int Fields = 5;

std::vector<int> spread(int source, int target)
{
    // For example, source 10 to target 4 gives the columns 0,0,0,1,1,2,2,2,3,3.
    std::vector<int> to(size_t(std::max(0, source)));
    for (int i = 0; i < source; ++i)
        to[size_t(i)] = int(qint64(i) * target / source);
    return to;
}

} // namespace

RowScaler::RowScaler(QSize source, QSize target)
    : m_target(target),
      m_source(source),
      m_column(spread(source.width(), target.width())),
      m_sums(size_t(target.width()) * size_t(target.height()) * Fields)
{
}

void RowScaler::add(int y, const uchar *pixels, int count, int x0, int step)
{
    // Rows outside the picture are ignored.
    if (y < 0 || y >= m_source.height())
        return;
    const qint64 row = qint64(y) * m_target.height() / m_source.height();
    quint64 *line = m_sums.data() + size_t(row) * size_t(m_target.width()) * Fields;
    // Columns beyond the source width are dropped. Pixels sit packed 4 bytes apart, whatever the
    // step.
    for (int i = 0, x = x0; i < count && size_t(x) < m_column.size(); ++i, x += step) {
        const uchar *p = pixels + 4 * i;
        quint64 *sum = line + size_t(m_column[size_t(x)]) * Fields;
        const quint64 alpha = p[3];
        // Weighted by alpha, so the colour of a clear pixel adds nothing.
        sum[0] += p[0] * alpha;
        sum[1] += p[1] * alpha;
        sum[2] += p[2] * alpha;
        sum[3] += alpha;
        sum[4] += 1;
    }
}

QImage RowScaler::image() const
{
    QImage out(m_target, QImage::Format_ARGB32_Premultiplied);
    if (out.isNull())
        return out;
    const quint64 *sum = m_sums.data();
    for (int y = 0; y < m_target.height(); ++y) {
        auto *line = reinterpret_cast<QRgb *>(out.scanLine(y));
        for (int x = 0; x < m_target.width(); ++x, sum += Fields) {
            const quint64 n = sum[4];
            if (n == 0) {
                line[x] = 0;
                continue;
            }
            // For an opaque pixel of red 255 and a clear one: red is (65025 + 255) / 510 = 128 and
            // alpha is 128, which is half-clear red, premultiplied.
            const auto channel = [&](int i) { return uint((sum[i] + 255 * n / 2) / (255 * n)); };
            line[x] = qRgba(int(channel(2)), int(channel(1)), int(channel(0)), int((sum[3] + n / 2) / n));
        }
    }
    return out;
}

QSize RowScaler::targetFor(QSize source, QSize shown)
{
    // Each side is clamped on its own, from 1 to the source's side, so the aspect ratio is not
    // kept.
    return QSize(std::clamp(shown.width(), 1, std::max(1, source.width())),
                 std::clamp(shown.height(), 1, std::max(1, source.height())));
}
