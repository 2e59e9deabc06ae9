#include "base/maximisableframe.h"

#include "base/platform.h"
#include "base/windowframe.h"
#include "base/x11window.h"

#include <QCoreApplication>
#include <QLoggingCategory>
#include <QResizeEvent>
#include <QScreen>
#include <QTimer>
#include <QWidget>
#include <QWindow>

#if defined(XHD_HAVE_XCB) && QT_CONFIG(xcb)
#  define XHD_X11_EVENTS 1
#  include <xcb/xcb.h>
#endif

Q_LOGGING_CATEGORY(lcFrame, "xhd.frame", QtInfoMsg)

namespace {

using F = x11window::Function;
constexpr x11window::Functions FixedSize = F::Move | F::Minimise | F::Maximise | F::Close;

} // namespace

MaximisableFrame::MaximisableFrame(QWidget *window, QRect normalFrame)
    : QObject(window),
      m_window(window),
      m_normalFrame(normalFrame),
      m_restoring(new QTimer(this)),
      m_settled(new QTimer(this)),
      m_allowedActionsAtom(x11window::atom("_NET_WM_ALLOWED_ACTIONS")),
      m_frameExtentsAtom(x11window::atom("_NET_FRAME_EXTENTS")),
      m_sizedByCompositor(platform::wayland())
{
    m_settled->setSingleShot(true);
    m_settled->setInterval(150);
    connect(m_settled, &QTimer::timeout, this, &MaximisableFrame::keepNormalFrame);
    m_restoring->setSingleShot(true);
    m_restoring->setInterval(1000);
    connect(m_restoring, &QTimer::timeout, this, [this] { m_placing = false; });
    window->installEventFilter(this);
    if (m_allowedActionsAtom)
        QCoreApplication::instance()->installNativeEventFilter(this);
}

MaximisableFrame::~MaximisableFrame()
{
    if (m_allowedActionsAtom && QCoreApplication::instance())
        QCoreApplication::instance()->removeNativeEventFilter(this);
}

bool MaximisableFrame::isNormal() const
{
    return !(m_window->windowState()
             & (Qt::WindowMaximized | Qt::WindowMinimized | Qt::WindowFullScreen));
}

bool MaximisableFrame::eventFilter(QObject *watched, QEvent *event)
{
    if (watched != m_window)
        return QObject::eventFilter(watched, event);
    switch (event->type()) {
    case QEvent::Show:
        withholdResizing();
        break;
    case QEvent::WindowStateChange: {
        withholdResizing();
        const auto *change = static_cast<QWindowStateChangeEvent *>(event);
        // On Wayland the state changes as it is asked for (a minimise even
        // drops "maximised" at once), while the compositor's configured state
        // holds until it sends another; a surface that does not match that
        // one ends the program. There the size is put right only when a
        // configured size arrives (Resize).
        if ((change->oldState() & Qt::WindowMaximized) && isNormal() && !m_sizedByCompositor) {
            // Window managers restore to the size from before maximising or
            // keep the maximised one, and may change the frame a little later.
            m_placing = true;
            m_restoring->start();
            queueCheck();
        }
        break;
    }
    case QEvent::Move:
        if (m_placing)
            queueCheck();
        break;
    case QEvent::Resize: {
        // A size that fills the screen neither way is no maximise: put it back
        // at once, before the window paints at that size. The check runs
        // again once the window state has settled.
        const QScreen *screen = m_window->screen();
        const QSize outer = static_cast<QResizeEvent *>(event)->size() + windowframe::lastFrameExtra();
        if (screen && outer.width() < screen->availableGeometry().width()
            && outer.height() < screen->availableGeometry().height())
            keepNormalFrame();
        queueCheck();
        // A window manager resizing the window under the pointer carries out
        // no resize asked meanwhile: once the resizes stop, the size is asked
        // for again.
        m_settled->start();
        break;
    }
    default:
        break;
    }
    return QObject::eventFilter(watched, event);
}

// Not while maximised: a window manager that withdraws maximising with
// resizing would not maximise the window at its first showing either.
void MaximisableFrame::withholdResizing()
{
    // The hints stay on the window until Qt next sets its flags: once is enough.
    const QWindow *handle = m_window->windowHandle();
    if (m_withheld || m_resizingNeeded || !isNormal() || !handle || !handle->handle())
        return;
    m_withheld = true;
    x11window::offerFunctions(m_window, FixedSize);
}

bool MaximisableFrame::nativeEventFilter(const QByteArray &eventType, void *message, qintptr *)
{
#ifdef XHD_X11_EVENTS
    if (eventType != QByteArrayLiteral("xcb_generic_event_t"))
        return false;
    const auto *event = static_cast<const xcb_generic_event_t *>(message);
    if ((event->response_type & 0x7f) != XCB_PROPERTY_NOTIFY)
        return false;
    const auto *change = static_cast<const xcb_property_notify_event_t *>(message);
    const QWindow *handle = m_window->windowHandle();
    if (!handle || !handle->handle() || change->window != xcb_window_t(handle->winId()))
        return false;
    if (change->atom == m_allowedActionsAtom)
        QMetaObject::invokeMethod(this, &MaximisableFrame::checkMaximiseKept, Qt::QueuedConnection);
    else if (change->atom == m_frameExtentsAtom)
        queueCheck();
#else
    Q_UNUSED(eventType);
    Q_UNUSED(message);
#endif
    return false;
}

void MaximisableFrame::checkMaximiseKept()
{
    if (!m_withheld || m_resizingNeeded || !isNormal() || x11window::maximiseAllowed(m_window) != false)
        return;
    m_resizingNeeded = true;
    qCDebug(lcFrame, "The window manager withdraws maximising along with resizing; resizing stays offered.");
    x11window::offerFunctions(m_window, FixedSize | F::Resize);
}

// Within a second of a restore the window is also put back in place; after
// that it is the user's to move.
void MaximisableFrame::keepNormalFrame()
{
    if (!isNormal() || !m_window->isVisible())
        return;
    const bool decorated = windowframe::noteFrame(m_window);
    QMargins frame;
    if (const std::optional<QMargins> extents = x11window::frameExtents(m_window)) {
        frame = *extents;
    } else if (decorated) {
        const QRect outer = m_window->frameGeometry();
        const QRect inner = m_window->geometry();
        frame = QMargins(inner.left() - outer.left(), inner.top() - outer.top(),
                         outer.right() - inner.right(), outer.bottom() - inner.bottom());
    } else {
        return;
    }
    const QRect client = m_normalFrame.marginsRemoved(frame);
    if (m_placing && m_window->geometry() != client)
        m_window->setGeometry(client);
    else if (m_window->size() != client.size())
        m_window->resize(client.size());
    else if (const std::optional<QSize> real = x11window::serverSize(m_window); real && *real != client.size())
        x11window::requestSize(m_window, client.size()); // asked during a drag, which the window manager ignored
}

void MaximisableFrame::queueCheck()
{
    if (m_checkQueued)
        return;
    m_checkQueued = true;
    QTimer::singleShot(0, this, [this] {
        m_checkQueued = false;
        keepNormalFrame();
    });
}
