#include "game/spritebox.h"

#include "game/frameclock.h"
#include "game/gamelog.h"
#include "game/rules.h"

#include <QMouseEvent>
#include <QPainter>
#include <QtConcurrent/QtConcurrentRun>

SpriteBox::SpriteBox(QWidget *parent)
    : QWidget(parent)
{
    setMouseTracking(true);
    setFocusPolicy(Qt::NoFocus);
    connect(&m_job, &QFutureWatcherBase::resultReadyAt, this, &SpriteBox::takeFrame);
    connect(&m_job, &QFutureWatcherBase::finished, this, &SpriteBox::jobFinished);
    connect(&FrameClock::shared(), &FrameClock::struck, this, &SpriteBox::strike);
}

// The job stops at its next row or read, so quitting does not wait for it.
SpriteBox::~SpriteBox()
{
    m_job.cancel();
    stopPlaying();
}

void SpriteBox::setPicture(const QByteArray &bytes)
{
    m_fileName.clear();
    load(bytes);
}

void SpriteBox::loadPicture(const QString &fileName)
{
    m_fileName = fileName;
    load(fileName);
}

// What showed goes at once; the new picture shows when its first frame is
// made, a turn or two of the event loop later for a small one. What the old
// job still reports is dropped with it.
void SpriteBox::load(const PictureSource &source)
{
    m_job.cancel();
    stopPlaying();
    m_frames.clear();
    m_current = 0;
    m_passes = 0;
    m_playedOut = false;
    update();
    const bool nothing = std::visit([](const auto &s) { return s.isEmpty(); }, source);
    m_content = nothing ? Content::Empty : Content::Loading;
    m_job.setFuture(nothing ? QFuture<PictureFrame>()
                            : QtConcurrent::run(&picturejob::run, source,
                                                (QSizeF(size()) * devicePixelRatioF()).toSize()));
}

void SpriteBox::takeFrame(int index)
{
    PictureFrame frame = m_job.resultAt(index);
    if (frame.image.isNull()) {
        refuse(frame.fault);
        return;
    }
    m_frames.append(std::move(frame));
    if (m_frames.size() == 1) {
        m_content = Content::Image;
        update();
    }
}

void SpriteBox::jobFinished()
{
    if (m_content == Content::Loading)
        m_content = Content::Empty; // no bytes: nothing to show, nothing to say
    if (isVisible())
        play();
}

// The one place a picture's fault is said, with the name of its file.
void SpriteBox::refuse(const QString &fault)
{
    m_content = Content::NoImage;
    stopPlaying();
    m_frames.clear();
    update();
    qCWarning(lcGame, "picture %s %s", gamelog::printableName(m_fileName).constData(), qUtf8Printable(fault));
}

void SpriteBox::play()
{
    // A still picture, or an animation whose other frames are still to come:
    // the first frame stays.
    if (!hasImage() || m_playedOut || m_playing || m_frames.size() == 1 || !m_job.isFinished())
        return;
    schedule(m_frames.at(m_current).delayMs, true);
}

// A frame is due when the one before it was, plus its delay, and an
// animation starts on a multiple of its first delay. The built-in delays are
// all multiples of 100 ms, so the three sprites fall due together.
void SpriteBox::schedule(int delayMs, bool start)
{
    const qint64 now = FrameClock::now();
    if (start || m_due + delayMs < now) // starting, or fallen a whole frame behind
        m_due = (now / delayMs + 1) * delayMs;
    else
        m_due += delayMs;
    m_playing = true;
    FrameClock::shared().wakeAt(m_due);
}

void SpriteBox::stopPlaying()
{
    if (m_playing)
        FrameClock::shared().release(m_due);
    m_playing = false;
}

void SpriteBox::strike(qint64 nowMs)
{
    if (m_playing && m_due <= nowMs)
        nextFrame();
}

void SpriteBox::nextFrame()
{
    m_playing = false; // each way below schedules the next frame or not
    if (m_current + 1 < m_frames.size()) {
        ++m_current;
    } else {
        // The end of a pass. As the toolkit counts: -1 plays forever, n plays
        // n passes after the first.
        const int loopCount = m_frames.first().loopCount;
        if (loopCount >= 0 && ++m_passes > loopCount) {
            m_playedOut = true;
            return;
        }
        m_current = 0;
    }
    update();
    schedule(m_frames.at(m_current).delayMs, false);
}

void SpriteBox::paintEvent(QPaintEvent *)
{
    if (m_frames.isEmpty())
        return;
    const QImage &image = m_frames.at(m_current).image;
    QRect target(QPoint(), image.size().scaled(size(), Qt::KeepAspectRatio));
    target.moveCenter(rect().center());
    QPainter painter(this);
    // Kept at the size shown, a frame is copied as it is; only a box resized
    // since it was decoded scales it.
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.drawImage(target, image);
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
    stopPlaying();
}
