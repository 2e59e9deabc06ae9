#include "tools/toolwindow.h"

#include "base/windowframe.h"

#include <QDialog>

namespace toolwindow {

void setUp(QDialog *window, QSize outer)
{
    // A window of its own rather than a dialog: a dialog is transient for
    // another window and gets no task-bar button. Modal all the same (exec).
    // No context-help or maximise button; the fixed size keeps window
    // managers from offering to maximise it either.
    window->setWindowFlags(Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint
                           | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint);
    windowframe::fixOuterSize(window, outer);
}

} // namespace toolwindow
