/*
 * Implements the shared conversions. textToNumber maps full-width characters to ASCII and stops at
 * the first character with no ASCII form. It then takes the longest decimal prefix and parses it
 * with a C-locale strtod, so the process locale cannot change the decimal point. numberToText
 * prints integral values in fixed notation and others in the shortest round-trip form. toInt32
 * wraps through 64 bits, and fromBgr and toBgr swap the red and blue bytes.
 */
#include "base/convert.h"

#include <charconv>
#include <clocale>
#include <cmath>
#include <cstdlib>
#include <limits>
#include <string>

#include <locale.h>

namespace convert {
namespace {

// Full-width forms (U+FF01..U+FF5E) as Chinese input methods type them.
char asciiOf(QChar c)
{
    char16_t u = c.unicode();
    if (u >= 0xFF01 && u <= 0xFF5E)
        u = char16_t(u - 0xFF01 + 0x21);
    return u < 0x80 ? char(u) : '\0';
}

bool isDigit(char c) { return c >= '0' && c <= '9'; }

// The longest prefix of `s` that reads as a decimal number, or empty.
std::string leadingNumber(const std::string &s)
{
    std::size_t i = 0;
    if (i < s.size() && (s[i] == '+' || s[i] == '-'))
        ++i;
    std::size_t digits = 0;
    while (i < s.size() && isDigit(s[i])) { ++i; ++digits; }
    if (i < s.size() && s[i] == '.') {
        ++i;
        while (i < s.size() && isDigit(s[i])) { ++i; ++digits; }
    }
    if (digits == 0)
        return {};
    std::size_t end = i;
    // An exponent counts only with a digit after it: "12e+x" keeps "12".
    if (i < s.size() && (s[i] == 'e' || s[i] == 'E')) {
        std::size_t j = i + 1;
        if (j < s.size() && (s[j] == '+' || s[j] == '-'))
            ++j;
        if (j < s.size() && isDigit(s[j])) {
            while (j < s.size() && isDigit(s[j]))
                ++j;
            end = j;
        }
    }
    return s.substr(0, end);
}

double parseC(const std::string &number)
{
#if defined(_WIN32)
    // The C locale object is made once and kept for the process.
    static const _locale_t c = _create_locale(LC_NUMERIC, "C");
    return _strtod_l(number.c_str(), nullptr, c);
#else
    // The C locale object is made once and kept for the process.
    static const locale_t c = newlocale(LC_NUMERIC_MASK, "C", locale_t(nullptr));
    return strtod_l(number.c_str(), nullptr, c);
#endif
}

} // namespace

double textToNumber(const QString &text)
{
    const QString trimmed = text.trimmed();
    std::string ascii;
    ascii.reserve(std::size_t(trimmed.size()));
    for (QChar c : trimmed) {
        const char a = asciiOf(c);
        if (a == '\0')
            break;
        ascii.push_back(a);
    }
    const std::string number = leadingNumber(ascii);
    return number.empty() ? 0.0 : parseC(number);
}

QString numberToText(double value)
{
    if (std::isnan(value))
        return QStringLiteral("nan");
    if (std::isinf(value))
        return value < 0 ? QStringLiteral("-inf") : QStringLiteral("inf");
    char buf[400];
    // Fixed notation for integers avoids an exponent: 1e20 prints as 21 digits.
    const bool integral = std::trunc(value) == value;
    const auto res = integral
        ? std::to_chars(buf, buf + sizeof buf, value, std::chars_format::fixed)
        : std::to_chars(buf, buf + sizeof buf, value);
    QString out = QString::fromLatin1(buf, res.ptr - buf);
    // -0.0 is integral and would print as "-0".
    if (out == QLatin1String("-0"))
        out = QStringLiteral("0");
    return out;
}

std::int32_t toInt32(double value)
{
    constexpr double two63 = 9223372036854775808.0; // exactly 2^63
    std::int64_t wide = std::numeric_limits<std::int64_t>::min();
    if (std::isfinite(value) && value < two63 && value >= -two63)
        wide = static_cast<std::int64_t>(value);
    // Going through unsigned types keeps the low 32 bits without overflow: 2^32+3 gives 3, and
    // 2^31 gives INT32_MIN.
    return static_cast<std::int32_t>(static_cast<std::uint32_t>(static_cast<std::uint64_t>(wide)));
}

QColor fromBgr(std::uint32_t bgr)
{
    return QColor(int(bgr & 0xFF), int((bgr >> 8) & 0xFF), int((bgr >> 16) & 0xFF));
}

std::uint32_t toBgr(const QColor &color)
{
    return std::uint32_t(color.red()) | std::uint32_t(color.green()) << 8
         | std::uint32_t(color.blue()) << 16;
}

} // namespace convert
