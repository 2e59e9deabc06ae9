#include "sound/tunerecording.h"

#include "sound/soundlog.h"
#include "sound/tunesynth.h"

#include <QDir>
#include <QFile>
#include <QStandardPaths>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <vector>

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
int openSpool(bool &inMemory)
{
    inMemory = false;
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
    inMemory = true;
    return ::memfd_create("xihadou-tune", MFD_CLOEXEC);
}

std::int16_t toSample(float value)
{
    return std::int16_t(std::lround(std::clamp(value, -1.0f, 1.0f) * 32767.0f));
}

} // namespace

TuneRecording::TuneRecording(std::unique_ptr<TuneSynth> synth, const QByteArray &smf, double sampleRate)
    : m_smf(smf), m_sampleRate(sampleRate), m_synth(std::move(synth))
{
    bool inMemory = false;
    m_spool = openSpool(inMemory);
    m_kept = !inMemory; // memory of the program's own: gone with the tune
    if (m_spool < 0)
        qCWarning(lcSound, "no room for a rendered tune (%s); it stays silent", std::strerror(errno));
    if (m_spool < 0 || !m_synth || !m_synth->start(smf)) {
        m_kept = false; // a later play tries again
        endRendering();
    }
}

TuneRecording::~TuneRecording()
{
    if (m_spool >= 0)
        ::close(m_spool);
}

std::unique_ptr<TuneSynth> TuneRecording::takeSynth()
{
    if (m_playFrames < 0)
        m_playFrames = m_written;
    m_kept = false;
    return std::move(m_synth);
}

bool TuneRecording::render(std::chrono::nanoseconds budget)
{
    const auto until = Clock::now() + budget;
    while (renderChunk() && Clock::now() < until) { }
    return isRendered();
}

bool TuneRecording::renderChunk()
{
    if (!m_synth)
        return false;
    float left[Chunk];
    float right[Chunk];
    m_synth->render(Chunk, left, right);
    if (!append(left, right)) {
        endRendering();
        return false;
    }
    if (m_playFrames < 0) {
        if (!m_synth->isPlaying())
            m_playFrames = m_written;
        return true;
    }
    // The notes still sounding at the end of the file, and the reverb, ring out.
    const auto silent = [](float v) { return toSample(v) == 0; };
    const bool quiet = std::all_of(left, left + Chunk, silent) && std::all_of(right, right + Chunk, silent);
    m_quiet = quiet ? m_quiet + Chunk : 0;
    if (m_quiet < qint64(QuietSeconds * m_sampleRate) && m_written - m_playFrames < qint64(MaxRingOutSeconds * m_sampleRate))
        return true;
    endRendering();
    return false;
}

void TuneRecording::endRendering()
{
    if (m_playFrames < 0)
        m_playFrames = m_written;
    m_synth.reset();
#if defined(__GLIBC__)
    malloc_trim(0); // the samples came in many small blocks
#endif
}

bool TuneRecording::append(const float *left, const float *right)
{
    std::int16_t pcm[2 * Chunk];
    for (int i = 0; i < Chunk; ++i) {
        pcm[2 * i] = toSample(left[i]);
        pcm[2 * i + 1] = toSample(right[i]);
    }
    const qint64 at = m_written * BytesPerFrame;
    const auto written = [&] { return ::pwrite(m_spool, pcm, sizeof pcm, off_t(at)) == ssize_t(sizeof pcm); };
    // A full disk takes the file but not the sound: the tune goes on in memory.
    if (!written() && !(m_kept && moveToMemory(at) && written())) {
        qCWarning(lcSound, "could not keep the rendered tune (%s); it ends early", std::strerror(errno));
        m_kept = false;
        return false;
    }
    m_written += Chunk;
    return true;
}

bool TuneRecording::moveToMemory(qint64 bytes)
{
    const int error = errno;
    const int memory = ::memfd_create("xihadou-tune", MFD_CLOEXEC);
    std::vector<char> buffer(1 << 16);
    for (qint64 at = 0; memory >= 0 && at < bytes;) {
        const ssize_t n = ::pread(m_spool, buffer.data(), size_t(std::min<qint64>(buffer.size(), bytes - at)), off_t(at));
        if (n <= 0 || ::pwrite(memory, buffer.data(), size_t(n), off_t(at)) != n) {
            ::close(memory);
            return false;
        }
        at += n;
    }
    if (memory < 0)
        return false;
    static std::atomic<bool> said{false}; // one line a run, whichever recording fills the disk first
    if (!said.exchange(true))
        qCWarning(lcSound, "no room left for rendered tunes on disk (%s); they are kept in memory", std::strerror(error));
    ::close(m_spool);
    m_spool = memory;
    m_kept = false; // memory of the program's own: gone with the tune
    return true;
}

qint64 TuneRecording::addTo(qint64 at, qint64 frames, int *mix)
{
    frames = std::min(frames, m_written - at);
    std::int16_t pcm[2 * Chunk];
    qint64 done = 0;
    while (done < frames) {
        const qint64 n = std::min<qint64>(Chunk, frames - done);
        const ssize_t size = ssize_t(n) * BytesPerFrame;
        if (::pread(m_spool, pcm, size_t(size), off_t((at + done) * BytesPerFrame)) != size) {
            m_kept = false;
            break;
        }
        for (qint64 i = 0; i < 2 * n; ++i)
            mix[2 * done + i] += pcm[i];
        done += n;
    }
    return std::max<qint64>(done, 0);
}
