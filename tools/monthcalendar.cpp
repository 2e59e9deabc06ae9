#include "tools/monthcalendar.h"

#include <QCalendarWidget>
#include <QFontInfo>

namespace monthcalendar {

void fitToSize(QCalendarWidget *calendar)
{
    constexpr int smallestReadable = 8; // pixels
    const QSize box = calendar->size();
    QFont font = calendar->font();
    int pixels = QFontInfo(font).pixelSize();
    while (pixels > smallestReadable) {
        const QSize needed = calendar->minimumSizeHint();
        if (needed.width() <= box.width() && needed.height() <= box.height())
            break;
        font.setPixelSize(--pixels);
        calendar->setFont(font);
    }
}

void skipInTabOrder(QCalendarWidget *calendar)
{
    calendar->setFocusPolicy(Qt::ClickFocus);
    const auto children = calendar->findChildren<QWidget *>();
    for (QWidget *child : children) {
        if (child->focusPolicy() & Qt::TabFocus)
            child->setFocusPolicy(Qt::ClickFocus);
    }
}

} // namespace monthcalendar
