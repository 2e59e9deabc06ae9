#pragma once

#include <QByteArray>

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <optional>

// Where the window's thread and the sound thread meet: one slot for the
// latest tune asked for, which a newer one overwrites, and the word to quit.
// All of it is inline, so the program calls nothing in the sound module but
// its entry. The lock is held only for these few lines: the window's side
// never waits on sound.
class TuneMailbox
{
public:
    using Clock = std::chrono::steady_clock;
    struct Tune
    {
        QByteArray smf;
        int plays = 1;
    };

    // The window's side.
    void post(Tune tune)
    {
        std::lock_guard lock(m_mutex);
        m_next = std::move(tune);
        m_changed.notify_all();
    }
    // Asks the sound thread to end; true if it has within `patience`.
    bool quit(std::chrono::milliseconds patience)
    {
        std::unique_lock lock(m_mutex);
        m_quit = true;
        m_changed.notify_all();
        return m_changed.wait_for(lock, patience, [this] { return m_ended; });
    }

    // The sound thread's side: the tune in the slot, if any, once there is
    // news or at `until` (Clock::time_point::max() for ever).
    std::optional<Tune> take(Clock::time_point until)
    {
        std::unique_lock lock(m_mutex);
        const auto news = [this] { return m_next || m_quit; };
        if (until == Clock::time_point::max())
            m_changed.wait(lock, news);
        else
            m_changed.wait_until(lock, until, news);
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
    bool m_quit = false;
    bool m_ended = false;
};
