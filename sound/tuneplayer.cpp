#include "sound/tuneplayer.h"

#include "sound/fluidsynthlib.h"
#include "sound/pulseoutput.h"
#include "sound/smfheader.h"
#include "sound/soundlog.h"
#include "sound/tunerecording.h"
#include "sound/tunesynth.h"

#include <QFileInfo>
#include <QStandardPaths>
#include <QThread>
#include <QTimer>

#include <algorithm>
#include <functional>
#include <mutex>
#include <optional>

namespace {

constexpr double SampleRate = 44100.0;

// What the audio device plays: the recording of the current tune, if any.
// The device's thread takes only this lock, so the GUI thread may close the
// device while it holds the engine's.
class Deck
{
public:
    // Puts `recording` on and hands back the one it replaces, for the caller
    // to let go of outside any lock: that waits for its rendering to stop.
    std::shared_ptr<TuneRecording> put(std::shared_ptr<TuneRecording> recording)
    {
        std::lock_guard lock(m_mutex);
        m_recording.swap(recording);
        return recording;
    }
    bool isPlaying() const
    {
        std::lock_guard lock(m_mutex);
        return m_recording && !m_recording->isFinished();
    }
    void setOnFinished(std::function<void()> onFinished) { m_onFinished = std::move(onFinished); }

    // Every device's callback: FluidSynth's fluid_audio_func_t, which PulseOutput takes too.
    static int process(void *data, int len, int, float *[], int nout, float *out[])
    {
        auto *self = static_cast<Deck *>(data);
        if (nout < 2)
            return FLUID_OK;
        std::lock_guard lock(self->m_mutex);
        if (!self->m_recording) {
            std::fill_n(out[0], len, 0.0f);
            std::fill_n(out[1], len, 0.0f);
        } else if (const bool wasFinished = self->m_recording->isFinished();
                   self->m_recording->read(len, out[0], out[1]) && !wasFinished && self->m_onFinished) {
            self->m_onFinished();
        }
        return FLUID_OK;
    }

private:
    mutable std::mutex m_mutex;
    std::shared_ptr<TuneRecording> m_recording;
    std::function<void()> m_onFinished;
};

} // namespace

// What the GUI thread and the set-up thread share, under `mutex`.
struct TunePlayer::Engine
{
    // Resting: the soundfont is known but the device is closed until the
    // next tune; Reopening: a thread is opening it again.
    enum class Phase { Idle, SettingUp, Sound, Resting, Reopening, Silent };
    struct Request
    {
        QByteArray smf;
        int plays = 1;
    };
    // Only made once the library is open, so only then deleted.
    struct DeleteSettings
    {
        void operator()(fluid_settings_t *s) const { fluid::library()->delete_fluid_settings(s); }
    };
    struct DeleteDriver
    {
        void operator()(fluid_audio_driver_t *d) const { fluid::library()->delete_fluid_audio_driver(d); }
    };
    using Settings = std::unique_ptr<fluid_settings_t, DeleteSettings>;
    // PulseAudio through our own output, any other kind through FluidSynth's drivers.
    struct Device
    {
        std::unique_ptr<PulseOutput> pulse;
        std::unique_ptr<fluid_audio_driver_t, DeleteDriver> driver;
        explicit operator bool() const { return pulse || driver; }
    };

    std::shared_ptr<TuneRecording> record(std::unique_ptr<TuneSynth> synth, const Request &request) const
    {
        return std::make_shared<TuneRecording>(std::move(synth), soundFont, request.smf, request.plays,
                                               SampleRate);
    }

    std::mutex mutex;
    Phase phase = Phase::Idle;
    std::optional<Request> pending;
    QString soundFont; // known once a set-up has loaded it
    Settings settings;
    Deck deck;
    // After the deck, so it is deleted first: an open device plays from the deck.
    Device device;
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
        qCWarning(lcSound, "ignored a tune that is no Standard MIDI File (%lld bytes)",
                  qlonglong(smf.size()));
        return;
    }
    std::shared_ptr<TuneRecording> replaced; // let go of after the lock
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
        replaced = m_engine->deck.put(m_engine->record(nullptr, {smf, plays}));
        m_engine->phase = Engine::Phase::Reopening;
        startSetUp();
        break;
    case Engine::Phase::Sound:
    case Engine::Phase::Reopening:
        replaced = m_engine->deck.put(m_engine->record(nullptr, {smf, plays}));
        break;
    case Engine::Phase::Silent:
        break;
    }
}

void TunePlayer::stop()
{
    std::shared_ptr<TuneRecording> stopped;
    {
        std::lock_guard lock(m_engine->mutex);
        m_engine->pending.reset();
        stopped = m_engine->deck.put(nullptr);
    }
    stopped.reset();
    rest();
}

bool TunePlayer::isPlaying() const
{
    return m_engine->deck.isPlaying();
}

bool TunePlayer::isDeviceOpen() const
{
    std::lock_guard lock(m_engine->mutex);
    return bool(m_engine->device);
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
    std::unique_ptr<TuneSynth> loaded;
    QString soundFont;
    fluid_settings_t *settings = nullptr;
    {
        std::lock_guard lock(m_engine->mutex);
        soundFont = m_engine->soundFont; // set once, by the first set-up
        settings = m_engine->settings.get();
    }
    const bool firstSetUp = soundFont.isEmpty();
    const fluid::Library *fs = fluid::library(); // the first set-up opens it; it says why not
    Engine::Settings ownSettings;
    if (firstSetUp) {
        for (const QString &candidate : m_soundFonts) {
            if (QFileInfo::exists(candidate)) {
                soundFont = candidate;
                break;
            }
        }
        bool ok = false;
        if (fs && soundFont.isEmpty()) {
            qCWarning(lcSound, "no General MIDI soundfont found (looked for %s); tunes stay silent",
                      qUtf8Printable(m_soundFonts.join(QLatin1String(", "))));
        } else if (fs) {
            loaded = std::make_unique<TuneSynth>(SampleRate);
            if (!(ok = loaded->loadSoundFont(soundFont)))
                qCWarning(lcSound, "%s is no usable soundfont; tunes stay silent", qUtf8Printable(soundFont));
        }
        if (!ok) {
            {
                std::lock_guard lock(m_engine->mutex);
                m_engine->phase = Engine::Phase::Silent;
                m_engine->pending.reset();
            }
            emit setUpFinished(false);
            return;
        }
        ownSettings.reset(fs->new_fluid_settings());
        settings = ownSettings.get();
        fs->fluid_settings_setnum(settings, "synth.sample-rate", SampleRate);
        // Music needs no low latency: large periods wake the audio thread a
        // sixtieth as often as FluidSynth's default of 64 frames.
        fs->fluid_settings_setint(settings, "audio.period-size", 4096);
        fs->fluid_settings_setint(settings, "audio.periods", 2);
        // The device's thread reports the end of a tune; closing it is the GUI thread's job.
        m_engine->deck.setOnFinished(
            [this] { QMetaObject::invokeMethod(this, &TunePlayer::rest, Qt::QueuedConnection); });
    }

    Engine::Device device;
    for (const QString &name : m_audioDrivers) {
        if (name == QLatin1String("pulseaudio"))
            device.pulse = PulseOutput::open(&Deck::process, &m_engine->deck, int(SampleRate));
        else if (fs->fluid_settings_setstr(settings, "audio.driver", name.toUtf8().constData()) == FLUID_OK)
            device.driver.reset(fs->new_fluid_audio_driver2(settings, &Deck::process, &m_engine->deck));
        if (device)
            break;
    }
    if (!device)
        qCWarning(lcSound, "no audio device (tried %s); tunes stay silent",
                  m_audioDrivers.isEmpty()
                      ? "no driver"
                      : qUtf8Printable(m_audioDrivers.join(QLatin1String(", "))));

    const bool withSound = bool(device);
    std::shared_ptr<TuneRecording> replaced;
    {
        std::lock_guard lock(m_engine->mutex);
        if (firstSetUp && device) {
            m_engine->soundFont = soundFont;
            m_engine->settings = std::move(ownSettings);
            if (m_engine->pending)
                replaced = m_engine->deck.put(m_engine->record(std::move(loaded), *m_engine->pending));
        }
        m_engine->pending.reset();
        if (device) {
            m_engine->device = std::move(device);
            m_engine->phase = Engine::Phase::Sound;
        } else {
            // A device that went away later may come back: the next tune tries again.
            m_engine->phase = firstSetUp ? Engine::Phase::Silent : Engine::Phase::Resting;
            if (!firstSetUp)
                replaced = m_engine->deck.put(nullptr);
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
    std::shared_ptr<TuneRecording> played; // its file goes with it
    std::lock_guard lock(m_engine->mutex);
    if (m_engine->phase != Engine::Phase::Sound || m_engine->deck.isPlaying())
        return;
    m_engine->device = {};
    played = m_engine->deck.put(nullptr);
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
