#pragma once

#include <QObject>

// A modal window must not get lost, nor take a state it cannot show:
// - some window managers (openbox) offer to minimise any window whatever its
//   hints ask, and a minimised modal window leaves the window it blocks
//   looking frozen: it comes straight back;
// - a window of fixed size that is maximised anyway (where Qt draws the
//   title bar itself, on Wayland, every window has a maximise button) is
//   put back to its size, without ending the program on the way.
// Installed once on the application.
class ModalKeeper : public QObject
{
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
};
