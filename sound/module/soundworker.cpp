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
// Rendering between two looks at the mailbox and the output: well within
// what the output holds of a tune's start.
constexpr auto RenderShare = 15ms;
// Chunks rendered between two looks at the clock: a few milliseconds of work.
constexpr int ChunksAtATime = 8;
// When the output holds less than this share of what it can, it is topped
// up; so the thread wakes once a second or so while a tune plays.
constexpr int LowShare = 4;
// The least sleep while a tune plays: where the output had no room yet for
// what it should take, the sound server asks for more meanwhile.
constexpr auto Retry = 10ms;
// An open output keeps the sound server busy with silence.
constexpr auto RestDelay = 3s;

std::chrono::microseconds timeOf(qint64 frames)
{
    return std::chrono::microseconds(frames * 1'000'000 / TuneSynth::SampleRate);
}

} // namespace

SoundWorker::SoundWorker(TuneMailbox &mailbox, const QString &soundFont, const QStringList &audioOutputs)
    : m_mailbox(mailbox), m_soundFont(soundFont), m_audioOutputs(audioOutputs)
{
}

SoundWorker::~SoundWorker() = default;

// The loop sleeps until it must act: a new tune, the output running low,
// the output to close. Only while a tune renders does it run on.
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
            feed();
        if (m_rendering)
            renderAhead(); // a tune cut before its end renders on too, for its next play
        else if (!m_tune && m_output && Clock::now() >= m_closeAt)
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
    if (m_output)
        m_frames.resize(2 * size_t(m_output->capacity()));
    return bool(m_output);
}

void SoundWorker::start(const TuneMailbox::Tune &tune)
{
    if (m_output)
        m_output->drop(); // what the output holds of the tune before goes: the new one starts at once
    m_at = 0;
    endTune();
    if (!m_output && !openOutput()) // gone since the set-up: the next tune tries again
        return;
    m_tune = recordingOf(tune.smf);
    m_plays = tune.plays;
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

// Frames written of the tune and not heard yet: the output plays them from
// the first write on.
qint64 SoundWorker::queued() const
{
    const auto played = std::chrono::duration_cast<std::chrono::microseconds>(Clock::now() - m_startedAt);
    return m_at == 0 ? 0 : std::max<qint64>(m_at - played.count() * TuneSynth::SampleRate / 1'000'000, 0);
}

// Tops the output up, once it runs low, with as much of the tune as is
// rendered; at the start of a tune, as soon as its first chunk is.
void SoundWorker::feed()
{
    const int capacity = m_output->capacity();
    const qint64 held = queued();
    if (m_at > 0 && held > capacity / LowShare)
        return;
    // Since the drop at the tune's start the output holds what was written
    // of it at the most, whatever the sound server has said yet.
    const int asked = m_output->room(); // -1: gone
    const int room = int(std::min<qint64>(capacity - held, std::max<qint64>(asked, capacity - m_at)));
    int count = room > 0 ? m_tune->read(m_plays, m_at, room, m_frames.data()) : 0;
    while (m_at == 0 && count < AudioOutput::FirstChunk && m_tune == m_rendering) {
        renderChunk();
        count += m_tune->read(m_plays, count, room - count, m_frames.data() + 2 * count);
    }
    if (asked < 0 || (count > 0 && !m_output->write(m_frames.data(), count))) {
        if (!m_mailbox.quitting())
            qCWarning(lcSound, "the audio output was lost in the middle of a tune; the next tune tries it again");
        endTune();
        m_output.reset();
        return;
    }
    if (count > 0 && m_at == 0)
        m_startedAt = Clock::now();
    m_at += count;
    if (m_tune->isFinished() && m_at >= m_tune->length(m_plays))
        endTune(); // all of it written: what the output holds of it plays out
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
    m_closeAt = Clock::now() + timeOf(queued()) + RestDelay; // after what the output still holds
    m_tune = nullptr;
    m_at = 0;
    dropUnkept();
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
    if (m_rendering)
        return Clock::now();
    if (m_tune) // when what the output holds comes down to its low share
        return std::max(Clock::now() + Retry, m_startedAt + timeOf(m_at - m_output->capacity() / LowShare));
    return m_output ? m_closeAt : Clock::time_point::max();
}
