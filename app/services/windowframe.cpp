/*
 * Holds a window to an outer size, frame included, and centres it on its screen. noteFrame
 * measures what the decorations add around a visible window that is neither maximised nor full
 * screen, and keeps it in g_extra, shared by all windows. OuterSizeKeeper, owned by its window,
 * fixes the inner size to the outer size less that extra. Whenever a show, move or resize yields a
 * fresh measure that no longer fits, it fixes the size again and re-centres.
 */
#include "windowframe.h"

#include <QEvent>
#include <QGuiApplication>
#include <QScreen>
#include <QWidget>

namespace windowframe {
namespace {

QSize g_extra;

class OuterSizeKeeper : public QObject
{
public:
    OuterSizeKeeper(QWidget *window, QSize outer)
        : QObject(window), m_window(window), m_outer(outer)
    {
        window->installEventFilter(this);
        apply();
    }

    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (watched == m_window) {
            switch (event->type()) {
            case QEvent::Show:
            case QEvent::Move:
            case QEvent::Resize:
                // With an outer size of 427x327 and a measured frame of 2x30, the window is fixed
                // at 425x297; before any frame was measured it was fixed at 427x327, and this
                // corrects it.
                if (noteFrame(m_window) && m_window->size() != m_outer - g_extra) {
                    apply();
                    centre(m_window);
                } else if (event->type() == QEvent::Show) {
                    centre(m_window);
                }
                break;
            default:
                break;
            }
        }
        return QObject::eventFilter(watched, event);
    }

private:
    void apply() { m_window->setFixedSize(m_outer - g_extra); }

    QWidget *m_window;
    QSize m_outer;
};

} // namespace

QSize lastFrameExtra() { return g_extra; }

bool noteFrame(const QWidget *window)
{
    if (!window->isVisible() || window->isMaximized() || window->isFullScreen())
        return false;
    if (window->windowFlags() & Qt::FramelessWindowHint)
        return true; // says nothing about the frames of other windows
    const QSize extra = window->frameGeometry().size() - window->geometry().size();
    if (extra.isEmpty() && QGuiApplication::platformName() == QLatin1String("xcb"))
        return false; // not decorated yet
    // Clamped, so a negative difference on either axis counts as no frame.
    g_extra = extra.expandedTo(QSize(0, 0));
    return true;
}

void fixOuterSize(QWidget *window, QSize outer)
{
    new OuterSizeKeeper(window, outer);
}

void centre(QWidget *window)
{
    const QScreen *screen = window->screen() ? window->screen() : QGuiApplication::primaryScreen();
    if (!screen)
        return;
    const QRect avail = screen->availableGeometry();
    QRect frame = window->frameGeometry();
    if (!window->isVisible())
        frame.setSize(window->windowFlags() & Qt::FramelessWindowHint ? window->size()
                                                                       : window->size() + g_extra);
    frame.moveCenter(avail.center());
    window->move(frame.topLeft());
}

} // namespace windowframe
