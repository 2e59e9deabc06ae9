#pragma once

#include <QColor>
#include <QString>
#include <cstdint>

// Conversions every handler shares. All are total: no input throws or traps.
namespace convert {

// Longest leading decimal number (sign, fraction, exponent) after surrounding
// white space, C locale; full-width digits, sign and point count as ASCII.
// No number gives 0; overflow gives +-infinity.
double textToNumber(const QString &text);

// Integral values as plain digits; others in the shortest round-trip form.
QString numberToText(double value);

// Truncates toward zero to 64 bits (non-finite or out of range: INT64_MIN),
// then keeps the low 32 bits as a signed value.
std::int32_t toInt32(double value);

// Colours in layouts are written 0x00BBGGRR: red is the low byte.
QColor fromBgr(std::uint32_t bgr);
std::uint32_t toBgr(const QColor &color);

} // namespace convert
