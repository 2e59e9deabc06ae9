/*
 * Table-driven tests of the convert functions: each _data slot lists named rows of input and
 * expected output, and the matching slot fetches and compares one row. The rows cover no number
 * giving 0, overflow giving infinity, full-width input, negative zero and the 64-bit wrap of
 * toInt32. numberToText's text must also read back to the same value. textToNumberIgnoresLocale
 * switches the C library's numeric locale to one with a comma decimal point and restores it before
 * comparing.
 */
#include "base/convert.h"

#include <QTest>
#include <clocale>
#include <cmath>
#include <limits>

class tst_Convert : public QObject
{
    Q_OBJECT

private slots:
    void textToNumber_data();
    void textToNumber();
    void textToNumberIgnoresLocale();
    void numberToText_data();
    void numberToText();
    void toInt32_data();
    void toInt32();
    void bgr();
};

void tst_Convert::textToNumber_data()
{
    const double inf = std::numeric_limits<double>::infinity();
    QTest::addColumn<QString>("text");
    QTest::addColumn<double>("expected");

    QTest::newRow("empty") << QString() << 0.0;
    QTest::newRow("spaces only") << QStringLiteral("   ") << 0.0;
    QTest::newRow("integer") << QStringLiteral("12") << 12.0;
    QTest::newRow("surrounding space") << QStringLiteral("  \t15 \n") << 15.0;
    QTest::newRow("ideographic space") << QStringLiteral("\u300015\u3000") << 15.0;
    QTest::newRow("negative") << QStringLiteral("-3") << -3.0;
    QTest::newRow("plus") << QStringLiteral("+7") << 7.0;
    QTest::newRow("fraction") << QStringLiteral("3.5") << 3.5;
    QTest::newRow("leading point") << QStringLiteral(".5") << 0.5;
    QTest::newRow("trailing point") << QStringLiteral("5.") << 5.0;
    QTest::newRow("exponent") << QStringLiteral("1e3") << 1000.0;
    QTest::newRow("negative exponent") << QStringLiteral("25E-1") << 2.5;
    // An 'e' with no digit after it is left out rather than voiding the number.
    QTest::newRow("dangling exponent") << QStringLiteral("12e") << 12.0;
    QTest::newRow("dangling signed exponent") << QStringLiteral("12e+x") << 12.0;
    QTest::newRow("trailing text") << QStringLiteral("12abc") << 12.0;
    QTest::newRow("inner space stops") << QStringLiteral("1 2") << 1.0;
    QTest::newRow("no number") << QStringLiteral("abc") << 0.0;
    QTest::newRow("sign only") << QStringLiteral("-") << 0.0;
    QTest::newRow("point only") << QStringLiteral(".") << 0.0;
    // Only digits, a sign or a point start a number, so words strtod would accept never reach it.
    QTest::newRow("inf is no number") << QStringLiteral("inf") << 0.0;
    QTest::newRow("nan is no number") << QStringLiteral("nan") << 0.0;
    // Reading stops at 'x', leaving the decimal "0".
    QTest::newRow("hex is decimal 0") << QStringLiteral("0x1A") << 0.0;
    QTest::newRow("overflow") << QStringLiteral("1e400") << inf;
    QTest::newRow("negative overflow") << QStringLiteral("-1e400") << -inf;
    // A value too small for a double rounds to zero rather than failing.
    QTest::newRow("underflow") << QStringLiteral("1e-400") << 0.0;
    QTest::newRow("full-width digits") << QStringLiteral("１２") << 12.0;
    // U+FF0D and U+FF0E become '-' and '.', giving -3.5.
    QTest::newRow("full-width sign and point") << QStringLiteral("－３．５") << -3.5;
    QTest::newRow("mixed widths") << QStringLiteral("1２.５") << 12.5;
    QTest::newRow("line break stops") << QStringLiteral("12\n34") << 12.0;
    QTest::newRow("2^63") << QStringLiteral("9223372036854775808") << 9223372036854775808.0;
    // Ten thousand nines pass leadingNumber whole and overflow in strtod to infinity.
    QTest::newRow("10000 digits") << QString(10000, QLatin1Char('9')) << inf;
}

void tst_Convert::textToNumber()
{
    QFETCH(QString, text);
    QFETCH(double, expected);
    QCOMPARE(convert::textToNumber(text), expected);
}

void tst_Convert::textToNumberIgnoresLocale()
{
    // A locale whose decimal separator is a comma must not change the reading.
    const char *previous = std::setlocale(LC_NUMERIC, nullptr);
    // setlocale's returned string can be overwritten by the next call, so it is copied before
    // switching.
    const std::string saved = previous ? previous : "C";
    if (!std::setlocale(LC_NUMERIC, "de_DE.UTF-8") && !std::setlocale(LC_NUMERIC, "fr_FR.UTF-8"))
        QSKIP("no comma-decimal locale installed");
    const double value = convert::textToNumber(QStringLiteral("3.5"));
    // Restored before QCOMPARE, which returns from the slot on failure and would leave the comma
    // locale for later cases.
    std::setlocale(LC_NUMERIC, saved.c_str());
    QCOMPARE(value, 3.5);
}

void tst_Convert::numberToText_data()
{
    QTest::addColumn<double>("value");
    QTest::addColumn<QString>("expected");

    QTest::newRow("zero") << 0.0 << QStringLiteral("0");
    QTest::newRow("negative zero") << -0.0 << QStringLiteral("0");
    QTest::newRow("integer") << 2304.0 << QStringLiteral("2304");
    QTest::newRow("negative integer") << -50.0 << QStringLiteral("-50");
    QTest::newRow("large integral") << 1e20 << QStringLiteral("100000000000000000000");
    QTest::newRow("half") << 2354.5 << QStringLiteral("2354.5");
    QTest::newRow("shortest") << 0.1 << QStringLiteral("0.1");
    // Non-integral values take to_chars' shortest form, here scientific with a two-digit exponent.
    QTest::newRow("tiny") << 1e-7 << QStringLiteral("1e-07");
    QTest::newRow("infinity") << std::numeric_limits<double>::infinity() << QStringLiteral("inf");
}

void tst_Convert::numberToText()
{
    QFETCH(double, value);
    QFETCH(QString, expected);
    const QString text = convert::numberToText(value);
    QCOMPARE(text, expected);
    // Finite values must read back to the same number, with zero compared as plain 0.0.
    if (std::isfinite(value))
        QCOMPARE(convert::textToNumber(text), value == 0 ? 0.0 : value);
}

void tst_Convert::toInt32_data()
{
    const double two31 = 2147483648.0;
    const double two32 = 4294967296.0;
    const double two63 = 9223372036854775808.0;
    const double inf = std::numeric_limits<double>::infinity();
    QTest::addColumn<double>("value");
    QTest::addColumn<qint32>("expected");

    QTest::newRow("zero") << 0.0 << 0;
    QTest::newRow("10.9 truncates") << 10.9 << 10;
    QTest::newRow("-10.9 truncates") << -10.9 << -10;
    // 2^31 truncates to 2147483648 in 64 bits, whose low 32 bits read as INT32_MIN.
    QTest::newRow("2^31 wraps negative") << two31 << qint32(-2147483647 - 1);
    QTest::newRow("2^31 - 1") << two31 - 1 << 2147483647;
    QTest::newRow("2^32 + 3") << two32 + 3 << 3;
    // -(2^32+3) is 0xFFFFFFFEFFFFFFFD in 64 bits; its low half 0xFFFFFFFD reads as -3.
    QTest::newRow("-(2^32 + 3)") << -(two32 + 3) << -3;
    // 2^63-1024 is the largest double below 2^63, so it fits; its low 32 bits are those of -1024.
    QTest::newRow("2^63 - 1024") << two63 - 1024 << -1024;
    // 2^63 itself is out of range and gives INT64_MIN, whose low 32 bits are 0; -2^63 fits and
    // also ends in 32 zero bits.
    QTest::newRow("2^63") << two63 << 0;
    QTest::newRow("-2^63") << -two63 << 0;
    QTest::newRow("beyond -2^63") << -two63 * 2 << 0;
    QTest::newRow("1e300") << 1e300 << 0;
    QTest::newRow("infinity") << inf << 0;
    QTest::newRow("-infinity") << -inf << 0;
    QTest::newRow("NaN") << std::numeric_limits<double>::quiet_NaN() << 0;
}

void tst_Convert::toInt32()
{
    QFETCH(double, value);
    QFETCH(qint32, expected);
    QCOMPARE(convert::toInt32(value), expected);
}

void tst_Convert::bgr()
{
    // Pink as written in the layouts: red 255, green 128, blue 192.
    const QColor pink = convert::fromBgr(0x00C080FF);
    QCOMPARE(pink, QColor(255, 128, 192));
    QCOMPARE(convert::toBgr(pink), 0x00C080FFu);
    QCOMPARE(convert::fromBgr(0x000000FF), QColor(Qt::red));
}

QTEST_GUILESS_MAIN(tst_Convert)
#include "tst_convert.moc"
