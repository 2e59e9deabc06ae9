#include "game/frameclock.h"

#include <QCoreApplication>
#include <QDeadlineTimer>

#include <algorithm>

namespace {

// Frames due this close together change in the same turn of the event loop.
constexpr qint64 TogetherMs = 2;

} // namespace

FrameClock &FrameClock::shared()
{
    static FrameClock *clock = new FrameClock(QCoreApplication::instance());
    return *clock;
}

FrameClock::FrameClock(QObject *parent)
    : QObject(parent)
{
    m_timer.setSingleShot(true);
    m_timer.setTimerType(Qt::PreciseTimer);
    connect(&m_timer, &QTimer::timeout, this, &FrameClock::strike);
}

qint64 FrameClock::now()
{
    return QDeadlineTimer::current(Qt::PreciseTimer).deadline();
}

void FrameClock::wakeAt(qint64 dueMs)
{
    m_dues.insert(dueMs);
    if (dueMs == *m_dues.begin())
        startTimer();
}

void FrameClock::release(qint64 dueMs)
{
    const auto found = m_dues.find(dueMs);
    if (found == m_dues.end())
        return;
    m_dues.erase(found);
    startTimer();
}

// A timer may fire a little early: it always strikes for the due it was set for.
void FrameClock::strike()
{
    if (m_dues.empty())
        return;
    const qint64 at = std::max(now(), *m_dues.begin()) + TogetherMs;
    m_dues.erase(m_dues.begin(), m_dues.upper_bound(at));
    emit struck(at);
    startTimer();
}

void FrameClock::startTimer()
{
    if (m_dues.empty())
        m_timer.stop();
    else
        m_timer.start(int(std::clamp<qint64>(*m_dues.begin() - now(), 0, INT_MAX)));
}
