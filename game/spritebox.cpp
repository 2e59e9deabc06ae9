#include "game/spritebox.h"

#include "game/gamelog.h"
#include "game/rules.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QMouseEvent>
#include <QPainter>
#include <QPointer>
#include <QTimer>
#include <QtConcurrent/QtConcurrentRun>

#include <algorithm>

namespace {

// Frames due this close together change in the same turn of the event loop.
constexpr int TogetherMs = 2;

// Results are copied out of their futures, never taken: in Qt 6.4 taking
// one resets the future, and the worker, ending after that, finishes it and
// runs its continuation a second time.
//
// Where a worker's result is handed to the window's thread. Qt 6.4 posts a
// continuation to its context object without looking whether that object
// still exists, so a box that goes while its worker runs cannot be the
// context: the application is, which waits for the workers as it ends, and
// the continuation finds the box through a guard.
QObject *continuationContext()
{
    return QCoreApplication::instance();
}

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
    // The worker stops at its next read, so quitting does not wait for it.
    abandonLoad();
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
// ready, a turn or two of the event loop later for a small one.
void SpriteBox::load(const PictureSource &source)
{
    abandonLoad();
    m_timer->stop();
    m_frames.clear();
    m_allFrames = true;
    m_current = 0;
    m_passes = 0;
    m_playedOut = false;
    update();
    const bool nothing = std::visit([](const auto &s) { return s.isEmpty(); }, source);
    m_content = nothing ? Content::Empty : Content::Loading;
    if (nothing)
        return;

    const quint64 number = ++m_loadNumber;
    const QSize box = (QSizeF(size()) * devicePixelRatioF()).toSize();
    QFuture<LoadedPicture> first = QtConcurrent::run(&spriteload::first, source, box);
    m_loading = first;
    first.then(continuationContext(), [box = QPointer(this), number](const LoadedPicture &picture) {
        if (!box || number != box->m_loadNumber)
            return;
        box->m_loading = {}; // see abandonLoad()
        box->showFirstFrame(picture);
    });
}

void SpriteBox::showFirstFrame(LoadedPicture picture)
{
    if (!picture.fault.isEmpty()) {
        refuse(picture.fault);
        return;
    }
    if (picture.empty) {
        m_content = Content::Empty;
        return;
    }
    m_content = Content::Image;
    m_canvas = picture.canvas;
    m_frames = {std::move(picture.first)};
    m_loopCount = picture.loopCount;
    m_allFrames = picture.rest == nullptr;
    if (!m_allFrames) {
        const quint64 number = m_loadNumber;
        QFuture<LoadedFrames> rest = QtConcurrent::run(&spriteload::rest, std::move(picture.rest),
                                                       picture.maxFrames, picture.budgetLeftNs);
        m_loading = rest;
        rest.then(continuationContext(), [box = QPointer(this), number](const LoadedFrames &frames) {
            if (!box || number != box->m_loadNumber)
                return;
            box->m_loading = {}; // see abandonLoad()
            box->addFrames(frames);
        });
    }
    if (isVisible())
        play();
    update();
}

void SpriteBox::addFrames(LoadedFrames frames)
{
    if (!frames.fault.isEmpty()) {
        refuse(frames.fault);
        return;
    }
    m_frames.append(std::move(frames.frames));
    m_allFrames = true;
    if (isVisible())
        play();
}

// A step is cancelled only while its continuation is still to come: Qt 6.4
// cancels the continuation through a pointer that is left dangling once it
// has run, so a step whose continuation ran is forgotten first.
void SpriteBox::abandonLoad()
{
    m_loading.cancel();
    m_loading = {};
}

// The one place a picture's fault is said, with the name of its file.
void SpriteBox::refuse(const QString &fault)
{
    m_content = Content::NoImage;
    m_timer->stop();
    m_frames.clear();
    update();
    qCWarning(lcGame, "picture %s %s", gamelog::printableName(m_fileName).constData(), qUtf8Printable(fault));
}

void SpriteBox::play()
{
    if (!hasImage() || m_playedOut)
        return;
    // A still picture, or an animation whose other frames are still on their
    // way: the first frame stays, no timer.
    if (!m_allFrames || m_frames.size() == 1)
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
    if (m_current + 1 < m_frames.size()) {
        ++m_current;
    } else if (m_frames.size() <= 1) {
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
