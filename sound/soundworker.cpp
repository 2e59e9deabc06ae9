#include "sound/soundworker.h"

#include "sound/audiooutput.h"
#include "sound/soundlog.h"
#include "sound/tunerecording.h"
#include "sound/tunesynth.h"

#include <QFileInfo>

#include <algorithm>

namespace {

using Clock = TuneMailbox::Clock;
constexpr int SampleRate = 44100;
// Frames a write: a new tune waits at most this long for the write of the
// one before to return.
constexpr int Step = 1024;
// Rendering ahead goes on while the output holds more than this: enough to
// render the next step and write it before the output runs dry.
constexpr std::chrono::milliseconds LowWater{100};
// Chunks rendered between two looks at the output and the mailbox: a few
// milliseconds of work.
constexpr int ChunksAtATime = 8;

} // namespace

SoundWorker::SoundWorker(TuneMailbox &mailbox) : m_mailbox(mailbox) { }

SoundWorker::~SoundWorker() = default;

// The loop never sleeps while a tune plays: it is paced by the blocking
// write of each step to the output.
void SoundWorker::run()
{
    const bool withSound = setUp();
    m_mailbox.setUp(withSound);
    while (withSound) {
        const auto tune = m_mailbox.take(nextWake());
        if (m_mailbox.quitting())
            break;
        if (tune)
            start(*tune);
        if (m_tune)
            writeNextStep();
        else if (m_output && Clock::now() >= m_closeAt)
            closeOutput(); // an open output keeps the sound server busy with silence
    }
}

// Each fault is said once, in one line, unless the program is on its way out.
bool SoundWorker::setUp()
{
    const auto silent = [this](const QString &why) {
        if (!m_mailbox.quitting())
            qCWarning(lcSound, "%s; tunes stay silent", qUtf8Printable(why));
        return false;
    };
    const QStringList &fonts = m_mailbox.soundFonts;
    const auto font = std::find_if(fonts.begin(), fonts.end(), [](const QString &f) { return QFileInfo::exists(f); });
    if (font == fonts.end())
        return silent(QStringLiteral("no General MIDI soundfont found (looked for %1)").arg(fonts.join(QLatin1String(", "))));
    m_soundFont = *font;
    if (!openOutput()) {
        const QStringList &tried = m_mailbox.audioOutputs;
        return silent(QStringLiteral("no audio device (tried %1)")
                          .arg(tried.isEmpty() ? QStringLiteral("no output") : tried.join(QLatin1String(", "))));
    }
    m_firstSynth = loadSynth();
    if (!m_firstSynth) {
        closeOutput();
        return silent(QStringLiteral("%1 is no usable soundfont").arg(m_soundFont));
    }
    return !m_mailbox.quitting();
}

std::unique_ptr<TuneSynth> SoundWorker::loadSynth() const
{
    auto synth = std::make_unique<TuneSynth>(SampleRate);
    return synth->loadSoundFont(m_soundFont) ? std::move(synth) : nullptr;
}

bool SoundWorker::openOutput()
{
    m_output = AudioOutput::open(m_mailbox.audioOutputs, SampleRate);
    m_mailbox.outputOpened(bool(m_output));
    return bool(m_output);
}

void SoundWorker::closeOutput()
{
    m_output.reset();
    m_mailbox.outputOpened(false);
}

void SoundWorker::start(const TuneMailbox::Tune &tune)
{
    cutTune(); // the tune playing stops before the next one's soundfont is read
    if (tune.smf.isEmpty())
        return;
    if (!m_output && !openOutput()) { // gone since the set-up: the next tune tries again
        m_mailbox.over(tune.serial);
        return;
    }
    auto synth = m_firstSynth ? std::move(m_firstSynth) : loadSynth();
    m_tune = std::make_unique<TuneRecording>(std::move(synth), tune.smf, tune.plays, SampleRate);
    m_serial = tune.serial;
}

void SoundWorker::writeNextStep()
{
    qint16 frames[2 * Step];
    int count = m_tune->read(Step, frames);
    // The first samples go out as soon as they are rendered.
    while (count < Step && m_tune->renderChunk())
        count += m_tune->read(Step - count, frames + 2 * count);
    count += m_tune->read(Step - count, frames + 2 * count);
    if (count == 0 && m_tune->isFinished()) {
        endTune();
        return;
    }
    if (!m_output->write(frames, count)) {
        if (!m_mailbox.quitting())
            qCWarning(lcSound, "the audio output was lost in the middle of a tune; the next tune tries it again");
        m_mailbox.over(m_serial);
        m_tune.reset();
        closeOutput();
        return;
    }
    renderAhead();
}

// Far ahead of the playback, so the synth and its samples go early: while
// the output holds enough to play meanwhile and no new tune is asked for.
void SoundWorker::renderAhead()
{
    while (!m_tune->isRendered() && !m_mailbox.hasNews() && m_output->queued() > LowWater) {
        for (int i = 0; i < ChunksAtATime && m_tune->renderChunk(); ++i) { }
    }
}

// What the output holds of the tune is dropped: the next one starts at once.
void SoundWorker::cutTune()
{
    if (m_tune && m_output)
        m_output->drop();
    m_tune.reset();
    m_closeAt = Clock::now() + m_mailbox.restDelay;
}

// All of it written: what the output holds of it plays out.
void SoundWorker::endTune()
{
    m_mailbox.over(m_serial);
    m_tune.reset();
    m_closeAt = Clock::now() + m_mailbox.restDelay;
}

Clock::time_point SoundWorker::nextWake() const
{
    if (m_tune)
        return Clock::now();
    return m_output ? m_closeAt : Clock::time_point::max();
}
