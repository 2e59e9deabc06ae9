// A tune rendered ahead and played back from its recording, once or many
// times over and by later plays of the same recording, sounds as the synth
// would have played it live: the same samples, each play after the first
// over the ring-out of the one before, and then the end.

#include "media/catalogue.h"
#include "sound/module/tunerecording.h"
#include "sound/module/tunesynth.h"
#include "sound/tests/installedsoundfont.h"
#include "sound/tests/shorttune.h"

#include <QRegularExpression>
#include <QTest>

#include <algorithm>
#include <cmath>
#include <csignal>
#include <memory>
#include <vector>

#include <sys/resource.h>

namespace {

constexpr double rate = TuneSynth::SampleRate;
constexpr float lsb = 1.0f / 32768.0f;

// Interleaved 16-bit stereo, as the output takes it.
using Sound = std::vector<qint16>;

// A synth as the sound thread makes one: the soundfont loaded, nothing selected.
std::unique_ptr<TuneSynth> synth()
{
    auto synth = std::make_unique<TuneSynth>();
    return synth->loadSoundFont(installedSoundFont()) ? std::move(synth) : nullptr;
}

// The whole tune rendered into a new recording.
std::unique_ptr<TuneRecording> record(TuneSynth &synth, const QByteArray &smf)
{
    auto recording = std::make_unique<TuneRecording>(smf);
    if (synth.start(smf)) {
        while (recording->renderChunk(synth)) { }
    }
    recording->finish();
    return recording;
}

// What the output takes from `plays` plays of the recording, `block` frames
// at a time, until it is over.
Sound drain(TuneRecording &recording, int plays, int block = 1000)
{
    Sound heard;
    Sound pcm(2 * size_t(block));
    while (heard.size() < size_t(2 * 600 * rate)) {
        const int got = recording.read(plays, qint64(heard.size() / 2), block, pcm.data());
        if (got == 0)
            break;
        heard.insert(heard.end(), pcm.begin(), pcm.begin() + 2 * got);
    }
    return heard;
}

// One play and its ring-out, in frames, from the lengths of one play and of two.
struct Lengths
{
    qint64 play, ringOut;
};
Lengths lengths(TuneRecording &recording)
{
    const qint64 once = qint64(drain(recording, 1).size() / 2), twice = qint64(drain(recording, 2).size() / 2);
    return {twice - once, 2 * once - twice};
}

// Frames [from, from + count) of a sound.
Sound part(const Sound &sound, qint64 from, qint64 count)
{
    return Sound(sound.begin() + 2 * from, sound.begin() + 2 * (from + count));
}

} // namespace

class TestTuneRecording : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void soundsAsTheSynthPlaysIt_data();
    void soundsAsTheSynthPlaysIt();
    void playsRunIntoEachOther_data();
    void playsRunIntoEachOther();
    void silentWithNothingRendered();
    void endsWhereTheDiskFillsUp();
};

void TestTuneRecording::initTestCase()
{
    if (installedSoundFont().isEmpty())
        QSKIP("no General MIDI soundfont installed (timgm6mb-soundfont or fluid-soundfont-gm)");
}

void TestTuneRecording::soundsAsTheSynthPlaysIt_data()
{
    QTest::addColumn<QByteArray>("smf");
    QTest::addColumn<bool>("spoolInMemory");
    QTest::newRow("MainWindowMusic") << media::bytes(media::MainWindowMusic) << false;
    QTest::newRow("a short tune") << shortTune() << false;
    // No cache and no temporary folder to write to: the recording is kept in memory.
    QTest::newRow("a short tune, nowhere to write") << shortTune() << true;
}

// Frame for frame what the synth renders live, to the last bit of 16-bit
// sound, then its ring-out; and a later play of it the same samples again.
void TestTuneRecording::soundsAsTheSynthPlaysIt()
{
    QFETCH(QByteArray, smf);
    QFETCH(bool, spoolInMemory);

    auto live = synth();
    QVERIFY(live && live->start(smf));
    std::vector<float> left, right;
    std::vector<float> l(512), r(512); // the recording's own step
    while (live->isPlaying() && left.size() < size_t(120 * rate)) {
        live->render(512, l.data(), r.data());
        left.insert(left.end(), l.begin(), l.end());
        right.insert(right.end(), r.begin(), r.end());
    }

    const QByteArray cache = qgetenv("XDG_CACHE_HOME"), temp = qgetenv("TMPDIR");
    if (spoolInMemory) {
        qputenv("XDG_CACHE_HOME", "/nonexistent/cache");
        qputenv("TMPDIR", "/nonexistent/tmp");
    }
    auto renderer = synth();
    QVERIFY(renderer);
    const auto recording = record(*renderer, smf);
    if (spoolInMemory) {
        qputenv("XDG_CACHE_HOME", cache);
        qputenv("TMPDIR", temp);
    }
    const Sound heard = drain(*recording, 1, 4096);
    const auto [play, ringOut] = lengths(*recording);

    QCOMPARE(play, qint64(left.size()));
    QVERIFY2(ringOut > 0 && ringOut <= qint64(6 * rate) + 512, qPrintable(QStringLiteral("ring-out of %1 frames").arg(ringOut)));
    QCOMPARE(qint64(heard.size() / 2), play + ringOut);
    float off = 0;
    for (qint64 i = 0; i < play; ++i)
        off = std::max({off, std::abs(heard[2 * i] * lsb - left[i]), std::abs(heard[2 * i + 1] * lsb - right[i])});
    QVERIFY2(off <= 1.01f * lsb, qPrintable(QStringLiteral("differs by %1").arg(off / lsb)));

    QVERIFY(drain(*recording, 1, 1000) == heard);
    QCOMPARE(recording->isKept(), !spoolInMemory); // in memory, a later play renders again
}

void TestTuneRecording::playsRunIntoEachOther_data()
{
    QTest::addColumn<int>("plays");
    QTest::addColumn<int>("heard"); // plays
    QTest::newRow("two") << 2 << 2;
    QTest::newRow("five") << 5 << 5;
    QTest::newRow("none plays once") << 0 << 1;
    QTest::newRow("a negative number plays once") << -3 << 1;
}

// Each play starts where the one before ends, over its ring-out; only the
// last one rings out alone.
void TestTuneRecording::playsRunIntoEachOther()
{
    QFETCH(int, plays);
    QFETCH(int, heard);
    auto renderer = synth();
    QVERIFY(renderer);
    const auto recording = record(*renderer, shortTune(8)); // long enough for the ring-out to end within the next play
    const Sound single = drain(*recording, 1);
    const auto [play, ringOut] = lengths(*recording);
    QVERIFY(play > 0 && ringOut > 0 && ringOut < play);

    const Sound sound = drain(*recording, plays);
    QCOMPARE(qint64(sound.size() / 2), heard * play + ringOut);
    QVERIFY(part(sound, 0, play) == part(single, 0, play));
    if (heard > 1) {
        // The second play: the first one's opening plus its ring-out.
        Sound second = part(single, 0, play);
        for (qint64 i = 0; i < 2 * ringOut; ++i)
            second[size_t(i)] = qint16(std::clamp(second[size_t(i)] + single[size_t(2 * play + i)], -32768, 32767));
        QVERIFY(part(sound, play, play) == second);
    }
    QVERIFY(part(sound, heard * play, ringOut) == part(single, play, ringOut)); // the last ring-out, alone
}

// No synth to render with (its soundfont would not load, the bytes are no
// tune): nothing to play, the end comes at once rather than never, and a
// later play tries again.
void TestTuneRecording::silentWithNothingRendered()
{
    TuneRecording recording(media::bytes(media::MainWindowMusic));
    recording.finish();
    Sound pcm(1024);
    QCOMPARE(recording.read(3, 0, 512, pcm.data()), 0);
    QVERIFY(!recording.isKept());
}

// A disk that fills up ends the recording: the tune plays as far as it got,
// once, however many plays were asked for, and is rendered again next time.
// A limit on the file size stands in for the full disk.
void TestTuneRecording::endsWhereTheDiskFillsUp()
{
    auto renderer = synth();
    QVERIFY(renderer);
    const Sound whole = drain(*record(*renderer, shortTune()), 1);

    constexpr rlim_t room = 64 * 1024; // 16,384 frames, a third of a second
    std::signal(SIGXFSZ, SIG_IGN);
    rlimit limit{};
    QVERIFY(::getrlimit(RLIMIT_FSIZE, &limit) == 0);
    const rlimit before = limit;
    limit.rlim_cur = room;
    auto second = synth();
    QVERIFY(second && ::setrlimit(RLIMIT_FSIZE, &limit) == 0);
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("^no room left for the rendered tune \\(.+\\); it ends early$")));
    const auto recording = record(*second, shortTune());
    ::setrlimit(RLIMIT_FSIZE, &before);

    const Sound heard = drain(*recording, 5);
    QCOMPARE(heard.size(), size_t(room / 2));
    QVERIFY(heard == part(whole, 0, qint64(room / 4)));
    QVERIFY(!recording->isKept());
}

QTEST_GUILESS_MAIN(TestTuneRecording)
#include "tst_tunerecording.moc"
