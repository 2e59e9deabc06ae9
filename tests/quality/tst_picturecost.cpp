#include "picture/picturecost.h"
#include "tests/quality/testpictures.h"

#include <QBuffer>
#include <QImageWriter>
#include <QTest>

namespace {

// A BMP header claiming a size, with no pixels after it: enough to be measured.
QByteArray bmpHeader(int width, int height)
{
    QByteArray b("BM");
    auto put32 = [&b](quint32 v) {
        for (int i = 0; i < 4; ++i)
            b.append(char((v >> (8 * i)) & 0xFF));
    };
    put32(54 + quint32(width) * 3 * quint32(height)); // file size
    put32(0);
    put32(54);         // pixels start
    put32(40);         // info header size
    put32(quint32(width));
    put32(quint32(height));
    b.append("\x01\x00\x18\x00", 4); // one plane, 24 bits
    put32(0);                        // no compression
    for (int i = 0; i < 5; ++i)
        put32(0);
    return b;
}

QByteArray jpeg(QSize size, bool progressive)
{
    QImage image(size, QImage::Format_RGB32);
    image.fill(Qt::darkCyan);
    return testpictures::encoded(image, "jpeg", progressive);
}

// A small JPEG whose frame header claims `size`: enough to be measured.
QByteArray claiming(QByteArray jpeg, QSize size)
{
    qsizetype frame = jpeg.indexOf("\xff\xc2");
    if (frame < 0)
        frame = jpeg.indexOf("\xff\xc0");
    jpeg[frame + 5] = char(size.height() >> 8);
    jpeg[frame + 6] = char(size.height() & 0xFF);
    jpeg[frame + 7] = char(size.width() >> 8);
    jpeg[frame + 8] = char(size.width() & 0xFF);
    return jpeg;
}

// A PNG's signature and header claiming a size, nothing more.
QByteArray pngHeader(quint32 width, quint32 height)
{
    QByteArray ihdr;
    testpictures::appendBigEndian(ihdr, width);
    testpictures::appendBigEndian(ihdr, height);
    ihdr += QByteArray("\x08\x06\x00\x00\x00", 5); // 8-bit RGBA, not interlaced
    return QByteArray("\x89PNG\r\n\x1a\n", 8) + testpictures::pngChunk("IHDR", ihdr);
}

} // namespace

using picturecost::Verdict;

// What a picture may cost before it is shown, read from its header alone:
// the bounds sit where the comments in picturecost.h put them.
class tst_PictureCost : public QObject
{
    Q_OBJECT

private slots:
    void bounds_data();
    void bounds();
    void otherFormats_data();
    void otherFormats();
};

void tst_PictureCost::bounds_data()
{
    using testpictures::Frame;
    using testpictures::gif;
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QSize>("canvas");
    QTest::addColumn<int>("frames");
    QTest::addColumn<int>("scans");
    QTest::addColumn<Verdict>("verdict");

    // Decoded at full size, 32 bits a pixel: 48 MiB at most.
    QTest::newRow("BMP 4096 x 3072") << bmpHeader(4096, 3072) << QSize(4096, 3072) << 1 << 1 << Verdict::Affordable;
    QTest::newRow("BMP 4096 x 3073") << bmpHeader(4096, 3073) << QSize(4096, 3073) << 1 << 1 << Verdict::TooLarge;
    QTest::newRow("BMP 4096 x 4096") << bmpHeader(4096, 4096) << QSize(4096, 4096) << 1 << 1 << Verdict::TooLarge;
    // 8 bits a pixel cost a quarter.
    QTest::newRow("run-length BMP 4096 x 4096")
        << testpictures::runLengthBmp({4096, 4096}) << QSize(4096, 4096) << 1 << 1 << Verdict::Affordable;
    // Decoders refuse more than 4096 x 4096 pixels at any depth.
    QTest::newRow("run-length BMP 4097 x 4096")
        << testpictures::runLengthBmp({4097, 4096}) << QSize(4097, 4096) << 1 << 1 << Verdict::TooLarge;
    // A JPEG decoded in one pass is shrunk as it comes: only its pixels count,
    // 2^26 at most.
    QTest::newRow("baseline JPEG 4000 x 3000") << jpeg({4000, 3000}, false) << QSize(4000, 3000) << 1 << 1
                                               << Verdict::Affordable;
    const QByteArray small444 = testpictures::photo({64, 64}, false, false);
    QTest::newRow("baseline JPEG claiming 8192 x 8192")
        << claiming(small444, {8192, 8192}) << QSize(8192, 8192) << 1 << 1 << Verdict::Affordable;
    QTest::newRow("baseline JPEG claiming 8193 x 8192")
        << claiming(small444, {8193, 8192}) << QSize(8193, 8192) << 1 << 1 << Verdict::TooLarge;
    // Progressive, libjpeg keeps 16 bits a sample of the whole picture: a
    // 50-megapixel photo without chroma subsampling fits, 300 MiB at most.
    const QByteArray progressive444 = testpictures::photo({64, 64}, true, false);
    const int progressiveScans = int(progressive444.count("\xff\xda"));
    QTest::newRow("progressive JPEG 4:4:4 claiming 8192 x 6400, 300 MiB")
        << claiming(progressive444, {8192, 6400}) << QSize(8192, 6400) << 1 << progressiveScans
        << Verdict::Affordable;
    QTest::newRow("progressive JPEG 4:4:4 claiming 8200 x 6400")
        << claiming(progressive444, {8200, 6400}) << QSize(8200, 6400) << 1 << progressiveScans
        << Verdict::TooLarge;
    // Subsampled, the same pixels keep half of that.
    const QByteArray progressive420 = testpictures::photo({64, 64}, true, true);
    QTest::newRow("progressive JPEG 4:2:0 claiming 8192 x 8192")
        << claiming(progressive420, {8192, 8192}) << QSize(8192, 8192) << 1
        << int(progressive420.count("\xff\xda")) << Verdict::Affordable;
    // A frame whose first scan holds fewer colours than it has is kept whole
    // as well: 384 MiB here, 96 MiB at a quarter of the pixels.
    QTest::newRow("JPEG 8192 x 8192, first scan of one colour in three")
        << testpictures::separateScansJpeg({8192, 8192}) << QSize(8192, 8192) << 1 << 1 << Verdict::TooLarge;
    QTest::newRow("JPEG 4096 x 4096, first scan of one colour in three")
        << testpictures::separateScansJpeg({4096, 4096}) << QSize(4096, 4096) << 1 << 1 << Verdict::Affordable;
    // A stray byte before the frame header is skipped, as the decoder does,
    // and every scan after it counted.
    QTest::newRow("progressive JPEG, stray byte before its frame")
        << testpictures::strayByteJpeg({5200, 5200}) << QSize(5200, 5200) << 1 << 6 << Verdict::Affordable;
    // A PNG is shrunk row by row too; libpng holds rows of up to 8 bytes a pixel.
    QTest::newRow("PNG 8192 x 8192") << pngHeader(8192, 8192) << QSize(8192, 8192) << 1 << 1 << Verdict::Affordable;
    QTest::newRow("PNG 8192 x 8193") << pngHeader(8192, 8193) << QSize(8192, 8193) << 1 << 1 << Verdict::TooLarge;
    QTest::newRow("PNG 2000000 x 1") << pngHeader(2'000'000, 1) << QSize(2'000'000, 1) << 1 << 1
                                     << Verdict::Affordable;
    QTest::newRow("PNG 3000000 x 1") << pngHeader(3'000'000, 1) << QSize(3'000'000, 1) << 1 << 1
                                     << Verdict::TooLarge;
    // Every scan is a pass over the whole picture: 2^32 pixels of passes at most.
    QTest::newRow("JPEG 1024 x 1024, 4096 scans")
        << testpictures::scanBombJpeg({1024, 1024}, 4096) << QSize(1024, 1024) << 1 << 4096 << Verdict::Affordable;
    QTest::newRow("JPEG 1024 x 1024, 4097 scans")
        << testpictures::scanBombJpeg({1024, 1024}, 4097) << QSize(1024, 1024) << 1 << 4097 << Verdict::TooCostly;
    QTest::newRow("JPEG 4096 x 4096, 3000 scans")
        << testpictures::scanBombJpeg({4096, 4096}, 3000) << QSize(4096, 4096) << 1 << 3000 << Verdict::TooCostly;

    const QRect dot(0, 0, 1, 1);
    QTest::newRow("GIF 2048 x 2048") << gif({2048, 2048}, {{dot, 1}}, 10) << QSize(2048, 2048) << 1 << 1
                                     << Verdict::Affordable;
    QTest::newRow("GIF 2049 x 2048") << gif({2049, 2048}, {{dot, 1}}, 10) << QSize(2049, 2048) << 1 << 1
                                     << Verdict::TooLarge;
    QTest::newRow("GIF 5800 x 5700, one dot") << testpictures::hugeScreenGif() << QSize(5800, 5700) << 1 << 1
                                              << Verdict::TooLarge;
    // The decoder grows its canvas to hold a frame past the screen's edge.
    QTest::newRow("GIF frame far past a small screen")
        << gif({10, 10}, {{QRect(3000, 3000, 10, 10), 1}}, 10) << QSize(3010, 3010) << 1 << 1 << Verdict::TooLarge;
    // One pass of an animation is decoded once, 2^28 full-size pixels at most.
    QList<Frame> dots(64, Frame{dot, 1});
    QTest::newRow("64 frames on 2048 x 2048") << gif({2048, 2048}, dots, 10) << QSize(2048, 2048) << 64 << 1
                                              << Verdict::Affordable;
    dots.append(Frame{dot, 2});
    QTest::newRow("65 frames on 2048 x 2048") << gif({2048, 2048}, dots, 10) << QSize(2048, 2048) << 65 << 1
                                              << Verdict::TooLarge;
    // Kept at 80 x 80, 32 MiB hold 1310 frames.
    QList<Frame> small(1310, Frame{QRect(0, 0, 8, 8), 1});
    QTest::newRow("1310 frames of 8 x 8") << gif({8, 8}, small, 10) << QSize(8, 8) << 1310 << 1
                                          << Verdict::Affordable;
    small.append(Frame{QRect(0, 0, 8, 8), 2});
    QTest::newRow("1311 frames of 8 x 8") << gif({8, 8}, small, 10) << QSize(8, 8) << 1311 << 1
                                          << Verdict::TooLarge;
}

void tst_PictureCost::bounds()
{
    QFETCH(QByteArray, bytes);
    QFETCH(QSize, canvas);
    QFETCH(int, frames);
    QFETCH(int, scans);
    QFETCH(Verdict, verdict);

    QBuffer buffer(&bytes);
    QVERIFY(buffer.open(QIODevice::ReadOnly));
    const std::optional<picturecost::Measure> picture = picturecost::measure(buffer);
    QVERIFY(picture);
    QCOMPARE(picture->canvas, canvas);
    QCOMPARE(picture->frames, frames);
    QCOMPARE(picture->scans, scans);
    QCOMPARE(picturecost::verdict(*picture, {80, 80}), verdict);
}

void tst_PictureCost::otherFormats_data()
{
    QTest::addColumn<QByteArray>("bytes");

    QTest::newRow("icon holding a PNG") << testpictures::icoHolding(pngHeader(4096, 4096), 0);
    QTest::newRow("XPM") << testpictures::encoded(testpictures::bands({16, 16}), "xpm");
    QTest::newRow("PPM claiming 60000 x 60000") << QByteArray("P6\n60000 60000\n255\n");
    QTest::newRow("XBM") << QByteArray("#define x_width 32767\n#define x_height 32767\n");
    QTest::newRow("GIF signature cut short") << QByteArray("GIF8");
    QTest::newRow("PNG signature cut short") << QByteArray("\x89PNG\r\n", 6);
    QTest::newRow("nothing") << QByteArray();
}

// Pictures are told by their first bytes; other formats are not measured at all.
void tst_PictureCost::otherFormats()
{
    QFETCH(QByteArray, bytes);

    QBuffer buffer(&bytes);
    QVERIFY(buffer.open(QIODevice::ReadOnly));
    QVERIFY(!picturecost::measure(buffer));
}

QTEST_MAIN(tst_PictureCost)
#include "tst_picturecost.moc"
