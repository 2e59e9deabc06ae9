#pragma once

#include <QObject>

class QWindow;

// A modal window must not get lost behind the window it blocks: the tool
// windows are windows of their own (task-bar buttons), so a click on the main
// window raises the main window over them, and some window managers (openbox)
// offer to minimise any window whatever it asks for. While a modal window is
// open, the main window taking the focus hands it on to the modal window, and
// a modal window that is minimised comes straight back. Installed once on the
// application.
class ModalKeeper : public QObject
{
public:
    explicit ModalKeeper(QObject *parent = nullptr);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void focusChanged(QWindow *window);
};
