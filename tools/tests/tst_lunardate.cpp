#include "tools/lunardate.h"

#include <QTest>

#include <malloc.h>

#if defined(__has_feature)
#if __has_feature(address_sanitizer)
#define XHD_LEAK_CHECKER 1
#endif
#endif
#if defined(__SANITIZE_ADDRESS__)
#define XHD_LEAK_CHECKER 1
#endif
#ifdef XHD_LEAK_CHECKER
#include <sanitizer/lsan_interface.h>
#endif

// Dates are checked against published almanac facts: New Year's days, the
// last days of lunar years, leap months, festivals and new moons that fell
// on solar eclipses.
class TestLunarDate : public QObject
{
    Q_OBJECT

private slots:
    void almanac_data();
    void almanac();
    void rangeEnds_data();
    void rangeEnds();
    void withoutTheLibrary();
    void compose_data();
    void compose();
    void everyDayInRangeHasText();
    void everyDateReleased();
};

void TestLunarDate::almanac_data()
{
    QTest::addColumn<QDate>("date");
    QTest::addColumn<QString>("text");

    // New Year's days.
    QTest::newRow("1901 new year") << QDate(1901, 2, 19) << "辛丑年（牛年）正月初一";
    QTest::newRow("1949 new year") << QDate(1949, 1, 29) << "己丑年（牛年）正月初一";
    QTest::newRow("1976 new year") << QDate(1976, 1, 31) << "丙辰年（龙年）正月初一";
    QTest::newRow("1984 new year") << QDate(1984, 2, 2) << "甲子年（鼠年）正月初一";
    QTest::newRow("2000 new year") << QDate(2000, 2, 5) << "庚辰年（龙年）正月初一";
    QTest::newRow("2008 new year") << QDate(2008, 2, 7) << "戊子年（鼠年）正月初一";
    QTest::newRow("2010 new year") << QDate(2010, 2, 14) << "庚寅年（虎年）正月初一";
    QTest::newRow("2020 new year") << QDate(2020, 1, 25) << "庚子年（鼠年）正月初一";
    QTest::newRow("2021 new year") << QDate(2021, 2, 12) << "辛丑年（牛年）正月初一";
    QTest::newRow("2022 new year") << QDate(2022, 2, 1) << "壬寅年（虎年）正月初一";
    QTest::newRow("2023 new year") << QDate(2023, 1, 22) << "癸卯年（兔年）正月初一";
    QTest::newRow("2024 new year") << QDate(2024, 2, 10) << "甲辰年（龙年）正月初一";
    QTest::newRow("2025 new year") << QDate(2025, 1, 29) << "乙巳年（蛇年）正月初一";
    QTest::newRow("2026 new year") << QDate(2026, 2, 17) << "丙午年（马年）正月初一";

    // Last days of lunar years: 2024 had a 腊月三十, 2025 and 2026 did not.
    QTest::newRow("2024 eve") << QDate(2024, 2, 9) << "癸卯年（兔年）腊月三十";
    QTest::newRow("2025 eve") << QDate(2025, 1, 28) << "甲辰年（龙年）腊月廿九";
    QTest::newRow("2026 eve") << QDate(2026, 2, 16) << "乙巳年（蛇年）腊月廿九";
    QTest::newRow("2025 laba") << QDate(2025, 1, 7) << "甲辰年（龙年）腊月初八";

    // Leap months, and the months around them.
    QTest::newRow("1995 leap 8th") << QDate(1995, 9, 25) << "乙亥年（猪年）闰八月初一";
    QTest::newRow("2012 leap 4th") << QDate(2012, 5, 21) << "壬辰年（龙年）闰四月初一";
    QTest::newRow("2014 leap 9th") << QDate(2014, 10, 24) << "甲午年（马年）闰九月初一";
    QTest::newRow("2017 leap 6th") << QDate(2017, 7, 23) << "丁酉年（鸡年）闰六月初一";
    QTest::newRow("2020 leap 4th") << QDate(2020, 5, 23) << "庚子年（鼠年）闰四月初一";
    QTest::newRow("2020 leap 4th last day") << QDate(2020, 6, 20) << "庚子年（鼠年）闰四月廿九";
    QTest::newRow("2020 eclipse, 5th month") << QDate(2020, 6, 21) << "庚子年（鼠年）五月初一";
    QTest::newRow("2020 dragon boat") << QDate(2020, 6, 25) << "庚子年（鼠年）五月初五";
    QTest::newRow("2023 leap 2nd") << QDate(2023, 3, 22) << "癸卯年（兔年）闰二月初一";
    QTest::newRow("2023 eclipse, 3rd month") << QDate(2023, 4, 20) << "癸卯年（兔年）三月初一";
    QTest::newRow("2025 leap 6th") << QDate(2025, 7, 25) << "乙巳年（蛇年）闰六月初一";
    QTest::newRow("2025 qixi") << QDate(2025, 8, 29) << "乙巳年（蛇年）七月初七";
    QTest::newRow("2033 leap 11th") << QDate(2033, 12, 22) << "癸丑年（牛年）闰冬月初一";

    // Festivals in the middle of months.
    QTest::newRow("2023 mid-autumn") << QDate(2023, 9, 29) << "癸卯年（兔年）八月十五";
    QTest::newRow("2024 dragon boat") << QDate(2024, 6, 10) << "甲辰年（龙年）五月初五";
    QTest::newRow("2024 mid-autumn") << QDate(2024, 9, 17) << "甲辰年（龙年）八月十五";
    QTest::newRow("2025 mid-autumn") << QDate(2025, 10, 6) << "乙巳年（蛇年）八月十五";
}

void TestLunarDate::almanac()
{
    QFETCH(QDate, date);
    QFETCH(QString, text);
    QCOMPARE(lunardate::text(date), text);
}

void TestLunarDate::rangeEnds_data()
{
    QTest::addColumn<QDate>("date");
    QTest::addColumn<QString>("text");

    // The tables start on the second day of 1900's lunar year (New Year's
    // day was 1900-01-31) and end on 2101-01-28.
    QTest::newRow("first covered day") << QDate(1900, 2, 1) << "庚子年（鼠年）正月初二";
    QTest::newRow("before the tables")
        << QDate(1900, 1, 31) << "1900年1月31日（超出农历表范围）";
    QTest::newRow("1899") << QDate(1899, 12, 31) << "1899年12月31日（超出农历表范围）";
    QTest::newRow("after the tables") << QDate(2101, 1, 29) << "2101年1月29日（超出农历表范围）";
    QTest::newRow("far future") << QDate(9999, 12, 31) << "9999年12月31日（超出农历表范围）";
    QTest::newRow("invalid") << QDate() << QString();
}

void TestLunarDate::rangeEnds()
{
    QFETCH(QDate, date);
    QFETCH(QString, text);
    QCOMPARE(lunardate::text(date), text);
}

// Without the library the line says that no lunar date is available, not
// that the date lies outside the tables.
void TestLunarDate::withoutTheLibrary()
{
    const QDate date(2026, 12, 14);
    QCOMPARE(lunardate::withoutLunarDay(date, lunardate::NoLunarDay::NoTables),
             QStringLiteral("2026年12月14日（农历日期不可用）"));
    QCOMPARE(lunardate::withoutLunarDay(QDate(), lunardate::NoLunarDay::NoTables), QString());
}

void TestLunarDate::compose_data()
{
    QTest::addColumn<int>("year");
    QTest::addColumn<int>("month");
    QTest::addColumn<bool>("leap");
    QTest::addColumn<int>("day");
    QTest::addColumn<QString>("text");

    QTest::newRow("cycle start") << 1984 << 1 << false << 1 << "甲子年（鼠年）正月初一";
    QTest::newRow("cycle end") << 2043 << 2 << false << 9 << "癸亥年（猪年）二月初九";
    QTest::newRow("day 10") << 2026 << 3 << false << 10 << "丙午年（马年）三月初十";
    QTest::newRow("day 11") << 2026 << 4 << false << 11 << "丙午年（马年）四月十一";
    QTest::newRow("day 19") << 2026 << 5 << false << 19 << "丙午年（马年）五月十九";
    QTest::newRow("day 20") << 2026 << 6 << false << 20 << "丙午年（马年）六月二十";
    QTest::newRow("day 21") << 2026 << 7 << false << 21 << "丙午年（马年）七月廿一";
    QTest::newRow("day 29") << 2026 << 9 << false << 29 << "丙午年（马年）九月廿九";
    QTest::newRow("day 30") << 2026 << 10 << false << 30 << "丙午年（马年）十月三十";
    QTest::newRow("11th month") << 2026 << 11 << false << 5 << "丙午年（马年）冬月初五";
    QTest::newRow("12th month") << 2026 << 12 << false << 8 << "丙午年（马年）腊月初八";
    QTest::newRow("leap 12th") << 2026 << 12 << true << 1 << "丙午年（马年）闰腊月初一";
    QTest::newRow("year before 4") << 3 << 1 << false << 1 << "癸亥年（猪年）正月初一";
    QTest::newRow("month 0") << 2026 << 0 << false << 1 << QString();
    QTest::newRow("month 13") << 2026 << 13 << false << 1 << QString();
    QTest::newRow("day 0") << 2026 << 1 << false << 0 << QString();
    QTest::newRow("day 31") << 2026 << 1 << false << 31 << QString();
}

void TestLunarDate::compose()
{
    QFETCH(int, year);
    QFETCH(int, month);
    QFETCH(bool, leap);
    QFETCH(int, day);
    QFETCH(QString, text);
    QCOMPARE(lunardate::compose({year, month, leap, day}), text);
}

// Walks the whole range: days run on one by one, months have 29 or 30 days
// and follow each other (a leap month repeats the one before), years change
// only at New Year, and every day has a text.
void TestLunarDate::everyDayInRangeHasText()
{
    const QDate first(1900, 2, 1);
    const QDate last(2101, 1, 28);
    std::optional<lunardate::LunarDay> previous = lunardate::fromGregorian(first);
    QVERIFY(previous);
    for (QDate date = first.addDays(1); date <= last; date = date.addDays(1)) {
        const std::optional<lunardate::LunarDay> day = lunardate::fromGregorian(date);
        QVERIFY2(day, qPrintable(date.toString(Qt::ISODate)));
        if (day->day == 1) {
            QVERIFY2(previous->day == 29 || previous->day == 30,
                     qPrintable(date.toString(Qt::ISODate)));
            if (day->leap) {
                QVERIFY(!previous->leap);
                QCOMPARE(day->month, previous->month);
            } else {
                QCOMPARE(day->month, previous->month % 12 + 1);
            }
            QCOMPARE(day->year, previous->year + (day->month == 1 && !day->leap ? 1 : 0));
        } else {
            QCOMPARE(day->day, previous->day + 1);
            QCOMPARE(day->month, previous->month);
            QCOMPARE(day->leap, previous->leap);
        }
        QVERIFY(!lunardate::compose(*day).isEmpty());
        previous = day;
    }
}

// Each date is a library object with tables of its own; none may stay
// behind once its text is made.
void TestLunarDate::everyDateReleased()
{
    const QDate first(2000, 1, 1);
    QVERIFY(lunardate::fromGregorian(first)); // the library opened, its types registered
    constexpr int dates = 2000;
#ifdef XHD_LEAK_CHECKER
    // The sanitizer's allocator keeps its own books: its leak checker tells.
    for (int i = 0; i < dates; ++i)
        QVERIFY(lunardate::fromGregorian(first.addDays(i)));
    QCOMPARE(__lsan_do_recoverable_leak_check(), 0);
#else
    const auto inUse = [] {
        const struct mallinfo2 heap = mallinfo2();
        return qint64(heap.uordblks + heap.hblkhd);
    };
    const qint64 before = inUse();
    for (int i = 0; i < dates; ++i)
        QVERIFY(lunardate::fromGregorian(first.addDays(i)));
    // 1,776 bytes left per date would be 3.4 MiB; the allocator's own
    // bookkeeping moves by a few KiB.
    const qint64 grown = inUse() - before;
    QVERIFY2(grown < 64 * 1024, qPrintable(QStringLiteral("%1 bytes still in use").arg(grown)));
#endif
}

QTEST_APPLESS_MAIN(TestLunarDate)
#include "tst_lunardate.moc"
