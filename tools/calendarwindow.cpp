#include "tools/calendarwindow.h"
#include "ui_calendarwindow.h"

#include "tools/calendargridaccessible.h"
#include "tools/monthcalendar.h"
#include "tools/toolwindow.h"

CalendarWindow::CalendarWindow(QWidget *parent)
    : QDialog(parent),
      ui(std::make_unique<Ui::CalendarWindow>())
{
    // Before the grid is built: the accessibility bus reads it as it is made.
    calendargridaccessible::install();
    ui->setupUi(this);
    toolwindow::setUp(this, QSize(345, 239));
    monthcalendar::fitToSize(ui->月历1);
    monthcalendar::skipInTabOrder(ui->月历1);
    monthcalendar::nameControls(ui->月历1);
}

CalendarWindow::~CalendarWindow() = default;
