#include "sound/module/tunerecording.h"

#include "sound/module/tunesynth.h"
#include "sound/soundlog.h"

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

namespace {

constexpr int Chunk = 512;           // frames rendered at a time: the play ends on such a step
constexpr int BytesPerFrame = 2 * 2; // interleaved 16-bit stereo
constexpr qint64 MaxRingOut = 6 * TuneSynth::SampleRate;
constexpr qint64 QuietEnd = TuneSynth::SampleRate / 4; // of silence, which ends the ring-out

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

TuneRecording::TuneRecording(const QByteArray &smf) : m_smf(smf)
{
    bool inMemory = false;
    m_spool = openSpool(inMemory);
    m_kept = !inMemory; // memory of the program's own: gone with the tune
    if (m_spool < 0) {
        qCWarning(lcSound, "no room for a rendered tune (%s); it stays silent", std::strerror(errno));
        finish();
    }
}

TuneRecording::~TuneRecording()
{
    if (m_spool >= 0)
        ::close(m_spool);
}

bool TuneRecording::renderChunk(TuneSynth &synth)
{
    if (m_finished)
        return false;
    float left[Chunk];
    float right[Chunk];
    synth.render(Chunk, left, right);
    if (!append(left, right, Chunk)) {
        qCWarning(lcSound, "no room left for the rendered tune (%s); it ends early", std::strerror(errno));
        m_cutShort = m_playFrames < 0;
        m_kept = false;
        finish();
        return false;
    }
    if (m_playFrames < 0) {
        if (!synth.isPlaying())
            m_playFrames = m_written;
        return true;
    }
    // The notes still sounding at the end of the file, and the reverb, ring out.
    const auto silent = [](float v) { return toSample(v) == 0; };
    const bool quiet = std::all_of(left, left + Chunk, silent) && std::all_of(right, right + Chunk, silent);
    m_quiet = quiet ? m_quiet + Chunk : 0;
    if (m_quiet < QuietEnd && m_written - m_playFrames < MaxRingOut)
        return true;
    finish();
    return false;
}

void TuneRecording::finish()
{
    if (m_playFrames < 0)
        m_playFrames = m_written;
    if (m_written == 0)
        m_kept = false; // nothing to keep: a later play tries again
    m_finished = true;
}

bool TuneRecording::append(const float *left, const float *right, int frames)
{
    std::int16_t pcm[2 * Chunk];
    for (int i = 0; i < frames; ++i) {
        pcm[2 * i] = toSample(left[i]);
        pcm[2 * i + 1] = toSample(right[i]);
    }
    const ssize_t size = ssize_t(frames) * BytesPerFrame;
    if (::pwrite(m_spool, pcm, size_t(size), off_t(m_written * BytesPerFrame)) != size)
        return false;
    m_written += frames;
    return true;
}

// A read that fails leaves silence where it was, and the tune rendered again next time.
bool TuneRecording::readFrames(qint64 at, int count, qint16 *out)
{
    const ssize_t size = ssize_t(count) * BytesPerFrame;
    if (::pread(m_spool, out, size_t(size), off_t(at * BytesPerFrame)) == size)
        return true;
    if (std::exchange(m_kept, false))
        qCWarning(lcSound, "could not read the rendered tune back (%s)", std::strerror(errno));
    std::fill_n(out, 2 * count, qint16(0));
    return false;
}

qint64 TuneRecording::length(int plays) const
{
    plays = m_cutShort ? 1 : std::max(plays, 1);
    return m_finished ? plays * m_playFrames + m_written - m_playFrames : -1;
}

int TuneRecording::read(int plays, qint64 at, int count, qint16 *out)
{
    plays = m_cutShort ? 1 : std::max(plays, 1);
    const qint64 play = m_playFrames;                       // -1 while the first play renders
    const qint64 ringOut = play < 0 ? 0 : m_written - play; // as far as rendered
    int done = 0;
    while (done < count) {
        const qint64 x = at + done;
        const qint64 k = play > 0 ? std::min<qint64>(x / play, plays) : 0; // which play; `plays`: the last ring-out
        const qint64 offset = x - k * std::max<qint64>(play, 0);
        qint64 n = count - done;
        if (play < 0)
            n = std::min(n, m_written - x);
        else if (k == plays)
            n = std::min(n, ringOut - offset);
        else if (k > 0 && !m_finished)
            n = std::min({n, play - offset, ringOut - offset}); // the ring-out under it must be there too
        else
            n = std::min(n, play - offset);
        if (n <= 0)
            break;
        qint16 *to = out + 2 * done;
        readFrames(k == plays ? play + offset : offset, int(n), to);
        // Under each play after the first, the ring-out of the one before.
        const qint64 under = k > 0 && k < plays ? std::clamp<qint64>(ringOut - offset, 0, n) : 0;
        for (qint64 i = 0; i < under; i += Chunk) {
            const int part = int(std::min<qint64>(Chunk, under - i));
            qint16 tail[2 * Chunk];
            if (readFrames(play + offset + i, part, tail)) {
                for (int j = 0; j < 2 * part; ++j)
                    to[2 * i + j] = qint16(std::clamp(int(to[2 * i + j]) + int(tail[j]), -32768, 32767));
            }
        }
        done += int(n);
    }
    return done;
}
