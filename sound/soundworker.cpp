#include "sound/soundworker.h"

#include "sound/audiooutput.h"
#include "sound/soundlog.h"
#include "sound/tuneplayback.h"
#include "sound/tunerecording.h"
#include "sound/tunesynth.h"

#include <algorithm>

namespace {

using Clock = TuneMailbox::Clock;
constexpr int SampleRate = 44100;
constexpr int Step = AudioOutput::Step;
// Rendering ahead after each write: less than the step written plays for
// (23 ms), so the output, which the write has just filled, never runs dry.
constexpr std::chrono::milliseconds RenderShare{15};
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
            soundlog::saySilent(why);
        return false;
    };
    m_soundFont = m_mailbox.soundFont;
    if (!openOutput())
        return silent(soundlog::noAudioDevice(m_mailbox.audioOutputs));
    m_spareSynth = loadSynth();
    if (!m_spareSynth) {
        closeOutput();
        return silent(QStringLiteral("%1 is no usable soundfont").arg(m_soundFont));
    }
    return !m_mailbox.quitting();
}

std::unique_ptr<TuneSynth> SoundWorker::loadSynth() const
{
    qCDebug(lcSound, "loading %s", qUtf8Printable(m_soundFont));
    auto synth = std::make_unique<TuneSynth>(SampleRate);
    return synth->loadSoundFont(m_soundFont) ? std::move(synth) : nullptr;
}

// The tune's recording, kept from an earlier play, else a new one. At most
// one tune renders at a time: one still rendering that was cut hands its
// synth over, the soundfont loaded, rather than load the soundfont again.
std::shared_ptr<TuneRecording> SoundWorker::recordingOf(const QByteArray &smf)
{
    for (const auto &recording : m_recordings) {
        if (recording->isKept() && recording->smf() == smf)
            return recording;
    }
    for (const auto &recording : m_recordings) {
        if (!recording->isRendered() && !m_spareSynth)
            m_spareSynth = recording->takeSynth();
    }
    dropUnkept();
    qCDebug(lcSound, "rendering a tune of %lld bytes", qlonglong(smf.size()));
    auto synth = m_spareSynth ? std::move(m_spareSynth) : loadSynth();
    auto recording = std::make_shared<TuneRecording>(std::move(synth), smf, SampleRate);
    m_recordings.push_back(recording);
    return recording;
}

// Recordings that cannot be played again: their memory goes now.
void SoundWorker::dropUnkept()
{
    std::erase_if(m_recordings, [](const auto &recording) { return !recording->isKept(); });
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
    m_tune = std::make_unique<TunePlayback>(recordingOf(tune.smf), tune.plays);
    m_serial = tune.serial;
}

void SoundWorker::writeNextStep()
{
    TuneRecording &recording = m_tune->recording();
    qint16 frames[2 * Step];
    int count = m_tune->read(Step, frames);
    // The first samples go out as soon as they are rendered.
    while (count < Step && recording.renderChunk())
        count += m_tune->read(Step - count, frames + 2 * count);
    count += m_tune->read(Step - count, frames + 2 * count);
    if (count == 0) { // over, or its recording lost: the next play renders it again
        endTune();
        return;
    }
    if (!m_output->write(frames, count)) {
        if (!m_mailbox.quitting())
            qCWarning(lcSound, "the audio output was lost in the middle of a tune; the next tune tries it again");
        m_mailbox.over(m_serial);
        m_tune.reset();
        dropUnkept();
        closeOutput();
        return;
    }
    renderAhead();
}

// Far ahead of the playback, so the synth and its samples go early: for a
// share of each step, unless a new tune is asked for. A tune cut while it
// rendered renders on here, behind one played from its recording.
void SoundWorker::renderAhead()
{
    const auto rendering = std::find_if(m_recordings.begin(), m_recordings.end(),
                                        [](const auto &recording) { return !recording->isRendered(); });
    if (rendering == m_recordings.end())
        return;
    TuneRecording &recording = **rendering;
    const auto until = Clock::now() + RenderShare;
    while (!recording.isRendered() && !m_mailbox.hasNews() && Clock::now() < until) {
        for (int i = 0; i < ChunksAtATime && recording.renderChunk(); ++i) { }
    }
}

// What the output holds of the tune is dropped: the next one starts at once.
void SoundWorker::cutTune()
{
    if (m_tune && m_output)
        m_output->drop();
    m_tune.reset();
    dropUnkept();
    m_closeAt = Clock::now() + m_mailbox.restDelay;
}

// All of it written: what the output holds of it plays out.
void SoundWorker::endTune()
{
    m_mailbox.over(m_serial);
    m_tune.reset();
    dropUnkept();
    m_closeAt = Clock::now() + m_mailbox.restDelay;
}

Clock::time_point SoundWorker::nextWake() const
{
    if (m_tune)
        return Clock::now();
    return m_output ? m_closeAt : Clock::time_point::max();
}
