#include "picture/jpegdecoder.h"

#include "picture/picturelog.h"
#include "picture/rowscaler.h"

#include "picture/picturestream.h"

#include <algorithm>
#include <csetjmp>
#include <cstdio>
#include <vector>

#include <jpeglib.h>
#include <jerror.h>

namespace jpegdecoder {
namespace {

constexpr int ReadBytes = 4096;

struct Decoder
{
    jpeg_decompress_struct info = {};
    jpeg_error_mgr error = {};
    jpeg_source_mgr source = {};
    jpeg_progress_mgr progress = {};
    std::jmp_buf failed;
    PictureStream *stream = nullptr;
    bool stopped = false;
    JOCTET buffer[ReadBytes];
};

Decoder &of(j_common_ptr info)
{
    return *reinterpret_cast<Decoder *>(info->client_data);
}

void fail(j_common_ptr info)
{
    std::longjmp(of(info).failed, 1);
}

void say(j_common_ptr info, int level)
{
    if (level >= 0)
        return; // traces
    char text[JMSG_LENGTH_MAX];
    (*info->err->format_message)(info, text);
    qCDebug(lcDecoder, "%s", text);
}

void askStop(j_common_ptr info)
{
    Decoder &decoder = of(info);
    if (decoder.stream->stopped()) {
        decoder.stopped = true;
        fail(info);
    }
}

void startSource(j_decompress_ptr) {}
void endSource(j_decompress_ptr) {}

boolean fill(j_decompress_ptr info)
{
    Decoder &decoder = of(reinterpret_cast<j_common_ptr>(info));
    const qint64 got = decoder.stream->read(reinterpret_cast<char *>(decoder.buffer), ReadBytes);
    if (got < 0 && decoder.stream->stopped()) {
        decoder.stopped = true;
        fail(reinterpret_cast<j_common_ptr>(info));
    }
    if (got <= 0) {
        // Cut short: what arrived shows, as libjpeg does for a file.
        WARNMS(info, JWRN_JPEG_EOF);
        decoder.buffer[0] = 0xFF;
        decoder.buffer[1] = JPEG_EOI;
        info->src->bytes_in_buffer = 2;
    } else {
        info->src->bytes_in_buffer = size_t(got);
    }
    info->src->next_input_byte = decoder.buffer;
    return TRUE;
}

// Markers the decoder does not read (comments, EXIF, profiles) are passed
// over on the stream, never read into memory.
void skip(j_decompress_ptr info, long count)
{
    if (count <= 0)
        return;
    jpeg_source_mgr &source = *info->src;
    if (size_t(count) <= source.bytes_in_buffer) {
        source.next_input_byte += count;
        source.bytes_in_buffer -= size_t(count);
        return;
    }
    const qint64 beyond = count - qint64(source.bytes_in_buffer);
    source.bytes_in_buffer = 0;
    PictureStream &stream = *of(reinterpret_cast<j_common_ptr>(info)).stream;
    stream.seek(stream.pos() + beyond); // past the end, the next fill finds nothing
}

// libjpeg's smallest scale of n/8 that still gives at least `target`.
int eighths(QSize source, QSize target)
{
    for (int n = 1; n < 8; ++n) {
        if ((qint64(source.width()) * n + 7) / 8 >= target.width()
            && (qint64(source.height()) * n + 7) / 8 >= target.height())
            return n;
    }
    return 8;
}

// CMYK as Adobe's programs write it, the way other viewers show it: stored
// inverted when an Adobe marker says so.
void cmykToBgra(const uchar *cmyk, uchar *bgra, int count, bool inverted)
{
    for (int i = 0; i < count; ++i, cmyk += 4, bgra += 4) {
        int c = cmyk[0], m = cmyk[1], y = cmyk[2], k = cmyk[3];
        if (!inverted) {
            c = 255 - c;
            m = 255 - m;
            y = 255 - y;
            k = 255 - k;
        }
        bgra[0] = uchar(y * k / 255);
        bgra[1] = uchar(m * k / 255);
        bgra[2] = uchar(c * k / 255);
        bgra[3] = 255;
    }
}

// Whether the DC coefficient of every colour has arrived, as libjpeg keeps
// count in a progressive JPEG.
bool everyDcCame(const jpeg_decompress_struct &info)
{
    for (int c = 0; c < info.num_components; ++c) {
        if (info.coef_bits[c][0] < 0)
            return false;
    }
    return true;
}

// Everything between setjmp() and its longjmp() is plain data: nothing with
// a destructor lives in this frame.
bool run(Decoder &decoder, QSize shown, qint64 memoryBytes, RowScaler **scaler, uchar *row[2], int *rowsRead)
{
    if (setjmp(decoder.failed))
        return false;
    jpeg_decompress_struct &info = decoder.info;
    info.mem->max_memory_to_use = long(memoryBytes);
    jpeg_read_header(&info, TRUE);
    const QSize full(int(info.image_width), int(info.image_height));
    const QSize target = RowScaler::targetFor(full, shown);
    info.scale_num = unsigned(eighths(full, target));
    info.scale_denom = 8;
    const bool cmyk = info.jpeg_color_space == JCS_CMYK || info.jpeg_color_space == JCS_YCCK;
    info.out_color_space = cmyk ? JCS_CMYK : JCS_EXT_BGRA;
    info.dct_method = JDCT_ISLOW;
    jpeg_calc_output_dimensions(&info);
    const QSize output(int(info.output_width), int(info.output_height));
    *scaler = new RowScaler(output, RowScaler::targetFor(output, shown));
    row[0] = static_cast<uchar *>(std::malloc(size_t(output.width()) * 4));
    row[1] = static_cast<uchar *>(std::malloc(size_t(output.width()) * 4));
    if (!row[0] || !row[1])
        ERREXIT(&info, JERR_OUT_OF_MEMORY);
    if (info.scale_num == 1 && info.progressive_mode) {
        // At an eighth, each block is its DC coefficient alone, and a
        // progressive JPEG sends those first: the scans of finer detail
        // that follow, most of the file and of the work, are not read.
        info.buffered_image = TRUE;
        info.do_block_smoothing = FALSE;
        jpeg_start_decompress(&info);
        int state = JPEG_SUSPENDED;
        while (state != JPEG_REACHED_EOI && !(state == JPEG_REACHED_SOS && info.Ss > 0 && everyDcCame(info)))
            state = jpeg_consume_input(&info);
        // The scan just begun is not waited for.
        jpeg_start_output(&info, state == JPEG_REACHED_EOI ? info.input_scan_number : info.input_scan_number - 1);
    } else {
        jpeg_start_decompress(&info);
    }
    while (info.output_scanline < info.output_height) {
        const int y = int(info.output_scanline);
        JSAMPROW into = row[0];
        if (jpeg_read_scanlines(&info, &into, 1) != 1)
            break;
        if (cmyk)
            cmykToBgra(row[0], row[1], output.width(), info.saw_Adobe_marker);
        (*scaler)->add(y, cmyk ? row[1] : row[0], output.width());
        ++*rowsRead;
    }
    return true;
}

} // namespace

Result decode(PictureStream &stream, QSize shown, qint64 memoryBytes)
{
    auto decoder = std::make_unique<Decoder>();
    decoder->stream = &stream;
    jpeg_decompress_struct &info = decoder->info;
    info.err = jpeg_std_error(&decoder->error);
    decoder->error.error_exit = fail;
    decoder->error.emit_message = say;
    info.client_data = decoder.get();
    jpeg_create_decompress(&info);
    decoder->source.init_source = startSource;
    decoder->source.fill_input_buffer = fill;
    decoder->source.skip_input_data = skip;
    decoder->source.resync_to_restart = jpeg_resync_to_restart;
    decoder->source.term_source = endSource;
    info.src = &decoder->source;
    decoder->progress.progress_monitor = askStop;
    info.progress = &decoder->progress;

    RowScaler *scaler = nullptr;
    uchar *row[2] = {nullptr, nullptr};
    int rowsRead = 0;
    Result result;
    const bool whole = run(*decoder, shown, memoryBytes, &scaler, row, &rowsRead);
    // A picture that failed half way shows what arrived, as a cut one does.
    if (scaler && (whole || (rowsRead > 0 && !decoder->stopped)))
        result.image = scaler->image();
    if (!whole) {
        char text[JMSG_LENGTH_MAX];
        (*info.err->format_message)(reinterpret_cast<j_common_ptr>(&info), text);
        result.fault = decoder->stopped ? QStringLiteral("stopped") : QString::fromLocal8Bit(text);
        result.memory = decoder->error.msg_code == JERR_NO_BACKING_STORE
                        || decoder->error.msg_code == JERR_OUT_OF_MEMORY;
    }
    jpeg_destroy_decompress(&info);
    delete scaler;
    std::free(row[0]);
    std::free(row[1]);
    return result;
}

} // namespace jpegdecoder
