#pragma once

#include <QObject>

// A modal window must not get lost: some window managers (openbox) offer to
// minimise any window whatever its hints ask, and a minimised modal window
// leaves the window it blocks looking frozen. A modal window that is
// minimised comes straight back. (A click on the blocked window already
// hands the focus to the modal one, through Qt and the window manager.)
// Installed once on the application.
class ModalKeeper : public QObject
{
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
};
