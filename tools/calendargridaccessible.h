#pragma once

// How a screen reader meets the days of a month calendar: each cell by its
// whole date ("2026年12月14日星期一"), the week numbers and day names as the
// headers they are. Qt reads a day by its number alone, so a reader heard
// "14" with no month or year.
namespace calendargridaccessible {

// Makes Qt use this reading for the grid of every QCalendarWidget; safe to
// call again.
void install();

} // namespace calendargridaccessible
