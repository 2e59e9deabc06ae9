#include "app/modalkeeper.h"

#include "base/x11window.h"

#include <QEvent>
#include <QTimer>
#include <QWidget>

namespace {

bool fixedSize(const QWidget *window)
{
    return window->minimumSize() == window->maximumSize();
}

} // namespace

bool ModalKeeper::eventFilter(QObject *watched, QEvent *event)
{
    auto *widget = qobject_cast<QWidget *>(watched);
    if (!widget || !widget->isWindow() || !widget->isModal())
        return QObject::eventFilter(watched, event);
    if (event->type() == QEvent::Show && widget->parentWidget()) {
        // Sent before the window is mapped.
        x11window::setTransientFor(widget, widget->parentWidget()->window());
    } else if (event->type() == QEvent::WindowStateChange) {
        if (widget->isMinimized()) {
            // Put back once the window manager has finished minimising it.
            QTimer::singleShot(0, widget, [widget] {
                widget->showNormal();
                widget->raise();
                widget->activateWindow();
            });
        } else if (widget->isMaximized() && fixedSize(widget)) {
            widget->showNormal();
        }
    }
    return QObject::eventFilter(watched, event);
}
