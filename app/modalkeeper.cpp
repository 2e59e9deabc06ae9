#include "app/modalkeeper.h"

#include "base/platform.h"

#include <QApplication>
#include <QEvent>
#include <QResizeEvent>
#include <QTimer>
#include <QWidget>
#include <QWindow>

namespace {

bool fixedSize(const QWidget *window)
{
    return window->minimumSize() == window->maximumSize();
}

// A Wayland client cannot take a window out of the minimised state, and is
// not even told when it is back: the window is mapped anew instead, which
// compositors show on top. QWidget's own hide and show, as QDialog's would end
// the window's exec().
void bringBack(QWidget *window)
{
    if (platform::wayland()) {
        window->QWidget::setVisible(false);
        // Qt may not have dropped "minimised" yet, and would map the window
        // anew straight into it.
        window->setWindowState(window->windowState() & ~Qt::WindowMinimized);
        window->QWidget::setVisible(true);
    } else {
        window->showNormal();
    }
    window->raise();
    window->activateWindow();
}

// Turns a maximise of a window of fixed size back. On Wayland the title bar
// Qt draws asks the compositor straight away, and a compositor that grants it
// (weston does, whatever the size hints) ends a client whose surface then
// does not take the configured size: so the window's handle takes any size
// until the compositor has answered, is asked back to normal once maximised,
// and is fixed again at its own size.
class MaximiseRefusal : public QObject
{
public:
    explicit MaximiseRefusal(QWidget *window) : QObject(window), m_window(window)
    {
        window->installEventFilter(this);
        connect(window->windowHandle(), &QWindow::windowStateChanged, this, &MaximiseRefusal::stateChanged);
        m_retry.setInterval(300);
        connect(&m_retry, &QTimer::timeout, this, &MaximiseRefusal::askAgain);
    }

    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (watched != m_window || !m_fixed.isValid())
            return QObject::eventFilter(watched, event);
        if (event->type() == QEvent::Resize) {
            if (larger(static_cast<QResizeEvent *>(event)->size())) {
                m_maximisedShown = false;
                m_tries = 0;
                m_retry.start();
            } else if (!(m_window->windowHandle()->windowStates() & Qt::WindowMaximized)) {
                refix();
            }
        } else if (event->type() == QEvent::Paint && !m_maximisedShown
                   && (m_window->windowHandle()->windowStates() & Qt::WindowMaximized)) {
            // Asked back only once a frame at the maximised size has gone
            // out: a compositor takes "not maximised" before that for no
            // change, and keeps the window maximised.
            m_maximisedShown = true;
            QTimer::singleShot(0, this, [this] { m_window->windowHandle()->setWindowStates(Qt::WindowNoState); });
        }
        return QObject::eventFilter(watched, event);
    }

private:
    bool larger(QSize size) const
    {
        return size.width() > m_fixed.width() || size.height() > m_fixed.height();
    }

    void stateChanged(Qt::WindowState state)
    {
        QWindow *handle = m_window->windowHandle();
        if (state == Qt::WindowMaximized && !m_fixed.isValid() && fixedSize(m_window)) {
            m_fixed = m_window->size();
            handle->setMaximumSize(QSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX));
        } else if (state == Qt::WindowNoState && m_fixed.isValid() && m_window->size() == m_fixed) {
            refix(); // refused, or back already
        }
    }

    // A paint is no proof that its frame has reached the compositor, and an
    // ask that reaches weston before that frame is taken for no change, with
    // no answer: so, while the window is still larger, the ask is repeated
    // and the frame drawn again, for a few seconds at most, after which the
    // window stays as the compositor has it.
    void askAgain()
    {
        if (!m_fixed.isValid() || !larger(m_window->size()) || ++m_tries > 20) {
            m_retry.stop();
            return;
        }
        m_window->windowHandle()->setWindowStates(Qt::WindowNoState);
        m_window->update();
    }

    void refix()
    {
        m_retry.stop();
        m_window->windowHandle()->setMaximumSize(m_window->maximumSize());
        m_fixed = QSize();
    }

    QWidget *m_window;
    QSize m_fixed;
    bool m_maximisedShown = true;
    QTimer m_retry;
    int m_tries = 0;
};

// On Wayland the minimised state shows only on the window's handle, and only
// for a moment: the toolkit drops it at once, as the protocol reports none.
void watch(QWidget *window)
{
    QWindow *handle = window->windowHandle();
    if (!handle || handle->property("xhdWatched").toBool())
        return;
    handle->setProperty("xhdWatched", true);
    QObject::connect(handle, &QWindow::windowStateChanged, window, [window](Qt::WindowState state) {
        // Put back once the window manager has finished minimising it.
        if (state == Qt::WindowMinimized)
            QTimer::singleShot(0, window, [window] { bringBack(window); });
    });
    if (platform::wayland())
        new MaximiseRefusal(window);
}

} // namespace

ModalKeeper::ModalKeeper(QObject *parent) : QObject(parent)
{
    connect(qApp, &QGuiApplication::focusWindowChanged, this, &ModalKeeper::focusMoved);
}

void ModalKeeper::focusMoved(QWindow *window)
{
    QWidget *modal = QApplication::activeModalWidget();
    if (!window || !modal || !modal->isVisible() || !platform::wayland())
        return;
    // The modal window's own menus and windows are no sign of it lost.
    for (QWindow *w = window; w; w = w->transientParent()) {
        if (w == modal->windowHandle())
            return;
    }
    if (window->type() == Qt::Popup || window->type() == Qt::ToolTip)
        return;
    // Activation through the compositor, which takes a window out of the
    // minimised state; one that offers none leaves things as they are.
    QTimer::singleShot(0, modal, [modal] {
        modal->raise();
        modal->activateWindow();
    });
}

bool ModalKeeper::eventFilter(QObject *watched, QEvent *event)
{
    auto *widget = qobject_cast<QWidget *>(watched);
    if (!widget || !widget->isWindow() || !widget->isModal())
        return QObject::eventFilter(watched, event);
    if (event->type() == QEvent::Show)
        watch(widget);
    else if (event->type() == QEvent::WindowStateChange && widget->isMaximized() && fixedSize(widget)
             && !platform::wayland())
        widget->showNormal();
    return QObject::eventFilter(watched, event);
}
