#include "tools/toolwindow.h"

#include "base/windowframe.h"

#include <QDialog>

namespace toolwindow {

void setUp(QDialog *window, QSize outer)
{
    // No context-help or maximise button; the fixed size keeps window
    // managers from offering to maximise it either.
    window->setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint
                           | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint);
    windowframe::fixOuterSize(window, outer);
}

} // namespace toolwindow
