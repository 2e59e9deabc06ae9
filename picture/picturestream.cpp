#include "picture/picturestream.h"

#include <time.h>

namespace {

// The thread's clock is a system call; it is looked at this often by the
// coarse clock, which is not. Some decoders read a byte at a time.
constexpr qint64 LookEveryNs = 5'000'000;

qint64 nanoseconds(clockid_t clock)
{
    timespec now = {};
    clock_gettime(clock, &now);
    return qint64(now.tv_sec) * 1'000'000'000 + now.tv_nsec;
}

} // namespace

PictureStream::PictureStream(std::unique_ptr<QIODevice> source, std::function<bool()> cancelled, qint64 budgetNs)
    : m_source(std::move(source)),
      m_cancelled(std::move(cancelled)),
      m_end(nanoseconds(CLOCK_THREAD_CPUTIME_ID) + budgetNs),
      m_lookedAt(nanoseconds(CLOCK_MONOTONIC_COARSE))
{
    // Unbuffered: the source buffers already, and a second buffer here would
    // part this device's position from the source's on a seek.
    open(QIODevice::ReadOnly | QIODevice::Unbuffered);
}

PictureStream::~PictureStream() = default;

bool PictureStream::stopped()
{
    const qint64 now = nanoseconds(CLOCK_MONOTONIC_COARSE);
    if (now - m_lookedAt >= LookEveryNs) {
        m_lookedAt = now;
        m_spent = m_spent || nanoseconds(CLOCK_THREAD_CPUTIME_ID) > m_end;
    }
    return m_spent || m_cancelled();
}

bool PictureStream::spent() const
{
    return m_spent || nanoseconds(CLOCK_THREAD_CPUTIME_ID) > m_end;
}

bool PictureStream::seek(qint64 pos)
{
    m_reachedEnd = false;
    return QIODevice::seek(pos) && m_source->seek(pos);
}

qint64 PictureStream::readData(char *data, qint64 maxSize)
{
    if (stopped()) {
        setErrorString(QStringLiteral("stopped"));
        return -1;
    }
    const qint64 got = m_source->read(data, maxSize);
    // A file or buffer gives less than asked only at its end.
    m_reachedEnd = m_reachedEnd || (got >= 0 && got < maxSize);
    return got;
}
