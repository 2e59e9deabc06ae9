#pragma once

#include <QObject>

class QWindow;

// A modal window must not get lost, nor take a state it cannot show:
// - some window managers (openbox) offer to minimise any window whatever its
//   hints ask, and a minimised modal window leaves the window it blocks
//   looking frozen: it comes straight back;
// - a window of fixed size that is maximised anyway (where Qt draws the
//   title bar itself, on Wayland, every window has a maximise button) is
//   put back to its size, without ending the program on the way.
// - on Wayland a compositor may minimise a modal window by its own shortcut
//   (KWin), which the program is never told of: the window it blocks then
//   takes the focus, and the modal window is asked back over it.
// Installed once on the application.
class ModalKeeper : public QObject
{
public:
    explicit ModalKeeper(QObject *parent = nullptr);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void focusMoved(QWindow *window);
};
