// The player through its own interface, with the real sound module and a
// PulseAudio server of the test's own: it says why it stays silent in one
// line on standard error, ignores bytes that are no tune, never makes its
// caller wait on sound, and carries on when the server goes.

#include "media/catalogue.h"
#include "sound/tests/installedsoundfont.h"
#include "sound/tests/privatesoundserver.h"
#include "sound/tests/shorttune.h"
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
#include <optional>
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

// The private server as the one the player finds, for as long as the fixture lives.
class WithServer
{
public:
    WithServer() { qputenv("PULSE_SERVER", m_server.address().toLocal8Bit()); }
    ~WithServer() { qunsetenv("PULSE_SERVER"); }
    bool ready() const { return !m_server.address().isEmpty(); }
    QString address() const { return m_server.address(); }
    void kill() const { m_server.kill(); }

private:
    PrivateSoundServer m_server;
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
    void swapsTunesWhilePlaying();
    void closesTheOutputBetweenTunes();
    void carriesOnWhenTheServerGoes();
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
    QTest::addColumn<QString>("outputs");
    QTest::addColumn<bool>("needsSoundFont");
    QTest::addColumn<bool>("server");       // the private sound server, else none
    QTest::addColumn<QString>("alsaConfig"); // empty: ALSA has no device
    QTest::addColumn<QString>("line");
    QTest::addColumn<bool>("loaded"); // the sound module

    QTest::newRow("no sound module")
        << "@dir/libxihadou-sound.so" << "@installed" << "pulseaudio,alsa" << false << true << QString()
        << "xhd.sound: the sound module could not be opened (@dir/libxihadou-sound.so: no such file); "
           "tunes stay silent" << false;
    QTest::newRow("no soundfont") << soundModule << "/nonexistent/a.sf2,/nonexistent/b.sf2"
                                  << "pulseaudio,alsa" << false << true << QString()
                                  << "xhd.sound: no General MIDI soundfont found (looked for "
                                     "/nonexistent/a.sf2, /nonexistent/b.sf2); tunes stay silent" << false;
    QTest::newRow("not a soundfont") << soundModule << "@junk"
                                     << "pulseaudio,alsa" << false << true << QString()
                                     << "xhd.sound: @junk is no usable soundfont; tunes stay silent" << true;
    QTest::newRow("no such audio output") << soundModule << "@installed" << "no-such-output" << true << true
                                          << QString()
                                          << "xhd.sound: no audio device (tried no-such-output); tunes stay silent" << true;
    QTest::newRow("no audio output given") << soundModule << "@installed" << "" << true << true << QString()
                                           << "xhd.sound: no audio device (tried no output); tunes stay silent" << false;
    // No PulseAudio server and an ALSA without devices, as on a machine
    // without sound: not even the module is loaded.
    QTest::newRow("no audio device") << soundModule << "@installed" << "pulseaudio,alsa" << true << false
                                     << QString()
                                     << "xhd.sound: no audio device (tried pulseaudio, alsa); tunes stay silent" << false;
    QTest::newRow("with sound") << soundModule << "@installed" << "pulseaudio,alsa" << true << true << QString()
                                << QString() << true;
    // A machine without a sound server: the same samples go to ALSA's
    // default device (here one that takes them and drops them).
    QTest::newRow("with sound through ALSA") << soundModule << "@installed" << "pulseaudio,alsa" << true << false
                                             << nullAlsaDevice << QString() << true;
}

void TestTunePlayer::saysWhyOnceWhenSilent()
{
    QFETCH(QString, module);
    QFETCH(QString, soundFonts);
    QFETCH(QString, outputs);
    QFETCH(bool, needsSoundFont);
    QFETCH(bool, server);
    QFETCH(QString, alsaConfig);
    QFETCH(QString, line);
    QFETCH(bool, loaded);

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
    std::optional<WithServer> sound;
    if (server)
        XHD_REQUIRE_SOUND_SERVER(sound.emplace());

    QProcess probe;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    for (const char *name : {"QT_LOGGING_RULES", "QT_MESSAGE_PATTERN", "QT_LOGGING_CONF"})
        env.remove(QLatin1String(name));
    env.insert(QStringLiteral("PULSE_SERVER"),
               sound ? sound->address() : QStringLiteral("unix:") + dir.filePath(QStringLiteral("no-server")));
    env.insert(QStringLiteral("ALSA_CONFIG_PATH"), alsaConfigFile);
    probe.setProcessEnvironment(env);
    probe.start(QStringLiteral(TUNEPLAYER_PROBE), {module, soundFonts, outputs});
    QVERIFY(probe.waitForFinished(60000));
    QCOMPARE(probe.exitStatus(), QProcess::NormalExit);
    QCOMPARE(probe.exitCode(), line.isEmpty() ? 3 : 0); // 3: with sound
    QCOMPARE(QString::fromLocal8Bit(probe.readAllStandardError()),
             line.isEmpty() ? QString() : line + QLatin1Char('\n'));
    QCOMPARE(probe.readAllStandardOutput(), loaded ? QByteArray("module loaded\n") : QByteArray());
}

// The soundfont is read on the sound thread: play() and stop() are back,
// while the first tune's soundfont is held up in its check, and a tune
// changed at once waits for nothing. Were they to wait, only the watch would
// let the soundfont go.
void TestTunePlayer::playReturnsWhileTheSoundFontLoads()
{
    QTemporaryDir dir;
    const WithServer server;
    XHD_REQUIRE_SOUND_SERVER(server);
    Gate gate;
    TunePlayer player(soundModule, {junkSoundFont(dir)}, {QStringLiteral("pulseaudio")});
    QSignalSpy finished(&player, &TunePlayer::setUpFinished);
    player.play(media::bytes(media::StartTune), 5);
    QVERIFY(gate.waitUntilReached());
    QVERIFY(player.isOutputOpen()); // the output comes first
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
    QVERIFY(!player.isOutputOpen()); // silent for good: nothing held
}

// Gone while its sound thread is held up in the soundfont's check: the player
// leaves the thread behind rather than wait for it, and the thread says
// nothing once let go.
void TestTunePlayer::destroyedWhileSettingUp()
{
    QTemporaryDir dir;
    const WithServer server;
    XHD_REQUIRE_SOUND_SERVER(server);
    Gate gate;
    std::thread watch;
    {
        TunePlayer player(soundModule, {junkSoundFont(dir)}, {QStringLiteral("pulseaudio")});
        player.play(media::bytes(media::ReselectTune));
        QVERIFY(gate.waitUntilReached());
        watch = gate.watch(10);
    }
    gate.open();
    watch.join();
    QVERIFY2(!gate.openedByTheWatch(), "the player waited for its thread");
    QTest::qWait(200); // anything the thread still says fails this test, not the next
}

// Every new tune and every stop cuts the one playing, while it renders or
// while it is written out; a lapse in the handing over crashes or hangs here.
void TestTunePlayer::swapsTunesWhilePlaying()
{
    const QString soundFont = installedSoundFont();
    if (soundFont.isEmpty())
        QSKIP("no General MIDI soundfont installed");
    const WithServer server;
    XHD_REQUIRE_SOUND_SERVER(server);

    TunePlayer player(soundModule, {soundFont}, {QStringLiteral("pulseaudio")});
    QSignalSpy finished(&player, &TunePlayer::setUpFinished);
    QVERIFY(!player.isPlaying());
    player.play(media::bytes(media::MainWindowMusic));
    QTRY_COMPARE_WITH_TIMEOUT(finished.count(), 1, 20000);
    QCOMPARE(finished.first().first().toBool(), true);

    // Short tunes among them, so that plays also end and start over all
    // through the swapping.
    const QByteArray tunes[] = {media::bytes(media::StartTune), shortTune(1), media::bytes(media::ReselectTune),
                                media::bytes(media::MainWindowMusic)};
    for (int i = 0; i < 120; ++i) {
        player.play(tunes[i % 4], 1 + i % 5);
        QVERIFY(player.isPlaying());
        QTest::qWait(1 + i % 4 * 20);
        if (i % 10 == 9) {
            player.stop();
            QVERIFY(!player.isPlaying());
        }
    }
    player.stop();
    QVERIFY(!player.isPlaying());
    QVERIFY(player.isOutputOpen()); // nothing lost on the way
}

// An output left open keeps the sound server playing silence: a steady cost while idle.
void TestTunePlayer::closesTheOutputBetweenTunes()
{
    const QString soundFont = installedSoundFont();
    if (soundFont.isEmpty())
        QSKIP("no General MIDI soundfont installed");
    const WithServer server;
    XHD_REQUIRE_SOUND_SERVER(server);

    TunePlayer player(soundModule, {soundFont}, {QStringLiteral("pulseaudio")});
    player.setRestDelay(std::chrono::milliseconds(100)); // a faster clock than the program's 3 s
    QSignalSpy finished(&player, &TunePlayer::setUpFinished);
    player.play(shortTune(1));
    QTRY_COMPARE_WITH_TIMEOUT(finished.count(), 1, 20000);
    QTRY_VERIFY_WITH_TIMEOUT(!player.isPlaying(), 20000);
    QTRY_VERIFY_WITH_TIMEOUT(!player.isOutputOpen(), 5000);

    // The next tune opens it again, without a second set-up.
    player.play(media::bytes(media::StartTune), 5);
    QVERIFY(player.isPlaying());
    QTRY_VERIFY_WITH_TIMEOUT(player.isOutputOpen(), 10000);
    QCOMPARE(finished.count(), 1);

    // Stopping counts as an end too.
    player.stop();
    QTRY_VERIFY_WITH_TIMEOUT(!player.isOutputOpen(), 5000);
}

// The sound server dies in the middle of a tune: one line, the tune is over,
// and a later tune plays once a server is back.
void TestTunePlayer::carriesOnWhenTheServerGoes()
{
    const QString soundFont = installedSoundFont();
    if (soundFont.isEmpty())
        QSKIP("no General MIDI soundfont installed");
    std::optional<WithServer> server(std::in_place);
    XHD_REQUIRE_SOUND_SERVER(*server);

    TunePlayer player(soundModule, {soundFont}, {QStringLiteral("pulseaudio")});
    QSignalSpy finished(&player, &TunePlayer::setUpFinished);
    player.play(media::bytes(media::StartTune), 3);
    QTRY_COMPARE_WITH_TIMEOUT(finished.count(), 1, 20000);
    QTest::qWait(500); // well into the tune, which lasts half a minute
    QVERIFY(player.isPlaying());

    QTest::ignoreMessage(QtWarningMsg, "the audio output was lost in the middle of a tune; "
                                       "the next tune tries it again");
    server->kill();
    QTRY_VERIFY_WITH_TIMEOUT(!player.isPlaying(), 5000);
    QVERIFY(!player.isOutputOpen());

    // No server: silence, and nothing more to say.
    player.play(shortTune(1));
    QTRY_VERIFY_WITH_TIMEOUT(!player.isPlaying(), 5000);
    QVERIFY(!player.isOutputOpen());

    server.reset();
    server.emplace();
    XHD_REQUIRE_SOUND_SERVER(*server);
    player.play(media::bytes(media::StartTune));
    QTRY_VERIFY_WITH_TIMEOUT(player.isOutputOpen(), 5000);
    QVERIFY(player.isPlaying());
    player.stop();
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
