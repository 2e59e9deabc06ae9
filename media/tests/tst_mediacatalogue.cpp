// Reads every built-in picture back with readers that are not our writer
// (giflib's DGifSlurp, Qt's image readers) and checks each catalogue measure.

#include "media/appicon.h"
#include "media/catalogue.h"

#include <QBuffer>
#include <QFile>
#include <QImage>
#include <QImageReader>
#include <QTest>

#include <gif_lib.h>

#include <memory>

namespace {

// In-memory GIF bytes with a read position that readFromSource advances; giflib reaches it through
// UserData.
struct Source
{
    QByteArray bytes;
    qsizetype at = 0;
};

// giflib's input callback: copies at most length bytes from the current position and returns how
// many, so a short count tells giflib the data ran out; with 10 bytes left and 256 asked it copies
// 10, then 0 on the next call.
int readFromSource(GifFileType *gif, GifByteType *into, int length)
{
    auto *source = static_cast<Source *>(gif->UserData);
    const qsizetype n = std::min<qsizetype>(length, source->bytes.size() - source->at);
    std::memcpy(into, source->bytes.constData() + source->at, size_t(n));
    source->at += n;
    return int(n);
}

// Deleter that lets a unique_ptr close a giflib handle; the error code from closing is dropped.
struct GifCloser
{
    void operator()(GifFileType *gif) const
    {
        int ignored = 0;
        DGifCloseFile(gif, &ignored);
    }
};
using Gif = std::unique_ptr<GifFileType, GifCloser>;

// Opens the GIF from source and reads every frame and extension into memory; null when opening or
// slurping fails, and Gif's deleter closes a handle that opened but failed to slurp. Reading moves
// source's position, so a Source serves one slurp.
Gif slurp(Source &source)
{
    int error = 0;
    Gif gif(DGifOpen(&source, readFromSource, &error));
    if (!gif || DGifSlurp(gif.get()) != GIF_OK)
        return nullptr;
    return gif;
}

// The frame's graphics control block; the defaults set here, no transparent colour, stand when the
// frame has no such block.
GraphicsControlBlock control(GifFileType *gif, int frame)
{
    GraphicsControlBlock block{};
    block.TransparentColor = NO_TRANSPARENT_COLOR;
    DGifSavedExtensionToGCB(gif, frame, &block);
    return block;
}

// Plays the frames as the GIF rules say, `cycles` times over without clearing
// between cycles, as a decoder that just carries on would.
QList<QImage> compose(GifFileType *gif, int cycles)
{
    // The logical screen starts fully transparent, so any pixel no frame paints stays clear, the
    // window showing through.
    QImage canvas(gif->SWidth, gif->SHeight, QImage::Format_ARGB32);
    canvas.fill(Qt::transparent);
    // Only the global colour table is used; spriteStructure checks that no frame carries its own.
    const ColorMapObject *map = gif->SColorMap;
    QList<QImage> shown;
    // The canvas is not reset between cycles, so whatever the last frame leaves is still there
    // under the next cycle's first frame.
    for (int cycle = 0; cycle < cycles; ++cycle) {
        for (int i = 0; i < gif->ImageCount; ++i) {
            const SavedImage &image = gif->SavedImages[i];
            const GifImageDesc &d = image.ImageDesc;
            const GraphicsControlBlock block = control(gif, i);
            // Kept for DISPOSE_PREVIOUS, which puts the canvas back as it was before this frame
            // drew.
            const QImage before = canvas.copy();
            for (int y = 0; y < d.Height; ++y) {
                for (int x = 0; x < d.Width; ++x) {
                    // The raster is row-major within the frame's own rectangle, which sits at Left
                    // and Top on the canvas.
                    const int index = image.RasterBits[y * d.Width + x];
                    // A transparent index leaves what earlier frames drew showing.
                    if (index == block.TransparentColor)
                        continue;
                    const GifColorType &c = map->Colors[index];
                    canvas.setPixel(d.Left + x, d.Top + y, qRgb(c.Red, c.Green, c.Blue));
                }
            }
            // The picture is taken after drawing and before disposal: disposal only changes what
            // the next frame draws on.
            shown.append(canvas.copy());
            const QRect rect(d.Left, d.Top, d.Width, d.Height);
            // Background disposal here clears the rectangle to transparent, not to the background
            // colour.
            if (block.DisposalMode == DISPOSE_BACKGROUND) {
                // QRect's right and bottom are inclusive, so these loops cover exactly Width by
                // Height pixels.
                for (int y = rect.top(); y <= rect.bottom(); ++y)
                    for (int x = rect.left(); x <= rect.right(); ++x)
                        canvas.setPixel(x, y, qRgba(0, 0, 0, 0));
            } else if (block.DisposalMode == DISPOSE_PREVIOUS) {
                canvas = before;
            }
        }
    }
    return shown;
}

// Equal as pictures: same opaque colours, transparent in the same places.
bool samePicture(const QImage &a, const QImage &b)
{
    if (a.size() != b.size())
        return false;
    for (int y = 0; y < a.height(); ++y) {
        for (int x = 0; x < a.width(); ++x) {
            const QRgb p = a.pixel(x, y), q = b.pixel(x, y);
            // Fully transparent pixels compare by alpha alone, since their colour bits don't show;
            // any other pixel also needs the low 24 bits, its RGB, to match exactly.
            if (qAlpha(p) != qAlpha(q) || (qAlpha(p) != 0 && (p & 0xFFFFFF) != (q & 0xFFFFFF)))
                return false;
        }
    }
    return true;
}

// The generator's file of that name under XHD_MEDIA_DIR, read from disk; empty if it cannot be
// opened, which fails the comparison with non-empty built bytes.
QByteArray generated(const char *name)
{
    QFile file(QStringLiteral(XHD_MEDIA_DIR "/") + QLatin1String(name));
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Reads width bytes from at as an unsigned little-endian number, shifting in from the most
// significant byte down: bytes 01 02 with width 2 give 0x0201, 513.
quint32 littleEndian(const QByteArray &bytes, int at, int width)
{
    quint32 value = 0;
    for (int i = width - 1; i >= 0; --i)
        value = value << 8 | quint8(bytes.at(at + i));
    return value;
}

} // namespace

// Checks that the catalogue's resources are the generator's files and that the sprite GIFs and
// icons have the structure, pictures and sizes the program relies on.
class TestMediaCatalogue : public QObject
{
    Q_OBJECT

private slots:
    void resources_data();
    void resources();
    void unknownResourceIsEmpty();
    void spriteStructure_data();
    void spriteStructure();
    void twiceTheSizeIsDrawnAfresh_data();
    void twiceTheSizeIsDrawnAfresh();
    void spriteShowsWindowAround_data();
    void spriteShowsWindowAround();
    void spriteLoopJoinsCleanly_data();
    void spriteLoopJoinsCleanly();
    void iconStructure();
    void iconPicture();
    void launcherIcons_data();
    void launcherIcons();
    void windowIcon_data();
    void windowIcon();
};

// Pairs each catalogue path with the generator file it must equal.
void TestMediaCatalogue::resources_data()
{
    QTest::addColumn<QByteArray>("path");
    QTest::addColumn<QByteArray>("file");
    QTest::newRow("StartTune") << QByteArray(media::StartTune) << QByteArray("StartTune.mid");
    QTest::newRow("ReselectTune") << QByteArray(media::ReselectTune) << QByteArray("ReselectTune.mid");
    QTest::newRow("MainWindowMusic") << QByteArray(media::MainWindowMusic) << QByteArray("MainWindowMusic.mid");
    QTest::newRow("图片框1") << QByteArray(media::Sprite1) << QByteArray("sprite1.gif");
    QTest::newRow("图片框2") << QByteArray(media::Sprite2) << QByteArray("sprite2.gif");
    QTest::newRow("图片框3") << QByteArray(media::Sprite3) << QByteArray("sprite3.gif");
    QTest::newRow("图片框1 2x") << QByteArray(media::Sprite1At2x) << QByteArray("sprite1@2x.gif");
    QTest::newRow("图片框2 2x") << QByteArray(media::Sprite2At2x) << QByteArray("sprite2@2x.gif");
    QTest::newRow("图片框3 2x") << QByteArray(media::Sprite3At2x) << QByteArray("sprite3@2x.gif");
    QTest::newRow("AppIcon") << QByteArray(media::AppIcon) << QByteArray("AppIcon.ico");
}

// The resources linked from the static library are the generator's files.
void TestMediaCatalogue::resources()
{
    QFETCH(QByteArray, path);
    QFETCH(QByteArray, file);
    const QByteArray built = media::bytes(path.constData());
    // Checked first because a missing resource and a missing generated file would both be empty
    // and compare equal.
    QVERIFY(!built.isEmpty());
    QCOMPARE(built, generated(file.constData()));
}

void TestMediaCatalogue::unknownResourceIsEmpty()
{
    // The warning bytes() logs must match this text exactly; Qt Test fails the test if it is not
    // emitted.
    QTest::ignoreMessage(QtWarningMsg, "no built-in item :/media/nothing.mid");
    QVERIFY(media::bytes(":/media/nothing.mid").isEmpty());
}

// One row per sprite and scale: the 2x rows double the screen size and the frame-size bounds,
// while the other measures stay the same.
void TestMediaCatalogue::spriteStructure_data()
{
    QTest::addColumn<QByteArray>("path");
    QTest::addColumn<QSize>("screen");
    QTest::addColumn<int>("colours");
    QTest::addColumn<int>("frames");
    QTest::addColumn<int>("delay");
    QTest::addColumn<int>("loops");
    QTest::addColumn<int>("transparent");
    QTest::addColumn<bool>("lastLeftInPlace");
    QTest::addColumn<int>("comments");
    QTest::addColumn<bool>("fullScreen");
    QTest::addColumn<int>("scale");

    for (const int scale : {1, 2}) {
        const bool twice = scale == 2;
        // Values follow the columns: screen, colours, frames, delay in hundredths of a second,
        // loops (0 plays forever in a NETSCAPE2.0 block), transparent index, last frame left in
        // place, comment blocks, full-screen frames, scale.
        QTest::addRow("图片框1 %dx", scale) << QByteArray(twice ? media::Sprite1At2x : media::Sprite1)
                                         << QSize(72, 72) * scale << 64 << 14 << 40 << 0 << 63 << true << 0 << false
                                         << scale;
        QTest::addRow("图片框2 %dx", scale) << QByteArray(twice ? media::Sprite2At2x : media::Sprite2)
                                         << QSize(160, 180) * scale << 16 << 5 << 50 << 0 << 15 << true << 0 << true
                                         << scale;
        QTest::addRow("图片框3 %dx", scale) << QByteArray(twice ? media::Sprite3At2x : media::Sprite3)
                                         << QSize(53, 59) * scale << 8 << 12 << 10 << 1000 << 4 << false << 2 << true
                                         << scale;
    }
}

void TestMediaCatalogue::spriteStructure()
{
    QFETCH(QByteArray, path);
    QFETCH(QSize, screen);
    QFETCH(int, colours);
    QFETCH(int, frames);
    QFETCH(int, delay);
    QFETCH(int, loops);
    QFETCH(int, transparent);
    QFETCH(bool, lastLeftInPlace);
    QFETCH(int, comments);
    QFETCH(bool, fullScreen);
    QFETCH(int, scale);

    // bytes() gives empty for a missing path, which fails the GIF89a check first.
    Source source{media::bytes(path.constData())};
    // GIF89a is the version that allows the control, comment and application extensions checked
    // below.
    QVERIFY(source.bytes.startsWith("GIF89a"));
    const Gif gif = slurp(source);
    QVERIFY(gif);
    QCOMPARE(QSize(gif->SWidth, gif->SHeight), screen);
    QVERIFY(gif->SColorMap);
    QCOMPARE(gif->SColorMap->ColorCount, colours);
    QCOMPARE(gif->ImageCount, frames);

    // Stays -1 when no NETSCAPE2.0 block is found, which fails against any expected count.
    int loopCount = -1;
    int commentCount = 0;
    // Counts the blocks in one extension list: each frame's list must hold exactly one graphics
    // control block and the list outside frames (frame -1) none; comments are tallied over all
    // lists, and any other kind fails.
    const auto blocks = [&](const ExtensionBlock *first, int count, int frame) {
        int controls = 0;
        for (int b = 0; b < count; ++b) {
            const ExtensionBlock &e = first[b];
            const QByteArray data(reinterpret_cast<const char *>(e.Bytes), e.ByteCount);
            if (e.Function == GRAPHICS_EXT_FUNC_CODE) {
                ++controls;
            } else if (e.Function == COMMENT_EXT_FUNC_CODE) {
                ++commentCount;
            } else if (e.Function == APPLICATION_EXT_FUNC_CODE && data == "NETSCAPE2.0") {
                QVERIFY2(b + 1 < count && first[b + 1].Function == CONTINUE_EXT_FUNC_CODE
                             && first[b + 1].ByteCount == 3 && first[b + 1].Bytes[0] == 1,
                         "a NETSCAPE2.0 block carries its loop count");
                // Bytes E8 03 give 0x03E8, 1000.
                loopCount = first[b + 1].Bytes[1] | first[b + 1].Bytes[2] << 8;
                // Skips the sub-block just read so it isn't taken as an extra block.
                ++b;
            } else {
                QFAIL(qPrintable(QStringLiteral("an extra block of kind %1").arg(e.Function)));
            }
        }
        if (frame >= 0)
            QVERIFY2(controls == 1, qPrintable(QStringLiteral("frame %1 has one control block").arg(frame)));
        else
            QCOMPARE(controls, 0);
    };

    for (int i = 0; i < frames; ++i) {
        const SavedImage &image = gif->SavedImages[i];
        blocks(image.ExtensionBlocks, image.ExtensionBlockCount, i);
        const GifImageDesc &d = image.ImageDesc;
        const QRect rect(d.Left, d.Top, d.Width, d.Height);
        QVERIFY2(!d.Interlace, "not interlaced");
        QVERIFY2(!d.ColorMap, "every frame uses the global colour table");
        QVERIFY(QRect(QPoint(), screen).contains(rect));
        if (fullScreen) {
            QCOMPARE(rect, QRect(QPoint(), screen));
        } else {
            // Frames that don't fill the screen are 66 to 72 pixels each way at 1x and twice that
            // at 2x.
            QVERIFY2(rect.width() >= 66 * scale && rect.width() <= 72 * scale && rect.height() >= 66 * scale
                         && rect.height() <= 72 * scale,
                     qPrintable(QStringLiteral("frame %1 is %2 x %3").arg(i).arg(rect.width()).arg(rect.height())));
        }
        const GraphicsControlBlock block = control(gif.get(), i);
        QCOMPARE(block.DelayTime, delay);
        QCOMPARE(block.TransparentColor, transparent);
        const bool last = i == frames - 1;
        // Every frame is disposed to background except, where the row says so, the last, which
        // stays in place.
        QCOMPARE(block.DisposalMode, last && lastLeftInPlace ? DISPOSE_DO_NOT : DISPOSE_BACKGROUND);
    }
    // Blocks giflib keeps outside any frame: no control block may be among them, and their loop
    // and comment blocks count toward the totals below.
    blocks(gif->ExtensionBlocks, gif->ExtensionBlockCount, -1);
    QCOMPARE(loopCount, loops);
    QCOMPARE(commentCount, comments);
}

// Every sprite path, small and 2x; spriteLoopJoinsCleanly reuses these rows.
void TestMediaCatalogue::spriteShowsWindowAround_data()
{
    QTest::addColumn<QByteArray>("path");
    QTest::newRow("图片框1") << QByteArray(media::Sprite1);
    QTest::newRow("图片框2") << QByteArray(media::Sprite2);
    QTest::newRow("图片框3") << QByteArray(media::Sprite3);
    QTest::newRow("图片框1 2x") << QByteArray(media::Sprite1At2x);
    QTest::newRow("图片框2 2x") << QByteArray(media::Sprite2At2x);
    QTest::newRow("图片框3 2x") << QByteArray(media::Sprite3At2x);
}

// Sprite numbers only; the test looks up both drawings through sprite() itself.
void TestMediaCatalogue::twiceTheSizeIsDrawnAfresh_data()
{
    QTest::addColumn<int>("n");
    QTest::newRow("图片框1") << 1;
    QTest::newRow("图片框2") << 2;
    QTest::newRow("图片框3") << 3;
}

// The larger drawing is the same picture, frame by frame, with the detail a
// screen of ratio 2 can show: shrunk it matches the small one, and it is no
// blown-up copy of it.
void TestMediaCatalogue::twiceTheSizeIsDrawnAfresh()
{
    QFETCH(int, n);
    // Ratio 1 must give the small drawing's path, compared as text.
    QCOMPARE(QByteArray(media::sprite(n, 1.0)), QByteArray(n == 1 ? media::Sprite1 : n == 2 ? media::Sprite2 : media::Sprite3));
    // Ratios 1.5 and 2.0 must give the very same constant, compared as pointers.
    QCOMPARE(media::sprite(n, 1.5), media::sprite(n, 2.0));
    Source small{media::bytes(media::sprite(n, 1.0))};
    Source large{media::bytes(media::sprite(n, 2.0))};
    const Gif smallGif = slurp(small);
    const Gif largeGif = slurp(large);
    QVERIFY(smallGif && largeGif);
    // One cycle each, composed on the logical screen, so each large frame should be exactly twice
    // the size of its small one.
    const QList<QImage> smallFrames = compose(smallGif.get(), 1);
    const QList<QImage> largeFrames = compose(largeGif.get(), 1);
    QCOMPARE(largeFrames.size(), smallFrames.size());
    for (qsizetype i = 0; i < smallFrames.size(); ++i) {
        const QImage &one = smallFrames.at(i);
        const QImage &two = largeFrames.at(i);
        QCOMPARE(two.size(), one.size() * 2);
        // Coverage agrees: where the small one is opaque, the large one is,
        // over nearly all of the picture.
        qsizetype agree = 0;
        // Opaque small pixels whose 2x2 block in the large frame repeats that pixel exactly, as a
        // pixel-doubled copy would.
        qsizetype blownUp = 0;
        qsizetype opaqueArea = 0;
        for (int y = 0; y < one.height(); ++y) {
            for (int x = 0; x < one.width(); ++x) {
                const bool opaque = qAlpha(one.pixel(x, y)) == 255;
                // How many of the 4 large pixels over small pixel (x, y) are fully opaque; 2 or
                // more counts as covered.
                int covered = 0;
                bool sameAsCopy = true;
                for (int dy = 0; dy < 2; ++dy)
                    for (int dx = 0; dx < 2; ++dx) {
                        const QRgb p = two.pixel(2 * x + dx, 2 * y + dy);
                        covered += qAlpha(p) == 255;
                        sameAsCopy = sameAsCopy && p == one.pixel(x, y);
                    }
                // An opaque small pixel with 3 opaque large pixels agrees; one with only 1 does
                // not.
                agree += opaque == (covered >= 2);
                opaqueArea += opaque;
                blownUp += opaque && sameAsCopy;
            }
        }
        const double area = double(one.width()) * one.height();
        // Over 95 percent must agree: on a 72 by 72 frame, 5184 pixels, at most 259 may differ.
        QVERIFY2(agree / area > 0.95, qPrintable(QStringLiteral("frame %1: %2 agree").arg(i).arg(agree / area)));
        // A frame with no opaque pixel makes this NaN, which fails the check below.
        const double copied = double(blownUp) / double(opaqueArea);
        // Fewer than 90 percent of opaque pixels may be exact 2x2 copies, so a plain
        // nearest-neighbour enlargement fails.
        QVERIFY2(copied < 0.9, qPrintable(QStringLiteral("frame %1: %2 a copy").arg(i).arg(copied)));
    }
}

// What a picture box plays (Qt's own GIF reader): every frame is a figure
// with the window showing around it, and matches the frames as the GIF rules
// compose them.
void TestMediaCatalogue::spriteShowsWindowAround()
{
    QFETCH(QByteArray, path);
    Source source{media::bytes(path.constData())};
    const Gif gif = slurp(source);
    QVERIFY(gif);
    // The reference frames come from giflib through compose; Qt's reader is then checked against
    // them frame by frame.
    const QList<QImage> expected = compose(gif.get(), 1);

    // Reads the same bytes again from the start; Source's position belonged to giflib's read.
    QBuffer buffer(&source.bytes);
    QImageReader reader(&buffer, "gif");
    QVERIFY(reader.supportsAnimation());
    QCOMPARE(reader.imageCount(), expected.size());
    for (int i = 0; i < expected.size(); ++i) {
        // Converted to ARGB32 so samePicture and the alpha checks see unpremultiplied values.
        const QImage frame = reader.read().convertToFormat(QImage::Format_ARGB32);
        QVERIFY2(!frame.isNull(), qPrintable(reader.errorString()));
        QVERIFY2(samePicture(frame, expected.at(i)), qPrintable(QStringLiteral("frame %1").arg(i)));
        const int w = frame.width() - 1, h = frame.height() - 1;
        // All four corners must be fully clear, so the window shows round the figure.
        for (QPoint corner : {QPoint(0, 0), QPoint(w, 0), QPoint(0, h), QPoint(w, h)})
            QCOMPARE(qAlpha(frame.pixel(corner)), 0);
        qsizetype opaque = 0;
        for (int y = 0; y <= h; ++y)
            for (int x = 0; x <= w; ++x)
                opaque += qAlpha(frame.pixel(x, y)) == 255;
        // Share of fully opaque pixels; 1296 of 5184 on a 72 by 72 frame is exactly 0.25 and
        // fails, since both bounds are strict.
        const double share = double(opaque) / frame.size().width() / frame.size().height();
        QVERIFY2(share > 0.25 && share < 0.85, qPrintable(QStringLiteral("frame %1 is %2 opaque").arg(i).arg(share)));
    }
}

void TestMediaCatalogue::spriteLoopJoinsCleanly_data()
{
    spriteShowsWindowAround_data();
}

// A decoder that carries on into the next cycle without clearing the screen
// shows the same pictures the second time round: the frame left in place at
// the end leaves no ghost behind the first.
void TestMediaCatalogue::spriteLoopJoinsCleanly()
{
    QFETCH(QByteArray, path);
    Source source{media::bytes(path.constData())};
    const Gif gif = slurp(source);
    QVERIFY(gif);
    // Two cycles without clearing: the first n pictures start from a clear canvas, the next n from
    // whatever the last frame left.
    const QList<QImage> twice = compose(gif.get(), 2);
    // n is the frame count, since compose appends one picture per frame per cycle.
    const qsizetype n = twice.size() / 2;
    for (qsizetype i = 0; i < n; ++i)
        QVERIFY2(samePicture(twice.at(i), twice.at(n + i)), qPrintable(QStringLiteral("frame %1").arg(i)));
}

void TestMediaCatalogue::iconStructure()
{
    const QByteArray ico = media::bytes(media::AppIcon);
    // 318 bytes: a 6-byte header, one 16-byte directory entry, then a 296-byte bitmap of a 40-byte
    // header, 64 bytes of palette, 128 of colour nibbles and 64 of mask.
    QCOMPARE(ico.size(), 318);
    QCOMPARE(littleEndian(ico, 0, 2), 0u);  // reserved
    QCOMPARE(littleEndian(ico, 2, 2), 1u);  // an icon
    QCOMPARE(littleEndian(ico, 4, 2), 1u);  // one image
    QCOMPARE(quint8(ico.at(6)), quint8(16));
    QCOMPARE(quint8(ico.at(7)), quint8(16));
    QCOMPARE(quint8(ico.at(8)), quint8(16)); // palette colours
    QCOMPARE(littleEndian(ico, 12, 2), 4u); // bits per pixel
    // The directory entry's offset of the bitmap; the size at 14 must reach from there to the end
    // of the file, leaving nothing after it.
    const int bitmap = int(littleEndian(ico, 18, 4));
    QCOMPARE(int(littleEndian(ico, 14, 4)), ico.size() - bitmap);
    QCOMPARE(littleEndian(ico, bitmap, 4), 40u);
    QCOMPARE(littleEndian(ico, bitmap + 4, 4), 16u);
    QCOMPARE(littleEndian(ico, bitmap + 8, 4), 32u); // colours over mask
    QCOMPARE(littleEndian(ico, bitmap + 14, 2), 4u);
    QCOMPARE(littleEndian(ico, bitmap + 16, 4), 0u);  // uncompressed
    // Colours used; 0 means the full 16 a 4-bit bitmap can have.
    const quint32 used = littleEndian(ico, bitmap + 32, 4);
    QVERIFY(used == 0 || used == 16);
    // Palette, 16 x 16 nibbles, then the mask: 16 rows of 32 bits, all clear.
    const int mask = bitmap + 40 + 16 * 4 + 16 * 16 / 2;
    // The mask is 16 rows, each padded to 32 bits: 64 bytes, exactly what is left.
    QCOMPARE(ico.size() - mask, 16 * 4);
    // Clear mask bits mark every pixel opaque, which iconPicture sees through Qt's reader.
    QCOMPARE(ico.mid(mask), QByteArray(16 * 4, '\0'));
}

void TestMediaCatalogue::iconPicture()
{
    QByteArray ico = media::bytes(media::AppIcon);
    QBuffer buffer(&ico);
    QImageReader reader(&buffer, "ico");
    const QImage icon = reader.read().convertToFormat(QImage::Format_ARGB32);
    QVERIFY2(!icon.isNull(), qPrintable(reader.errorString()));
    QCOMPARE(icon.size(), QSize(16, 16));
    int black = 0;
    for (int y = 0; y < 16; ++y) {
        for (int x = 0; x < 16; ++x) {
            const QRgb p = icon.pixel(x, y);
            QCOMPARE(qAlpha(p), 255);
            // Only rows 4 to 11 may hold black pixels; everywhere else every pixel must be pure
            // red.
            const bool middle = y >= 4 && y < 12;
            if (p == qRgb(0, 0, 0) && middle)
                ++black;
            else
                QVERIFY2(p == qRgb(0xFF, 0, 0), qPrintable(QStringLiteral("pixel %1,%2").arg(x).arg(y)));
        }
    }
    // Between 8 and 48 black pixels, out of the 128 in those middle rows.
    QVERIFY2(black >= 8 && black <= 48, "a few black marks");

    // The generator's 16-pixel PNG must decode to the same pixels as the ICO.
    const QImage png(QStringLiteral(XHD_MEDIA_DIR "/AppIcon-16.png"));
    QCOMPARE(png.convertToFormat(QImage::Format_ARGB32), icon);
}

// One row per drawn size, the same list as AppIconDrawnSizes.
void TestMediaCatalogue::launcherIcons_data()
{
    QTest::addColumn<int>("size");
    for (const int size : {32, 48, 64, 128, 256})
        QTest::addRow("%dx%d", size, size) << size;
}

// The face of the 16-pixel icon drawn for each size: a red field, black marks
// across the same middle rows, and smooth edges that a blown-up copy of the
// 16 pixels would not have.
void TestMediaCatalogue::launcherIcons()
{
    QFETCH(int, size);
    const QString path = QStringLiteral(XHD_MEDIA_DIR "/AppIcon-%1.png").arg(size);
    const QImage icon = QImage(path).convertToFormat(QImage::Format_ARGB32);
    QVERIFY2(!icon.isNull(), qPrintable(path));
    QCOMPARE(icon.size(), QSize(size, size));
    int red = 0;
    int dark = 0;
    int between = 0;
    QRect marks;
    for (int y = 0; y < size; ++y) {
        for (int x = 0; x < size; ++x) {
            const QRgb p = icon.pixel(x, y);
            QCOMPARE(qAlpha(p), 255);
            // Green and blue must match, as they do in pure red, black and any blend of the two.
            QCOMPARE(qGreen(p), qBlue(p));
            if (p == qRgb(0xFF, 0, 0)) {
                ++red;
            } else {
                // Grows the bounding box of every non-red pixel, starting from the null rectangle.
                marks |= QRect(x, y, 1, 1);
                // Non-red pixels with red below 0x40 count as black marks; the rest are blended
                // edge pixels.
                if (qRed(p) < 0x40)
                    ++dark;
                else
                    ++between;
            }
        }
    }
    // At 32 pixels: more than 768 of 1024 must be red, more than 20 dark, and at least one in
    // between.
    QVERIFY2(red > size * size * 3 / 4, "mostly the red field");
    QVERIFY2(dark > size * size / 50, "black marks");
    QVERIFY2(between > 0, "smooth edges, drawn for the size");
    // The 16-pixel icon marks rows 5 to 11 and columns 2 to 13.
    const double unit = size / 16.0;
    QVERIFY2(marks.top() >= 4 * unit && marks.bottom() < 13 * unit,
             qPrintable(QStringLiteral("rows %1 to %2").arg(marks.top()).arg(marks.bottom())));
    QVERIFY2(marks.left() >= 1 * unit && marks.right() < 15 * unit,
             qPrintable(QStringLiteral("columns %1 to %2").arg(marks.left()).arg(marks.right())));
    // Marks must be centred across to within one unit: at 32 the middle is 15.5, so their midpoint
    // must lie from 13.5 to 17.5.
    QVERIFY(qAbs((marks.left() + marks.right()) / 2.0 - (size - 1) / 2.0) <= unit);
}

// 16, the size titleBarIcon supplies, plus each drawn size.
void TestMediaCatalogue::windowIcon_data()
{
    QTest::addColumn<int>("size");
    for (const int size : {16, 32, 48, 64, 128, 256})
        QTest::addRow("%dx%d", size, size) << size;
}

// A window's icon holds each picture the desktop gets, at its own size: task
// bars and switchers pick one and would blur a scaled copy.
void TestMediaCatalogue::windowIcon()
{
    QFETCH(int, size);
    const QIcon icon = media::appIcon();
    // Each size must be one the icon holds itself, not one it would scale to.
    QVERIFY(icon.availableSizes().contains(QSize(size, size)));
    const QImage drawn(QStringLiteral(XHD_MEDIA_DIR "/AppIcon-%1.png").arg(size));
    QVERIFY(!drawn.isNull());
    // The icon's pixmap at that size must match the generator's PNG pixel for pixel.
    QCOMPARE(icon.pixmap(QSize(size, size)).toImage().convertToFormat(QImage::Format_ARGB32),
             drawn.convertToFormat(QImage::Format_ARGB32));
}

QTEST_MAIN(TestMediaCatalogue)
#include "tst_mediacatalogue.moc"
