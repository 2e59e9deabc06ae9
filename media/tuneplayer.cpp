#include "tuneplayer.h"

#include "medialog.h"
#include "smfheader.h"
#include "tunesynth.h"

#include <QFileInfo>
#include <QStandardPaths>
#include <QThread>
#include <QTimer>

#include <fluidsynth.h>

#include <mutex>
#include <optional>

// What the GUI thread and the set-up thread share, under `mutex`.
struct TunePlayer::Engine
{
    // Resting: the soundfont is loaded but the device is closed until the
    // next tune; Reopening: a thread is opening it again.
    enum class Phase { Idle, SettingUp, Sound, Resting, Reopening, Silent };
    struct Request
    {
        QByteArray smf;
        int plays = 1;
    };
    using Driver = std::unique_ptr<fluid_audio_driver_t, void (*)(fluid_audio_driver_t *)>;

    std::mutex mutex;
    Phase phase = Phase::Idle;
    std::optional<Request> pending;
    std::unique_ptr<TuneSynth> synth;
    // After the synth, so it is deleted first: a running driver renders from the synth.
    Driver driver{nullptr, delete_fluid_audio_driver};
};

TunePlayer::TunePlayer(QObject *parent)
    : TunePlayer(defaultSoundFonts(), defaultAudioDrivers(), parent)
{
}

TunePlayer::TunePlayer(const QStringList &soundFonts, const QStringList &audioDrivers,
                       QObject *parent)
    : QObject(parent),
      m_soundFonts(soundFonts),
      m_audioDrivers(audioDrivers),
      m_engine(std::make_unique<Engine>()),
      m_restTimer(new QTimer(this))
{
    m_restTimer->setSingleShot(true);
    m_restTimer->setInterval(RestDelayMs);
    connect(m_restTimer, &QTimer::timeout, this, &TunePlayer::closeDeviceIfQuiet);
}

TunePlayer::~TunePlayer()
{
    if (m_setUp)
        m_setUp->wait();
}

void TunePlayer::play(const QByteArray &smf, int plays)
{
    if (!smf::hasPlayableHeader(smf)) {
        qCWarning(lcMedia, "ignored a tune that is no Standard MIDI File (%lld bytes)",
                  qlonglong(smf.size()));
        return;
    }
    std::lock_guard lock(m_engine->mutex);
    switch (m_engine->phase) {
    case Engine::Phase::Idle:
        m_engine->pending = Engine::Request{smf, plays};
        m_engine->phase = Engine::Phase::SettingUp;
        startSetUp();
        break;
    case Engine::Phase::SettingUp:
        m_engine->pending = Engine::Request{smf, plays};
        break;
    case Engine::Phase::Resting:
        m_engine->synth->start(smf, plays);
        m_engine->phase = Engine::Phase::Reopening;
        startSetUp();
        break;
    case Engine::Phase::Sound:
    case Engine::Phase::Reopening:
        m_engine->synth->start(smf, plays);
        break;
    case Engine::Phase::Silent:
        break;
    }
}

void TunePlayer::stop()
{
    {
        std::lock_guard lock(m_engine->mutex);
        m_engine->pending.reset();
        if (m_engine->synth)
            m_engine->synth->stop();
    }
    rest();
}

bool TunePlayer::isPlaying() const
{
    std::lock_guard lock(m_engine->mutex);
    return m_engine->synth && m_engine->synth->isPlaying();
}

bool TunePlayer::isDeviceOpen() const
{
    std::lock_guard lock(m_engine->mutex);
    return bool(m_engine->driver);
}

// Called with the engine locked.
void TunePlayer::startSetUp()
{
    if (m_setUp)
        m_setUp->wait(); // a finished set-up that has not been deleted yet
    m_setUp = QThread::create([this] { setUp(); });
    m_setUp->setParent(this);
    connect(m_setUp, &QThread::finished, m_setUp, &QObject::deleteLater);
    m_setUp->start();
}

// Runs on its own thread: loading a soundfont and opening a device may take
// a while, and neither may hold up the window.
void TunePlayer::setUp()
{
    TuneSynth *synth = nullptr;
    std::unique_ptr<TuneSynth> loaded;
    {
        std::lock_guard lock(m_engine->mutex);
        synth = m_engine->synth.get(); // stays put while reopening: only play() starts tunes on it
    }
    if (!synth) {
        loaded = std::make_unique<TuneSynth>();
        QString soundFont;
        for (const QString &candidate : m_soundFonts) {
            if (QFileInfo::exists(candidate)) {
                soundFont = candidate;
                break;
            }
        }
        bool ok = false;
        if (soundFont.isEmpty())
            qCWarning(lcMedia, "no General MIDI soundfont found (looked for %s); tunes stay silent",
                      qUtf8Printable(m_soundFonts.join(QLatin1String(", "))));
        else if (!(ok = loaded->loadSoundFont(soundFont)))
            qCWarning(lcMedia, "%s is no usable soundfont; tunes stay silent",
                      qUtf8Printable(soundFont));
        if (!ok) {
            {
                std::lock_guard lock(m_engine->mutex);
                m_engine->phase = Engine::Phase::Silent;
                m_engine->pending.reset();
            }
            emit setUpFinished(false);
            return;
        }
        // The device's thread reports the end of a tune; closing it is the GUI thread's job.
        loaded->setOnFinished([this] { QMetaObject::invokeMethod(this, &TunePlayer::rest, Qt::QueuedConnection); });
        synth = loaded.get();
    }

    Engine::Driver driver{nullptr, delete_fluid_audio_driver};
    for (const QString &name : m_audioDrivers) {
        if (fluid_settings_setstr(synth->settings(), "audio.driver", name.toUtf8().constData())
            != FLUID_OK)
            continue;
        driver.reset(new_fluid_audio_driver2(synth->settings(), &TuneSynth::process, synth));
        if (driver)
            break;
    }
    if (!driver)
        qCWarning(lcMedia, "no audio device (tried %s); tunes stay silent",
                  m_audioDrivers.isEmpty()
                      ? "no driver"
                      : qUtf8Printable(m_audioDrivers.join(QLatin1String(", "))));

    const bool firstSetUp = bool(loaded);
    const bool withSound = bool(driver);
    {
        std::lock_guard lock(m_engine->mutex);
        if (firstSetUp && driver) {
            m_engine->synth = std::move(loaded);
            if (m_engine->pending)
                m_engine->synth->start(m_engine->pending->smf, m_engine->pending->plays);
        }
        m_engine->pending.reset();
        if (driver) {
            m_engine->driver = std::move(driver);
            m_engine->phase = Engine::Phase::Sound;
        } else {
            // A device that went away later may come back: the next tune tries again.
            m_engine->phase = firstSetUp ? Engine::Phase::Silent : Engine::Phase::Resting;
        }
    }
    if (firstSetUp)
        emit setUpFinished(withSound);
}

void TunePlayer::rest()
{
    m_restTimer->start();
}

// An open device keeps its thread and the sound server busy with silence.
void TunePlayer::closeDeviceIfQuiet()
{
    std::lock_guard lock(m_engine->mutex);
    if (m_engine->phase != Engine::Phase::Sound || m_engine->synth->isPlaying())
        return;
    m_engine->driver.reset();
    m_engine->phase = Engine::Phase::Resting;
}

QStringList TunePlayer::defaultSoundFonts()
{
    QStringList paths{QStringLiteral("/usr/share/sounds/sf2/default-GM.sf2")};
    // The distributions' default General MIDI names first, then known sets.
    const char *const names[] = {
        "sounds/sf2/default-GM.sf2", "sounds/sf3/default-GM.sf3", "soundfonts/default.sf2",
        "sounds/sf2/FluidR3_GM.sf2", "soundfonts/FluidR3_GM.sf2", "sounds/sf2/TimGM6mb.sf2",
    };
    const QStringList dataDirs = QStandardPaths::standardLocations(QStandardPaths::GenericDataLocation);
    for (const char *name : names) {
        for (const QString &dir : dataDirs)
            paths << dir + QLatin1Char('/') + QLatin1String(name);
    }
    paths.removeDuplicates();
    return paths;
}

QStringList TunePlayer::defaultAudioDrivers()
{
#if defined(Q_OS_WIN)
    return {QStringLiteral("wasapi"), QStringLiteral("dsound")};
#elif defined(Q_OS_MACOS)
    return {QStringLiteral("coreaudio")};
#else
    // PipeWire desktops serve PulseAudio clients too.
    return {QStringLiteral("pulseaudio"), QStringLiteral("alsa")};
#endif
}
