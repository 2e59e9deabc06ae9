#include "game/spritedecoder.h"

#include "game/picturecost.h"

namespace {

// Browsers show frames of 10 ms or less for 100 ms, and so do we: a picture
// that asks for no delay would otherwise keep a core busy drawing.
constexpr int ShortestDelayMs = 10;
constexpr int DelayForShortMs = 100;

} // namespace

SpriteDecoder::SpriteDecoder(const QByteArray &bytes, QSize shown)
    : m_reader(&m_buffer), m_shown(shown)
{
    m_buffer.setData(bytes);
    m_buffer.open(QIODevice::ReadOnly);
    // Decoders that can scale while decoding (JPEG) do; the others are
    // scaled frame by frame below.
    m_reader.setScaledSize(shown);
    // Belt and braces: the toolkit's own limit, at what a full-size frame may cost.
    m_reader.setAllocationLimit(int(picturecost::MaxCanvas * 4 >> 20) + 1);
}

std::optional<SpriteFrame> SpriteDecoder::next()
{
    if (!m_reader.canRead())
        return std::nullopt;
    QImage image = m_reader.read();
    if (image.isNull())
        return std::nullopt;
    const int delay = m_reader.nextImageDelay();
    if (image.size() != m_shown)
        image = image.scaled(m_shown, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    // The format the backing store blends fastest.
    image.convertTo(image.hasAlphaChannel() ? QImage::Format_ARGB32_Premultiplied : QImage::Format_RGB32);
    return SpriteFrame{image, delay <= ShortestDelayMs ? DelayForShortMs : delay};
}
