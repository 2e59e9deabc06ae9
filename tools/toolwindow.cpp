#include "toolwindow.h"

#include "windowframe.h"

#include <QDialog>
#include <QEvent>
#include <QTimer>

namespace toolwindow {
namespace {

// Window managers may decorate a window without moving, resizing or even
// re-activating it, so nothing tells when its frame becomes known. After each
// showing, the frame is looked for a short while; once it is known the outer
// size is put right and the decorated frame is centred, once.
class FrameWatcher : public QObject
{
public:
    FrameWatcher(QWidget *window, QSize outer)
        : QObject(window), m_window(window), m_outer(outer), m_timer(new QTimer(this))
    {
        m_timer->setInterval(25);
        connect(m_timer, &QTimer::timeout, this, &FrameWatcher::look);
        window->installEventFilter(this);
    }

    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (watched == m_window) {
            if (event->type() == QEvent::Show) {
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
        if (!windowframe::noteFrame(m_window))
            return;
        m_timer->stop();
        if (m_window->frameGeometry().size() != m_outer)
            m_window->setFixedSize(m_outer - windowframe::lastFrameExtra());
        windowframe::centre(m_window);
    }

    QWidget *m_window;
    QSize m_outer;
    QTimer *m_timer;
    int m_looksLeft = 0;
};

} // namespace

void setUp(QDialog *window, QSize outer)
{
    // No context-help or maximise button; the fixed size keeps window
    // managers from offering to maximise it either.
    window->setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint
                           | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint);
    windowframe::fixOuterSize(window, outer);
    new FrameWatcher(window, outer);
}

} // namespace toolwindow
