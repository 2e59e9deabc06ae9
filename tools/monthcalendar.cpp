#include "monthcalendar.h"

#include <QCalendarWidget>

namespace monthcalendar {

void fitAndSkipTab(QCalendarWidget *calendar)
{
    const auto children = calendar->findChildren<QWidget *>();
    for (QWidget *child : children) {
        if (child->focusPolicy() & Qt::TabFocus)
            child->setFocusPolicy(Qt::ClickFocus);
    }
    calendar->setFocusPolicy(Qt::ClickFocus);
}

} // namespace monthcalendar
