#pragma once

#include <QObject>

// A modal window must not get lost, nor take a state it cannot show:
// - some window managers (openbox) offer to minimise any window whatever its
//   hints ask, and a minimised modal window leaves the window it blocks
//   looking frozen: it comes straight back;
// - where the toolkit draws the title bar itself (Wayland without server-side
//   decorations) every window has a maximise button; a window of fixed size
//   cannot fill the maximised size the compositor then configures, and a
//   compositor ends a client whose surface does not match it. The request is
//   turned back before the compositor's answer is applied.
// Installed once on the application.
class ModalKeeper : public QObject
{
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
};
