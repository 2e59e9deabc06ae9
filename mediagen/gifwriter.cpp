/*
 * Collects a logical screen size, one global colour table with a transparent index, optional
 * comments and indexed frames, then writes them with giflib into a byte buffer. The constructor
 * and addFrame reject input the encoder cannot store, so encode only has to report giflib
 * failures. encode writes in a fixed order: screen descriptor with colour table, looping
 * extension, leading comments, then each frame as a graphic control block, image descriptor and
 * rows, and finally closing comments. check turns any non-OK return into an exception naming the
 * step.
 */
#include "mediagen/gifwriter.h"

#include <gif_lib.h>

#include <memory>
#include <stdexcept>
#include <string>

namespace {

int appendToBuffer(GifFileType *gif, const GifByteType *bytes, int length)
{
    // This is giflib's output callback. The buffer arrives through UserData, which EGifOpen sets
    // in encode, and returning the full length reports that every byte was taken.
    static_cast<QByteArray *>(gif->UserData)->append(reinterpret_cast<const char *>(bytes), length);
    return length;
}

void check(int result, GifFileType *gif, const char *step)
{
    if (result != GIF_OK)
        throw std::runtime_error(std::string("giflib failed at ") + step + ": "
                                 + GifErrorString(gif->Error));
}

} // namespace

GifWriter::GifWriter(QSize screen, const QList<QRgb> &palette, int transparentIndex)
    : m_screen(screen), m_palette(palette), m_transparentIndex(transparentIndex)
{
    const auto size = palette.size();
    // size & (size - 1) is zero only for powers of two: 16 & 15 = 0 passes, while 12 & 11 = 8 is
    // refused.
    if (size < 2 || size > 256 || (size & (size - 1)) != 0)
        throw std::invalid_argument("a GIF colour table holds a power of two colours");
    if (transparentIndex < 0 || transparentIndex >= size)
        throw std::invalid_argument("the transparent index lies outside the colour table");
}

void GifWriter::addFrame(const Frame &frame)
{
    // Every frame is written against the global table with no local one. So the image must already
    // be indexed, match its rect exactly, and the rect must lie inside the screen.
    if (frame.pixels.format() != QImage::Format_Indexed8 || frame.pixels.size() != frame.rect.size()
        || !QRect(QPoint(), m_screen).contains(frame.rect))
        throw std::invalid_argument("a frame must be indexed and lie within the screen");
    m_frames.append(frame);
}

QByteArray GifWriter::encode() const
{
    QByteArray out;
    int error = 0;
    // giflib appends its output to out through appendToBuffer as it writes.
    GifFileType *gif = EGifOpen(&out, appendToBuffer, &error);
    if (!gif)
        throw std::runtime_error(std::string("giflib cannot start: ") + GifErrorString(error));
    const auto close = [](GifFileType *g) {
        int ignored = 0;
        EGifCloseFile(g, &ignored);
    };
    // Closes the handle if any check throws, so giflib's state is released on every failure path.
    std::unique_ptr<GifFileType, decltype(close)> guard(gif, close);

    EGifSetGifVersion(gif, true);
    QList<GifColorType> colours;
    for (QRgb rgb : m_palette)
        colours.append({GifByteType(qRed(rgb)), GifByteType(qGreen(rgb)), GifByteType(qBlue(rgb))});
    // The map is freed right after EGifPutScreenDesc and before check, so it is released even when
    // that call fails.
    ColorMapObject *map = GifMakeMapObject(int(colours.size()), colours.constData());
    const int result = EGifPutScreenDesc(gif, m_screen.width(), m_screen.height(), map->BitsPerPixel,
                                         m_transparentIndex, map);
    GifFreeMapObject(map);
    check(result, gif, "the screen");

    // This is the NETSCAPE2.0 application extension: sub-block id 1, then the loop count, low byte
    // first. A count of 300 gives the bytes 1, 44, 1.
    GifByteType loop[3] = {1, GifByteType(m_loopCount & 0xFF), GifByteType(m_loopCount >> 8)};
    check(EGifPutExtensionLeader(gif, APPLICATION_EXT_FUNC_CODE), gif, "the loop block");
    check(EGifPutExtensionBlock(gif, 11, "NETSCAPE2.0"), gif, "the loop block");
    check(EGifPutExtensionBlock(gif, 3, loop), gif, "the loop block");
    check(EGifPutExtensionTrailer(gif), gif, "the loop block");

    for (const QByteArray &comment : m_leadingComments)
        check(EGifPutComment(gif, comment.constData()), gif, "a comment");

    for (const Frame &frame : m_frames) {
        GraphicsControlBlock control{};
        control.DisposalMode = int(frame.disposal);
        control.UserInputFlag = false;
        control.DelayTime = frame.delay;
        control.TransparentColor = m_transparentIndex;
        GifByteType extension[4];
        // Packs the control fields into the extension body GIF89a defines, and the returned length
        // is passed on as is.
        const size_t length = EGifGCBToExtension(&control, extension);
        check(EGifPutExtension(gif, GRAPHICS_EXT_FUNC_CODE, int(length), extension), gif, "a control block");
        const QRect &r = frame.rect;
        // false means no interlace and nullptr means no local colour table, so the pixels index
        // the global table.
        check(EGifPutImageDesc(gif, r.x(), r.y(), r.width(), r.height(), false, nullptr), gif,
              "an image descriptor");
        for (int y = 0; y < r.height(); ++y) {
            // EGifPutLine takes a non-const pointer, so each row's width bytes are first copied
            // out of the const scan line.
            QByteArray row(reinterpret_cast<const char *>(frame.pixels.constScanLine(y)), r.width());
            check(EGifPutLine(gif, reinterpret_cast<GifPixelType *>(row.data()), r.width()), gif, "a row");
        }
    }

    for (const QByteArray &comment : m_closingComments)
        check(EGifPutComment(gif, comment.constData()), gif, "a comment");

    // The guard is released before the explicit close so the handle is not closed twice, and this
    // close's own error can be reported.
    guard.release();
    if (EGifCloseFile(gif, &error) != GIF_OK)
        throw std::runtime_error(std::string("giflib cannot finish: ") + GifErrorString(error));
    return out;
}
