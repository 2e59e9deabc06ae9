#include "base/firstframe.h"

#include <QEvent>
#include <QPointer>
#include <QWidget>
#include <QWindow>

namespace firstframe {
namespace {

// Follows the widget until its window exists, then that window until it is
// first exposed: the frame is drawn as the expose is handled, so a call
// queued from there runs once it is on screen.
class Watch : public QObject
{
public:
    Watch(QWidget *widget, std::function<void()> then) : QObject(widget), m_widget(widget), m_then(std::move(then))
    {
        if (!followWindow())
            widget->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (watched == m_widget && event->type() == QEvent::Show && followWindow())
            m_widget->removeEventFilter(this);
        else if (watched == m_window && event->type() == QEvent::Expose && m_window->isExposed())
            drawn();
        return false;
    }

private:
    bool followWindow()
    {
        m_window = m_widget->window()->windowHandle();
        if (!m_window)
            return false;
        if (m_window->isExposed())
            drawn();
        else
            m_window->installEventFilter(this);
        return true;
    }

    void drawn()
    {
        m_window->removeEventFilter(this);
        QMetaObject::invokeMethod(
            this,
            [this] {
                const std::function<void()> then = std::move(m_then);
                deleteLater();
                then();
            },
            Qt::QueuedConnection);
    }

    QWidget *const m_widget;
    QPointer<QWindow> m_window;
    std::function<void()> m_then;
};

} // namespace

void after(QWidget *widget, std::function<void()> then)
{
    new Watch(widget, std::move(then));
}

} // namespace firstframe
