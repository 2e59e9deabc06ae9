#pragma once

#include <QDate>
#include <QString>

#include <optional>

// Chinese lunar dates written the way a Chinese almanac writes them, e.g.
// "丙午年（马年）冬月初五". The day tables come from the lunar-date library;
// the words are ours, so the text does not depend on the user's locale.
namespace lunardate {

struct LunarDay
{
    int year = 0;   // Gregorian number of the year in which its 正月 falls
    int month = 0;  // 1 to 12
    bool leap = false;
    int day = 0;    // 1 to 30
};

// The lunar day of a Gregorian date, or nothing outside the tables' range.
std::optional<LunarDay> fromGregorian(QDate date);

// "甲辰年（龙年）闰四月廿九"; fields out of their range give an empty text.
QString compose(const LunarDay &day);

// Why a date shows no lunar day: past the ends of the tables, or no tables
// at all (the library is missing).
enum class NoLunarDay { OutOfRange, NoTables };

// The Gregorian date with a short note saying why no lunar day shows.
QString withoutLunarDay(QDate date, NoLunarDay why);

// The one-line text of a date: the lunar date, or the Gregorian date with a
// short note where there is none.
QString text(QDate date);

} // namespace lunardate
