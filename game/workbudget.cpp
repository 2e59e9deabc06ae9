#include "game/workbudget.h"

#include <time.h>

namespace {

// The thread's clock is a system call; it is looked at this often by the
// coarse clock, which is not.
constexpr qint64 LookEveryNs = 5'000'000;

qint64 nanoseconds(clockid_t clock)
{
    timespec now = {};
    clock_gettime(clock, &now);
    return qint64(now.tv_sec) * 1'000'000'000 + now.tv_nsec;
}

qint64 threadCpuNs()
{
    return nanoseconds(CLOCK_THREAD_CPUTIME_ID);
}

} // namespace

WorkBudget::WorkBudget(std::function<bool()> cancelled, qint64 budgetNs)
    : m_cancelled(std::move(cancelled)),
      m_end(threadCpuNs() + budgetNs),
      m_lookedAt(nanoseconds(CLOCK_MONOTONIC_COARSE))
{
}

bool WorkBudget::operator()()
{
    // Some decoders read a byte at a time.
    const qint64 now = nanoseconds(CLOCK_MONOTONIC_COARSE);
    if (now - m_lookedAt >= LookEveryNs) {
        m_lookedAt = now;
        m_spent = m_spent || threadCpuNs() > m_end;
    }
    return m_spent || m_cancelled();
}

bool WorkBudget::spent() const
{
    return m_spent || threadCpuNs() > m_end;
}

qint64 WorkBudget::leftNs() const
{
    return m_end - threadCpuNs();
}
