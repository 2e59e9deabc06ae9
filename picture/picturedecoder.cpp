#include "picture/picturedecoder.h"

#include "picture/jpegdecoder.h"
#include "picture/picturecost.h"
#include "picture/picturestream.h"
#include "picture/picturelog.h"
#include "picture/pngdecoder.h"
#include "picture/rowscaler.h"

#include <malloc.h>

Q_LOGGING_CATEGORY(lcDecoder, "xhd.picture.decoder", QtWarningMsg)

namespace {

// Browsers show frames of 10 ms or less for 100 ms, and so do we: a picture
// that asks for no delay would otherwise keep a core busy drawing.
constexpr int ShortestDelayMs = 10;
constexpr int DelayForShortMs = 100;

// Set before any picture is read. The toolkit's decoders refuse to allocate
// more than the largest frame the bounds let through. And every block of
// 128 KiB or more goes back to the system when freed: glibc would otherwise
// raise that threshold to the largest block a decode freed, and keep blocks
// up to that size in the arena of the pool thread that freed them.
const bool decodersLimited = [] {
    QImageReader::setAllocationLimit(picturecost::DecoderLimitMiB);
    mallopt(M_MMAP_THRESHOLD, 128 * 1024);
    return true;
}();

// Scaled once to the size shown. Shrunk a row at a time, as JPEG and PNG
// are while they decode, so a large picture of 8 bits a pixel (a palette
// BMP) is never converted whole to 32 bits; a small one is smoothed up.
QImage fitted(const QImage &image, QSize shown)
{
    if (image.size() == shown)
        return image;
    if (image.width() < shown.width() || image.height() < shown.height())
        return image.scaled(shown, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    RowScaler scaler(image.size(), shown);
    const bool asIs = image.format() == QImage::Format_ARGB32 || image.format() == QImage::Format_RGB32;
    for (int y = 0; y < image.height(); ++y) {
        const QImage row = asIs ? QImage() : image.copy(0, y, image.width(), 1).convertToFormat(QImage::Format_ARGB32);
        scaler.add(y, asIs ? image.constScanLine(y) : row.constScanLine(0), image.width());
    }
    return scaler.image();
}

} // namespace

PictureDecoder::PictureDecoder(PictureStream &stream, const QByteArray &format, QSize shown, qint64 memoryBytes)
    : m_stream(stream), m_format(format), m_shown(shown), m_memoryBytes(memoryBytes)
{
    Q_UNUSED(decodersLimited);
    if (m_format == "gif" || m_format == "bmp") {
        m_reader = std::make_unique<QImageReader>(&m_stream, m_format);
        m_reader->setAutoDetectImageFormat(false); // what the bytes said, and no other plugin
    }
}

PictureDecoder::~PictureDecoder() = default;

std::optional<PictureFrame> PictureDecoder::next()
{
    if (!m_reader)
        return decodeWhole();
    if (!m_reader->canRead())
        return std::nullopt;
    QImage image = m_reader->read();
    if (image.isNull()) {
        m_fault = m_stream.reachedEnd() ? QStringLiteral("is cut short before its first frame")
                                         : QStringLiteral("is damaged (%1)").arg(m_reader->errorString());
        return std::nullopt;
    }
    const int delay = m_reader->nextImageDelay();
    image = fitted(image, m_shown);
    // The format the backing store blends fastest.
    image.convertTo(image.hasAlphaChannel() ? QImage::Format_ARGB32_Premultiplied : QImage::Format_RGB32);
    return PictureFrame{image, delay <= ShortestDelayMs ? DelayForShortMs : delay};
}

// A JPEG or PNG: one frame, shrunk while it decodes.
std::optional<PictureFrame> PictureDecoder::decodeWhole()
{
    if (m_done)
        return std::nullopt;
    m_done = true;
    QImage image;
    QString said;
    if (m_format == "jpeg") {
        jpegdecoder::Result jpeg = jpegdecoder::decode(m_stream, m_shown, m_memoryBytes);
        if (jpeg.memory) {
            m_fault = QStringLiteral("is too large to show (its decoder needs more than %1 MiB)")
                          .arg(m_memoryBytes >> 20);
            return std::nullopt;
        }
        image = std::move(jpeg.image);
        said = jpeg.fault;
    } else {
        pngdecoder::Result png = pngdecoder::decode(m_stream, m_shown);
        image = std::move(png.image);
        said = png.fault;
    }
    if (image.isNull()) {
        m_fault = m_stream.reachedEnd() ? QStringLiteral("is cut short before its first row")
                                         : QStringLiteral("is damaged (%1)").arg(said);
        return std::nullopt;
    }
    image = fitted(image, m_shown);
    image.convertTo(m_format == "jpeg" ? QImage::Format_RGB32 : QImage::Format_ARGB32_Premultiplied);
    return PictureFrame{image, 0};
}
