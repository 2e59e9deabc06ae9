// A tune rendered ahead and played back from its recording, once or many
// times over and by later plays of the same recording, sounds as the
// synth would have played it live: the same samples, each play after the
// first over the ring-out of the one before, and then the end.

#include "media/catalogue.h"
#include "sound/tests/installedsoundfont.h"
#include "sound/tests/shorttune.h"
#include "sound/tuneplayer.h"
#include "sound/tuneplayback.h"
#include "sound/tunerecording.h"
#include "sound/tunesynth.h"

#include <QTest>

#include <algorithm>
#include <cmath>
#include <memory>
#include <vector>

namespace {

constexpr double rate = 44100.0;
constexpr float lsb = 1.0f / 32768.0f;

struct Sound
{
    std::vector<float> left, right;
    qint64 frames() const { return qint64(left.size()); }
};

// What the output would take from a play of the recording, `block` frames
// at a time, until it says the tune is over (or `limit` frames, for one that
// never ends). Taken once it is all rendered: before, a read stops where the
// rendering has got to.
Sound drain(const std::shared_ptr<TuneRecording> &recording, int plays, int block, qint64 limit)
{
    Sound heard;
    for (int slice = 0; slice < 1000 && !recording->render(std::chrono::milliseconds(100)); ++slice) { }
    if (!recording->isRendered())
        return heard;
    TunePlayback playback(recording, plays);
    std::vector<qint16> pcm(2 * size_t(block));
    while (!playback.isFinished() && heard.frames() < limit) {
        const int got = playback.read(block, pcm.data());
        if (got == 0)
            break;
        for (int i = 0; i < got; ++i) {
            heard.left.push_back(pcm[2 * i] / 32768.0f);
            heard.right.push_back(pcm[2 * i + 1] / 32768.0f);
        }
    }
    // Over means over: nothing more from then on.
    if (playback.read(block, pcm.data()) != 0 || !playback.isFinished())
        heard.left.clear();
    return heard;
}

// The most two stretches of sound differ by, from `a`'s frame `from` and `b`'s frame 0.
float difference(const Sound &a, qint64 from, const std::vector<float> &bLeft,
                 const std::vector<float> &bRight, qint64 frames)
{
    float most = 0;
    for (qint64 i = 0; i < frames; ++i) {
        most = std::max({most, std::abs(a.left[from + i] - bLeft[i]), std::abs(a.right[from + i] - bRight[i])});
    }
    return most;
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
    void silentWithoutASoundFont();
    void deletedWhileRendering();

private:
    std::unique_ptr<TuneSynth> synth() const;
    QString m_soundFont;
};

void TestTuneRecording::initTestCase()
{
    m_soundFont = installedSoundFont();
    if (m_soundFont.isEmpty())
        QSKIP("no General MIDI soundfont installed (timgm6mb-soundfont or fluid-soundfont-gm)");
}

// As the player makes them: the soundfont loaded before the recording starts.
std::unique_ptr<TuneSynth> TestTuneRecording::synth() const
{
    auto synth = std::make_unique<TuneSynth>(rate);
    return synth->loadSoundFont(m_soundFont) ? std::move(synth) : nullptr;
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
// sound, then its ring-out, and the end is reported once.
void TestTuneRecording::soundsAsTheSynthPlaysIt()
{
    QFETCH(QByteArray, smf);
    QFETCH(bool, spoolInMemory);

    TuneSynth live(rate);
    QVERIFY(live.loadSoundFont(m_soundFont));
    QVERIFY(live.start(smf));
    std::vector<float> left, right;
    std::vector<float> l(512), r(512); // the recording's own step
    while (live.isPlaying() && left.size() < size_t(120 * rate)) {
        live.render(512, l.data(), r.data());
        left.insert(left.end(), l.begin(), l.end());
        right.insert(right.end(), r.begin(), r.end());
    }

    const QByteArray cache = qgetenv("XDG_CACHE_HOME"), temp = qgetenv("TMPDIR");
    if (spoolInMemory) {
        qputenv("XDG_CACHE_HOME", "/nonexistent/cache");
        qputenv("TMPDIR", "/nonexistent/tmp");
    }
    const auto recording = std::make_shared<TuneRecording>(synth(), smf, rate);
    if (spoolInMemory) {
        qputenv("XDG_CACHE_HOME", cache);
        qputenv("TMPDIR", temp);
    }
    const Sound heard = drain(recording, 1, 4096, qint64(200 * rate));
    QVERIFY(recording->isRendered());

    QCOMPARE(recording->playFrames(), qint64(left.size()));
    const qint64 total = recording->playFrames() + recording->ringOutFrames();
    QVERIFY2(recording->ringOutFrames() > 0 && recording->ringOutFrames() <= qint64(6 * rate) + 512,
             qPrintable(QStringLiteral("ring-out of %1 frames").arg(recording->ringOutFrames())));
    QCOMPARE(heard.frames(), total);
    const float off = difference(heard, 0, left, right, qint64(left.size()));
    QVERIFY2(off <= 1.01f * lsb, qPrintable(QStringLiteral("differs by %1").arg(off / lsb)));


    // A later play comes from the same samples.
    const Sound again = drain(recording, 1, 1000, qint64(200 * rate));
    QCOMPARE(again.frames(), total);
    QVERIFY(again.left == heard.left && again.right == heard.right);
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
    const QByteArray smf = shortTune(8); // long enough for the ring-out to end within the next play
    const auto recording = std::make_shared<TuneRecording>(synth(), smf, rate);
    const Sound single = drain(recording, 1, 1000, qint64(200 * rate));
    const qint64 play = recording->playFrames(), ringOut = recording->ringOutFrames();
    QVERIFY(play > 0 && ringOut > 0 && ringOut < play);

    const Sound sound = drain(recording, plays, 1000, qint64(heard * 200 * rate));
    const qint64 total = heard * play + ringOut;
    QCOMPARE(sound.frames(), total);
    QVERIFY(difference(sound, 0, single.left, single.right, play) == 0.0f);
    if (heard > 1) {
        // The second play: the first one's opening plus its ring-out.
        std::vector<float> left(single.left.begin(), single.left.begin() + play);
        std::vector<float> right(single.right.begin(), single.right.begin() + play);
        for (qint64 i = 0; i < ringOut && i < play; ++i) {
            left[i] += single.left[play + i];
            right[i] += single.right[play + i];
        }
        QVERIFY(difference(sound, play, left, right, play) == 0.0f);
    }
    // The last ring-out, alone.
    std::vector<float> tailLeft(single.left.begin() + play, single.left.begin() + play + ringOut);
    std::vector<float> tailRight(single.right.begin() + play, single.right.begin() + play + ringOut);
    QVERIFY(difference(sound, heard * play, tailLeft, tailRight, ringOut) == 0.0f);
}

// No synth (its soundfont would not load), or a file that is no tune:
// nothing to play, and the end comes at once rather than never.
void TestTuneRecording::silentWithoutASoundFont()
{
    for (const bool withSynth : {false, true}) {
        const QByteArray smf = media::bytes(withSynth ? media::Sprite1 : media::MainWindowMusic);
        const auto recording = std::make_shared<TuneRecording>(withSynth ? synth() : nullptr, smf, rate);
        QVERIFY(recording->isRendered());
        QVERIFY(!recording->isKept()); // a later play tries again
        QCOMPARE(recording->playFrames(), qint64(0));
        TunePlayback playback(recording, 3);
        std::vector<qint16> pcm(1024);
        QCOMPARE(playback.read(512, pcm.data()), 0);
        QVERIFY(playback.isFinished());
    }
}

// Let go of mid-rendering, as when the next tune comes at once; or cut for
// a tune that is not rendered yet, which takes over its synth, the soundfont
// loaded, and renders in full with it.
void TestTuneRecording::deletedWhileRendering()
{
    for (int slices = 0; slices < 5; ++slices) {
        TuneRecording recording(synth(), media::bytes(media::ReselectTune), rate);
        for (int i = 0; i < slices; ++i)
            QVERIFY(!recording.render(std::chrono::milliseconds(1)));
        QVERIFY(!recording.isRendered());
        QVERIFY(recording.isKept());
        if (slices % 2) {
            auto handed = recording.takeSynth();
            QVERIFY(handed);
            QVERIFY(recording.isRendered());
            QVERIFY(!recording.isKept()); // cut short: never to be played again
            const auto next = std::make_shared<TuneRecording>(std::move(handed), shortTune(), rate);
            const auto fresh = std::make_shared<TuneRecording>(synth(), shortTune(), rate);
            const Sound heard = drain(next, 1, 1000, qint64(20 * rate));
            QVERIFY(!heard.left.empty());
            QCOMPARE(next->playFrames(), (drain(fresh, 1, 1000, qint64(20 * rate)), fresh->playFrames()));
            QVERIFY(*std::max_element(heard.left.begin(), heard.left.end()) > 0.01f);
        }
    }
}

QTEST_GUILESS_MAIN(TestTuneRecording)
#include "tst_tunerecording.moc"
