/*
 * Data-driven tests of agetrick's two formulas, run without a GUI. By these rows, trickNumber(n)
 * is (n × 2 + 5) × 50: 3 gives 550. Text that is empty or not a number counts as 0. Results past
 * 32 bits keep their low 32 bits, and values at or beyond ±2^63, or infinite ones, give 0.
 * shownNumber adds 1754 when the birthday has passed and 1753 when it is still to come, and the
 * sum is taken without wrapping.
 */
#include "tools/agetrick.h"

#include <QTest>

class TestAgeTrick : public QObject
{
    Q_OBJECT

private slots:
    void trickNumber_data();
    void trickNumber();
    void shownNumber_data();
    void shownNumber();
};

void TestAgeTrick::trickNumber_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<int>("trick");

    QTest::newRow("3") << "3" << 550;
    QTest::newRow("0") << "0" << 250;
    QTest::newRow("7") << "7" << 950;
    // (7 + 5) × 50 = 600; the fraction is kept until the end.
    QTest::newRow("3.5") << "3.5" << 600;
    // (−6 + 5) × 50 = −50.
    QTest::newRow("-3") << "-3" << -50;
    QTest::newRow("empty") << "" << 250;
    QTest::newRow("not a number") << "abc" << 250;
    QTest::newRow("outside 0 to 7") << "42" << 4450;
    // (21474836 * 2 + 5) * 50 = 2147483850, past 2^31 - 1.
    QTest::newRow("wraps negative") << "21474836" << -2147483446;
    // 100000000250 keeps its low 32 bits.
    QTest::newRow("1e9") << "1e9" << 1215752442;
    // 4e18 is below 2^63; its low 32 bits read as negative.
    QTest::newRow("4e16") << "4e16" << -1651507200;
    // (2e17 + 5) × 50 is 1e19, beyond 2^63 (about 9.22e18), so the result is 0 rather than its low
    // bits.
    QTest::newRow("1e17 reaches 2^63") << "1e17" << 0;
    QTest::newRow("-1e17 below -2^63") << "-1e17" << 0;
    QTest::newRow("infinite") << "1e999" << 0;
}

void TestAgeTrick::trickNumber()
{
    QFETCH(QString, typed);
    QFETCH(int, trick);
    QCOMPARE(agetrick::trickNumber(typed), trick);
}

void TestAgeTrick::shownNumber_data()
{
    QTest::addColumn<int>("trick");
    QTest::addColumn<bool>("birthdayPassed");
    QTest::addColumn<QString>("shown");

    // 550 + 1754 = 2304, and 550 + 1753 = 2303 on the next row.
    QTest::newRow("3, passed") << 550 << true << "2304";
    QTest::newRow("3, to come") << 550 << false << "2303";
    QTest::newRow("0, passed") << 250 << true << "2004";
    QTest::newRow("0, to come") << 250 << false << "2003";
    QTest::newRow("7, passed") << 950 << true << "2704";
    QTest::newRow("7, to come") << 950 << false << "2703";
    QTest::newRow("3.5, passed") << 600 << true << "2354";
    // −50 + 1754 = 1704.
    QTest::newRow("-3, passed") << -50 << true << "1704";
    // A trick of 0 is the value the number holds before anything is computed.
    QTest::newRow("never computed, passed") << 0 << true << "1754";
    QTest::newRow("never computed, to come") << 0 << false << "1753";
    // The sum is taken in double precision, so it does not wrap.
    QTest::newRow("int32 max") << 2147483647 << true << "2147485401";
    // −2147483648 + 1753 = −2147481895.
    QTest::newRow("int32 min") << int(-2147483647 - 1) << false << "-2147481895";
}

void TestAgeTrick::shownNumber()
{
    QFETCH(int, trick);
    QFETCH(bool, birthdayPassed);
    QFETCH(QString, shown);
    QCOMPARE(agetrick::shownNumber(trick, birthdayPassed), shown);
}

// Without a QApplication: the formulas need no widgets.
QTEST_APPLESS_MAIN(TestAgeTrick)
#include "tst_agetrick.moc"
