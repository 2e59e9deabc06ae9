#pragma once

#include <QObject>

// Enter presses the push (or tool) button that has the focus, in every window, as on
// the desktops the program comes from. Qt leaves that to buttons that may
// become a dialog's default, which would also let Enter in an edit box press
// a button; here only the focused button answers, and Enter never moves the
// focus. Installed once on the application.
class EnterKey : public QObject
{
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
};
