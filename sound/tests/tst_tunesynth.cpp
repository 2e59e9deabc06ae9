// Plays the built-in tunes through FluidSynth offline: time follows the
// rendered samples, so a 40-second tune takes about a second and needs no
// audio device. The synth is the one the player renders its recordings with.

#include "media/catalogue.h"
#include "sound/module/tunesynth.h"
#include "sound/smfheader.h"
#include "sound/tuneplayer.h"

#include <QFileInfo>
#include <QTest>

#include <cmath>
#include <memory>
#include <vector>

namespace {

constexpr double rate = TuneSynth::SampleRate;
// Frames rendered per step; silent stretches are measured in whole steps of this size.
constexpr int block = 441; // 10 ms

// What listen() measured over the rendered samples of both channels.
struct Listening
{
    double seconds = 0;    // until the tune stopped playing
    float peak = 0;
    double rms = 0;
    double longestHush = 0; // the longest stretch without a sound, in seconds
};

// Renders in steps of block frames while the synth plays, or regardless of it with untilStopped
// false, and always stops at limit seconds so a tune that never stops cannot loop for ever.
Listening listen(TuneSynth &synth, double limit, bool untilStopped = true)
{
    std::vector<float> left(block), right(block);
    Listening heard;
    double sum = 0;
    qint64 frames = 0;
    int hush = 0;
    while ((!untilStopped || synth.isPlaying()) && frames < qint64(limit * rate)) {
        synth.render(block, left.data(), right.data());
        float loudest = 0;
        for (int i = 0; i < block; ++i) {
            loudest = std::max({loudest, std::abs(left[i]), std::abs(right[i])});
            sum += double(left[i]) * left[i] + double(right[i]) * right[i];
        }
        heard.peak = std::max(heard.peak, loudest);
        // A step whose loudest sample is under 1e-4 counts as silent; the first audible step
        // resets the run.
        hush = loudest < 1e-4f ? hush + 1 : 0;
        heard.longestHush = std::max(heard.longestHush, hush * block / rate);
        frames += block;
    }
    heard.seconds = frames / rate;
    // Divided by the samples of both channels; with zero frames, as when the synth is not playing
    // at the outset, the result is zero rather than a division by zero.
    heard.rms = frames ? std::sqrt(sum / (2.0 * double(frames))) : 0;
    return heard;
}

// Every General MIDI soundfont the program could pick here, each file once.
QStringList installedSoundFonts()
{
    QStringList files;
    for (const QString &candidate : TunePlayer::defaultSoundFonts()) {
        // Canonical paths fold links and repeated directories into one file and are empty for a
        // file that does not exist.
        const QString file = QFileInfo(candidate).canonicalFilePath();
        if (!file.isEmpty() && !files.contains(file))
            files << file;
    }
    return files;
}

} // namespace

class TestTuneSynth : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase_data();
    void initTestCase();
    void lastsItsLength_data();
    void lastsItsLength();
    void refusesBytesThatAreNoTune_data();
    void refusesBytesThatAreNoTune();

private:
    std::unique_ptr<TuneSynth> synth();
};

void TestTuneSynth::initTestCase_data()
{
    QTest::addColumn<QString>("soundFont");
    // Every test runs once for each installed soundfont, the row named by its file name.
    for (const QString &file : installedSoundFonts())
        QTest::newRow(qPrintable(QFileInfo(file).fileName())) << file;
}

void TestTuneSynth::initTestCase()
{
    // With no soundfont there are no global rows, so the whole test is skipped.
    if (installedSoundFonts().isEmpty())
        QSKIP("no General MIDI soundfont installed (timgm6mb-soundfont or fluid-soundfont-gm)");
}

std::unique_ptr<TuneSynth> TestTuneSynth::synth()
{
    QFETCH_GLOBAL(QString, soundFont);
    auto synth = std::make_unique<TuneSynth>();
    // A soundfont that fails to load gives null, which each test checks with QVERIFY.
    if (!synth->loadSoundFont(soundFont))
        return nullptr;
    return synth;
}

void TestTuneSynth::lastsItsLength_data()
{
    QTest::addColumn<QByteArray>("path");
    QTest::addColumn<double>("seconds");
    // Ticks times microseconds a quarter over ticks a quarter.
    QTest::newRow("StartTune") << QByteArray(media::StartTune) << 9303 * 413793.0 / 120 / 1e6;
    // For example 41964 ticks at 480000 µs a quarter over 480 ticks a quarter give 41.964 seconds.
    QTest::newRow("ReselectTune") << QByteArray(media::ReselectTune) << 41964 * 480000.0 / 480 / 1e6;
    QTest::newRow("MainWindowMusic") << QByteArray(media::MainWindowMusic) << 3810 * 461538.0 / 120 / 1e6;
}

// Each tune lasts its length, sounds all the way through and never clips.
void TestTuneSynth::lastsItsLength()
{
    QFETCH(QByteArray, path);
    QFETCH(double, seconds);
    auto s = synth();
    QVERIFY(s);
    QVERIFY(s->start(media::bytes(path.constData())));
    // Listening up to five times the length lets a tune that never stops fail as too long rather
    // than hang.
    const Listening heard = listen(*s, 5 * seconds);
    qInfo("%.3f s against %.3f s, peak %.3f, rms %.4f", heard.seconds, seconds, heard.peak, heard.rms);
    QVERIFY2(std::abs(heard.seconds - seconds) < 0.5,
             qPrintable(QStringLiteral("played %1 s, not %2 s").arg(heard.seconds).arg(seconds)));
    QVERIFY2(heard.peak < 1.0f, qPrintable(QStringLiteral("clips: peak %1").arg(heard.peak)));
    QVERIFY2(heard.rms > 0.01, qPrintable(QStringLiteral("too quiet: rms %1").arg(heard.rms)));
    // A second or more without sound fails, catching a tune that falls silent partway.
    QVERIFY2(heard.longestHush < 1.0, qPrintable(QStringLiteral("silent for %1 s").arg(heard.longestHush)));
}

void TestTuneSynth::refusesBytesThatAreNoTune_data()
{
    QTest::addColumn<QByteArray>("bytes");
    const QByteArray header("MThd\0\0\0\6\0\1\0\1\0\x78", 14);
    const QByteArray track("MTrk\0\0\0\4\0\xFF\x2F\0", 12);
    QTest::newRow("empty") << QByteArray();
    QTest::newRow("header only") << header;
    QTest::newRow("text") << QByteArray("not a tune at all, just some words");
    QTest::newRow("RIFF-wrapped") << QByteArray("RIFF\0\0\0\0RMIDdata", 16) + header + track;
    // Each of these rows changes one field of the otherwise playable header, as its row name says,
    // and appends a track.
    QTest::newRow("format 2") << QByteArray(header).replace(9, 1, "\2") + track;
    QTest::newRow("no tracks") << QByteArray(header).replace(11, 1, QByteArray(1, '\0')) + track;
    QTest::newRow("no division") << QByteArray(header).replace(13, 1, QByteArray(1, '\0')) + track;
    QTest::newRow("header longer than the file")
        << QByteArray(header).replace(4, 4, QByteArray("\0\0\x10\0", 4)) + track;
    QTest::newRow("no track chunk") << header + QByteArray("JUNK\0\0\0\4\0\xFF\x2F\0", 12);
    // Bytes from a fixed formula of their index, the same on every run.
    QByteArray noise(256, '\0');
    for (int i = 0; i < noise.size(); ++i)
        noise[i] = char((i * 151 + 7) & 0xFF);
    QTest::newRow("noise") << noise;
}

// Bytes that are no Standard MIDI File are refused, and leave the synth as
// it was, ready for a tune.
void TestTuneSynth::refusesBytesThatAreNoTune()
{
    QFETCH(QByteArray, bytes);
    // The header check alone already refuses every row.
    QVERIFY(!smf::hasPlayableHeader(bytes));
    auto s = synth();
    QVERIFY(s);
    QVERIFY(!s->start(bytes));
    QVERIFY(!s->isPlaying());
    QVERIFY(s->start(media::bytes(media::StartTune)));
    // With untilStopped false a full second is rendered even if the tune has stopped; sound here
    // shows the refused bytes left the synth usable.
    QVERIFY(listen(*s, 1.0, false).rms > 0.01);
}

QTEST_GUILESS_MAIN(TestTuneSynth)
#include "tst_tunesynth.moc"
