#include "game/spritebox.h"

#include "game/framefeed.h"
#include "game/picturecost.h"
#include "game/rules.h"
#include "game/spritedecoder.h"

#include <QDeadlineTimer>
#include <QMouseEvent>
#include <QPainter>
#include <QTimer>

#include <algorithm>

namespace {

// How soon to look again for a frame the decoder has not delivered yet.
constexpr int FrameWaitMs = 20;
// Frames due this close together change in the same turn of the event loop.
constexpr int TogetherMs = 2;

// Every box of the program, to change frames that fall due together at once.
QList<SpriteBox *> &liveBoxes()
{
    static QList<SpriteBox *> boxes;
    return boxes;
}

} // namespace

SpriteBox::SpriteBox(QWidget *parent)
    : QWidget(parent), m_timer(new QTimer(this))
{
    setMouseTracking(true);
    setFocusPolicy(Qt::NoFocus);
    m_timer->setSingleShot(true);
    m_timer->setTimerType(Qt::PreciseTimer); // on the shared clock, see schedule()
    connect(m_timer, &QTimer::timeout, this, &SpriteBox::nextFrames);
    liveBoxes().append(this);
}

SpriteBox::~SpriteBox()
{
    liveBoxes().removeOne(this);
    stopFeed();
}

void SpriteBox::setPicture(const QByteArray &bytes)
{
    stopFeed();
    m_timer->stop();
    m_bytes = bytes;
    m_content.reset();
    m_frames.clear();
    m_allFrames = true;
    m_current = 0;
    m_passes = 0;
    m_playedOut = false;
    if (isVisible())
        play();
    update();
}

// The canvas fitted whole into the box, in device pixels.
QSize SpriteBox::shownSize(QSize canvas) const
{
    const QSize box = (QSizeF(size()) * devicePixelRatioF()).toSize();
    return canvas.scaled(box, Qt::KeepAspectRatio).expandedTo(QSize(1, 1));
}

SpriteBox::Content SpriteBox::content() const
{
    if (m_content)
        return *m_content;
    m_content = Content::NoImage;
    if (m_bytes.isEmpty()) {
        m_content = Content::Empty;
        return *m_content;
    }
    const std::optional<picturecost::Measure> picture = picturecost::measure(m_bytes);
    if (!picture)
        return *m_content;
    const QSize shown = shownSize(picture->canvas);
    if (!picturecost::affordable(*picture, shown)) {
        m_content = Content::TooLarge;
        return *m_content;
    }
    // A header can promise a picture that never comes: a file cut before its
    // first frame. Only a frame that decodes counts.
    SpriteDecoder decoder(m_bytes, shown);
    std::optional<SpriteFrame> first = decoder.next();
    if (!first)
        return *m_content;
    m_canvas = picture->canvas;
    m_frames = {std::move(*first)};
    m_loopCount = decoder.loopCount();
    m_maxFrames = picturecost::maxFrames(*picture, shown);
    m_allFrames = !picture->animated();
    m_content = Content::Image;
    return *m_content;
}

void SpriteBox::play()
{
    if (!hasImage() || m_playedOut)
        return;
    if (!m_allFrames && !m_feed) {
        m_feed = FrameFeed::start(m_bytes, m_frames.first().image.size(), int(m_frames.size()),
                                  m_maxFrames);
    }
    // One frame and nothing more to come: a still picture, no timer.
    if (m_allFrames && m_frames.size() == 1)
        return;
    if (!m_timer->isActive())
        schedule(m_frames.at(m_current).delayMs, true);
}

// Frames change on one clock for every box: a frame is due when the one
// before it was, plus its delay, and an animation starts on a multiple of its
// first delay. The built-in delays are all multiples of 100 ms, so the three
// sprites fall due together; nextFrames() changes them in one turn of the
// event loop, and the window is drawn and sent to the display once.
void SpriteBox::schedule(int delayMs, bool start)
{
    const qint64 now = QDeadlineTimer::current(Qt::PreciseTimer).deadline();
    if (start || m_due + delayMs < now) // starting, or fallen a whole frame behind
        m_due = (now / delayMs + 1) * delayMs;
    else
        m_due += delayMs;
    m_timer->start(int(std::max<qint64>(0, m_due - now)));
}

void SpriteBox::nextFrames()
{
    nextFrame();
    const qint64 now = QDeadlineTimer::current(Qt::PreciseTimer).deadline();
    for (SpriteBox *box : liveBoxes()) {
        if (box != this && box->m_timer->isActive() && box->m_due <= now + TogetherMs)
            box->nextFrame();
    }
}

void SpriteBox::nextFrame()
{
    m_timer->stop(); // nothing stays pending: each way below starts it again or not
    if (m_feed) {
        bool done = false;
        m_frames.append(m_feed->take(&done));
        if (done) {
            m_feed.reset();
            m_allFrames = true;
        }
    }
    if (m_current + 1 < m_frames.size()) {
        ++m_current;
    } else if (!m_allFrames) {
        m_due += FrameWaitMs;
        m_timer->start(FrameWaitMs);
        return;
    } else if (m_frames.size() == 1) {
        return; // the other frames did not decode after all
    } else {
        // The end of a pass. As the toolkit counts: -1 plays forever, n plays
        // n passes after the first.
        ++m_passes;
        if (m_loopCount >= 0 && m_passes > m_loopCount) {
            m_playedOut = true;
            return;
        }
        m_current = 0;
    }
    update();
    schedule(m_frames.at(m_current).delayMs, false);
}

void SpriteBox::stopFeed()
{
    if (m_feed) {
        m_feed->cancel();
        m_feed.reset();
    }
}

void SpriteBox::paintEvent(QPaintEvent *)
{
    if (m_frames.isEmpty())
        return;
    QRect target(QPoint(), m_canvas.scaled(size(), Qt::KeepAspectRatio));
    target.moveCenter(rect().center());
    QPainter painter(this);
    // Kept at the size shown, a frame is copied as it is; only a box resized
    // since it was decoded scales it.
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.drawImage(target, m_frames.at(m_current).image);
}

void SpriteBox::mouseMoveEvent(QMouseEvent *event)
{
    event->accept();
    emit mouseMoved(rules::modifierState(event->modifiers()));
}

void SpriteBox::mousePressEvent(QMouseEvent *event)
{
    event->accept();
    if (event->button() == Qt::LeftButton)
        emit leftButtonDown();
}

// A hidden sprite costs nothing: its animation waits until it is shown.
void SpriteBox::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    play();
}

void SpriteBox::hideEvent(QHideEvent *event)
{
    QWidget::hideEvent(event);
    m_timer->stop();
}
