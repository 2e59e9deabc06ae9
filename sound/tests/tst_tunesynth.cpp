// Plays the built-in tunes through FluidSynth offline: time follows the
// rendered samples, so a 40-second tune takes about a second and needs no
// audio device. The synth is the one the player renders its recordings with.

#include "media/catalogue.h"
#include "sound/smfheader.h"
#include "sound/tuneplayer.h"
#include "sound/tunesynth.h"

#include <QFileInfo>
#include <QTest>

#include <cmath>
#include <memory>
#include <vector>

namespace {

constexpr double rate = 44100.0;
constexpr int block = 441; // 10 ms

struct Listening
{
    double seconds = 0;    // until the tune stopped playing
    float peak = 0;
    double rms = 0;
    double longestHush = 0; // the longest stretch without a sound, in seconds
};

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
        hush = loudest < 1e-4f ? hush + 1 : 0;
        heard.longestHush = std::max(heard.longestHush, hush * block / rate);
        frames += block;
    }
    heard.seconds = frames / rate;
    heard.rms = frames ? std::sqrt(sum / (2.0 * double(frames))) : 0;
    return heard;
}

// Every General MIDI soundfont the program could pick here, each file once.
QStringList installedSoundFonts()
{
    QStringList files;
    for (const QString &candidate : TunePlayer::defaultSoundFonts()) {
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
    void secondTuneStopsTheFirst();
    void refusesBytesThatAreNoTune_data();
    void refusesBytesThatAreNoTune();
    void firstPrograms_data();
    void firstPrograms();

private:
    std::unique_ptr<TuneSynth> synth();
};

void TestTuneSynth::initTestCase_data()
{
    QTest::addColumn<QString>("soundFont");
    for (const QString &file : installedSoundFonts())
        QTest::newRow(qPrintable(QFileInfo(file).fileName())) << file;
}

void TestTuneSynth::initTestCase()
{
    if (installedSoundFonts().isEmpty())
        QSKIP("no General MIDI soundfont installed (timgm6mb-soundfont or fluid-soundfont-gm)");
}

std::unique_ptr<TuneSynth> TestTuneSynth::synth()
{
    QFETCH_GLOBAL(QString, soundFont);
    auto synth = std::make_unique<TuneSynth>(rate);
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
    const Listening heard = listen(*s, 5 * seconds);
    qInfo("%.3f s against %.3f s, peak %.3f, rms %.4f", heard.seconds, seconds, heard.peak, heard.rms);
    QVERIFY2(std::abs(heard.seconds - seconds) < 0.5,
             qPrintable(QStringLiteral("played %1 s, not %2 s").arg(heard.seconds).arg(seconds)));
    QVERIFY2(heard.peak < 1.0f, qPrintable(QStringLiteral("clips: peak %1").arg(heard.peak)));
    QVERIFY2(heard.rms > 0.01, qPrintable(QStringLiteral("too quiet: rms %1").arg(heard.rms)));
    QVERIFY2(heard.longestHush < 1.0, qPrintable(QStringLiteral("silent for %1 s").arg(heard.longestHush)));
}

// Three seconds into StartTune, MainWindowMusic starts: it plays
// its length, and then there is silence, not the rest of StartTune.
void TestTuneSynth::secondTuneStopsTheFirst()
{
    auto s = synth();
    QVERIFY(s);
    QVERIFY(s->start(media::bytes(media::StartTune)));
    QVERIFY(listen(*s, 3.0, false).rms > 0.01);
    QVERIFY(s->start(media::bytes(media::MainWindowMusic)));
    const Listening second = listen(*s, 60);
    QVERIFY2(std::abs(second.seconds - 14.654) < 0.5,
             qPrintable(QStringLiteral("the second tune lasted %1 s").arg(second.seconds)));
    listen(*s, 3.0, false); // the last notes and the reverb die away
    const Listening after = listen(*s, 2.0, false);
    QVERIFY2(after.peak < 1e-3f, qPrintable(QStringLiteral("still sounding: peak %1").arg(after.peak)));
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
    QTest::newRow("format 2") << QByteArray(header).replace(9, 1, "\2") + track;
    QTest::newRow("no tracks") << QByteArray(header).replace(11, 1, QByteArray(1, '\0')) + track;
    QTest::newRow("no division") << QByteArray(header).replace(13, 1, QByteArray(1, '\0')) + track;
    QTest::newRow("header longer than the file")
        << QByteArray(header).replace(4, 4, QByteArray("\0\0\x10\0", 4)) + track;
    QTest::newRow("no track chunk") << header + QByteArray("JUNK\0\0\0\4\0\xFF\x2F\0", 12);
    QByteArray noise(256, '\0');
    for (int i = 0; i < noise.size(); ++i)
        noise[i] = char((i * 151 + 7) & 0xFF);
    QTest::newRow("noise") << noise;
}

// Bytes that are no Standard MIDI File are refused, and the tune that plays
// plays on.
void TestTuneSynth::refusesBytesThatAreNoTune()
{
    QFETCH(QByteArray, bytes);
    QVERIFY(!smf::hasPlayableHeader(bytes));
    auto s = synth();
    QVERIFY(s);
    QVERIFY(s->start(media::bytes(media::StartTune)));
    listen(*s, 1.0, false);
    QVERIFY(!s->start(bytes));
    QVERIFY(s->isPlaying());
    QVERIFY(listen(*s, 1.0, false).rms > 0.01);
}

namespace {

// A Standard MIDI File of the given tracks' events (delta time included).
QByteArray midiFile(const QList<QByteArray> &tracks)
{
    QByteArray smf("MThd\0\0\0\6\0\1", 10);
    smf += char(0);
    smf += char(tracks.size());
    smf += QByteArray("\0\x78", 2);
    for (const QByteArray &events : tracks) {
        const QByteArray track = events + QByteArray("\0\xFF\x2F\0", 4);
        smf += "MTrk";
        for (int shift : {24, 16, 8, 0})
            smf += char(track.size() >> shift & 0xFF);
        smf += track;
    }
    return smf;
}

QByteArray bytes(std::initializer_list<int> values)
{
    QByteArray out;
    for (int v : values)
        out += char(v);
    return out;
}

} // namespace

void TestTuneSynth::firstPrograms_data()
{
    QTest::addColumn<QByteArray>("smf");
    QTest::addColumn<QString>("programs"); // channel:program, the others -1; "all 0" for every default
    const QByteArray program1 = bytes({0, 0xC1, 40});
    const QByteArray note1 = bytes({0, 0x91, 60, 100, 60, 0x81, 60, 0});
    QTest::newRow("program, then its notes") << midiFile({program1 + note1}) << "1:40";
    QTest::newRow("a note before the program") << midiFile({note1 + program1}) << "1:0";
    QTest::newRow("drums without a program") << midiFile({bytes({0, 0x99, 36, 100, 10, 36, 0})}) << "9:0";
    QTest::newRow("the first of two programs") << midiFile({bytes({0, 0xC1, 40, 0, 0xC1, 41, 0, 0x91, 60, 90})})
                                               << "1:40";
    QTest::newRow("running status, a note-on of no velocity")
        << midiFile({bytes({0, 0xC2, 1, 0, 0x92, 60, 0, 10, 61, 90, 0, 0x93, 60, 90})}) << "2:1 3:0";
    QTest::newRow("meta and system exclusive between")
        << midiFile({bytes({0, 0xFF, 0x03, 2, 'h', 'i', 0, 0xF0, 2, 0x7E, 0xF7, 0, 0xC4, 5, 0, 0x94, 60, 90})})
        << "4:5";
    QTest::newRow("the program in another track, a tick later")
        << midiFile({bytes({0, 0x95, 60, 90}), bytes({1, 0xC5, 7})}) << "5:0";
    QTest::newRow("the program in a later track on the note's tick")
        << midiFile({bytes({0, 0x95, 60, 90}), bytes({0, 0xC5, 7})}) << "5:0";
    QTest::newRow("the program in an earlier track on the note's tick")
        << midiFile({bytes({0, 0xC5, 7}), bytes({0, 0x95, 60, 90})}) << "5:7";
    QTest::newRow("no notes") << midiFile({program1}) << "";
    QTest::newRow("a track cut short") << midiFile({bytes({0, 0xC1, 40, 0, 0x91, 60})}).chopped(4) << "all 0";
    QTest::newRow("a data byte with no status") << midiFile({bytes({0, 60, 90})}) << "all 0";
    QTest::newRow("a meta event longer than its track") << midiFile({bytes({0, 0xFF, 0x01, 0x7F, 'x'})})
                                                        << "all 0";
    QTest::newRow("no tune") << QByteArray("not a tune") << "all 0";
}

// Each channel is set up with the program of its first note before the tune
// starts; bytes that cannot be read through keep every default.
void TestTuneSynth::firstPrograms()
{
    QFETCH(QByteArray, smf);
    QFETCH(QString, programs);
    std::array<int, 16> expected;
    expected.fill(programs == QLatin1String("all 0") ? 0 : -1);
    for (const QString &entry : programs.split(QLatin1Char(' '), Qt::SkipEmptyParts)) {
        if (entry.contains(QLatin1Char(':')))
            expected[entry.section(QLatin1Char(':'), 0, 0).toInt()] = entry.section(QLatin1Char(':'), 1).toInt();
    }
    const std::array<int, 16> found = smf::firstPrograms(smf);
    QCOMPARE(QList<int>(found.begin(), found.end()), QList<int>(expected.begin(), expected.end()));
}

QTEST_GUILESS_MAIN(TestTuneSynth)
#include "tst_tunesynth.moc"
