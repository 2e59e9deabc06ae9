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
#include <unistd.h>
#if defined(__GLIBC__)
#include <malloc.h>
#endif

namespace {

using Clock = std::chrono::steady_clock;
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

TuneRecording::TuneRecording(std::unique_ptr<TuneSynth> synth, const QByteArray &smf, int plays,
                             double sampleRate)
    : m_plays(std::max(plays, 1)), m_sampleRate(sampleRate), m_synth(std::move(synth)), m_spool(openSpool())
{
    if (m_spool < 0)
        qCWarning(lcSound, "no room for a rendered tune (%s); it stays silent", std::strerror(errno));
    if (m_spool < 0 || !m_synth || !m_synth->start(smf))
        endRendering();
}

TuneRecording::~TuneRecording()
{
    for (int fd : {m_spool.load(), m_disk}) {
        if (fd >= 0)
            ::close(fd);
    }
}

qint64 TuneRecording::ringOutFrames() const
{
    const qint64 play = playFrames();
    return play < 0 ? 0 : m_written.load(std::memory_order_acquire) - play;
}

bool TuneRecording::render(std::chrono::nanoseconds budget)
{
    const auto until = Clock::now() + budget;
    while (m_synth) {
        if (!renderChunk())
            endRendering();
        else if (Clock::now() >= until)
            break;
    }
    return isRendered();
}

// False once the last chunk is rendered.
bool TuneRecording::renderChunk()
{
    float left[Chunk];
    float right[Chunk];
    m_synth->render(Chunk, left, right);
    if (!append(left, right))
        return false;
    const qint64 written = m_written.load(std::memory_order_relaxed);
    const qint64 play = m_playFrames.load(std::memory_order_relaxed);
    if (play < 0) {
        if (!m_synth->isPlaying())
            m_playFrames.store(written, std::memory_order_release);
        return true;
    }
    // The notes still sounding at the end of the file, and the reverb, ring out.
    const auto silent = [](float v) { return toSample(v) == 0; };
    const bool quiet = std::all_of(left, left + Chunk, silent) && std::all_of(right, right + Chunk, silent);
    m_quiet = quiet ? m_quiet + Chunk : 0;
    return m_quiet < qint64(QuietSeconds * m_sampleRate) && written - play < qint64(MaxRingOutSeconds * m_sampleRate);
}

void TuneRecording::endRendering()
{
    if (playFrames() < 0)
        m_playFrames.store(m_written.load(std::memory_order_relaxed), std::memory_order_release);
    m_synth.reset();
#if defined(__GLIBC__)
    malloc_trim(0); // the samples came in many small blocks
#endif
    m_rendered.store(true, std::memory_order_release);
}

bool TuneRecording::append(const float *left, const float *right)
{
    std::int16_t pcm[2 * Chunk];
    for (int i = 0; i < Chunk; ++i) {
        pcm[2 * i] = toSample(left[i]);
        pcm[2 * i + 1] = toSample(right[i]);
    }
    const qint64 at = m_written.load(std::memory_order_relaxed) * BytesPerFrame;
    const auto written = [&] { return ::pwrite(m_spool, pcm, sizeof pcm, off_t(at)) == ssize_t(sizeof pcm); };
    // A full disk takes the file but not the sound: the tune goes on in memory.
    if (!written() && !(m_disk < 0 && moveToMemory(at) && written())) {
        qCWarning(lcSound, "could not keep the rendered tune (%s); it ends early", std::strerror(errno));
        return false;
    }
    m_written.store(m_written.load(std::memory_order_relaxed) + Chunk, std::memory_order_release);
    return true;
}

bool TuneRecording::moveToMemory(qint64 bytes)
{
    const int error = errno;
    const int memory = ::memfd_create("xihadou-tune", MFD_CLOEXEC);
    char buffer[1 << 16];
    for (qint64 at = 0; memory >= 0 && at < bytes;) {
        const ssize_t n = ::pread(m_spool, buffer, size_t(std::min<qint64>(sizeof buffer, bytes - at)), off_t(at));
        if (n <= 0 || ::pwrite(memory, buffer, size_t(n), off_t(at)) != n) {
            ::close(memory);
            return false;
        }
        at += n;
    }
    if (memory < 0)
        return false;
    static std::atomic<bool> said{false};
    if (!said.exchange(true))
        qCWarning(lcSound, "no room left for rendered tunes on disk (%s); they are kept in memory", std::strerror(error));
    m_disk = m_spool.exchange(memory, std::memory_order_acq_rel);
    return true;
}

// Adds what is rendered of frames [at, at + frames) of the spool; returns how many.
qint64 TuneRecording::addFrom(qint64 at, qint64 frames, float *left, float *right) const
{
    frames = std::min(frames, m_written.load(std::memory_order_acquire) - at);
    const int spool = m_spool.load(std::memory_order_acquire);
    std::int16_t pcm[2 * Chunk];
    qint64 done = 0;
    while (done < frames) {
        const qint64 n = std::min<qint64>(Chunk, frames - done);
        const ssize_t size = ssize_t(n) * BytesPerFrame;
        if (::pread(spool, pcm, size_t(size), off_t((at + done) * BytesPerFrame)) != size)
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
