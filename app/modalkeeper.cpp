#include "app/modalkeeper.h"

#include <QApplication>
#include <QEvent>
#include <QTimer>
#include <QWidget>
#include <QWindow>

namespace {

void bringBack(QWidget *modal)
{
    if (modal->isMinimized())
        modal->showNormal();
    modal->raise();
    modal->activateWindow();
}

} // namespace

ModalKeeper::ModalKeeper(QObject *parent) : QObject(parent)
{
    connect(qApp, &QGuiApplication::focusWindowChanged, this, &ModalKeeper::focusChanged);
}

void ModalKeeper::focusChanged(QWindow *window)
{
    QWidget *modal = QApplication::activeModalWidget();
    if (!window || !modal || !modal->windowHandle() || window == modal->windowHandle())
        return;
    // A window of our own the modal one does not block (a menu or a popup
    // of the modal window itself) keeps the focus.
    if (window->transientParent() == modal->windowHandle() || window->type() == Qt::Popup)
        return;
    bringBack(modal);
}

bool ModalKeeper::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::WindowStateChange) {
        auto *widget = qobject_cast<QWidget *>(watched);
        if (widget && widget->isWindow() && widget->isModal() && widget->isMinimized()) {
            // Put back once the window manager has finished minimising it.
            QTimer::singleShot(0, widget, [widget] { bringBack(widget); });
        }
    }
    return QObject::eventFilter(watched, event);
}
