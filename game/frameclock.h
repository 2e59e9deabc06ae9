#pragma once

#include <QObject>
#include <QTimer>

#include <set>

// One timer for the frames of every sprite: frames that fall due within a
// couple of milliseconds of one another change in the same turn of the event
// loop, so the window is drawn and sent to the display once.
class FrameClock : public QObject
{
    Q_OBJECT

public:
    // The program's one clock, made on first use on the window's thread.
    static FrameClock &shared();

    // Strikes at `dueMs` of now()'s clock, or with an earlier strike that
    // comes within a couple of milliseconds of it.
    void wakeAt(qint64 dueMs);
    // Takes back one wakeAt(dueMs) that is no longer wanted.
    void release(qint64 dueMs);
    static qint64 now();

signals:
    // Every frame due by `nowMs` changes now.
    void struck(qint64 nowMs);

private:
    explicit FrameClock(QObject *parent);
    void strike();
    void startTimer();

    QTimer m_timer{this};
    std::multiset<qint64> m_dues;
};
