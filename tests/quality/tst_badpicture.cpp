#include "base/convert.h"
#include "base/fonts.h"
#include "game/frameclock.h"
#include "game/spritebox.h"
#include "game/tests/gamefixture.h"
#include "media/catalogue.h"
#include "picture/picturefile.h"
#include "tests/quality/testpictures.h"
#include "tests/support/loggate.h"
#include "tests/support/processmeter.h"

#include <QBuffer>
#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QMouseEvent>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QElapsedTimer>
#include <QImageReader>
#include <QMainWindow>
#include <QLoggingCategory>
#include <QPainter>
#include <QTemporaryDir>
#include <QTest>
#include <QThreadPool>
#include <QTimer>

#include <QPushButton>
#include <QThread>

#include <atomic>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>
#include <utility>

#include <fcntl.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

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

// The address sanitizer keeps freed memory aside, up to 256 MiB, to catch
// late uses, and the thread sanitizer keeps a shadow of four times what a
// row touches, so under them a row may look that much dearer than it is.
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
constexpr qint64 SanitizerAllowance = 256 * MiB;
#else
constexpr qint64 SanitizerAllowance = 0;
#endif
// A worker may go on a little past its budget before it next looks.
constexpr qint64 CpuAllowanceNs = 500'000'000;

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

// The decoders' lines: a picture's worker is held at the JPEG decoder's
// first warning, which it gives for a stray byte before a marker.
constexpr char DecoderLines[] = "xhd.picture.decoder";

// The file dialog of FakeServices, with something done to the chosen file
// after the dialog has closed and before the game reads it.
class ChangingServices : public FakeServices
{
public:
    QString openFileName(QWidget *parent, const QString &filter) override
    {
        const QString name = FakeServices::openFileName(parent, filter);
        if (afterDialog)
            afterDialog(name);
        return name;
    }

    std::function<void(const QString &)> afterDialog;
};

// After a while opens `path` for writing now and then, so that a reader
// blocked on a pipe there gets its writer and the test ends in a failure, a
// read that took seconds, rather than a hang.
class PipeWriter
{
public:
    static constexpr int FirstAfterMs = 3000;

    explicit PipeWriter(const QString &path)
        : m_thread([this, name = QFile::encodeName(path)] {
              for (int waited = 0; waited < FirstAfterMs && !m_stop; waited += 10)
                  std::this_thread::sleep_for(std::chrono::milliseconds(10));
              while (!m_stop) {
                  const int fd = ::open(name.constData(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
                  if (fd >= 0)
                      ::close(fd);
                  std::this_thread::sleep_for(std::chrono::milliseconds(10));
              }
          })
    {
    }
    ~PipeWriter()
    {
        m_stop = true;
        m_thread.join();
    }

private:
    std::atomic_bool m_stop = false;
    std::thread m_thread;
};

// The player's own picture for the first sprite, from whatever file the
// dialog names: the program gives a defined result and keeps working.
class tst_BadPicture : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void ownPicture_data();
    void ownPicture();
    void reportedGifsAreSmall();
    void largeAnimationPlays();
    void loopCounts_data();
    void loopCounts();
    void windowAnswersWhileAPictureDecodes();
    void abandonedWhileDecoding_data();
    void abandonedWhileDecoding();
    void fileSwappedForPipe();
    void nameFlipsBetweenFileAndPipe();
    void namesEscaped_data();
    void namesEscaped();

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
    QVERIFY(write(QStringLiteral("huge-screen.gif"), testpictures::hugeScreenGif()));
    QVERIFY(write(QStringLiteral("huge-frames.gif"), testpictures::hugeFramesGif()));
    // Each frame within the bound for an animation, but 65 of them.
    QVERIFY(write(QStringLiteral("long-large.gif"), testpictures::fullFrames({2048, 2048}, 65, 10)));
    QVERIFY(write(QStringLiteral("photo.jpg"), testpictures::photoJpeg({4000, 3000})));
    QByteArray stray = jpg;
    QVERIFY(write(QStringLiteral("stray-before-scan.jpg"), stray.insert(stray.indexOf("\xff\xda"), '\0')));
    QVERIFY(QDir(m_scratch.path()).mkdir(QStringLiteral("folder.gif")));
    // Sparse: it takes no room on disk, and must not be read into memory.
    QFile big(path(QStringLiteral("big.bmp")));
    QVERIFY(big.open(QIODevice::WriteOnly));
    QVERIFY(big.resize(300 * MiB));
    // Pictures that cost their decoder far more than their files: scans that
    // each pass over the whole picture, a stray byte that hides how a JPEG is
    // decoded, 4096 x 4096 pixels in a few KB, and an XPM whose name says JPEG.
    QVERIFY(write(QStringLiteral("scan-bomb.jpg"), testpictures::scanBombJpeg({4096, 4096}, 3000)));
    QVERIFY(write(QStringLiteral("stray-byte.jpg"), testpictures::strayByteJpeg({8000, 8000})));
    QVERIFY(write(QStringLiteral("run-length.bmp"), testpictures::runLengthBmp({4096, 4096})));
    QVERIFY(write(QStringLiteral("large.png"), testpictures::encoded(testpictures::bands({4096, 4096}), "png")));
    QVERIFY(write(QStringLiteral("xpm-inside.jpg"), testpictures::encoded(testpictures::bands({512, 512}), "xpm")));
    QFile zeros(path(QStringLiteral("zeros.jpg")));
    QVERIFY(zeros.open(QIODevice::WriteOnly));
    QVERIFY(zeros.resize(200 * MiB));
    // What decoders read besides the pixels: text, comments and profiles,
    // many times the picture; and formats the program does not show, one of
    // them a PNG inside an icon that lies about its size.
    const QByteArray texts = testpictures::textChunksPng(20, 7'900'000);
    QVERIFY(write(QStringLiteral("text-chunks.png"), texts));
    QVERIFY(write(QStringLiteral("comments.jpg"), testpictures::stuffedJpeg(jpg, 600, 0xFE)));
    QVERIFY(write(QStringLiteral("profiles.jpg"), testpictures::stuffedJpeg(jpg, 800, 0xE2)));
    QVERIFY(write(QStringLiteral("exif.jpg"), testpictures::stuffedJpeg(jpg, 400, 0xE1)));
    QVERIFY(write(QStringLiteral("separate-scans.jpg"), testpictures::separateScansJpeg({8192, 8192})));
    QVERIFY(write(QStringLiteral("text-chunks.ico"), testpictures::icoHolding(texts, 64)));
    QVERIFY(write(QStringLiteral("understated.ico"),
                  testpictures::icoHolding(testpictures::encoded(testpictures::bands({4096, 4096}), "png"), 0)));
    QVERIFY(write(QStringLiteral("huge.ppm"), "P6\n60000 60000\n255\n"));
    QVERIFY(write(QStringLiteral("huge.xbm"), "#define x_width 32767\n#define x_height 32767\nstatic char x_bits[] = {\n"));
}

void tst_BadPicture::ownPicture_data()
{
    QTest::addColumn<QString>("file");    // in the scratch folder, or a path of its own; empty: no name
    QTest::addColumn<bool>("image");      // hasImage() afterwards
    QTest::addColumn<QString>("warning"); // the line on standard error, empty for none
    QTest::addColumn<int>("boundMiB");    // what the whole load may add to the peak of resident memory

    const QString notShown = QStringLiteral("is not a picture the program shows (GIF, JPEG, BMP or PNG)");
    QTest::newRow("empty name") << QString() << false << QString() << 64;
    QTest::newRow("missing file") << "missing.gif" << false
                                  << QStringLiteral("cannot be read: No such file or directory") << 64;
    QTest::newRow("folder") << "folder.gif" << false << QStringLiteral("cannot be read: not a regular file") << 64;
    QTest::newRow("0-byte file") << "empty.gif" << false << QString() << 64;
    QTest::newRow("text file") << "notes.jpg" << false << notShown << 64;
    // A file under /proc says it holds nothing, and has lines to read.
    QTest::newRow("file under /proc") << "/proc/self/status" << false << notShown << 64;
    QTest::newRow("GIF cut before its first frame's data")
        << "header-only.gif" << false << QStringLiteral("is cut short before its first frame") << 64;
    QTest::newRow("JPEG cut inside its header")
        << "header-cut.jpg" << false << QStringLiteral("is a JPEG picture cut short before its size") << 64;
    // Read from its start only, a file of zeros is no picture whatever its name.
    QTest::newRow("200 MiB of zeros named .jpg") << "zeros.jpg" << false << notShown << 64;
    QTest::newRow("300 MiB file") << "big.bmp" << false << QStringLiteral("is larger than 268435456 bytes and is not read") << 64;
    // Formats the program does not show, however cheap their headers look.
    QTest::newRow("XPM named .jpg") << "xpm-inside.jpg" << false << notShown << 64;
    QTest::newRow("PPM claiming 60000 x 60000") << "huge.ppm" << false << notShown << 64;
    QTest::newRow("XBM claiming 32767 x 32767") << "huge.xbm" << false << notShown << 64;
    QTest::newRow("icon holding a PNG of 20 text chunks") << "text-chunks.ico" << false << notShown << 64;
    QTest::newRow("icon saying 256 x 256, holding 4096 x 4096") << "understated.ico" << false << notShown << 64;
    // Pictures that would cost hundreds of MiB, or seconds of a core for each
    // pass, show as nothing at all.
    QTest::newRow("GIF claiming 65535 x 65535")
        << "huge-header.gif" << false << QStringLiteral("is too large to show (65535 x 65535 pixels, 1 frame)") << 64;
    QTest::newRow("68-byte GIF with a 5800 x 5700 screen")
        << "huge-screen.gif" << false << QStringLiteral("is too large to show (5800 x 5700 pixels, 1 frame)") << 64;
    QTest::newRow("GIF of 30 frames of 5600 x 5600")
        << "huge-frames.gif" << false << QStringLiteral("is too large to show (5600 x 5600 pixels, 30 frames)") << 64;
    QTest::newRow("GIF of 65 frames of 2048 x 2048")
        << "long-large.gif" << false << QStringLiteral("is too large to show (2048 x 2048 pixels, 65 frames)") << 64;
    QTest::newRow("JPEG of 3000 scans over 4096 x 4096")
        << "scan-bomb.jpg" << false
        << QStringLiteral("is too costly to decode (4096 x 4096 pixels, 1 frame, 3000 scans)") << 64;
    // Three colours in a frame whose first scan holds one: every coefficient
    // of 8192 x 8192 pixels would be kept, 384 MiB.
    QTest::newRow("JPEG of 8192 x 8192, cut after its first scan of one colour")
        << "separate-scans.jpg" << false << QStringLiteral("is too large to show (8192 x 8192 pixels, 1 frame)") << 64;
    // What a sprite does not show is passed over, never gathered.
    QTest::newRow("PNG with 20 text chunks of 7.9 MB") << "text-chunks.png" << true << QString() << 64;
    QTest::newRow("JPEG with 600 comments of 64 KiB") << "comments.jpg" << true << QString() << 64;
    QTest::newRow("JPEG with 800 ICC profile segments") << "profiles.jpg" << true << QString() << 64;
    QTest::newRow("JPEG with 400 EXIF segments") << "exif.jpg" << true << QString() << 64;
    // Cut later, what arrived is a picture: its top part shows, as in a browser.
    QTest::newRow("GIF cut inside its first frame") << "cut-in-frame.gif" << true << QString() << 64;
    QTest::newRow("JPEG cut inside its scan") << "cut-in-scan.jpg" << true << QString() << 64;
    // A photo is decoded at the size the box shows it.
    QTest::newRow("4000 x 3000 JPEG photo") << "photo.jpg" << true << QString() << 64;
    // Progressive, grey: 128 MB of coefficients, within a photo's bound.
    QTest::newRow("progressive JPEG of 8000 x 8000, stray byte before its frame")
        << "stray-byte.jpg" << true << QString() << 300;
    // Row by row, shrunk on the way: never the picture at full size.
    QTest::newRow("PNG of 4096 x 4096 in full colour") << "large.png" << true << QString() << 64;
    // In 8 bits a pixel, thinned before it is smoothed: never 32 bits at full size.
    QTest::newRow("run-length BMP of 4096 x 4096") << "run-length.bmp" << true << QString() << 64;
}

// After any of these the first sprite still shows when ticked, runs away and
// can be caught, and a good GIF chosen next plays.
void tst_BadPicture::ownPicture()
{
    QFETCH(QString, file);
    QFETCH(bool, image);
    QFETCH(QString, warning);
    QFETCH(int, boundMiB);

    GameFixture game;
    QVERIFY(QTest::qWaitForWindowExposed(&game.window));
    auto *sprite = game.control<SpriteBox>("图片框1");
    auto *zx = game.control<QCheckBox>("zx");
    QVERIFY(sprite && zx);
    QVERIFY(processmeter::resetPeak());
    const qint64 before = processmeter::residentBytes("VmRSS");
    const qint64 cpuBefore = processmeter::cpuNs();

    game.services.fileNames << (file.isEmpty() || file.startsWith(QLatin1Char('/')) ? file : path(file));
    if (!warning.isEmpty())
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QRegularExpression::escape(warning) + QLatin1Char('$')));
    QTest::mouseClick(zx, Qt::LeftButton);
    QTRY_VERIFY_WITH_TIMEOUT(sprite->content() != SpriteBox::Content::Loading, 20000);
    QThreadPool::globalInstance()->waitForDone();
    const qint64 cpu = processmeter::cpuNs() - cpuBefore;
    const qint64 peak = processmeter::residentBytes("VmHWM") - before;
    qInfo("%s: %s, %.2f s of a processor, peak +%.1f MiB", QTest::currentDataTag(),
          sprite->hasImage() ? "shows" : "refused", double(cpu) / 1e9, double(peak) / MiB);
    QCOMPARE(sprite->hasImage(), image);
    QVERIFY2(cpu < picturejob::BudgetNs + CpuAllowanceNs, qPrintable(QStringLiteral("%1 ms").arg(cpu / 1'000'000)));
    QVERIFY2(peak < boundMiB * MiB + SanitizerAllowance,
             qPrintable(QStringLiteral("peak memory grew by %1 MiB").arg(peak / MiB)));

    QTest::mouseClick(game.control<QCheckBox>("选择框1"), Qt::LeftButton);
    QVERIFY(sprite->isVisible());
    if (image) {
        QTRY_VERIFY(showsSomething(game, sprite));
    } else {
        QTest::qWait(100); // time for a frame to show, were there one
        QVERIFY(!showsSomething(game, sprite));
    }

    game.services.draws = {250, 150};
    moveOver(sprite);
    QCOMPARE(sprite->pos(), QPoint(250, 150));
    QTest::mouseClick(sprite, Qt::LeftButton);
    QCOMPARE(game.services.boxes.size(), 1);
    QCOMPARE(game.services.boxes.first().title, QStringLiteral("我认输，你成功了！！！"));

    game.services.fileNames << path(QStringLiteral("valid.gif"));
    QTest::mouseClick(zx, Qt::LeftButton);
    QTRY_VERIFY(sprite->hasImage());
    QTRY_VERIFY(middleOf(game, sprite) != Pink);
    const QImage first = sprite->grab().toImage();
    QTRY_VERIFY(sprite->grab().toImage() != first); // it animates
}

// The two pictures of the bug report are turned down from their headers: the
// sizes they claim are never allocated, no frame of them is decoded.
void tst_BadPicture::reportedGifsAreSmall()
{
    QCOMPARE(testpictures::hugeScreenGif().size(), 68);
    const QByteArray frames = testpictures::hugeFramesGif();
    QVERIFY2(frames.size() > 600 * 1000 && frames.size() < 700 * 1000, QByteArray::number(frames.size()));
    // The same bytes decode, given the memory: they are pictures, not garbage.
    QBuffer buffer;
    buffer.setData(testpictures::fullFrames({560, 560}, 3, 10));
    QImageReader reader(&buffer);
    QCOMPARE(reader.imageCount(), 3);
    QCOMPARE(reader.read().pixelColor(559, 559), QColor(Qt::red));
    QCOMPARE(reader.read().pixelColor(0, 0), QColor(Qt::green));
}

// An animation within the bounds is decoded away from the window's thread
// and plays all its frames, each colour in turn.
void tst_BadPicture::largeAnimationPlays()
{
    QVERIFY(write(QStringLiteral("large.gif"), testpictures::fullFrames({1600, 1200}, 4, 5)));
    GameFixture game;
    QVERIFY(QTest::qWaitForWindowExposed(&game.window));
    auto *sprite = game.control<SpriteBox>("图片框1");
    sprite->show();
    game.services.fileNames << path(QStringLiteral("large.gif"));
    game.area->ownPicture();
    QTRY_VERIFY(sprite->hasImage());
    QCOMPARE(middleOf(game, sprite), QColor(Qt::red));
    QTRY_COMPARE(middleOf(game, sprite), QColor(Qt::green));
    QTRY_COMPARE(middleOf(game, sprite), QColor(Qt::red));
    // Fitted whole, aspect kept: 4:3 in an 80 x 80 box leaves bands above and below.
    const QPoint top = sprite->geometry().topLeft();
    QCOMPARE(game.area->grab().toImage().pixelColor(top + QPoint(40, 2)), Pink);
}

void tst_BadPicture::loopCounts_data()
{
    QTest::addColumn<QByteArray>("gif");
    QTest::addColumn<int>("frames");
    QTest::addColumn<int>("passes"); // 0: forever

    const QList<testpictures::Frame> three{{QRect(0, 0, 8, 8), 1}, {QRect(0, 0, 8, 8), 2}, {QRect(0, 0, 8, 8), 3}};
    QTest::newRow("third sprite: 1000 loops") << media::bytes(media::Sprite3) << 12 << 1001;
    QTest::newRow("first sprite: forever") << media::bytes(media::Sprite1) << 14 << 0;
    QTest::newRow("second sprite: forever") << media::bytes(media::Sprite2) << 5 << 0;
    QTest::newRow("no loop block: one pass") << testpictures::gif({8, 8}, three, 5, -1) << 3 << 1;
    QTest::newRow("loop count 2") << testpictures::gif({8, 8}, three, 5, 2) << 3 << 3;
}

// Passes as the toolkit's own player counts them: the first, then as many as
// the loop count says. The frame timer is fired at once rather than waited for.
void tst_BadPicture::loopCounts()
{
    QFETCH(QByteArray, gif);
    QFETCH(int, frames);
    QFETCH(int, passes);

    QWidget window;
    auto *sprite = new SpriteBox(&window);
    sprite->resize(80, 80);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    sprite->setPicture(gif);
    // Every frame decoded and handed over, the first frame and then the
    // others; posted events only, so no frame timer fires by itself.
    for (int step = 0; step < 2; ++step) {
        QThreadPool::globalInstance()->waitForDone();
        QCoreApplication::sendPostedEvents();
    }
    QVERIFY(sprite->hasImage());
    auto *timer = FrameClock::shared().findChild<QTimer *>();
    QVERIFY(timer && timer->isActive());

    const int ticks = (passes ? passes : 2000) * frames;
    for (int i = 0; i < ticks; ++i) {
        QVERIFY2(timer->isActive(), qPrintable(QStringLiteral("stopped after %1 ticks").arg(i)));
        QMetaObject::invokeMethod(timer, "timeout");
    }
    QCOMPARE(timer->isActive(), passes == 0);
    // A finished animation stays finished when its box shows again.
    sprite->hide();
    sprite->show();
    QCOMPARE(timer->isActive(), passes == 0);
}

// While the worker is held in the middle of a decode, the window answers:
// the selection shows and hides sprites, the game starts and 重选精灵 brings
// the panel back. The picture shows once the worker goes on.
void tst_BadPicture::windowAnswersWhileAPictureDecodes()
{
    GameFixture game;
    QVERIFY(QTest::qWaitForWindowExposed(&game.window));
    auto *sprite = game.control<SpriteBox>("图片框1");
    QTest::mouseClick(game.control<QCheckBox>("选择框1"), Qt::LeftButton);
    QVERIFY(sprite->isVisible());

    LogGate gate(DecoderLines);
    game.services.fileNames << path(QStringLiteral("stray-before-scan.jpg"));
    QTest::mouseClick(game.control<QCheckBox>("zx"), Qt::LeftButton);
    QVERIFY(gate.waitUntilReached());
    QCOMPARE(sprite->content(), SpriteBox::Content::Loading);

    auto *tick2 = game.control<QCheckBox>("选择框2");
    QTest::mouseClick(tick2, Qt::LeftButton);
    QVERIFY(game.control("图片框2")->isVisible());
    QTest::mouseClick(tick2, Qt::LeftButton);
    QVERIFY(!game.control("图片框2")->isVisible());
    QTest::mouseClick(game.control<QPushButton>("按钮1"), Qt::LeftButton);
    QVERIFY(!game.control("分组框1")->isVisible());
    QTest::mouseClick(game.control<QPushButton>("按钮2"), Qt::LeftButton);
    QVERIFY(game.control("分组框1")->isVisible());
    QCOMPARE(game.services.tunes.size(), 2);
    QCOMPARE(sprite->content(), SpriteBox::Content::Loading);

    gate.open();
    QTRY_VERIFY(sprite->hasImage());
    QTRY_VERIFY(showsSomething(game, sprite));
    QVERIFY(!LogGate::reachedOnWindowThread());
    QVERIFY(!LogGate::timedOut());
}

void tst_BadPicture::abandonedWhileDecoding_data()
{
    QTest::addColumn<bool>("windowCloses"); // else another picture is chosen
    QTest::newRow("another picture chosen") << false;
    QTest::newRow("window closed") << true;
}

// A picture given up in the middle of its decode: neither a new choice nor
// closing the window waits for the worker, and what the worker still
// finishes is dropped; the new picture stays and plays.
void tst_BadPicture::abandonedWhileDecoding()
{
    QFETCH(bool, windowCloses);

    auto game = std::make_unique<GameFixture>();
    QVERIFY(QTest::qWaitForWindowExposed(&game->window));
    auto *sprite = game->control<SpriteBox>("图片框1");
    sprite->show();
    LogGate gate(DecoderLines);
    game->services.fileNames << path(QStringLiteral("stray-before-scan.jpg"));
    game->area->ownPicture();
    QVERIFY(gate.waitUntilReached());

    if (windowCloses) {
        game.reset(); // returns with the worker still held
    } else {
        game->services.fileNames << path(QStringLiteral("valid.gif"));
        game->area->ownPicture();
        QTRY_VERIFY(sprite->hasImage());
    }
    gate.open();
    QThreadPool::globalInstance()->waitForDone();
    QVERIFY(!LogGate::timedOut());
    if (windowCloses)
        return;
    QCoreApplication::processEvents();
    QCOMPARE(sprite->content(), SpriteBox::Content::Image);
    const QImage shown = sprite->grab().toImage();
    QTRY_VERIFY(sprite->grab().toImage() != shown); // the GIF, not the JPEG's one frame
}

// The file chosen in the dialog is a pipe by the time the game reads it: the
// game reads nothing, says so, and goes on at once.
void tst_BadPicture::fileSwappedForPipe()
{
    const QString name = path(QStringLiteral("swapped.gif"));
    QVERIFY(write(QStringLiteral("swapped.gif"), media::bytes(media::Sprite1)));
    const PipeWriter writer(name);

    ChangingServices services;
    services.fileNames << name;
    services.afterDialog = [](const QString &chosen) {
        QVERIFY(QFile::remove(chosen));
        QCOMPARE(::mkfifo(QFile::encodeName(chosen).constData(), 0600), 0);
    };
    QMainWindow window;
    auto *area = new GameArea(services, &window);
    window.setCentralWidget(area);
    auto *sprite = area->findChild<SpriteBox *>(QStringLiteral("图片框1"));

    QTest::ignoreMessage(QtWarningMsg, QRegularExpression("swapped.gif cannot be read: not a regular file"));
    QElapsedTimer clock;
    clock.start();
    area->ownPicture();
    // A blocked open would last until the writer comes, seconds later.
    QTRY_COMPARE(sprite->content(), SpriteBox::Content::NoImage);
    QVERIFY2(clock.elapsed() < PipeWriter::FirstAfterMs / 3, qPrintable(QStringLiteral("%1 ms").arg(clock.elapsed())));
}

// A name swapped between a file and a pipe over and over while it is read:
// every read gives the whole file or nothing, and none waits.
void tst_BadPicture::nameFlipsBetweenFileAndPipe()
{
    const QByteArray gif = media::bytes(media::Sprite1);
    const QString name = path(QStringLiteral("flipping.gif"));
    const QString other = path(QStringLiteral("flipping.fifo"));
    QVERIFY(write(QStringLiteral("flipping.gif"), gif));
    QCOMPARE(::mkfifo(QFile::encodeName(other).constData(), 0600), 0);
    const PipeWriter writer(name);

    std::atomic_bool stop = false;
    std::thread flipper([&] {
        const QByteArray a = QFile::encodeName(name), b = QFile::encodeName(other);
        while (!stop)
            ::renameat2(AT_FDCWD, a.constData(), AT_FDCWD, b.constData(), RENAME_EXCHANGE);
    });
    int whole = 0, nothing = 0;
    qint64 slowest = 0;
    for (int i = 0; i < 3000; ++i) {
        QElapsedTimer clock;
        clock.start();
        QString fault;
        const std::unique_ptr<QFile> file = picturefile::open(name, &fault);
        const QByteArray bytes = file ? file->readAll() : QByteArray();
        slowest = std::max(slowest, clock.elapsed());
        if (bytes == gif)
            ++whole;
        else if (bytes.isEmpty())
            ++nothing;
    }
    stop = true;
    flipper.join();
    QVERIFY2(slowest < PipeWriter::FirstAfterMs / 3, qPrintable(QStringLiteral("a read took %1 ms").arg(slowest)));
    QCOMPARE(whole + nothing, 3000);
    QVERIFY(whole > 0 && nothing > 0);
}

void tst_BadPicture::namesEscaped_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("written");

    QTest::newRow("escape sequence") << QStringLiteral("\x1b[2J\x1b[31mred.gif") << QStringLiteral("\\x1b[2J\\x1b[31mred.gif");
    QTest::newRow("line break") << QStringLiteral("two\nlines.gif") << QStringLiteral("two\\nlines.gif");
    QTest::newRow("carriage return") << QStringLiteral("over\rwritten.gif") << QStringLiteral("over\\rwritten.gif");
    QTest::newRow("direction override") << QStringLiteral("\u202Efig.exe") << QStringLiteral("\\u202efig.exe");
    QTest::newRow("backslash") << QStringLiteral("a\\x1b.gif") << QStringLiteral("a\\\\x1b.gif");
    QTest::newRow("Chinese") << QStringLiteral("图片.gif") << QStringLiteral("图片.gif");
}

// The chosen name reaches standard error with its control characters written
// out, so it cannot clear the terminal or pass for a line of its own.
void tst_BadPicture::namesEscaped()
{
    QFETCH(QString, name);
    QFETCH(QString, written);

    static QStringList said;
    said.clear();
    const QtMessageHandler previous = qInstallMessageHandler(
        [](QtMsgType, const QMessageLogContext &, const QString &message) { said.append(message); });
    GameFixture game;
    game.services.fileNames << path(name); // missing: the warning names it
    game.area->ownPicture();
    QTRY_COMPARE(game.control<SpriteBox>("图片框1")->content(), SpriteBox::Content::NoImage);
    qInstallMessageHandler(previous);

    QCOMPARE(said.size(), 1);
    QVERIFY2(said.first().contains(QLatin1Char('/') + written), qPrintable(said.first()));
    for (const QChar c : said.first())
        QVERIFY2(c.category() != QChar::Other_Control && c.category() != QChar::Other_Format, qPrintable(said.first()));
}

QTEST_MAIN(tst_BadPicture)
#include "tst_badpicture.moc"
