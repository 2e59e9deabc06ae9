#pragma once

class QCalendarWidget;

namespace monthcalendar {

// Makes Qt's month calendar fit the one-month box of the layout and keeps it
// (and its inner buttons and grid) out of the Tab order, while a click still
// gives it the focus.
void fitAndSkipTab(QCalendarWidget *calendar);

} // namespace monthcalendar
