/*
 * Checks how a raw speed-up setting becomes a factor and how that factor shortens timer intervals.
 * speedUpFrom turns bytes into a factor, giving 1 for anything but a whole number from 2 to 1000,
 * with surrounding white space allowed. interval divides a length by that factor, and
 * rules::writeInterval carries the shortened interval onto a QTimer.
 */
#include "game/gameclock.h"
#include "game/rules.h"

#include <QTest>
#include <QTimer>

// The testing speed-up: only a sane whole number turns it on, and then every
// interval the game writes runs that much faster.
class tst_GameClock : public QObject
{
    Q_OBJECT

private slots:
    void speedUpFrom_data();
    void speedUpFrom();
    void intervalsRunFaster();
};

void tst_GameClock::speedUpFrom_data()
{
    QTest::addColumn<QByteArray>("value");
    QTest::addColumn<int>("speedUp");

    QTest::newRow("unset") << QByteArray() << 1;
    QTest::newRow("twenty") << QByteArray("20") << 20;
    QTest::newRow("spaces around") << QByteArray(" 20\n") << 20;
    QTest::newRow("lowest") << QByteArray("2") << 2;
    QTest::newRow("highest") << QByteArray("1000") << 1000;
    QTest::newRow("one") << QByteArray("1") << 1;
    QTest::newRow("zero") << QByteArray("0") << 1;
    QTest::newRow("negative") << QByteArray("-20") << 1;
    QTest::newRow("too fast") << QByteArray("1001") << 1;
    QTest::newRow("past int") << QByteArray("99999999999") << 1;
    QTest::newRow("fraction") << QByteArray("2.5") << 1;
    QTest::newRow("word") << QByteArray("fast") << 1;
}

void tst_GameClock::speedUpFrom()
{
    QFETCH(QByteArray, value);
    QFETCH(int, speedUp);
    QCOMPARE(gameclock::speedUpFrom(value), speedUp);
}

void tst_GameClock::intervalsRunFaster()
{
    qputenv(gameclock::SpeedUpVariable, "20");
    QTest::ignoreMessage(QtWarningMsg, "game timers run 20 times faster (XHD_TESTING_GAME_SPEEDUP, for tests only)");
    // With the factor at 20, 380000 ms / 20 = 19000 ms.
    QCOMPARE(gameclock::interval(380000), 19000);
    QCOMPARE(gameclock::interval(0), 0);
    // 10 / 20 truncates to 0, yet the expected result is 1, so a short nonzero interval does not
    // become the zero that stops a timer.
    QCOMPARE(gameclock::interval(10), 1);

    QTimer timer;
    rules::writeInterval(&timer, 30000);
    QVERIFY(timer.isActive());
    // 30000 / 20 = 1500, so writeInterval goes through the same speed-up.
    QCOMPARE(timer.interval(), 1500);
    rules::writeInterval(&timer, 0);
    QVERIFY(!timer.isActive());
}

QTEST_GUILESS_MAIN(tst_GameClock)
#include "tst_gameclock.moc"
