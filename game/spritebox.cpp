#include "game/spritebox.h"

#include "game/rules.h"

#include <QBuffer>
#include <QImageReader>
#include <QMouseEvent>
#include <QMovie>
#include <QPainter>

namespace {

// A header can promise a picture that never comes: a file cut before its
// first frame, or one too large to decode. Only a frame that decodes counts.
bool firstFrameDecodes(const QByteArray &bytes)
{
    QBuffer buffer;
    buffer.setData(bytes);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer);
    return reader.canRead() && !reader.read().isNull();
}

} // namespace

SpriteBox::SpriteBox(QWidget *parent)
    : QWidget(parent), m_bytes(new QBuffer(this)), m_movie(new QMovie(this))
{
    setMouseTracking(true);
    setFocusPolicy(Qt::NoFocus);
    connect(m_movie, &QMovie::frameChanged, this, [this] {
        m_frame = m_movie->currentPixmap();
        update();
    });
    connect(m_movie, &QMovie::finished, this, [this] { m_playedOut = true; });
}

void SpriteBox::setPicture(const QByteArray &bytes)
{
    m_movie->stop();
    m_movie->setDevice(nullptr);
    m_bytes->close();
    m_bytes->setData(bytes);
    m_movie->setDevice(m_bytes);
    m_hasImage.reset();
    m_playedOut = false;
    m_frame = QPixmap();
    if (isVisible())
        play();
    update();
}

bool SpriteBox::hasImage() const
{
    if (!m_hasImage) {
        const QByteArray &bytes = m_bytes->data();
        m_hasImage = !bytes.isEmpty() && m_movie->isValid() && firstFrameDecodes(bytes);
    }
    return *m_hasImage;
}

void SpriteBox::play()
{
    if (!hasImage() || m_playedOut)
        return;
    if (m_movie->state() == QMovie::Paused)
        m_movie->setPaused(false);
    else if (m_movie->state() == QMovie::NotRunning)
        m_movie->start();
}

void SpriteBox::paintEvent(QPaintEvent *)
{
    if (m_frame.isNull())
        return;
    QRect target(QPoint(), m_frame.size().scaled(size(), Qt::KeepAspectRatio));
    target.moveCenter(rect().center());
    QPainter painter(this);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.drawPixmap(target, m_frame);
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
    if (m_movie->state() == QMovie::Running)
        m_movie->setPaused(true);
}
