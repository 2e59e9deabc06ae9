#include "game/spritedecoder.h"

#include "game/picturestream.h"

namespace {

// Browsers show frames of 10 ms or less for 100 ms, and so do we: a picture
// that asks for no delay would otherwise keep a core busy drawing.
constexpr int ShortestDelayMs = 10;
constexpr int DelayForShortMs = 100;

// Scaled once to the size shown. Smooth scaling works in 32 bits a pixel, so
// a large picture of 8 bits or fewer a pixel (a palette BMP, a grey PNG)
// would first be converted whole at four times its size; it is thinned by
// sampling to twice the size shown instead, which smoothing then averages.
QImage fitted(QImage image, QSize shown)
{
    if (image.size() == shown)
        return image;
    const QSize thinned = shown * 2;
    if (image.depth() < 32 && (image.width() > thinned.width() || image.height() > thinned.height()))
        image = image.scaled(thinned, Qt::IgnoreAspectRatio, Qt::FastTransformation);
    return image.scaled(shown, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
}

} // namespace

SpriteDecoder::SpriteDecoder(std::unique_ptr<PictureStream> stream, QSize shown)
    : m_stream(std::move(stream)), m_reader(m_stream.get()), m_shown(shown)
{
    // The JPEG decoder scales while it decodes; the others that take a
    // scaled size (PNG) decode at full size and scale in 32 bits, so they
    // are left to fitted().
    if (m_reader.format() == "jpeg")
        m_reader.setScaledSize(shown);
}

SpriteDecoder::~SpriteDecoder()
{
    m_reader.setDevice(nullptr); // before the stream it reads goes
}

void SpriteDecoder::setStop(std::function<bool()> stop)
{
    m_stream->setStop(std::move(stop));
}

std::optional<SpriteFrame> SpriteDecoder::next()
{
    if (!m_reader.canRead())
        return std::nullopt;
    QImage image = m_reader.read();
    if (image.isNull())
        return std::nullopt;
    const int delay = m_reader.nextImageDelay();
    image = fitted(std::move(image), m_shown);
    // The format the backing store blends fastest.
    image.convertTo(image.hasAlphaChannel() ? QImage::Format_ARGB32_Premultiplied : QImage::Format_RGB32);
    return SpriteFrame{image, delay <= ShortestDelayMs ? DelayForShortMs : delay};
}
