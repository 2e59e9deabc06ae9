#pragma once

class QCalendarWidget;

// Settings the layout's one-month calendar needs beyond Qt's defaults.
namespace monthcalendar {

// Shrinks the calendar's font, if need be, until its grid and header fit its
// fixed box instead of being cut off (large or CJK fonts, Chinese month names).
void fitToSize(QCalendarWidget *calendar);

// Takes the calendar, with its inner buttons and grid, out of the Tab order;
// a click still gives it the focus.
void skipInTabOrder(QCalendarWidget *calendar);

// Chinese names for a screen reader on the calendar's own buttons, which Qt
// leaves with arrows for a face ("上个月", "下个月") or a bare year number.
void nameControls(QCalendarWidget *calendar);

} // namespace monthcalendar
