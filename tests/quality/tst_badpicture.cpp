#include "base/convert.h"
#include "base/fonts.h"
#include "game/spritebox.h"
#include "game/tests/gamefixture.h"
#include "media/catalogue.h"

#include <QBuffer>
#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QMouseEvent>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

#include <utility>

namespace {

const QColor Pink = convert::fromBgr(0x00C080FF);
constexpr qint64 MiB = 1024 * 1024;

// Where the first frame's compressed data starts in a GIF and where it ends,
// or -1 for both.
std::pair<qsizetype, qsizetype> firstFrameData(const QByteArray &gif)
{
    auto byte = [&gif](qsizetype i) { return i < gif.size() ? quint8(gif[i]) : 0; };
    qsizetype i = 13;
    if (byte(10) & 0x80)
        i += 3 << ((byte(10) & 7) + 1);
    while (i < gif.size()) {
        if (byte(i) == 0x21) { // extension: label, then sub-blocks up to an empty one
            i += 2;
            while (i < gif.size() && byte(i) != 0)
                i += byte(i) + 1;
            ++i;
        } else if (byte(i) == 0x2C) {
            const quint8 packed = byte(i + 9);
            i += 10;
            if (packed & 0x80)
                i += 3 << ((packed & 7) + 1);
            const qsizetype start = ++i; // past the LZW code size
            while (i < gif.size() && byte(i) != 0)
                i += byte(i) + 1;
            return {start, i};
        } else {
            break;
        }
    }
    return {-1, -1};
}

// One black-and-white frame whose header claims 65535 x 65535 pixels, for the
// screen and for the frame alike: 16 GiB once decoded.
QByteArray hugeHeaderGif()
{
    return QByteArray("GIF89a\xff\xff\xff\xff\x80\x00\x00"
                      "\x00\x00\x00\xff\xff\xff"
                      "\x2c\x00\x00\x00\x00\xff\xff\xff\xff\x00"
                      "\x02\x02\x44\x01\x00\x3b",
                      36);
}

// Noise, so that most of the file is the scan, not the tables.
QByteArray noisyJpeg()
{
    QImage image(64, 64, QImage::Format_RGB32);
    QRandomGenerator noise(7);
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            image.setPixel(x, y, noise.generate() | 0xFF000000);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "JPG", 90);
    return bytes;
}

// Highest resident memory of this process so far.
qint64 peakResidentBytes()
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly | QIODevice::Text))
        return -1;
    const QRegularExpression hwm(QStringLiteral("^VmHWM:\\s+(\\d+) kB"), QRegularExpression::MultilineOption);
    const QRegularExpressionMatch m = hwm.match(QString::fromLatin1(status.readAll()));
    return m.hasMatch() ? m.captured(1).toLongLong() * 1024 : -1;
}

void moveOver(QWidget *widget)
{
    const QPointF local(5, 5);
    QMouseEvent move(QEvent::MouseMove, local, widget->mapToGlobal(local), Qt::NoButton,
                     Qt::NoButton, Qt::NoModifier);
    QCoreApplication::sendEvent(widget, &move);
}

QColor middleOf(const GameFixture &game, const QWidget *sprite)
{
    return game.area->grab().toImage().pixelColor(sprite->geometry().center());
}

// Whether anything but the window colour shows in the sprite's box.
bool showsSomething(const GameFixture &game, const QWidget *sprite)
{
    const QImage shot = game.area->grab(sprite->geometry()).toImage();
    for (int y = 0; y < shot.height(); ++y)
        for (int x = 0; x < shot.width(); ++x)
            if (shot.pixelColor(x, y) != Pink)
                return true;
    return false;
}

} // namespace

// The player's own picture for the first sprite, from whatever file the
// dialog names: the program gives a defined result and keeps working.
class tst_BadPicture : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void ownPicture_data();
    void ownPicture();

private:
    QString path(const QString &name) const { return QDir(m_scratch.path()).filePath(name); }
    bool write(const QString &name, const QByteArray &bytes) const;

    QTemporaryDir m_scratch;
};

bool tst_BadPicture::write(const QString &name, const QByteArray &bytes) const
{
    QFile file(path(name));
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

void tst_BadPicture::initTestCase()
{
    installFontSubstitutes();
    QVERIFY(m_scratch.isValid());
    const QByteArray gif = media::bytes(media::Sprite1);
    const auto [frame, frameEnd] = firstFrameData(gif);
    QVERIFY(frame > 13 && frameEnd > frame + 100);
    const QByteArray jpg = noisyJpeg();
    QVERIFY(jpg.size() > 4000);

    QVERIFY(write(QStringLiteral("valid.gif"), gif));
    QVERIFY(write(QStringLiteral("empty.gif"), {}));
    QVERIFY(write(QStringLiteral("notes.jpg"), "12 strokes, 15 strokes\nnot a picture\n"));
    QVERIFY(write(QStringLiteral("header-only.gif"), gif.left(frame - 1)));
    QVERIFY(write(QStringLiteral("cut-in-frame.gif"), gif.left((frame + frameEnd) / 2)));
    QVERIFY(write(QStringLiteral("header-cut.jpg"), jpg.left(100)));
    QVERIFY(write(QStringLiteral("cut-in-scan.jpg"), jpg.left(jpg.size() * 2 / 3)));
    QVERIFY(write(QStringLiteral("huge-header.gif"), hugeHeaderGif()));
    QVERIFY(QDir(m_scratch.path()).mkdir(QStringLiteral("folder.gif")));
    // Sparse: it takes no room on disk, and must not be read into memory.
    QFile big(path(QStringLiteral("big.bmp")));
    QVERIFY(big.open(QIODevice::WriteOnly));
    QVERIFY(big.resize(300 * MiB));
}

void tst_BadPicture::ownPicture_data()
{
    QTest::addColumn<QString>("file");    // in the scratch folder; empty: the dialog gave no name
    QTest::addColumn<bool>("image");      // hasImage() afterwards
    QTest::addColumn<QString>("warning"); // the line on standard error, empty for none

    const QString noImage = QStringLiteral("is no GIF, JPEG or BMP image");
    const QString unreadable = QStringLiteral("cannot be read");
    QTest::newRow("empty name") << QString() << false << QString();
    QTest::newRow("missing file") << "missing.gif" << false << unreadable;
    QTest::newRow("folder") << "folder.gif" << false << unreadable;
    QTest::newRow("0-byte file") << "empty.gif" << false << QString();
    QTest::newRow("text file") << "notes.jpg" << false << noImage;
    QTest::newRow("GIF cut before its first frame's data") << "header-only.gif" << false << noImage;
    QTest::newRow("JPEG cut inside its header") << "header-cut.jpg" << false << noImage;
    QTest::newRow("GIF claiming 65535 x 65535") << "huge-header.gif" << false << noImage;
    QTest::newRow("300 MiB file") << "big.bmp" << false
                                  << QStringLiteral("is larger than 268435456 bytes");
    // Cut later, what arrived is a picture: its top part shows, as in a browser.
    QTest::newRow("GIF cut inside its first frame") << "cut-in-frame.gif" << true << QString();
    QTest::newRow("JPEG cut inside its scan") << "cut-in-scan.jpg" << true << QString();
}

// After any of these the first sprite still shows when ticked, runs away and
// can be caught, and a good GIF chosen next plays.
void tst_BadPicture::ownPicture()
{
    QFETCH(QString, file);
    QFETCH(bool, image);
    QFETCH(QString, warning);

    GameFixture game;
    QVERIFY(QTest::qWaitForWindowExposed(&game.window));
    auto *sprite = game.control<SpriteBox>("图片框1");
    auto *zx = game.control<QCheckBox>("zx");
    QVERIFY(sprite && zx);
    const qint64 peakBefore = peakResidentBytes();

    game.services.fileNames << (file.isEmpty() ? QString() : path(file));
    if (!warning.isEmpty())
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QRegularExpression::escape(warning)));
    QTest::mouseClick(zx, Qt::LeftButton);
    QCOMPARE(sprite->hasImage(), image);

    QTest::mouseClick(game.control<QCheckBox>("选择框1"), Qt::LeftButton);
    QVERIFY(sprite->isVisible());
    if (image) {
        QTRY_VERIFY(showsSomething(game, sprite));
    } else {
        QTest::qWait(100); // time for a movie to show a frame, were there one
        QVERIFY(!showsSomething(game, sprite));
    }

    game.services.draws = {250, 150};
    moveOver(sprite);
    QCOMPARE(sprite->pos(), QPoint(250, 150));
    QTest::mouseClick(sprite, Qt::LeftButton);
    QCOMPARE(game.services.boxes.size(), 1);
    QCOMPARE(game.services.boxes.first().title, QStringLiteral("我认输，你成功了！！！"));

    // Nothing here may cost more than a few MiB: no file read whole, no
    // picture decoded at the size its header claims.
    const qint64 peakAfter = peakResidentBytes();
    QVERIFY(peakBefore > 0);
    QVERIFY2(peakAfter - peakBefore < 64 * MiB,
             qPrintable(QStringLiteral("peak memory grew by %1 MiB").arg((peakAfter - peakBefore) / MiB)));

    game.services.fileNames << path(QStringLiteral("valid.gif"));
    QTest::mouseClick(zx, Qt::LeftButton);
    QVERIFY(sprite->hasImage());
    QTRY_VERIFY(middleOf(game, sprite) != Pink);
    const QImage first = sprite->grab().toImage();
    QTRY_VERIFY(sprite->grab().toImage() != first); // it animates
}

QTEST_MAIN(tst_BadPicture)
#include "tst_badpicture.moc"
