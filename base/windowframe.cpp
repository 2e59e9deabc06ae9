#include "base/windowframe.h"

#include <QEvent>
#include <QGuiApplication>
#include <QScreen>
#include <QTimer>
#include <QWidget>

namespace windowframe {
namespace {

QSize g_extra(0, 0);

// Window managers may decorate a window without moving, resizing or even
// re-activating it, so nothing tells when its frame becomes known. After each
// showing the frame is looked for a short while; once known, the outer size
// is put right and the decorated frame is centred, once.
class OuterSizeKeeper : public QObject
{
public:
    OuterSizeKeeper(QWidget *window, QSize outer)
        : QObject(window), m_window(window), m_outer(outer), m_timer(new QTimer(this))
    {
        m_timer->setInterval(25);
        connect(m_timer, &QTimer::timeout, this, &OuterSizeKeeper::look);
        window->installEventFilter(this);
        window->setFixedSize(outer - g_extra);
    }

    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (watched == m_window) {
            if (event->type() == QEvent::Show) {
                centre(m_window);
                m_looksLeft = 80;
                m_timer->start();
            } else if (event->type() == QEvent::Hide) {
                m_timer->stop();
            }
        }
        return QObject::eventFilter(watched, event);
    }

private:
    void look()
    {
        if (--m_looksLeft <= 0)
            m_timer->stop();
        if (!noteFrame(m_window))
            return;
        m_timer->stop();
        if (m_window->frameGeometry().size() != m_outer)
            m_window->setFixedSize(m_outer - g_extra);
        centre(m_window);
    }

    QWidget *m_window;
    QSize m_outer;
    QTimer *m_timer;
    int m_looksLeft = 0;
};

} // namespace

QSize lastFrameExtra() { return g_extra; }

bool noteFrame(const QWidget *window)
{
    if (!window->isVisible() || window->isMaximized() || window->isFullScreen())
        return false;
    if (window->windowFlags() & Qt::FramelessWindowHint)
        return true; // says nothing about the frames of other windows
    const QSize extra = window->frameGeometry().size() - window->geometry().size();
    if (extra.isEmpty() && QGuiApplication::platformName() == QLatin1String("xcb"))
        return false; // not decorated yet
    g_extra = extra.expandedTo(QSize(0, 0));
    return true;
}

void fixOuterSize(QWidget *window, QSize outer)
{
    new OuterSizeKeeper(window, outer);
}

void centre(QWidget *window)
{
    const QScreen *screen = window->screen() ? window->screen() : QGuiApplication::primaryScreen();
    if (!screen)
        return;
    const QRect avail = screen->availableGeometry();
    QRect frame = window->frameGeometry();
    if (!window->isVisible())
        frame.setSize(window->windowFlags() & Qt::FramelessWindowHint ? window->size()
                                                                       : window->size() + g_extra);
    frame.moveCenter(avail.center());
    window->move(frame.topLeft());
}

} // namespace windowframe
