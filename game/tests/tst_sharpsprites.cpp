#include "game/spritebox.h"
#include "game/tests/gamefixture.h"
#include "media/catalogue.h"

#include <QImage>
#include <QPainter>
#include <QTest>

namespace {

// The mean difference of two pictures of the same size, per channel.
double meanDifference(const QImage &a, const QImage &b)
{
    double sum = 0;
    for (int y = 0; y < a.height(); ++y)
        for (int x = 0; x < a.width(); ++x) {
            const QRgb p = a.pixel(x, y);
            const QRgb q = b.pixel(x, y);
            sum += qAbs(qRed(p) - qRed(q)) + qAbs(qGreen(p) - qGreen(q)) + qAbs(qBlue(p) - qBlue(q));
        }
    return sum / (3.0 * a.width() * a.height());
}

// A built-in picture's first frame as a box of `side` device pixels would
// show it on the window's pink: fitted whole, smoothly.
QImage fittedOnPink(const char *item, int side, const QColor &ground)
{
    QImage first = QImage::fromData(media::bytes(item), "GIF").convertToFormat(QImage::Format_ARGB32_Premultiplied);
    first = first.scaled(side, side, Qt::KeepAspectRatio, Qt::SmoothTransformation);
    QImage shown(side, side, QImage::Format_ARGB32_Premultiplied);
    shown.fill(ground);
    QPainter painter(&shown);
    painter.drawImage((side - first.width()) / 2, (side - first.height()) / 2, first);
    painter.end();
    return shown.convertToFormat(QImage::Format_RGB32);
}

} // namespace

// Run with QT_SCALE_FACTOR=2: the screen of a person who set their desktop
// to twice the size.
class tst_SharpSprites : public QObject
{
    Q_OBJECT

private slots:
    void drawnForTheScreen_data();
    void drawnForTheScreen();
};

void tst_SharpSprites::drawnForTheScreen_data()
{
    QTest::addColumn<int>("n");
    // The second sprite's small drawing is larger than the box even at 2x,
    // so it never had to be blown up.
    QTest::newRow("图片框1") << 1;
    QTest::newRow("图片框3") << 3;
}

// On a screen of ratio 2 a sprite shows the larger drawing at the box's 160
// device pixels, not the small one blown up.
void tst_SharpSprites::drawnForTheScreen()
{
    QFETCH(int, n);
    GameFixture game;
    QVERIFY(QTest::qWaitForWindowExposed(&game.window));
    QCOMPARE(game.window.devicePixelRatioF(), 2.0);
    auto *sprite = game.control<SpriteBox>(QStringLiteral("图片框%1").arg(n).toUtf8());
    QVERIFY(sprite);
    // Hidden, it keeps its first frame however long the decoding takes; shown
    // while waiting, it could have moved on to a later one.
    QTRY_VERIFY(sprite->hasImage());
    sprite->show();
    const QImage shown = sprite->grab().toImage().convertToFormat(QImage::Format_RGB32);
    QCOMPARE(shown.size(), QSize(160, 160));
    const QColor ground = game.area->palette().color(QPalette::Window);
    const double fromLarge = meanDifference(shown, fittedOnPink(media::sprite(n, 2.0), 160, ground));
    const double fromSmall = meanDifference(shown, fittedOnPink(media::sprite(n, 1.0), 160, ground));
    QVERIFY2(fromLarge < fromSmall, qPrintable(QStringLiteral("%1 from the large drawing, %2 from the small")
                                                   .arg(fromLarge).arg(fromSmall)));
}

QTEST_MAIN(tst_SharpSprites)
#include "tst_sharpsprites.moc"
