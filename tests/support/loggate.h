#pragma once

#include <QCoreApplication>
#include <QLoggingCategory>
#include <QThread>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>

// Holds a worker thread at a line it says in one logging category (turned on,
// every level, while the gate lives) until the gate opens, so that a test can
// act while the worker stands at a known point. The window's thread is never
// held: the gate notes that it spoke there instead. A held thread lets go by
// itself after `holdSeconds` and the gate notes that too, so a test whose
// code waits for the worker fails rather than hangs. One gate at a time.
class LogGate
{
public:
    explicit LogGate(const char *category, int holdSeconds = 20)
    {
        s_category = category;
        s_holdSeconds = holdSeconds;
        s_reached = s_open = s_onWindowThread = s_timedOut = false;
        QLoggingCategory::setFilterRules(QStringLiteral("%1=true").arg(QLatin1String(category)));
        s_previous = qInstallMessageHandler(&LogGate::handle);
    }
    ~LogGate()
    {
        open();
        qInstallMessageHandler(s_previous);
        QLoggingCategory::setFilterRules(QString());
    }
    LogGate(const LogGate &) = delete;
    LogGate &operator=(const LogGate &) = delete;

    bool waitUntilReached(int seconds = 20)
    {
        std::unique_lock lock(s_mutex);
        return s_changed.wait_for(lock, std::chrono::seconds(seconds), [] { return s_reached; });
    }
    void open()
    {
        std::lock_guard lock(s_mutex);
        s_open = true;
        s_changed.notify_all();
    }
    static bool reachedOnWindowThread() { return s_onWindowThread; }
    // Whether a held thread let go by itself: something waited for it.
    static bool timedOut() { return s_timedOut; }

private:
    static void handle(QtMsgType type, const QMessageLogContext &context, const QString &message)
    {
        if (qstrcmp(context.category, s_category) != 0) {
            s_previous(type, context, message);
            return;
        }
        if (QThread::currentThread() == QCoreApplication::instance()->thread()) {
            s_onWindowThread = true;
            return;
        }
        std::unique_lock lock(s_mutex);
        s_reached = true;
        s_changed.notify_all();
        if (!s_changed.wait_for(lock, std::chrono::seconds(s_holdSeconds), [] { return s_open; }))
            s_timedOut = true;
    }

    static inline std::mutex s_mutex;
    static inline std::condition_variable s_changed;
    static inline const char *s_category = "";
    static inline int s_holdSeconds = 20;
    static inline bool s_reached = false;
    static inline bool s_open = false;
    static inline std::atomic_bool s_onWindowThread = false;
    static inline std::atomic_bool s_timedOut = false;
    static inline QtMessageHandler s_previous = nullptr;
};
