#pragma once

#include <QObject>
#include <QPointer>

#include <memory>
#include <vector>

class QKeyEvent;
class QTimer;
class QWindow;

// On Wayland, keys that reach the program while a menu it has just opened
// has no answer from the compositor yet wait for that answer. The
// compositor may refuse the menu's input grab (weston does when keys came
// after the one that opened it) and closes it then; a submenu opened on it
// before the program has heard so is a protocol error that ends the
// program. Installed once on the application.
class MenuKeys : public QObject
{
public:
    explicit MenuKeys(QObject *parent = nullptr);
    ~MenuKeys() override;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    struct Held
    {
        QPointer<QWindow> window;
        std::unique_ptr<QKeyEvent> event;
    };

    void release();
    void queueRelease();

    std::vector<Held> m_held;
    QTimer *m_giveUp;
    bool m_releasing = false;
    bool m_releaseQueued = false;
};
