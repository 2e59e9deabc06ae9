/*
 * Decodes a PNG through libpng's row-by-row reader into a RowScaler, so only the shrunk picture is
 * ever held. decode() sets up libpng with one Decoder as both its error context and its read
 * context. run() does all the work that libpng may abandon by longjmp, and leaves what it
 * allocated in decode()'s variables, where decode() can still show it and free it. The read
 * callback pulls bytes from the PictureStream and the row callback asks it whether to stop; any
 * failure ends in fail(), which keeps libpng's text and jumps back.
 */
#include "picture/pngdecoder.h"

#include "picture/picturelog.h"
#include "picture/rowscaler.h"

#include "picture/picturestream.h"

#include <cstdlib>

#include <png.h>

namespace pngdecoder {
namespace {

// Reached by every callback through libpng's error pointer.
struct Decoder
{
    PictureStream *stream = nullptr;
    bool stopped = false;
    // Filled by fail(). It is a plain array because the longjmp skips any destructor.
    char fault[128] = {};
};

Decoder &of(png_structp png)
{
    return *static_cast<Decoder *>(png_get_error_ptr(png));
}

[[noreturn]] void fail(png_structp png, png_const_charp text)
{
    // Cut to 127 characters and a terminating zero, whatever length libpng's text has.
    qstrncpy(of(png).fault, text, sizeof of(png).fault);
    png_longjmp(png, 1);
}

void warn(png_structp, png_const_charp text)
{
    // Warnings do not stop decoding. They go to the decoder category, which is off unless asked
    // for.
    qCDebug(lcDecoder, "%s", text);
}

void read(png_structp png, png_bytep data, size_t length)
{
    Decoder &decoder = of(png);
    const qint64 got = decoder.stream->read(reinterpret_cast<char *>(data), qint64(length));
    // A failed read while the stream has stopped is a stop, not damage. It is marked so that
    // decode() shows nothing rather than half a picture.
    if (got < 0 && decoder.stream->stopped()) {
        decoder.stopped = true;
        png_error(png, "stopped");
    }
    // Any other failed or short read ends decoding, but the rows already scaled may still be
    // shown.
    if (got != qint64(length))
        png_error(png, "cut short");
}

// libpng calls this after each row, so even one large frame can stop between rows.
void askStop(png_structp png, png_uint_32, int)
{
    Decoder &decoder = of(png);
    if (decoder.stream->stopped()) {
        decoder.stopped = true;
        png_error(png, "stopped");
    }
}

// Plain data only between setjmp() and its longjmp(): see jpegdecoder.cpp.
bool run(png_structp png, png_infop info, QSize shown, RowScaler **scaler, png_bytep *row, int *rowsRead)
{
    // Non-zero when control comes back through png_longjmp from any png_error below.
    if (setjmp(png_jmpbuf(png)))
        return false;
    // Only IHDR, PLTE, tRNS, IDAT and IEND are read; the rest is skipped
    // through in small pieces, its checksum included.
    png_set_keep_unknown_chunks(png, PNG_HANDLE_CHUNK_NEVER, nullptr, -1);
    // Caps what libpng allocates for any one chunk at 64 KiB.
    png_set_chunk_malloc_max(png, 64 * 1024);
    png_set_read_status_fn(png, askStop);
    png_read_info(png, info);
    const int width = int(png_get_image_width(png, info));
    const int height = int(png_get_image_height(png, info));
    const int colour = png_get_color_type(png, info);
    // Palette, gray below 8 bits and tRNS become 8-bit RGB or RGBA, and 16-bit samples are scaled
    // down to 8 bits.
    png_set_expand(png);
    png_set_scale_16(png);
    if (!(colour & PNG_COLOR_MASK_COLOR))
        png_set_gray_to_rgb(png);
    // Adds a fourth byte of 0xFF where no alpha would come, so every pixel is 4 bytes.
    if (!(colour & PNG_COLOR_MASK_ALPHA) && !png_get_valid(png, info, PNG_INFO_tRNS))
        png_set_filler(png, 0xFF, PNG_FILLER_AFTER);
    // Puts the bytes in the order B, G, R, A, as RowScaler takes them.
    png_set_bgr(png);
    png_read_update_info(png, info);
    // Every combination of the transforms above must end at 4 bytes a pixel, since the row buffer
    // and RowScaler assume it. For example, a picture 300 wide must give 1200 bytes.
    if (png_get_rowbytes(png, info) != size_t(width) * 4)
        png_error(png, "unexpected row layout");

    const QSize full(width, height);
    *scaler = new RowScaler(full, RowScaler::targetFor(full, shown));
    *row = static_cast<png_bytep>(std::malloc(size_t(width) * 4));
    if (!*row)
        png_error(png, "out of memory");
    // The passes of an interlaced picture are read as they are stored, each
    // a smaller picture whose pixels land on a grid of the whole.
    const bool interlaced = png_get_interlace_type(png, info) == PNG_INTERLACE_ADAM7;
    for (int pass = 0; pass < (interlaced ? 7 : 1); ++pass) {
        // For a picture 10 wide, pass 0 covers columns 0 and 8: two columns, starting at 0 and
        // taking every eighth.
        const int columns = interlaced ? int(PNG_PASS_COLS(png_uint_32(width), pass)) : width;
        const int rows = interlaced ? int(PNG_PASS_ROWS(png_uint_32(height), pass)) : height;
        if (columns == 0 || rows == 0)
            continue; // libpng skips an empty pass too
        const int x0 = interlaced ? PNG_PASS_START_COL(pass) : 0;
        const int y0 = interlaced ? PNG_PASS_START_ROW(pass) : 0;
        const int xStep = interlaced ? 1 << PNG_PASS_COL_SHIFT(pass) : 1;
        const int yStep = interlaced ? 1 << PNG_PASS_ROW_SHIFT(pass) : 1;
        for (int r = 0; r < rows; ++r) {
            png_read_row(png, *row, nullptr);
            (*scaler)->add(y0 + r * yStep, *row, columns, x0, xStep);
            // Counted so that decode() can tell whether anything arrived before a fault.
            ++*rowsRead;
        }
    }
    return true;
}

} // namespace

Result decode(PictureStream &stream, QSize shown)
{
    Decoder decoder;
    decoder.stream = &stream;
    png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, &decoder, fail, warn);
    png_infop info = png ? png_create_info_struct(png) : nullptr;
    Result result;
    // Either allocation failed. Destroying a null struct is allowed.
    if (!info) {
        png_destroy_read_struct(&png, nullptr, nullptr);
        result.fault = QStringLiteral("out of memory");
        return result;
    }
    png_set_read_fn(png, &decoder, read);

    RowScaler *scaler = nullptr;
    png_bytep row = nullptr;
    int rowsRead = 0;
    // scaler and row are written through pointers, so decode() still holds them after a longjmp
    // out of run().
    const bool whole = run(png, info, shown, &scaler, &row, &rowsRead);
    // Cut short or damaged half way, what arrived shows.
    if (scaler && (whole || (rowsRead > 0 && !decoder.stopped)))
        result.image = scaler->image();
    if (!whole)
        result.fault = QString::fromLatin1(decoder.fault);
    // The image has already been taken from the scaler. Freeing a null row is harmless.
    png_destroy_read_struct(&png, &info, nullptr);
    delete scaler;
    std::free(row);
    return result;
}

} // namespace pngdecoder
