#include "game/picturecost.h"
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
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, "jpeg");
    writer.setProgressiveScanWrite(progressive);
    writer.write(image);
    return bytes;
}

} // namespace

// What a picture may cost before it is shown, read from its header alone:
// the bounds sit where the comments in picturecost.h put them.
class tst_PictureCost : public QObject
{
    Q_OBJECT

private slots:
    void bounds_data();
    void bounds();
};

void tst_PictureCost::bounds_data()
{
    using testpictures::Frame;
    using testpictures::gif;
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QSize>("canvas");
    QTest::addColumn<int>("frames");
    QTest::addColumn<bool>("affordable");

    QTest::newRow("BMP 4096 x 4096") << bmpHeader(4096, 4096) << QSize(4096, 4096) << 1 << true;
    QTest::newRow("BMP 4097 x 4096") << bmpHeader(4097, 4096) << QSize(4097, 4096) << 1 << false;
    QTest::newRow("baseline JPEG 4000 x 3000") << jpeg({4000, 3000}, false) << QSize(4000, 3000) << 1 << true;
    QTest::newRow("progressive JPEG 4000 x 3000") << jpeg({4000, 3000}, true) << QSize(4000, 3000) << 1 << true;
    // Decoded whole at full size, a progressive JPEG is bounded like a BMP.
    QTest::newRow("progressive JPEG 4100 x 4100") << jpeg({4100, 4100}, true) << QSize(4100, 4100) << 1 << false;
    QTest::newRow("baseline JPEG 4100 x 4100") << jpeg({4100, 4100}, false) << QSize(4100, 4100) << 1 << true;

    const QRect dot(0, 0, 1, 1);
    QTest::newRow("GIF 2048 x 2048") << gif({2048, 2048}, {{dot, 1}}, 10) << QSize(2048, 2048) << 1 << true;
    QTest::newRow("GIF 2049 x 2048") << gif({2049, 2048}, {{dot, 1}}, 10) << QSize(2049, 2048) << 1 << false;
    QTest::newRow("GIF 5800 x 5700, one dot") << testpictures::hugeScreenGif() << QSize(5800, 5700) << 1 << false;
    // The decoder grows its canvas to hold a frame past the screen's edge.
    QTest::newRow("GIF frame far past a small screen")
        << gif({10, 10}, {{QRect(3000, 3000, 10, 10), 1}}, 10) << QSize(3010, 3010) << 1 << false;
    // One pass of an animation is decoded once, 2^28 full-size pixels at most.
    QList<Frame> dots(64, Frame{dot, 1});
    QTest::newRow("64 frames on 2048 x 2048") << gif({2048, 2048}, dots, 10) << QSize(2048, 2048) << 64 << true;
    dots.append(Frame{dot, 2});
    QTest::newRow("65 frames on 2048 x 2048") << gif({2048, 2048}, dots, 10) << QSize(2048, 2048) << 65 << false;
    // Kept at 80 x 80, 32 MiB hold 1310 frames.
    QList<Frame> small(1310, Frame{QRect(0, 0, 8, 8), 1});
    QTest::newRow("1310 frames of 8 x 8") << gif({8, 8}, small, 10) << QSize(8, 8) << 1310 << true;
    small.append(Frame{QRect(0, 0, 8, 8), 2});
    QTest::newRow("1311 frames of 8 x 8") << gif({8, 8}, small, 10) << QSize(8, 8) << 1311 << false;
}

void tst_PictureCost::bounds()
{
    QFETCH(QByteArray, bytes);
    QFETCH(QSize, canvas);
    QFETCH(int, frames);
    QFETCH(bool, affordable);

    const std::optional<picturecost::Measure> picture = picturecost::measure(bytes);
    QVERIFY(picture);
    QCOMPARE(picture->canvas, canvas);
    QCOMPARE(picture->frames, frames);
    QCOMPARE(picturecost::affordable(*picture, {80, 80}), affordable);
}

QTEST_MAIN(tst_PictureCost)
#include "tst_picturecost.moc"
