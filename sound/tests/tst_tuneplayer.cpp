// The player through its face, play() and its lifetime, with the real sound
// module and a PulseAudio server of the test's own: what it plays shows there
// as a stream, what it says is read from its lines. It says why it stays
// silent in one line, ignores bytes that are no tune, never makes its caller
// wait on sound, closes its output after a tune, and carries on when the
// server goes.

#include "media/catalogue.h"
#include "sound/tests/installedsoundfont.h"
#include "sound/tests/privatesoundserver.h"
#include "sound/tests/shorttune.h"
#include "sound/tuneplayer.h"

#include <QDir>
#include <QFile>
#include <QLoggingCategory>
#include <QProcess>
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

// The warnings the player says; and, for a test that asks, the sound thread
// held up at FluidSynth's first word, which it says while it checks a
// soundfont that is none, until released.
class SoundLines
{
public:
    explicit SoundLines(bool hold = false)
    {
        std::lock_guard lock(s_mutex);
        s_warnings.clear();
        s_hold = hold;
        s_held = s_released = s_byWatch = false;
        if (hold)
            QLoggingCategory::setFilterRules(QStringLiteral("xhd.sound.fluidsynth.info=true"));
        s_previous = qInstallMessageHandler(&SoundLines::handle);
    }
    ~SoundLines()
    {
        release();
        qInstallMessageHandler(s_previous);
        QLoggingCategory::setFilterRules(QString());
    }
    QStringList warnings() const
    {
        std::lock_guard lock(s_mutex);
        return s_warnings;
    }
    bool waitUntilHeld()
    {
        std::unique_lock lock(s_mutex);
        return s_changed.wait_for(lock, std::chrono::seconds(20), [] { return s_held; });
    }
    void release()
    {
        std::lock_guard lock(s_mutex);
        s_released = true;
        s_changed.notify_all();
    }
    // Releases by itself after `seconds`, so that a caller waiting for the
    // sound thread ends the test rather than hanging it; true if it did.
    bool releasedByTheWatch() const { return s_byWatch; }
    std::thread watch(int seconds)
    {
        return std::thread([seconds] {
            std::unique_lock lock(s_mutex);
            if (!s_changed.wait_for(lock, std::chrono::seconds(seconds), [] { return s_released; })) {
                s_byWatch = true;
                s_released = true;
                s_changed.notify_all();
            }
        });
    }

private:
    static void handle(QtMsgType type, const QMessageLogContext &context, const QString &message)
    {
        if (qstrcmp(context.category, "xhd.sound.fluidsynth") == 0) {
            std::unique_lock lock(s_mutex);
            s_held = true;
            s_changed.notify_all();
            s_changed.wait(lock, [] { return !s_hold || s_released; });
            return;
        }
        if (type == QtWarningMsg) {
            std::lock_guard lock(s_mutex);
            s_warnings << message;
        }
        s_previous(type, context, message);
    }

    static inline std::mutex s_mutex;
    static inline std::condition_variable s_changed;
    static inline QStringList s_warnings;
    static inline bool s_hold = false;
    static inline bool s_held = false;
    static inline bool s_released = false;
    static inline std::atomic<bool> s_byWatch = false;
    static inline QtMessageHandler s_previous = nullptr;
};

// An ALSA whose default device takes sound in and drops it: an audio device
// with its own thread, on any machine.
const QString nullAlsaDevice = QStringLiteral("pcm.!default { type null }\n");

// The private server as the one the player finds, for as long as the fixture lives.
class WithServer : public PrivateSoundServer
{
public:
    WithServer() { qputenv("PULSE_SERVER", address().toLocal8Bit()); }
    ~WithServer() { qunsetenv("PULSE_SERVER"); }
};

QString junkSoundFont(const QTemporaryDir &dir)
{
    const QString path = dir.filePath(QStringLiteral("junk.sf2"));
    QFile file(path);
    if (file.open(QIODevice::WriteOnly))
        file.write(QByteArray(4096, 'x'));
    return path;
}

qsizetype threads()
{
    return QDir(QStringLiteral("/proc/self/task")).entryList(QDir::Dirs | QDir::NoDotAndDotDot).size();
}

} // namespace

class TestTunePlayer : public QObject
{
    Q_OBJECT

private slots:
    void saysWhyOnceWhenSilent_data();
    void saysWhyOnceWhenSilent();
    void playReturnsWhileTheSoundFontLoads();
    void destroyedWhileSettingUp();
    void swapsTunesWhilePlaying();
    void closesTheOutputAfterATune();
    void carriesOnWhenTheServerGoes();
    void ignoresBytesThatAreNoTune_data();
    void ignoresBytesThatAreNoTune();
};

void TestTunePlayer::saysWhyOnceWhenSilent_data()
{
    QTest::addColumn<QString>("module");
    QTest::addColumn<QString>("soundFonts");
    QTest::addColumn<QString>("outputs");
    QTest::addColumn<bool>("needsSoundFont");
    QTest::addColumn<bool>("server");       // the private sound server, else none
    QTest::addColumn<QString>("alsaConfig"); // empty: ALSA has no device
    QTest::addColumn<QString>("line");       // empty: it plays
    QTest::addColumn<bool>("loaded");        // the sound module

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

// In a program of its own, as the program runs it: all it writes to standard
// error is the one line, or nothing when it plays.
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
    std::optional<PrivateSoundServer> sound;
    if (server)
        XHD_REQUIRE_SOUND_SERVER(sound.emplace());

    QProcess probe;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.remove(QStringLiteral("QT_LOGGING_CONF"));
    // Its debug lines too, to see the first tune start; each line with its kind.
    env.insert(QStringLiteral("QT_LOGGING_RULES"), QStringLiteral("xhd.sound.debug=true"));
    env.insert(QStringLiteral("QT_MESSAGE_PATTERN"), QStringLiteral("%{type} %{category}: %{message}"));
    env.insert(QStringLiteral("PULSE_SERVER"),
               sound ? sound->address() : QStringLiteral("unix:") + dir.filePath(QStringLiteral("no-server")));
    env.insert(QStringLiteral("ALSA_CONFIG_PATH"), alsaConfigFile);
    probe.setProcessEnvironment(env);
    probe.start(QStringLiteral(TUNEPLAYER_PROBE), {module, soundFonts, outputs});
    QVERIFY(probe.waitForStarted());
    probe.write("5 StartTune\n");
    QByteArray said;
    const auto heard = [&](const QString &what) {
        said += probe.readAllStandardError();
        return said.contains(what.toUtf8());
    };
    QTRY_VERIFY_WITH_TIMEOUT(heard(line.isEmpty() ? QStringLiteral("debug xhd.sound: rendering a tune")
                                                  : QStringLiteral("warning ") + line), 30000);
    if (line.isEmpty() && server)
        QTRY_VERIFY_WITH_TIMEOUT(sound->hasStream(), 10000);
    QFile maps(QStringLiteral("/proc/%1/maps").arg(probe.processId()));
    QVERIFY(maps.open(QIODevice::ReadOnly));
    QCOMPARE(maps.readAll().contains("libxihadou-sound"), loaded);

    probe.closeWriteChannel();
    QVERIFY(probe.waitForFinished(10000));
    QCOMPARE(probe.exitStatus(), QProcess::NormalExit);
    QCOMPARE(probe.exitCode(), 0);
    said += probe.readAllStandardError();
    QStringList lines = QString::fromUtf8(said).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    lines.removeIf([](const QString &l) { return l.startsWith(QLatin1String("debug xhd.sound: ")); });
    QCOMPARE(lines, line.isEmpty() ? QStringList() : QStringList{QStringLiteral("warning ") + line});
}

// The soundfont is read on the sound thread, after the output is open: the
// tunes asked for while its check is held up are taken at once. Were play()
// to wait, only the watch would let the soundfont go.
void TestTunePlayer::playReturnsWhileTheSoundFontLoads()
{
    QTemporaryDir dir;
    const WithServer server;
    XHD_REQUIRE_SOUND_SERVER(server);
    SoundLines lines(true);
    TunePlayer player(soundModule, {junkSoundFont(dir)}, {QStringLiteral("pulseaudio")});
    player.play(media::bytes(media::StartTune), 5);
    QVERIFY(lines.waitUntilHeld());
    QTRY_VERIFY_WITH_TIMEOUT(server.hasStream(), 10000); // the output comes first
    std::thread watch = lines.watch(10);
    player.play(media::bytes(media::MainWindowMusic));
    player.play(media::bytes(media::ReselectTune));
    lines.release();
    watch.join();
    QVERIFY2(!lines.releasedByTheWatch(), "a play waited for the soundfont");
    QTRY_COMPARE_WITH_TIMEOUT(lines.warnings(), QStringList{junkSoundFont(dir) + " is no usable soundfont; tunes stay silent"},
                              20000);
    QTRY_VERIFY_WITH_TIMEOUT(!server.hasStream(), 10000); // silent for good: nothing held
}

// Gone while its sound thread is held up in the soundfont's check: the player
// leaves the thread behind rather than wait for it, and the thread says
// nothing once let go.
void TestTunePlayer::destroyedWhileSettingUp()
{
    QTemporaryDir dir;
    const WithServer server;
    XHD_REQUIRE_SOUND_SERVER(server);
    SoundLines lines(true);
    std::thread watch;
    {
        TunePlayer player(soundModule, {junkSoundFont(dir)}, {QStringLiteral("pulseaudio")});
        player.play(media::bytes(media::ReselectTune));
        QVERIFY(lines.waitUntilHeld());
        watch = lines.watch(10);
    }
    lines.release();
    watch.join();
    QVERIFY2(!lines.releasedByTheWatch(), "the player waited for its thread");
    QTRY_VERIFY_WITH_TIMEOUT(!server.hasStream(), 10000);
    QCOMPARE(lines.warnings(), QStringList());
}

// Every new tune cuts the one playing, while it renders or while it is
// written out; a lapse there crashes, hangs or leaves the output open for
// good. Short tunes among them, so that plays also end and start over.
void TestTunePlayer::swapsTunesWhilePlaying()
{
    const QString soundFont = installedSoundFont();
    if (soundFont.isEmpty())
        QSKIP("no General MIDI soundfont installed");
    const WithServer server;
    XHD_REQUIRE_SOUND_SERVER(server);
    SoundLines lines;
    TunePlayer player(soundModule, {soundFont}, {QStringLiteral("pulseaudio")});
    player.play(media::bytes(media::MainWindowMusic));
    QTRY_VERIFY_WITH_TIMEOUT(server.hasStream(), 20000);

    const QByteArray tunes[] = {media::bytes(media::StartTune), shortTune(1), media::bytes(media::ReselectTune),
                                media::bytes(media::MainWindowMusic)};
    for (int i = 0; i < 120; ++i) {
        player.play(tunes[i % 4], 1 + i % 5);
        QTest::qWait(1 + i % 4 * 20); // the next cut lands somewhere else in the work
    }
    // The last one plays out, and the output closes after it.
    player.play(shortTune(1));
    QTRY_VERIFY_WITH_TIMEOUT(!server.hasStream(), 20000);
    QCOMPARE(lines.warnings(), QStringList());
}

// An output left open keeps the sound server playing silence: a steady cost
// while idle. It closes a while after a tune, and with the player.
void TestTunePlayer::closesTheOutputAfterATune()
{
    const QString soundFont = installedSoundFont();
    if (soundFont.isEmpty())
        QSKIP("no General MIDI soundfont installed");
    const WithServer server;
    XHD_REQUIRE_SOUND_SERVER(server);
    SoundLines lines;
    std::optional<TunePlayer> player(std::in_place, soundModule, QStringList{soundFont},
                                     QStringList{QStringLiteral("pulseaudio")});
    player->play(shortTune(1));
    QTRY_VERIFY_WITH_TIMEOUT(server.hasStream(), 20000);
    QTRY_VERIFY_WITH_TIMEOUT(!server.hasStream(), 20000);

    // The next tune opens it again; a player that goes takes it along.
    player->play(media::bytes(media::StartTune), 5);
    QTRY_VERIFY_WITH_TIMEOUT(server.hasStream(), 10000);
    player.reset();
    QTRY_VERIFY_WITH_TIMEOUT(!server.hasStream(), 2000);
    QCOMPARE(lines.warnings(), QStringList());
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
    SoundLines lines;
    TunePlayer player(soundModule, {soundFont}, {QStringLiteral("pulseaudio")});
    player.play(media::bytes(media::StartTune), 3);
    QTRY_VERIFY_WITH_TIMEOUT(server->hasStream(), 20000); // well into a tune of a minute and a half

    server->kill();
    const QStringList lost{QStringLiteral("the audio output was lost in the middle of a tune; "
                                          "the next tune tries it again")};
    QTRY_COMPARE_WITH_TIMEOUT(lines.warnings(), lost, 5000);

    // No server: silence, and nothing more to say.
    player.play(shortTune(1));
    QTest::qWait(1000); // nothing is to be said in this second
    QCOMPARE(lines.warnings(), lost);

    server.reset();
    server.emplace();
    XHD_REQUIRE_SOUND_SERVER(*server);
    player.play(media::bytes(media::StartTune));
    QTRY_VERIFY_WITH_TIMEOUT(server->hasStream(), 5000);
    QCOMPARE(lines.warnings(), lost);
}

void TestTunePlayer::ignoresBytesThatAreNoTune_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::newRow("empty") << QByteArray();
    QTest::newRow("a picture") << media::bytes(media::Sprite3);
    QTest::newRow("cut short") << media::bytes(media::StartTune).left(13);
}

// Nothing starts for them: no sound thread, so no module loaded and no
// soundfont looked for.
void TestTunePlayer::ignoresBytesThatAreNoTune()
{
    QFETCH(QByteArray, bytes);
    SoundLines lines;
    const qsizetype before = threads();
    {
        TunePlayer player(soundModule, {QStringLiteral("/nonexistent/a.sf2")}, {});
        player.play(bytes, 5);
        QCOMPARE(threads(), before);
    }
    QCOMPARE(lines.warnings(),
             QStringList{QStringLiteral("ignored a tune that is no Standard MIDI File (%1 bytes)").arg(bytes.size())});
}

QTEST_GUILESS_MAIN(TestTunePlayer)
#include "tst_tuneplayer.moc"
