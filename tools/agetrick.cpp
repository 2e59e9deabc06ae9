/*
 * Computes both steps of the age trick from fixed constants: trickNumber turns the typed text into
 * a 32-bit integer, and shownNumber adds one of two constants to it, chosen by the radio button
 * clicked.
 */
#include "tools/agetrick.h"

#include "base/convert.h"

std::int32_t AgeTrickNumber = 0;

namespace agetrick {
namespace {

constexpr double firstMultiplier = 2;
constexpr double addend = 5;
constexpr double secondMultiplier = 50;
constexpr double addendPassed = 1754;
constexpr double addendToCome = 1753;

} // namespace

std::int32_t trickNumber(const QString &typed)
{
    const double x = convert::textToNumber(typed);
    const double doubled = x * firstMultiplier;
    const double added = doubled + addend;
    return convert::toInt32(added * secondMultiplier);
}

QString shownNumber(std::int32_t trickNumber, bool birthdayPassed)
{
    // Example: trick number 1250 with the birthday passed gives 1250 + 1754 = 3004.
    const double sum = double(trickNumber) + (birthdayPassed ? addendPassed : addendToCome);
    return convert::numberToText(sum);
}

} // namespace agetrick
