#include "app/focusmarks.h"

#include <QApplication>
#include <QEvent>
#include <QMenuBar>
#include <QProxyStyle>
#include <QStyleOptionMenuItem>
#include <QWidget>

namespace {

// Qt's styles mark the focus only once a key has moved it, so a window that
// opens with its focus in a box, or a click, leaves no mark at all. Every
// window is told the keyboard is in use from its first focus on.
class FocusWatcher : public QObject
{
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::FocusIn && watched->isWidgetType()) {
            QWidget *window = static_cast<QWidget *>(watched)->window();
            if (!window->testAttribute(Qt::WA_KeyboardFocusChange))
                window->setAttribute(Qt::WA_KeyboardFocusChange);
        }
        return QObject::eventFilter(watched, event);
    }
};

} // namespace

namespace focusmarks {

void install(QApplication *app)
{
    app->installEventFilter(new FocusWatcher(app));
}

} // namespace focusmarks
