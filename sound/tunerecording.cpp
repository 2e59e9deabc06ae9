#include "sound/tunerecording.h"

#include "sound/soundlog.h"
#include "sound/tunesynth.h"

#include <QDir>
#include <QFile>
#include <QStandardPaths>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdint>
#include <cstring>

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/resource.h>
#include <unistd.h>
#if defined(__GLIBC__)
#include <malloc.h>
#endif

namespace {

constexpr int Chunk = 512;           // frames rendered at a time: the play ends on such a step
constexpr int BytesPerFrame = 2 * 2; // interleaved 16-bit stereo
constexpr double MaxRingOutSeconds = 6.0;
constexpr double QuietSeconds = 0.25; // of silence that ends the ring-out

// An unnamed file, gone with its last descriptor: on disk in the cache or the
// temporary folder if either takes one, else in memory.
int openSpool()
{
    const QString dirs[] = {QStandardPaths::writableLocation(QStandardPaths::GenericCacheLocation),
                            QDir::tempPath()};
    for (const QString &dir : dirs) {
        if (dir.isEmpty())
            continue;
        const QByteArray path = QFile::encodeName(dir);
        const int fd = ::open(path.constData(), O_TMPFILE | O_RDWR | O_CLOEXEC, 0600);
        if (fd >= 0)
            return fd;
        QByteArray name = path + "/xihadou-tune-XXXXXX";
        const int named = ::mkostemp(name.data(), O_CLOEXEC); // file systems without O_TMPFILE
        if (named >= 0) {
            ::unlink(name.constData());
            return named;
        }
    }
    return ::memfd_create("xihadou-tune", MFD_CLOEXEC);
}

std::int16_t toSample(float value)
{
    return std::int16_t(std::lround(std::clamp(value, -1.0f, 1.0f) * 32767.0f));
}

} // namespace

TuneRecording::TuneRecording(std::unique_ptr<TuneSynth> synth, const QString &soundFont,
                             const QByteArray &smf, int plays, double sampleRate)
    : m_plays(std::max(plays, 1)), m_sampleRate(sampleRate), m_spool(openSpool())
{
    if (m_spool < 0) {
        qCWarning(lcSound, "no room for a rendered tune (%s); it stays silent", std::strerror(errno));
        m_playFrames.store(0, std::memory_order_release);
        m_rendered.store(true, std::memory_order_release);
        return;
    }
    m_renderer = std::thread(&TuneRecording::render, this, std::move(synth), soundFont, smf);
}

TuneRecording::~TuneRecording()
{
    m_cancel.store(true, std::memory_order_relaxed);
    if (m_renderer.joinable())
        m_renderer.join();
    if (m_spool >= 0)
        ::close(m_spool);
}

qint64 TuneRecording::ringOutFrames() const
{
    const qint64 play = playFrames();
    return play < 0 ? 0 : m_written.load(std::memory_order_acquire) - play;
}

void TuneRecording::render(std::unique_ptr<TuneSynth> synth, QString soundFont, QByteArray smf)
{
    // Rendering runs far ahead of the playback: it can yield to the window.
    setpriority(PRIO_PROCESS, id_t(gettid()), 5); // a thread's own nice value, on Linux
    if (!synth) {
        synth = std::make_unique<TuneSynth>(m_sampleRate);
        if (!synth->loadSoundFont(soundFont))
            synth.reset();
    }
    float left[Chunk];
    float right[Chunk];
    bool ok = synth && synth->start(smf);
    while (ok && !m_cancel.load(std::memory_order_relaxed)) {
        synth->render(Chunk, left, right);
        ok = append(left, right, Chunk);
        if (!synth->isPlaying())
            break;
    }
    m_playFrames.store(m_written.load(std::memory_order_relaxed), std::memory_order_release);

    // The notes still sounding at the end of the file, and the reverb, ring out.
    const qint64 quietFrames = qint64(QuietSeconds * m_sampleRate);
    const qint64 maxFrames = qint64(MaxRingOutSeconds * m_sampleRate);
    qint64 quiet = 0;
    for (qint64 done = 0; ok && done < maxFrames && quiet < quietFrames
                          && !m_cancel.load(std::memory_order_relaxed);
         done += Chunk) {
        synth->render(Chunk, left, right);
        ok = append(left, right, Chunk);
        const bool silent = std::all_of(left, left + Chunk, [](float v) { return toSample(v) == 0; })
                         && std::all_of(right, right + Chunk, [](float v) { return toSample(v) == 0; });
        quiet = silent ? quiet + Chunk : 0;
    }

    synth.reset();
#if defined(__GLIBC__)
    malloc_trim(0); // the samples came in many small blocks
#endif
    m_rendered.store(true, std::memory_order_release);
}

bool TuneRecording::append(const float *left, const float *right, int frames)
{
    std::int16_t pcm[2 * Chunk];
    for (int i = 0; i < frames; ++i) {
        pcm[2 * i] = toSample(left[i]);
        pcm[2 * i + 1] = toSample(right[i]);
    }
    const qint64 at = m_written.load(std::memory_order_relaxed);
    const ssize_t size = ssize_t(frames) * BytesPerFrame;
    if (::pwrite(m_spool, pcm, size_t(size), off_t(at * BytesPerFrame)) != size) {
        qCWarning(lcSound, "could not keep the rendered tune (%s); it ends early", std::strerror(errno));
        return false;
    }
    m_written.store(at + frames, std::memory_order_release);
    return true;
}

// Adds what is rendered of frames [at, at + frames) of the spool; returns how many.
qint64 TuneRecording::addFrom(qint64 at, qint64 frames, float *left, float *right) const
{
    frames = std::min(frames, m_written.load(std::memory_order_acquire) - at);
    std::int16_t pcm[2 * Chunk];
    qint64 done = 0;
    while (done < frames) {
        const qint64 n = std::min<qint64>(Chunk, frames - done);
        const ssize_t size = ssize_t(n) * BytesPerFrame;
        if (::pread(m_spool, pcm, size_t(size), off_t((at + done) * BytesPerFrame)) != size)
            break;
        for (qint64 i = 0; i < n; ++i) {
            left[done + i] += pcm[2 * i] / 32768.0f;
            right[done + i] += pcm[2 * i + 1] / 32768.0f;
        }
        done += n;
    }
    return std::max<qint64>(done, 0);
}

bool TuneRecording::read(int frames, float *left, float *right)
{
    std::fill_n(left, frames, 0.0f);
    std::fill_n(right, frames, 0.0f);
    if (isFinished())
        return true;
    qint64 out = 0;
    while (out < frames) {
        const qint64 wanted = frames - out;
        // Written before the length of a play: a play still unknown after
        // them means every frame written so far belongs to the first play.
        const qint64 written = m_written.load(std::memory_order_acquire);
        const qint64 play = playFrames();
        if (m_play < m_plays) {
            const qint64 end = play < 0 ? written : play;
            const qint64 got = addFrom(m_at, std::min(wanted, end - m_at), left + out, right + out);
            if (m_play > 0) // the ring-out of the play before
                addFrom(play + m_at, std::min(got, written - play - m_at), left + out, right + out);
            m_at += got;
            out += got;
            if (play >= 0 && m_at >= play) {
                ++m_play;
                m_at = 0;
            } else if (got < wanted) {
                break; // the rendering has not got this far yet
            }
        } else {
            const qint64 got = addFrom(play + m_at, wanted, left + out, right + out);
            m_at += got;
            out += got;
            if (got < wanted) {
                if (isRendered() && play + m_at >= m_written.load(std::memory_order_acquire))
                    m_finished.store(true, std::memory_order_release);
                break;
            }
        }
    }
    return isFinished();
}
