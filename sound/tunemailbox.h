#pragma once

#include <QByteArray>
#include <QStringList>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <optional>

// Where the window's thread and the sound module's thread meet: one slot for
// the latest tune asked for (or stop, or quit), which a newer one overwrites,
// and what became of it the other way. The program and the module both
// include it, and all of it is inline, so the program calls nothing in the
// module but its entry. The window's side never waits on sound: the sound
// thread holds the lock only for these few lines.
class TuneMailbox
{
public:
    using Clock = std::chrono::steady_clock;
    struct Tune
    {
        QByteArray smf; // empty: stop
        int plays = 1;
        quint64 serial = 0;
    };

    // Fixed before the sound thread starts.
    QStringList soundFonts;
    QStringList audioOutputs;
    // Fixed by the sound thread before it loads the module: the first of soundFonts there.
    QString soundFont;
    std::chrono::milliseconds restDelay{3000};

    // The window's side.
    void post(const QByteArray &smf, int plays)
    {
        std::lock_guard lock(m_mutex);
        m_next = Tune{smf, plays, ++m_asked};
        if (smf.isEmpty())
            m_over = m_asked;
        m_changed.notify_all();
    }
    // Asks the sound thread to end and gives it `patience` to do so.
    bool quit(std::chrono::milliseconds patience)
    {
        std::unique_lock lock(m_mutex);
        m_quit = true;
        m_onSetUp = nullptr;
        m_changed.notify_all();
        return m_changed.wait_for(lock, patience, [this] { return m_ended; });
    }
    bool isPlaying() const
    {
        std::lock_guard lock(m_mutex);
        return !m_silent && m_over < m_asked;
    }
    bool isOutputOpen() const
    {
        std::lock_guard lock(m_mutex);
        return m_outputOpen;
    }
    // Called on the sound thread, with the lock held.
    void onSetUp(std::function<void(bool withSound)> report)
    {
        std::lock_guard lock(m_mutex);
        m_onSetUp = std::move(report);
    }

    // The sound thread's side: what is in the slot, waiting for it until
    // `until` (Clock::time_point::max() for ever).
    std::optional<Tune> take(Clock::time_point until)
    {
        std::unique_lock lock(m_mutex);
        const auto asked = [this] { return m_next || m_quit; };
        if (until == Clock::time_point::max())
            m_changed.wait(lock, asked);
        else
            m_changed.wait_until(lock, until, asked);
        return std::exchange(m_next, std::nullopt);
    }
    // True when take() would return at once.
    bool hasNews() const
    {
        std::lock_guard lock(m_mutex);
        return m_next || m_quit;
    }
    bool quitting() const
    {
        std::lock_guard lock(m_mutex);
        return m_quit;
    }
    void setUp(bool withSound)
    {
        std::lock_guard lock(m_mutex);
        m_silent = !withSound;
        if (m_onSetUp)
            m_onSetUp(withSound);
    }
    void over(quint64 serial)
    {
        std::lock_guard lock(m_mutex);
        m_over = std::max(m_over, serial);
    }
    void outputOpened(bool open)
    {
        std::lock_guard lock(m_mutex);
        m_outputOpen = open;
    }
    void ended()
    {
        std::lock_guard lock(m_mutex);
        m_ended = true;
        m_changed.notify_all();
    }

private:
    mutable std::mutex m_mutex;
    std::condition_variable m_changed;
    std::optional<Tune> m_next;
    quint64 m_asked = 0; // serial of the last tune asked for
    quint64 m_over = 0;  // and of the last one over
    bool m_quit = false;
    bool m_ended = false;
    bool m_silent = false;
    bool m_outputOpen = false;
    std::function<void(bool)> m_onSetUp;
};
