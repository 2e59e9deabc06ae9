#include "tools/toolwindow.h"

#include "base/windowframe.h"

#include <QDialog>

namespace toolwindow {

void setUp(QDialog *window, QSize outer)
{
    // A dialog of the window it is opened from (its parent): desktops keep it
    // above that window and place it over it, so it cannot be lost behind the
    // window it blocks. No context-help or maximise button; the fixed size
    // keeps window managers from offering to maximise it either.
    window->setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint
                           | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint);
    windowframe::fixOuterSize(window, outer);
}

} // namespace toolwindow
