#include "app/menukeys.h"

#include <QApplication>
#include <QKeyEvent>
#include <QMenu>
#include <QTimer>
#include <QWindow>

namespace {

// A menu shown whose first configure has not come: until then the program
// cannot know whether the compositor granted its grab.
QMenu *unansweredMenu()
{
    const auto widgets = QApplication::topLevelWidgets();
    for (QWidget *widget : widgets) {
        auto *menu = qobject_cast<QMenu *>(widget);
        if (menu && menu->isVisible() && menu->windowHandle() && !menu->windowHandle()->isExposed())
            return menu;
    }
    return nullptr;
}

bool isKey(const QEvent *event)
{
    return event->type() == QEvent::KeyPress || event->type() == QEvent::KeyRelease;
}

} // namespace

MenuKeys::MenuKeys(QObject *parent)
    : QObject(parent),
      m_giveUp(new QTimer(this))
{
    // A compositor answers every new surface; should one not, the menu goes
    // (closing it is always allowed) and the keys go on without it, so the
    // keyboard is never kept from the program.
    m_giveUp->setSingleShot(true);
    m_giveUp->setInterval(2000);
    connect(m_giveUp, &QTimer::timeout, this, [this] {
        for (QMenu *menu = unansweredMenu(); menu; menu = unansweredMenu())
            menu->hide();
        release();
    });
}

MenuKeys::~MenuKeys() = default;

bool MenuKeys::eventFilter(QObject *watched, QEvent *event)
{
    if (m_releasing)
        return false;
    const QEvent::Type type = event->type();
    if ((type == QEvent::Expose || type == QEvent::Hide) && !m_held.empty()) {
        queueRelease();
        return false;
    }
    if (type == QEvent::ShortcutOverride && (!m_held.empty() || unansweredMenu())) {
        // Taken as a plain key, so that it is held below, not run as a shortcut now.
        event->accept();
        return true;
    }
    if (!isKey(event) || !watched->isWindowType())
        return false;
    // Keys come in order: one behind a held key waits too.
    if (m_held.empty() && !unansweredMenu())
        return false;
    m_held.push_back({static_cast<QWindow *>(watched), std::unique_ptr<QKeyEvent>(
                                                           static_cast<QKeyEvent *>(event->clone()))});
    if (!m_giveUp->isActive())
        m_giveUp->start();
    return true;
}

void MenuKeys::queueRelease()
{
    if (m_releaseQueued)
        return;
    m_releaseQueued = true;
    QMetaObject::invokeMethod(this, [this] { release(); }, Qt::QueuedConnection);
}

// One key at a time, each to its window or, gone from sight, to the window
// with the focus now; a key that opens a menu holds back the rest again.
void MenuKeys::release()
{
    m_releaseQueued = false;
    while (!m_held.empty() && !unansweredMenu()) {
        Held key = std::move(m_held.front());
        m_held.erase(m_held.begin());
        QWindow *window = key.window.data();
        if (!window || !window->isVisible())
            window = QGuiApplication::focusWindow();
        if (!window)
            continue;
        m_releasing = true;
        QCoreApplication::sendEvent(window, key.event.get());
        m_releasing = false;
    }
    if (m_held.empty())
        m_giveUp->stop();
}
