#pragma once

#include "game/spriteframe.h"

#include <QByteArray>
#include <QList>
#include <QMutex>
#include <QSize>

#include <atomic>
#include <memory>

// The frames of an animation after the first, decoded once on a pool thread
// and handed over to the window's thread, which never waits for them: a large
// frame takes the decoder a while, and the window must answer meanwhile.
class FrameFeed
{
public:
    // Starts decoding frames `skip` onwards, at most `maxFrames` of them in all.
    static std::shared_ptr<FrameFeed> start(const QByteArray &bytes, QSize shown, int skip, int maxFrames);

    // The frames decoded since the last call; `done` once there will be no more.
    QList<SpriteFrame> take(bool *done);
    // Asks the decoder to stop after the frame it is on.
    void cancel() { m_cancelled = true; }

private:
    void decode(const QByteArray &bytes, QSize shown, int skip, int maxFrames);

    QMutex m_mutex;
    QList<SpriteFrame> m_frames;
    bool m_done = false;
    std::atomic_bool m_cancelled = false;
};
