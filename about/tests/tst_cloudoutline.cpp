#include "about/cloudoutline.h"

#include <QRect>
#include <QTest>

// The outline must cover its rectangle edge to edge, stay mirror-symmetric so
// the scallops look even, and never bite into the area inside the scallops.
class TestCloudOutline : public QObject
{
    Q_OBJECT

private slots:
    void shape_data();
    void shape();
    void degenerate_data();
    void degenerate();
};

void TestCloudOutline::shape_data()
{
    QTest::addColumn<QSize>("size");
    QTest::addColumn<int>("radius");

    QTest::newRow("about window, odd sides") << QSize(427, 327) << 18;
    QTest::newRow("even square") << QSize(100, 100) << 10;
    QTest::newRow("just two scallops a side") << QSize(48, 48) << 12;
    QTest::newRow("wide strip") << QSize(301, 80) << 9;
}

void TestCloudOutline::shape()
{
    QFETCH(QSize, size);
    QFETCH(int, radius);

    const QRegion outline = cloudOutline(size, radius);
    QCOMPARE(outline.boundingRect(), QRect(QPoint(0, 0), size));

    // Nothing inside the band of scallops is cut away.
    const QRect inner = QRect(QPoint(0, 0), size).adjusted(radius, radius, -radius, -radius);
    QVERIFY(QRegion(inner).subtracted(outline).isEmpty());

    // The corners are rounded off.
    const int w = size.width();
    const int h = size.height();
    for (const QPoint corner : {QPoint(0, 0), QPoint(w - 1, 0), QPoint(0, h - 1), QPoint(w - 1, h - 1)})
        QVERIFY2(!outline.contains(corner), qPrintable(QStringLiteral("corner %1,%2").arg(corner.x()).arg(corner.y())));

    // Mirror-symmetric both ways, pixel for pixel.
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
            const bool in = outline.contains(QPoint(x, y));
            if (in != outline.contains(QPoint(w - 1 - x, y)) || in != outline.contains(QPoint(x, h - 1 - y)))
                QFAIL(qPrintable(QStringLiteral("not symmetric at %1,%2").arg(x).arg(y)));
        }
    }

    // Scalloped, not merely rounded: along the top edge the outline dips
    // between the bumps, so the first row is interrupted more than once.
    int runs = 0;
    for (int x = 0; x < w; ++x) {
        if (outline.contains(QPoint(x, 0)) && !outline.contains(QPoint(x - 1, 0)))
            ++runs;
    }
    QVERIFY2(runs >= 2, qPrintable(QString::number(runs)));
}

void TestCloudOutline::degenerate_data()
{
    QTest::addColumn<QSize>("size");
    QTest::addColumn<int>("radius");
    QTest::addColumn<QRegion>("expected");

    QTest::newRow("empty size") << QSize(0, 0) << 18 << QRegion();
    QTest::newRow("negative size") << QSize(-5, -7) << 18 << QRegion();
    QTest::newRow("too small for scallops") << QSize(40, 200) << 18 << QRegion(0, 0, 40, 200);
    QTest::newRow("zero radius") << QSize(427, 327) << 0 << QRegion(0, 0, 427, 327);
    QTest::newRow("negative radius") << QSize(427, 327) << -3 << QRegion(0, 0, 427, 327);
}

void TestCloudOutline::degenerate()
{
    QFETCH(QSize, size);
    QFETCH(int, radius);
    QFETCH(QRegion, expected);

    QCOMPARE(cloudOutline(size, radius), expected);
}

QTEST_APPLESS_MAIN(TestCloudOutline)
#include "tst_cloudoutline.moc"
