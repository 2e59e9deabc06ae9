// The player through its own interface: it says why it stays silent in one
// line on standard error, ignores bytes that are no tune, and never makes its
// caller wait for the soundfont.

#include "media/catalogue.h"
#include "sound/tests/installedsoundfont.h"
#include "sound/tuneplayer.h"

#include <QFile>
#include <QFileInfo>
#include <QLoggingCategory>
#include <QProcess>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>

namespace {

// Holds up the thread that sets the player up at FluidSynth's first word,
// which it says while it reads the soundfont, until the gate opens.
class Gate
{
public:
    Gate()
    {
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
    QTest::addColumn<QString>("soundFonts");
    QTest::addColumn<QString>("drivers");
    QTest::addColumn<bool>("needsSoundFont");
    QTest::addColumn<QString>("alsaConfig");
    QTest::addColumn<QString>("line");

    QTest::newRow("no soundfont") << "/nonexistent/a.sf2,/nonexistent/b.sf2"
                                  << "pulseaudio,alsa" << false << QString()
                                  << "xhd.sound: no General MIDI soundfont found (looked for "
                                     "/nonexistent/a.sf2, /nonexistent/b.sf2); tunes stay silent";
    QTest::newRow("not a soundfont") << "@junk"
                                     << "pulseaudio,alsa" << false << QString()
                                     << "xhd.sound: @junk is no usable soundfont; tunes stay silent";
    QTest::newRow("no such audio driver") << "@installed" << "no-such-driver" << true << QString()
                                          << "xhd.sound: no audio device (tried no-such-driver); tunes stay silent";
    QTest::newRow("no audio driver given") << "@installed" << "" << true << QString()
                                           << "xhd.sound: no audio device (tried no driver); tunes stay silent";
    // No PulseAudio server and an ALSA without devices, as on a machine
    // without sound; ALSA's own complaints must not reach stderr.
    QTest::newRow("no audio device") << "@installed" << "pulseaudio,alsa" << true << QString()
                                     << "xhd.sound: no audio device (tried pulseaudio, alsa); tunes stay silent";
    // ALSA's null device takes the sound: nothing to say.
    QTest::newRow("with sound") << "@installed" << "pulseaudio,alsa" << true << nullAlsaDevice << QString();
}

void TestTunePlayer::saysWhyOnceWhenSilent()
{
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
    for (QString *text : {&soundFonts, &line}) {
        text->replace(QLatin1String("@junk"), junk);
        text->replace(QLatin1String("@installed"), installed);
    }

    QProcess probe;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    for (const char *name : {"QT_LOGGING_RULES", "QT_MESSAGE_PATTERN", "QT_LOGGING_CONF"})
        env.remove(QLatin1String(name));
    env.insert(QStringLiteral("PULSE_SERVER"), QStringLiteral("unix:") + dir.filePath(QStringLiteral("no-server")));
    env.insert(QStringLiteral("ALSA_CONFIG_PATH"), alsaConfigFile);
    probe.setProcessEnvironment(env);
    probe.start(QStringLiteral(TUNEPLAYER_PROBE), {soundFonts, drivers});
    QVERIFY(probe.waitForFinished(60000));
    QCOMPARE(probe.exitStatus(), QProcess::NormalExit);
    QCOMPARE(probe.exitCode(), line.isEmpty() ? 3 : 0); // 3: with sound
    QCOMPARE(QString::fromLocal8Bit(probe.readAllStandardError()),
             line.isEmpty() ? QString() : line + QLatin1Char('\n'));
}

// The soundfont is read off the GUI thread: play() is back, twice, while the
// reading is held up.
void TestTunePlayer::playReturnsWhileTheSoundFontLoads()
{
    QTemporaryDir dir;
    Gate gate;
    TunePlayer player({junkSoundFont(dir)}, {QStringLiteral("no-such-driver")});
    QSignalSpy finished(&player, &TunePlayer::setUpFinished);
    player.play(media::bytes(media::StartTune), 5);
    QVERIFY(gate.waitUntilReached());
    player.play(media::bytes(media::MainWindowMusic));
    player.stop();
    QCOMPARE(finished.count(), 0);

    QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("is no usable soundfont; tunes stay silent$")));
    gate.open();
    QTRY_COMPARE_WITH_TIMEOUT(finished.count(), 1, 20000);
    QCOMPARE(finished.first().first().toBool(), false);
}

void TestTunePlayer::destroyedWhileSettingUp()
{
    QTemporaryDir dir;
    Gate gate;
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("is no usable soundfont; tunes stay silent$")));
    std::thread opener;
    {
        TunePlayer player({junkSoundFont(dir)}, {QStringLiteral("no-such-driver")});
        player.play(media::bytes(media::ReselectTune));
        QVERIFY(gate.waitUntilReached());
        opener = std::thread([&gate] {
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
            gate.open();
        });
    }
    opener.join();
}

// Every new tune and every stop lets go of a recording the device's thread was
// reading a moment before, and of its rendering thread; a lapse in the handing
// over crashes or hangs here.
void TestTunePlayer::swapsTunesWhileTheDeviceRenders()
{
    const QString soundFont = installedSoundFont();
    if (soundFont.isEmpty())
        QSKIP("no General MIDI soundfont installed");
    const NullAlsa alsa;
    QVERIFY(alsa.ready());

    TunePlayer player({soundFont}, {QStringLiteral("alsa")});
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

// A device left open renders silence for ever: a steady cost while idle.
void TestTunePlayer::closesTheDeviceBetweenTunes()
{
    const QString soundFont = installedSoundFont();
    if (soundFont.isEmpty())
        QSKIP("no General MIDI soundfont installed");
    const NullAlsa alsa;
    QVERIFY(alsa.ready());

    TunePlayer player({soundFont}, {QStringLiteral("alsa")});
    QSignalSpy finished(&player, &TunePlayer::setUpFinished);
    player.play(media::bytes(media::MainWindowMusic));
    QTRY_COMPARE_WITH_TIMEOUT(finished.count(), 1, 20000);
    QVERIFY(player.isDeviceOpen());
    // The null device takes sound as fast as it is made, so the tune ends soon.
    QTRY_VERIFY_WITH_TIMEOUT(!player.isPlaying(), 20000);
    QTRY_VERIFY_WITH_TIMEOUT(!player.isDeviceOpen(), TunePlayer::RestDelayMs + 5000);

    // The next tune opens it again, without a second set-up.
    player.play(media::bytes(media::StartTune), 5);
    QVERIFY(player.isPlaying());
    QTRY_VERIFY_WITH_TIMEOUT(player.isDeviceOpen(), 10000);
    QCOMPARE(finished.count(), 1);

    // Stopping counts as an end too.
    player.stop();
    QTRY_VERIFY_WITH_TIMEOUT(!player.isDeviceOpen(), TunePlayer::RestDelayMs + 5000);
}

void TestTunePlayer::ignoresBytesThatAreNoTune_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::newRow("empty") << QByteArray();
    QTest::newRow("a picture") << media::bytes(media::Sprite3);
    QTest::newRow("cut short") << media::bytes(media::StartTune).left(13);
}

// Nothing starts for them: no set-up, no soundfont looked for.
void TestTunePlayer::ignoresBytesThatAreNoTune()
{
    QFETCH(QByteArray, bytes);
    TunePlayer player({QStringLiteral("/nonexistent/a.sf2")}, {});
    QSignalSpy finished(&player, &TunePlayer::setUpFinished);
    QTest::ignoreMessage(QtWarningMsg,
                         qPrintable(QStringLiteral("ignored a tune that is no Standard MIDI File (%1 bytes)")
                                        .arg(bytes.size())));
    player.play(bytes, 5);
    QTest::qWait(200);
    QCOMPARE(finished.count(), 0);
}

QTEST_GUILESS_MAIN(TestTunePlayer)
#include "tst_tuneplayer.moc"
