#pragma once

#include <QString>

#include <cstdint>

// The trick's intermediate number, written when the first box loses the focus
// and read by the radio buttons; kept for the whole run, across openings.
extern std::int32_t AgeTrickNumber;

// The age-guessing arithmetic, apart from its window. Its constants are fixed:
// the trick only tells the true age in the calendar year 2004.
namespace agetrick {

// (x * 2 + 5) * 50 of the typed number, cut to 32 bits like every handler.
std::int32_t trickNumber(const QString &typed);

// The number the user subtracts their year of birth from.
QString shownNumber(std::int32_t trickNumber, bool birthdayPassed);

} // namespace agetrick
