#include "sound/module/soundworker.h"

#include "sound/module/audiooutput.h"
#include "sound/module/tunerecording.h"
#include "sound/module/tunesynth.h"
#include "sound/soundlog.h"

#include <algorithm>

#if defined(__GLIBC__)
#include <malloc.h>
#endif

namespace {

using namespace std::chrono_literals;
constexpr int Step = AudioOutput::Step;
// Rendering ahead after each write: less than the step written plays for
// (23 ms), so the output, which the write has just filled, never runs dry.
constexpr auto RenderShare = 15ms;
// Chunks rendered between two looks at the mailbox: a few milliseconds of work.
constexpr int ChunksAtATime = 8;
// An open output keeps the sound server busy with silence.
constexpr auto RestDelay = 3s;

} // namespace

SoundWorker::SoundWorker(TuneMailbox &mailbox, const QString &soundFont, const QStringList &audioOutputs)
    : m_mailbox(mailbox), m_soundFont(soundFont), m_audioOutputs(audioOutputs)
{
}

SoundWorker::~SoundWorker() = default;

// While a tune plays the loop is paced by the blocking write of each step.
void SoundWorker::run()
{
    if (!setUp())
        return;
    for (;;) {
        const auto tune = m_mailbox.take(nextWake());
        if (m_mailbox.quitting())
            return;
        if (tune)
            start(*tune);
        if (m_tune)
            writeNextStep();
        else if (m_rendering)
            renderAhead(); // a tune cut before its end renders on, for its next play
        else if (m_output && Clock::now() >= m_closeAt)
            m_output.reset();
    }
}

// Each fault is said once, in one line, unless the program is on its way out.
// The synth loaded here renders the first tune.
bool SoundWorker::setUp()
{
    const auto silent = [this](const QString &why) {
        if (!m_mailbox.quitting())
            soundlog::saySilent(why);
        return false;
    };
    if (!openOutput())
        return silent(soundlog::noAudioDevice(m_audioOutputs));
    if (!loadSynth()) {
        m_output.reset();
        return silent(QStringLiteral("%1 is no usable soundfont").arg(m_soundFont));
    }
    return !m_mailbox.quitting();
}

bool SoundWorker::loadSynth()
{
    qCDebug(lcSound, "loading %s", qUtf8Printable(m_soundFont));
    m_synth = std::make_unique<TuneSynth>();
    if (!m_synth->loadSoundFont(m_soundFont))
        m_synth.reset();
    return bool(m_synth);
}

bool SoundWorker::openOutput()
{
    m_output = AudioOutput::open(m_audioOutputs, TuneSynth::SampleRate);
    return bool(m_output);
}

void SoundWorker::start(const TuneMailbox::Tune &tune)
{
    if (m_tune && m_output)
        m_output->drop(); // what the output holds of the tune playing goes: the new one starts at once
    endTune();
    if (!m_output && !openOutput()) // gone since the set-up: the next tune tries again
        return;
    m_tune = recordingOf(tune.smf);
    m_plays = tune.plays;
    m_at = 0;
}

// The tune's recording, from an earlier play or still rendering, else a new
// one, rendered by a synth of its own: the one set up, or a fresh one. A tune
// cut before it was all rendered goes with its synth.
TuneRecording *SoundWorker::recordingOf(const QByteArray &smf)
{
    for (const auto &recording : m_recordings) {
        if (recording->smf() == smf && (recording->isKept() || recording.get() == m_rendering))
            return recording.get();
    }
    if (m_rendering) {
        std::erase_if(m_recordings, [this](const auto &recording) { return recording.get() == m_rendering; });
        m_rendering = nullptr;
        m_synth.reset();
    }
    qCDebug(lcSound, "rendering a tune of %lld bytes", qlonglong(smf.size()));
    TuneRecording *recording = m_recordings.emplace_back(std::make_unique<TuneRecording>(smf)).get();
    if (!recording->isFinished() && (m_synth || loadSynth()) && m_synth->start(smf))
        m_rendering = recording;
    else
        finishRendering(recording);
    return recording;
}

void SoundWorker::writeNextStep()
{
    qint16 frames[2 * Step];
    int count = m_tune->read(m_plays, m_at, Step, frames);
    // The first samples go out as soon as they are rendered.
    while (count < Step && m_tune == m_rendering) {
        renderChunk();
        count += m_tune->read(m_plays, m_at + count, Step - count, frames + 2 * count);
    }
    if (count == 0) { // all of it written: what the output holds of it plays out
        endTune();
        return;
    }
    m_at += count;
    if (!m_output->write(frames, count)) {
        if (!m_mailbox.quitting())
            qCWarning(lcSound, "the audio output was lost in the middle of a tune; the next tune tries it again");
        endTune();
        m_output.reset();
        return;
    }
    renderAhead();
}

// Far ahead of the playback, so the synth and its samples go early: for a
// share of each step, unless the window's thread has news.
void SoundWorker::renderAhead()
{
    const auto until = Clock::now() + RenderShare;
    while (m_rendering && !m_mailbox.hasNews() && Clock::now() < until) {
        for (int i = 0; i < ChunksAtATime && renderChunk(); ++i) { }
    }
}

bool SoundWorker::renderChunk()
{
    if (!m_rendering)
        return false;
    if (m_rendering->renderChunk(*m_synth))
        return true;
    finishRendering(m_rendering);
    dropUnkept();
    return false;
}

// All of it rendered, or all there will be: the synth and its samples go.
void SoundWorker::finishRendering(TuneRecording *recording)
{
    recording->finish();
    m_rendering = nullptr;
    m_synth.reset();
#if defined(__GLIBC__)
    malloc_trim(0); // the samples came in many small blocks
#endif
}

void SoundWorker::endTune()
{
    m_tune = nullptr;
    dropUnkept();
    m_closeAt = Clock::now() + RestDelay;
}

// Recordings no later play can use: their memory goes now.
void SoundWorker::dropUnkept()
{
    std::erase_if(m_recordings, [this](const auto &recording) {
        return !recording->isKept() && recording.get() != m_tune && recording.get() != m_rendering;
    });
}

SoundWorker::Clock::time_point SoundWorker::nextWake() const
{
    if (m_tune || m_rendering)
        return Clock::now();
    return m_output ? m_closeAt : Clock::time_point::max();
}
