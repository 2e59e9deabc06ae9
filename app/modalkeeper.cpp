#include "app/modalkeeper.h"

#include <QEvent>
#include <QGuiApplication>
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
    if (QGuiApplication::platformName().startsWith(QLatin1String("wayland"))) {
        window->QWidget::setVisible(false);
        window->QWidget::setVisible(true);
    } else {
        window->showNormal();
    }
    window->raise();
    window->activateWindow();
}

// On Wayland the minimised state shows only on the window's handle, and only
// for a moment: the toolkit drops it at once, as the protocol reports none.
void watchMinimise(QWidget *window)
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
}

} // namespace

bool ModalKeeper::eventFilter(QObject *watched, QEvent *event)
{
    auto *widget = qobject_cast<QWidget *>(watched);
    if (!widget || !widget->isWindow() || !widget->isModal())
        return QObject::eventFilter(watched, event);
    if (event->type() == QEvent::Show) {
        watchMinimise(widget);
    } else if (event->type() == QEvent::WindowStateChange && widget->isMaximized() && fixedSize(widget)) {
        widget->showNormal();
    }
    return QObject::eventFilter(watched, event);
}
