#include "base/windowframe.h"

#include "base/x11window.h"

#include <QEvent>
#include <QGuiApplication>
#include <QScreen>
#include <QTimer>
#include <QWidget>

namespace windowframe {
namespace {

QSize g_extra(0, 0);

// The bounds of a decorated window with the frame round it as the window
// manager states it; Qt renews its own idea of the frame only when the window
// is moved or resized, and may have read it before the frame was complete.
QRect outerBounds(const QWidget *window)
{
    if (const std::optional<QMargins> extents = x11window::frameExtents(window))
        return window->geometry().marginsAdded(*extents);
    return window->frameGeometry();
}

// Where a frame of that outer size sits centred on the window's screen.
QPoint centredAt(const QWidget *window, QSize outer)
{
    const QScreen *screen = window->screen() ? window->screen() : QGuiApplication::primaryScreen();
    QRect frame(QPoint(), outer);
    if (screen)
        frame.moveCenter(screen->availableGeometry().center());
    return frame.topLeft();
}

// Window managers may decorate a window without moving, resizing or even
// re-activating it, so nothing tells when its frame becomes known. After each
// showing the frame is looked for a short while; once known, the outer size
// is put right and the decorated frame is centred.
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
    // Looks on until the frame has its size and sits centred: a resize
    // reaches the screen a little later than it is asked for.
    void look()
    {
        if (--m_looksLeft <= 0)
            m_timer->stop();
        if (!noteFrame(m_window))
            return;
        const QRect outer = outerBounds(m_window);
        const QSize client = m_outer - g_extra;
        const QPoint clientAt = centredAt(m_window, m_outer) + (m_window->geometry().topLeft() - outer.topLeft());
        if (outer.size() == m_outer && m_window->geometry().topLeft() == clientAt) {
            m_timer->stop();
            return;
        }
        if (m_window->size() != client)
            m_window->setFixedSize(client);
        m_window->setGeometry(QRect(clientAt, client));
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
    const QSize extra = outerBounds(window).size() - window->geometry().size();
    // A frame may have no sides (mutter's for a modal dialog): only a frame
    // with nothing at all says the window is not decorated yet.
    if (extra == QSize(0, 0) && QGuiApplication::platformName() == QLatin1String("xcb"))
        return false;
    g_extra = extra.expandedTo(QSize(0, 0));
    return true;
}

void fixOuterSize(QWidget *window, QSize outer)
{
    new OuterSizeKeeper(window, outer);
}

void centre(QWidget *window)
{
    QSize outer = outerBounds(window).size();
    if (!window->isVisible())
        outer = window->windowFlags() & Qt::FramelessWindowHint ? window->size() : window->size() + g_extra;
    window->move(centredAt(window, outer));
}

} // namespace windowframe
