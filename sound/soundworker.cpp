#include "sound/soundworker.h"

#include "sound/audiodevice.h"
#include "sound/soundlog.h"
#include "sound/tunerecording.h"
#include "sound/tunesynth.h"

#include <QFileInfo>

#include <algorithm>

namespace {

using Clock = TuneQueue::Clock;
constexpr double SampleRate = 44100.0;
// Rendering between two writes of a tenth of a second: far ahead of the
// playback, and the quarter second queued on the server never runs dry.
constexpr std::chrono::milliseconds RenderSlice{40};
// How often a driver that pulls by itself is checked for the end of a tune.
constexpr std::chrono::milliseconds Poll{100};

} // namespace

SoundWorker::SoundWorker(TuneQueue &queue) : m_queue(queue) { }

SoundWorker::~SoundWorker() = default;

void SoundWorker::run()
{
    const bool withSound = setUp();
    m_queue.setUp(withSound);
    while (withSound) {
        const auto tune = m_queue.take(nextWake());
        if (m_queue.quitting())
            break;
        if (tune)
            start(*tune);
        if (m_tune) {
            playOn();
        } else if (m_device && Clock::now() >= m_closeAt) {
            // An open device keeps its thread and the sound server busy with silence.
            m_device.reset();
            m_queue.deviceOpened(false);
        }
    }
}

// Each fault is said once, in one line, unless the program is on its way out.
bool SoundWorker::setUp()
{
    const auto silent = [this](const QString &why) {
        if (!m_queue.quitting())
            qCWarning(lcSound, "%s; tunes stay silent", qUtf8Printable(why));
        return false;
    };
    const QStringList &fonts = m_queue.soundFonts;
    const auto font = std::find_if(fonts.begin(), fonts.end(), [](const QString &f) { return QFileInfo::exists(f); });
    if (font == fonts.end())
        return silent(QStringLiteral("no General MIDI soundfont found (looked for %1)").arg(fonts.join(QLatin1String(", "))));
    m_soundFont = *font;
    m_device = AudioDevice::open(m_queue.audioDrivers, SampleRate);
    if (!m_device) {
        const QStringList &tried = m_queue.audioDrivers;
        return silent(QStringLiteral("no audio device (tried %1)")
                          .arg(tried.isEmpty() ? QStringLiteral("no driver") : tried.join(QLatin1String(", "))));
    }
    m_queue.deviceOpened(true);
    m_firstSynth = loadSynth();
    if (!m_firstSynth) {
        m_device.reset();
        m_queue.deviceOpened(false);
        return silent(QStringLiteral("%1 is no usable soundfont").arg(m_soundFont));
    }
    return !m_queue.quitting();
}

std::unique_ptr<TuneSynth> SoundWorker::loadSynth() const
{
    auto synth = std::make_unique<TuneSynth>(SampleRate);
    return synth->loadSoundFont(m_soundFont) ? std::move(synth) : nullptr;
}

void SoundWorker::start(const TuneQueue::Tune &tune)
{
    rest(true); // the tune playing stops before the next one's soundfont is read
    if (tune.smf.isEmpty())
        return;
    if (!m_device && (m_device = AudioDevice::open(m_queue.audioDrivers, SampleRate)))
        m_queue.deviceOpened(true);
    if (!m_device) { // gone since the set-up: the next tune tries again
        m_queue.over(tune.serial);
        return;
    }
    auto synth = m_firstSynth ? std::move(m_firstSynth) : loadSynth();
    m_tune = std::make_shared<TuneRecording>(std::move(synth), tune.smf, tune.plays, SampleRate);
    m_serial = tune.serial;
    m_device->put(m_tune, false);
}

void SoundWorker::playOn()
{
    m_tune->render(RenderSlice);
    const bool lost = m_device->isWritten() && !m_tune->isFinished() && !m_device->write();
    if (m_tune->isFinished() || lost) {
        m_queue.over(m_serial);
        rest(false);
    }
    if (lost) { // the next tune opens a device again
        m_device.reset();
        m_queue.deviceOpened(false);
    }
}

// With `cut`, the tune stops at once; without, what the server holds of it plays out.
void SoundWorker::rest(bool cut)
{
    if (m_device)
        m_device->put(nullptr, cut);
    m_tune.reset();
    m_closeAt = Clock::now() + m_queue.restDelay;
}

Clock::time_point SoundWorker::nextWake() const
{
    if (m_tune)
        return m_device->isWritten() || !m_tune->isRendered() ? Clock::now() : Clock::now() + Poll;
    return m_device ? m_closeAt : Clock::time_point::max();
}
