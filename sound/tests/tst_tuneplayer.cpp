// The player through its own interface, with the real sound module: it says
// why it stays silent in one line on standard error, ignores bytes that are
// no tune, and never makes its caller wait on sound.

#include "media/catalogue.h"
#include "sound/tests/installedsoundfont.h"
#include "sound/tuneplayer.h"

#include <QFile>
#include <QLoggingCategory>
#include <QProcess>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>

namespace {

const QString soundModule = QStringLiteral(SOUND_MODULE);

// Holds up the sound thread at FluidSynth's first word, which it says while
// it checks a soundfont that is none, until the gate opens.
class Gate
{
public:
    Gate()
    {
        s_reached = s_open = s_byWatch = false;
        QLoggingCategory::setFilterRules(QStringLiteral("xhd.sound.fluidsynth.info=true"));
        s_previous = qInstallMessageHandler(&Gate::handle);
    }
    ~Gate()
    {
        open();
        qInstallMessageHandler(s_previous);
        QLoggingCategory::setFilterRules(QString());
    }
    bool waitUntilReached()
    {
        std::unique_lock lock(s_mutex);
        return s_changed.wait_for(lock, std::chrono::seconds(20), [] { return s_reached; });
    }
    void open()
    {
        std::lock_guard lock(s_mutex);
        s_open = true;
        s_changed.notify_all();
    }
    // Opens by itself after `seconds`, so a caller that waits for the
    // sound thread ends the test rather than hanging it; true if it did.
    bool openedByTheWatch() const { return s_byWatch; }
    std::thread watch(int seconds)
    {
        return std::thread([this, seconds] {
            std::unique_lock lock(s_mutex);
            if (!s_changed.wait_for(lock, std::chrono::seconds(seconds), [] { return s_open; })) {
                s_byWatch = true;
                s_open = true;
                s_changed.notify_all();
            }
        });
    }

private:
    static void handle(QtMsgType type, const QMessageLogContext &context, const QString &message)
    {
        if (qstrcmp(context.category, "xhd.sound.fluidsynth") == 0) {
            std::unique_lock lock(s_mutex);
            s_reached = true;
            s_changed.notify_all();
            s_changed.wait(lock, [] { return s_open; });
            return;
        }
        s_previous(type, context, message);
    }

    static inline std::mutex s_mutex;
    static inline std::condition_variable s_changed;
    static inline bool s_reached = false;
    static inline bool s_open = false;
    static inline std::atomic<bool> s_byWatch = false;
    static inline QtMessageHandler s_previous = nullptr;
};

// An ALSA whose default device takes sound in and drops it: an audio device
// with its own thread, on any machine.
const QString nullAlsaDevice = QStringLiteral("pcm.!default { type null }\n");

// ALSA's null device as the default one for as long as the fixture lives.
class NullAlsa
{
public:
    NullAlsa()
    {
        QFile file(m_dir.filePath(QStringLiteral("asound.conf")));
        m_ready = file.open(QIODevice::WriteOnly) && file.write(nullAlsaDevice.toUtf8()) > 0;
        qputenv("ALSA_CONFIG_PATH", QFile::encodeName(file.fileName()));
    }
    ~NullAlsa() { qunsetenv("ALSA_CONFIG_PATH"); }
    bool ready() const { return m_ready; }

private:
    QTemporaryDir m_dir;
    bool m_ready = false;
};

QString junkSoundFont(const QTemporaryDir &dir)
{
    const QString path = dir.filePath(QStringLiteral("junk.sf2"));
    QFile file(path);
    if (file.open(QIODevice::WriteOnly))
        file.write(QByteArray(4096, 'x'));
    return path;
}

} // namespace

class TestTunePlayer : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void saysWhyOnceWhenSilent_data();
    void saysWhyOnceWhenSilent();
    void playReturnsWhileTheSoundFontLoads();
    void destroyedWhileSettingUp();
    void swapsTunesWhileTheDeviceRenders();
    void closesTheDeviceBetweenTunes();
    void ignoresBytesThatAreNoTune_data();
    void ignoresBytesThatAreNoTune();
};

void TestTunePlayer::init()
{
    QTest::failOnWarning(QRegularExpression(QStringLiteral(".*")));
}

void TestTunePlayer::saysWhyOnceWhenSilent_data()
{
    QTest::addColumn<QString>("module");
    QTest::addColumn<QString>("soundFonts");
    QTest::addColumn<QString>("drivers");
    QTest::addColumn<bool>("needsSoundFont");
    QTest::addColumn<QString>("alsaConfig");
    QTest::addColumn<QString>("line");

    QTest::newRow("no sound module")
        << "@dir/libxihadou-sound.so" << "@installed" << "pulseaudio,alsa" << false << nullAlsaDevice
        << "xhd.sound: the sound module could not be opened (@dir/libxihadou-sound.so: no such file); "
           "tunes stay silent";
    QTest::newRow("no soundfont") << soundModule << "/nonexistent/a.sf2,/nonexistent/b.sf2"
                                  << "pulseaudio,alsa" << false << nullAlsaDevice
                                  << "xhd.sound: no General MIDI soundfont found (looked for "
                                     "/nonexistent/a.sf2, /nonexistent/b.sf2); tunes stay silent";
    QTest::newRow("not a soundfont") << soundModule << "@junk"
                                     << "pulseaudio,alsa" << false << nullAlsaDevice
                                     << "xhd.sound: @junk is no usable soundfont; tunes stay silent";
    QTest::newRow("no such audio driver") << soundModule << "@installed" << "no-such-driver" << true << QString()
                                          << "xhd.sound: no audio device (tried no-such-driver); tunes stay silent";
    QTest::newRow("no audio driver given") << soundModule << "@installed" << "" << true << QString()
                                           << "xhd.sound: no audio device (tried no driver); tunes stay silent";
    // No PulseAudio server and an ALSA without devices, as on a machine
    // without sound; ALSA's own complaints must not reach stderr.
    QTest::newRow("no audio device") << soundModule << "@installed" << "pulseaudio,alsa" << true << QString()
                                     << "xhd.sound: no audio device (tried pulseaudio, alsa); tunes stay silent";
    // ALSA's null device takes the sound: nothing to say.
    QTest::newRow("with sound") << soundModule << "@installed" << "pulseaudio,alsa" << true << nullAlsaDevice
                                << QString();
}

void TestTunePlayer::saysWhyOnceWhenSilent()
{
    QFETCH(QString, module);
    QFETCH(QString, soundFonts);
    QFETCH(QString, drivers);
    QFETCH(bool, needsSoundFont);
    QFETCH(QString, alsaConfig);
    QFETCH(QString, line);

    QTemporaryDir dir;
    const QString junk = junkSoundFont(dir);
    const QString alsaConfigFile = dir.filePath(QStringLiteral("asound.conf"));
    {
        QFile file(alsaConfigFile);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(alsaConfig.toUtf8());
    }
    const QString installed = installedSoundFont();
    if (needsSoundFont && installed.isEmpty())
        QSKIP("no General MIDI soundfont installed");
    for (QString *text : {&module, &soundFonts, &line}) {
        text->replace(QLatin1String("@junk"), junk);
        text->replace(QLatin1String("@installed"), installed);
        text->replace(QLatin1String("@dir"), dir.path());
    }

    QProcess probe;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    for (const char *name : {"QT_LOGGING_RULES", "QT_MESSAGE_PATTERN", "QT_LOGGING_CONF"})
        env.remove(QLatin1String(name));
    env.insert(QStringLiteral("PULSE_SERVER"), QStringLiteral("unix:") + dir.filePath(QStringLiteral("no-server")));
    env.insert(QStringLiteral("ALSA_CONFIG_PATH"), alsaConfigFile);
    probe.setProcessEnvironment(env);
    probe.start(QStringLiteral(TUNEPLAYER_PROBE), {module, soundFonts, drivers});
    QVERIFY(probe.waitForFinished(60000));
    QCOMPARE(probe.exitStatus(), QProcess::NormalExit);
    QCOMPARE(probe.exitCode(), line.isEmpty() ? 3 : 0); // 3: with sound
    QCOMPARE(QString::fromLocal8Bit(probe.readAllStandardError()),
             line.isEmpty() ? QString() : line + QLatin1Char('\n'));
}

// The soundfont is read on the sound thread: play() and stop() are back,
// while the first tune's soundfont is held up in its check, and a tune
// changed at once waits for nothing. Were they to wait, only the watch would
// let the soundfont go.
void TestTunePlayer::playReturnsWhileTheSoundFontLoads()
{
    QTemporaryDir dir;
    const NullAlsa alsa;
    QVERIFY(alsa.ready());
    Gate gate;
    TunePlayer player(soundModule, {junkSoundFont(dir)}, {QStringLiteral("alsa")});
    QSignalSpy finished(&player, &TunePlayer::setUpFinished);
    player.play(media::bytes(media::StartTune), 5);
    QVERIFY(gate.waitUntilReached());
    QVERIFY(player.isDeviceOpen()); // the device comes first
    std::thread watch = gate.watch(10);
    player.play(media::bytes(media::MainWindowMusic));
    player.play(media::bytes(media::ReselectTune));
    player.stop();
    QVERIFY(!player.isPlaying());
    QCOMPARE(finished.count(), 0);

    QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("is no usable soundfont; tunes stay silent$")));
    gate.open();
    watch.join();
    QVERIFY2(!gate.openedByTheWatch(), "a play waited for the soundfont");
    QTRY_COMPARE_WITH_TIMEOUT(finished.count(), 1, 20000);
    QCOMPARE(finished.first().first().toBool(), false);
    QVERIFY(!player.isDeviceOpen()); // silent for good: nothing held
}

// Gone while its sound thread is held up in the soundfont's check: the player
// leaves the thread behind rather than wait for it, and the thread says
// nothing once let go.
void TestTunePlayer::destroyedWhileSettingUp()
{
    QTemporaryDir dir;
    const NullAlsa alsa;
    QVERIFY(alsa.ready());
    Gate gate;
    std::thread watch;
    {
        TunePlayer player(soundModule, {junkSoundFont(dir)}, {QStringLiteral("alsa")});
        player.play(media::bytes(media::ReselectTune));
        QVERIFY(gate.waitUntilReached());
        watch = gate.watch(10);
    }
    gate.open();
    watch.join();
    QVERIFY2(!gate.openedByTheWatch(), "the player waited for its thread");
    QTest::qWait(200); // anything the thread still says fails this test, not the next
}

// Every new tune and every stop lets go of a recording the device's thread
// was reading a moment before; a lapse in the handing over crashes or hangs here.
void TestTunePlayer::swapsTunesWhileTheDeviceRenders()
{
    const QString soundFont = installedSoundFont();
    if (soundFont.isEmpty())
        QSKIP("no General MIDI soundfont installed");
    const NullAlsa alsa;
    QVERIFY(alsa.ready());

    TunePlayer player(soundModule, {soundFont}, {QStringLiteral("alsa")});
    QSignalSpy finished(&player, &TunePlayer::setUpFinished);
    QVERIFY(!player.isPlaying());
    player.play(media::bytes(media::MainWindowMusic));
    QTRY_COMPARE_WITH_TIMEOUT(finished.count(), 1, 20000);
    QCOMPARE(finished.first().first().toBool(), true);

    // The null device takes sound as fast as it is rendered, so plays also
    // end and start over all through the swapping.
    const char *const tunes[] = {media::StartTune, media::ReselectTune, media::MainWindowMusic};
    for (int i = 0; i < 120; ++i) {
        player.play(media::bytes(tunes[i % 3]), 1 + i % 5);
        QVERIFY(player.isPlaying());
        QTest::qWait(1 + i % 4);
        if (i % 10 == 9) {
            player.stop();
            QVERIFY(!player.isPlaying());
        }
    }
    player.stop();
    QVERIFY(!player.isPlaying());
}

// A device left open plays silence for ever: a steady cost while idle.
void TestTunePlayer::closesTheDeviceBetweenTunes()
{
    const QString soundFont = installedSoundFont();
    if (soundFont.isEmpty())
        QSKIP("no General MIDI soundfont installed");
    const NullAlsa alsa;
    QVERIFY(alsa.ready());

    TunePlayer player(soundModule, {soundFont}, {QStringLiteral("alsa")});
    player.setRestDelay(std::chrono::milliseconds(100)); // a faster clock than the program's 3 s
    QSignalSpy finished(&player, &TunePlayer::setUpFinished);
    player.play(media::bytes(media::MainWindowMusic));
    QTRY_COMPARE_WITH_TIMEOUT(finished.count(), 1, 20000);
    // The null device takes sound as fast as it is made, so the tune ends soon.
    QTRY_VERIFY_WITH_TIMEOUT(!player.isPlaying(), 20000);
    QTRY_VERIFY_WITH_TIMEOUT(!player.isDeviceOpen(), 5000);

    // The next tune opens it again, without a second set-up.
    player.play(media::bytes(media::StartTune), 5);
    QVERIFY(player.isPlaying());
    QTRY_VERIFY_WITH_TIMEOUT(player.isDeviceOpen(), 10000);
    QCOMPARE(finished.count(), 1);

    // Stopping counts as an end too.
    player.stop();
    QTRY_VERIFY_WITH_TIMEOUT(!player.isDeviceOpen(), 5000);
}

void TestTunePlayer::ignoresBytesThatAreNoTune_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::newRow("empty") << QByteArray();
    QTest::newRow("a picture") << media::bytes(media::Sprite3);
    QTest::newRow("cut short") << media::bytes(media::StartTune).left(13);
}

// Nothing starts for them: no module loaded, no soundfont looked for.
void TestTunePlayer::ignoresBytesThatAreNoTune()
{
    QFETCH(QByteArray, bytes);
    TunePlayer player(soundModule, {QStringLiteral("/nonexistent/a.sf2")}, {});
    QSignalSpy finished(&player, &TunePlayer::setUpFinished);
    QTest::ignoreMessage(QtWarningMsg,
                         qPrintable(QStringLiteral("ignored a tune that is no Standard MIDI File (%1 bytes)")
                                        .arg(bytes.size())));
    player.play(bytes, 5);
    QTest::qWait(200);
    QCOMPARE(finished.count(), 0);
    QVERIFY(!player.isPlaying());
}

QTEST_GUILESS_MAIN(TestTunePlayer)
#include "tst_tuneplayer.moc"
