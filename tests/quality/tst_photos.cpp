/*
 * Generates test pictures, writes them to a scratch directory, loads them into a SpriteBox and
 * measures the cost with processmeter. shows runs once per data row: it resets the peak counter,
 * loads the picture, then checks that the box draws something and that peak resident growth stays
 * under a bound. memoryComesBack cycles five files through one box 100 times and compares resident
 * memory after the first round with resident memory at the end.
 */
#include "game/spritebox.h"
#include "tests/quality/testpictures.h"
#include "tests/support/processmeter.h"

#include <QFile>
#include <QSet>
#include <QTemporaryDir>
#include <QTest>
#include <QThreadPool>

namespace {

constexpr qint64 MiB = 1024 * 1024;

#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
// Freed memory held aside to catch late uses, or the thread sanitizer's shadow.
constexpr qint64 SanitizerAllowance = 256 * MiB;
#else
constexpr qint64 SanitizerAllowance = 0;
#endif

// What libjpeg keeps of a progressive photo: 16 bits for each sample.
qint64 coefficientBytes(QSize size, bool subsampled)
{
    // Counts 8x8 luma blocks, four per 16x16 macroblock; 4:2:0 chroma adds half as many again,
    // 4:4:4 twice as many; 64 samples at 2 bytes gives 128 per block. For example, 4000x3000 gives
    // 250*188*4 = 188000 blocks, 282000 with 4:2:0 chroma, which is about 34.4 MiB.
    const qint64 blocks = qint64((size.width() + 15) / 16) * ((size.height() + 15) / 16) * 4;
    return (subsampled ? blocks * 3 / 2 : blocks * 3) * 128;
}

int colours(const QImage &image)
{
    // Counting distinct pixel values means a result of two or more shows the box drew more than a
    // flat fill.
    QSet<QRgb> seen;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            seen.insert(image.pixel(x, y));
    return int(seen.size());
}

} // namespace

// Pictures people have, from phones, cameras and the web, as the player picks
// them: each shows, within the bounds, and the memory a load took comes back.
class tst_Photos : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void shows_data();
    void shows();
    void memoryComesBack();

private:
    QString write(const QString &name, const QByteArray &bytes);
    // Loads the file into a box of its own and waits for the first sprite's
    // picture to show or be refused.
    bool load(SpriteBox &box, const QString &file);

    QTemporaryDir m_scratch;
};

QString tst_Photos::write(const QString &name, const QByteArray &bytes)
{
    const QString path = m_scratch.filePath(name);
    QFile file(path);
    // Yields an empty path if the file cannot be opened or the write is short; callers check for
    // that.
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size() ? path : QString();
}

bool tst_Photos::load(SpriteBox &box, const QString &file)
{
    box.loadPicture(file);
    // Gives up after 30 s if the box still reports Loading.
    if (!QTest::qWaitFor([&box] { return box.content() != SpriteBox::Content::Loading; }, 30000))
        return false;
    // Lets pool work the load started finish and its queued results arrive before hasImage and the
    // memory readings are taken.
    QThreadPool::globalInstance()->waitForDone();
    QCoreApplication::processEvents();
    return box.hasImage();
}

void tst_Photos::initTestCase()
{
    QVERIFY(m_scratch.isValid());
}

void tst_Photos::shows_data()
{
    QTest::addColumn<QSize>("size");
    QTest::addColumn<QByteArray>("format"); // "jpeg", "png" or "gif"
    QTest::addColumn<bool>("progressive");
    QTest::addColumn<bool>("subsampled");

    // Three sizes, two scan modes and two chroma layouts make 12 JPEG rows, plus three other rows.
    const QList<QPair<const char *, QSize>> sizes{
        {"1 MP", {1152, 864}}, {"12 MP", {4000, 3000}}, {"48 MP", {8000, 6000}}};
    for (const auto &[name, size] : sizes) {
        for (const bool progressive : {false, true}) {
            for (const bool subsampled : {true, false}) {
                QTest::addRow("%s %s JPEG %s", name, progressive ? "progressive" : "baseline",
                              subsampled ? "4:2:0" : "4:4:4")
                    << size << QByteArray("jpeg") << progressive << subsampled;
            }
        }
    }
    // For PNG rows the progressive column selects interlacing; subsampled is not used.
    QTest::newRow("PNG photo") << QSize(1600, 1200) << QByteArray("png") << false << false;
    QTest::newRow("interlaced PNG photo") << QSize(1600, 1200) << QByteArray("png") << true << false;
    QTest::newRow("GIF of 100 frames") << QSize(400, 300) << QByteArray("gif") << false << false;
}

void tst_Photos::shows()
{
    QFETCH(QSize, size);
    QFETCH(QByteArray, format);
    QFETCH(bool, progressive);
    QFETCH(bool, subsampled);

    QString file;
    if (format == "jpeg") {
        file = write(QStringLiteral("photo.jpg"), testpictures::photo(size, progressive, subsampled));
    } else if (format == "png") {
        // Decodes a generated JPEG and re-encodes it, so the PNG has photo-like content.
        const QImage photo = QImage::fromData(testpictures::photo(size, false, false));
        file = write(QStringLiteral("photo.png"), testpictures::encoded(photo, "png", progressive));
    } else {
        file = write(QStringLiteral("frames.gif"), testpictures::fullFrames(size, 100, 4));
    }
    QVERIFY(!file.isEmpty());

    QWidget window;
    SpriteBox box(&window);
    box.resize(80, 80);
    window.show();
    // Resetting the high-water mark first makes VmHWM minus the resident size before the load the
    // peak of this load alone.
    QVERIFY(processmeter::resetPeak());
    const qint64 before = processmeter::residentBytes("VmRSS");
    const qint64 cpuBefore = processmeter::cpuNs();
    QVERIFY(load(box, file));
    const qint64 cpu = processmeter::cpuNs() - cpuBefore;
    const qint64 peak = processmeter::residentBytes("VmHWM") - before;
    qInfo("%s: %.2f s of a processor, peak +%.1f MiB", QTest::currentDataTag(), double(cpu) / 1e9,
          double(peak) / MiB);

    QVERIFY(colours(box.grab().toImage()) >= 2);
    // A progressive JPEG is allowed its coefficient buffer plus 32 MiB, so 12 MP at 4:2:0 gets
    // about 66.4 MiB; every other row gets a flat 64 MiB.
    const qint64 bound = format == "jpeg" && progressive ? coefficientBytes(size, subsampled) + 32 * MiB : 64 * MiB;
    QVERIFY2(peak < bound + SanitizerAllowance, qPrintable(QStringLiteral("peak memory grew by %1 MiB").arg(peak / MiB)));
    QFile::remove(file);
}

// A few ordinary pictures loaded 100 times: what the program holds after the
// last is what it held after the first round.
void tst_Photos::memoryComesBack()
{
    const QStringList files{
        write(QStringLiteral("a.jpg"), testpictures::photo({2000, 1500}, false, true)),
        write(QStringLiteral("b.jpg"), testpictures::photo({2000, 1500}, true, false)),
        write(QStringLiteral("c.png"), testpictures::encoded(QImage::fromData(testpictures::photo({1000, 800}, false, false)), "png")),
        write(QStringLiteral("d.gif"), testpictures::fullFrames({300, 200}, 20, 4)),
        write(QStringLiteral("e.bmp"), testpictures::encoded(testpictures::bands({1200, 900}), "bmp")),
    };
    // write returns an empty path on failure, so an empty entry means a file was not written.
    QVERIFY(!files.contains(QString()));

    QWidget window;
    SpriteBox box(&window);
    box.resize(80, 80);
    window.show();
    qint64 afterFirstRound = 0;
    for (int i = 0; i < 100; ++i) {
        QVERIFY2(load(box, files.at(i % files.size())), qPrintable(files.at(i % files.size())));
        // With five files, i == 4 is the first time each file has been loaded once; the remaining
        // loads make 19 more rounds.
        if (i == files.size() - 1)
            afterFirstRound = processmeter::residentBytes("VmRSS");
    }
    const qint64 atEnd = processmeter::residentBytes("VmRSS");
    qInfo("resident after the first round %.1f MiB, after 100 loads %.1f MiB", double(afterFirstRound) / MiB,
          double(atEnd) / MiB);
    // Resident memory may rise by less than 4 MiB across the repeated rounds.
    QVERIFY2(atEnd - afterFirstRound < 4 * MiB,
             qPrintable(QStringLiteral("grew by %1 MiB").arg(double(atEnd - afterFirstRound) / MiB)));
}

QTEST_MAIN(tst_Photos)
#include "tst_photos.moc"
