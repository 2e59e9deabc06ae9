#include "app/modalkeeper.h"

#include <QEvent>
#include <QTimer>
#include <QWidget>

bool ModalKeeper::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::WindowStateChange) {
        auto *widget = qobject_cast<QWidget *>(watched);
        if (widget && widget->isWindow() && widget->isModal() && widget->isMinimized()) {
            // Put back once the window manager has finished minimising it.
            QTimer::singleShot(0, widget, [widget] {
                widget->showNormal();
                widget->raise();
                widget->activateWindow();
            });
        }
    }
    return QObject::eventFilter(watched, event);
}
