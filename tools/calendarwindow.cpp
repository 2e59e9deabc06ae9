#include "calendarwindow.h"

#include "monthcalendar.h"
#include "toolwindow.h"

CalendarWindow::CalendarWindow(QWidget *parent)
    : QDialog(parent)
{
    ui.setupUi(this);
    toolwindow::setUp(this, QSize(345, 239));
    monthcalendar::fitToSize(ui.月历1);
    monthcalendar::skipInTabOrder(ui.月历1);
}
