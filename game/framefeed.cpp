#include "game/framefeed.h"

#include "game/spritedecoder.h"

#include <QMutexLocker>
#include <QThreadPool>

#include <utility>

std::shared_ptr<FrameFeed> FrameFeed::start(const QByteArray &bytes, QSize shown, int skip, int maxFrames)
{
    auto feed = std::make_shared<FrameFeed>();
    // The pool thread holds the feed too, so either side may let go first.
    QThreadPool::globalInstance()->start([feed, bytes, shown, skip, maxFrames] {
        feed->decode(bytes, shown, skip, maxFrames);
    });
    return feed;
}

QList<SpriteFrame> FrameFeed::take(bool *done)
{
    QMutexLocker lock(&m_mutex);
    *done = m_done;
    return std::exchange(m_frames, {});
}

void FrameFeed::decode(const QByteArray &bytes, QSize shown, int skip, int maxFrames)
{
    SpriteDecoder decoder(bytes, shown);
    // A GIF frame is drawn over the ones before it, so those are decoded again.
    for (int n = 0; n < maxFrames && !m_cancelled; ++n) {
        std::optional<SpriteFrame> frame = decoder.next();
        if (!frame)
            break;
        if (n < skip)
            continue;
        QMutexLocker lock(&m_mutex);
        m_frames.append(std::move(*frame));
    }
    QMutexLocker lock(&m_mutex);
    m_done = true;
}
