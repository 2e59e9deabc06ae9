// What a picture the player picks costs the program, beside a plain
// QImageReader decode of the same file: processor time, time until shown and
// peak memory, each run in a process of its own. Prints one tab-separated
// line a picture:
//   picture NAME RUNS OURS_CPU_MS OURS_WALL_MS OURS_PEAK_MIB READER_CPU_MS READER_WALL_MS READER_PEAK_MIB BOUND_MIB
//   xhd_picturebench [--runs N]
#include "game/spritebox.h"
#include "tests/quality/testpictures.h"
#include "tests/support/processmeter.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QImageReader>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>
#include <QThreadPool>

#include <algorithm>
#include <cstdio>
#include <tuple>

namespace {

struct Cost
{
    double cpuMs = 0, wallMs = 0, peakMiB = 0;
};

// One load in this process, as the player's pick goes: into a sprite box
// until every frame is in, or through a plain reader, every frame read.
int measureOne(const QString &way, const QString &file)
{
    QWidget window;
    SpriteBox box(&window);
    box.resize(80, 80);
    if (way == QLatin1String("ours"))
        window.show();
    QCoreApplication::processEvents();
    processmeter::resetPeak();
    const qint64 before = processmeter::residentBytes("VmRSS");
    const qint64 cpu = processmeter::cpuNs();
    QElapsedTimer clock;
    clock.start();
    if (way == QLatin1String("ours")) {
        box.loadPicture(file);
        // The first frame, then the others: posted in turn.
        for (int step = 0; step < 2; ++step) {
            QThreadPool::globalInstance()->waitForDone();
            QCoreApplication::sendPostedEvents();
        }
        if (!box.hasImage())
            return 1;
    } else {
        QImageReader reader(file);
        int frames = 0;
        while (reader.canRead() && !reader.read().isNull())
            ++frames;
        if (frames == 0)
            return 1;
    }
    std::printf("%lld %lld %lld\n", processmeter::cpuNs() - cpu, clock.nsecsElapsed(),
                processmeter::residentBytes("VmHWM") - before);
    return 0;
}

std::optional<Cost> runOne(const QString &way, const QString &file)
{
    QProcess child;
    child.start(QCoreApplication::applicationFilePath(), {QStringLiteral("--one"), way, file});
    if (!child.waitForFinished(60000) || child.exitCode() != 0)
        return std::nullopt;
    const QList<QByteArray> figures = child.readAllStandardOutput().trimmed().split(' ');
    if (figures.size() != 3)
        return std::nullopt;
    return Cost{figures[0].toDouble() / 1e6, figures[1].toDouble() / 1e6, figures[2].toDouble() / 1048576.0};
}

double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values.empty() ? 0 : values[values.size() / 2];
}

} // namespace

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() == 4 && args.at(1) == QLatin1String("--one"))
        return measureOne(args.at(2), args.at(3));
    const int runs = args.size() == 3 && args.at(1) == QLatin1String("--runs") ? std::max(1, args.at(2).toInt()) : 5;

    QTemporaryDir folder;
    const QImage pngPhoto = QImage::fromData(testpictures::photo({1400, 1050}, false, false));
    // What a load may add: 64 MiB, or for a progressive photo the 16 bits a
    // sample libjpeg keeps of it (4000 x 3000 x 3 x 2 bytes) and 16 MiB more.
    constexpr double Bound = 64, ProgressiveBound = 4000.0 * 3000 * 3 * 2 / 1048576 + 16;
    const std::tuple<const char *, QByteArray, double> pictures[] = {
        {"12-MP JPEG photo (4000 x 3000, baseline, 4:2:0)", testpictures::photo({4000, 3000}, false, true), Bound},
        {"12-MP JPEG photo (4000 x 3000, progressive, 4:4:4)", testpictures::photo({4000, 3000}, true, false),
         ProgressiveBound},
        {"PNG photo", testpictures::encoded(pngPhoto, "png"), Bound},
        {"GIF of 100 frames (400 x 300)", testpictures::fullFrames({400, 300}, 100, 4), Bound},
    };
    int failed = 0;
    for (const auto &[name, bytes, bound] : pictures) {
        const QString path = folder.filePath(QStringLiteral("picture"));
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size())
            return 1;
        file.close();
        std::vector<double> ours[3], reader[3];
        int done = 0;
        // Interleaved, so a machine busy for a while weighs on both alike.
        for (int run = 0; run < runs; ++run) {
            const std::optional<Cost> a = runOne(QStringLiteral("ours"), path);
            const std::optional<Cost> b = runOne(QStringLiteral("reader"), path);
            if (!a || !b)
                continue;
            ours[0].push_back(a->cpuMs), ours[1].push_back(a->wallMs), ours[2].push_back(a->peakMiB);
            reader[0].push_back(b->cpuMs), reader[1].push_back(b->wallMs), reader[2].push_back(b->peakMiB);
            ++done;
        }
        if (done == 0)
            ++failed;
        std::printf("picture\t%s (%.1f MB)\t%d\t%.0f\t%.0f\t%.1f\t%.0f\t%.0f\t%.1f\t%.0f\n", name, bytes.size() / 1e6,
                    done, median(ours[0]), median(ours[1]), median(ours[2]), median(reader[0]), median(reader[1]),
                    median(reader[2]), bound);
        std::fflush(stdout);
    }
    return failed ? 1 : 0;
}
