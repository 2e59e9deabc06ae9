/*
 * Checks the small rules helpers against worked values. modifierState packs Ctrl, Shift and Alt
 * into bits 1, 2 and 4 and ignores other keys. jumpBound subtracts a margin without clamping, and
 * absolute flips the sign. writeInterval stops a timer on zero and otherwise starts or restarts
 * it.
 */
#include "game/rules.h"

#include <QTest>
#include <QTimer>

#include <limits>

class tst_Rules : public QObject
{
    Q_OBJECT

private slots:
    void modifierState_data();
    void modifierState();
    void jumpBound_data();
    void jumpBound();
    void absolute_data();
    void absolute();
    void writeIntervalZeroStops();
    void writeIntervalStartsAStoppedTimer();
    void writeIntervalRestartsTheCount();
};

void tst_Rules::modifierState_data()
{
    QTest::addColumn<Qt::KeyboardModifiers>("modifiers");
    QTest::addColumn<int>("state");

    // Each known key adds its own bit, so any mix is the sum: ctrl+shift+alt = 1 + 2 + 4 = 7.
    QTest::newRow("none") << Qt::KeyboardModifiers() << 0;
    QTest::newRow("ctrl") << Qt::KeyboardModifiers(Qt::ControlModifier) << 1;
    QTest::newRow("shift") << Qt::KeyboardModifiers(Qt::ShiftModifier) << 2;
    QTest::newRow("ctrl+shift") << (Qt::ControlModifier | Qt::ShiftModifier) << 3;
    QTest::newRow("alt") << Qt::KeyboardModifiers(Qt::AltModifier) << 4;
    QTest::newRow("ctrl+alt") << (Qt::ControlModifier | Qt::AltModifier) << 5;
    QTest::newRow("shift+alt") << (Qt::ShiftModifier | Qt::AltModifier) << 6;
    QTest::newRow("ctrl+shift+alt") << (Qt::ControlModifier | Qt::ShiftModifier | Qt::AltModifier) << 7;
    // Keys the state does not know must not spoil "Ctrl alone" or "Alt alone".
    QTest::newRow("ctrl+meta") << (Qt::ControlModifier | Qt::MetaModifier) << 1;
    QTest::newRow("ctrl+keypad") << (Qt::ControlModifier | Qt::KeypadModifier) << 1;
    QTest::newRow("alt+group switch") << (Qt::AltModifier | Qt::GroupSwitchModifier) << 4;
    QTest::newRow("meta alone") << Qt::KeyboardModifiers(Qt::MetaModifier) << 0;
}

void tst_Rules::modifierState()
{
    QFETCH(Qt::KeyboardModifiers, modifiers);
    QFETCH(int, state);
    QCOMPARE(rules::modifierState(modifiers), state);
}

void tst_Rules::jumpBound_data()
{
    QTest::addColumn<int>("outer");
    QTest::addColumn<int>("margin");
    QTest::addColumn<int>("bound");

    // 800 - 120 = 680 and 120 - 120 = 0 make the side margin 120; 600 - 80 = 520 makes the
    // vertical margin 80.
    QTest::newRow("800 wide") << 800 << rules::SideMargin << 680;
    QTest::newRow("600 high") << 600 << rules::VerticalMargin << 520;
    QTest::newRow("exactly the margin") << 120 << rules::SideMargin << 0;
    // There is no clamping: 50 - 120 = -70 comes back negative.
    QTest::newRow("narrower than the margin") << 50 << rules::SideMargin << -70;
    QTest::newRow("no size") << 0 << rules::VerticalMargin << -80;
}

void tst_Rules::jumpBound()
{
    QFETCH(int, outer);
    QFETCH(int, margin);
    QFETCH(int, bound);
    QCOMPARE(rules::jumpBound(outer, margin), bound);
}

void tst_Rules::absolute_data()
{
    QTest::addColumn<int>("value");
    QTest::addColumn<int>("expected");

    QTest::newRow("zero") << 0 << 0;
    QTest::newRow("positive") << 345 << 345;
    QTest::newRow("negative") << -70 << 70;
    // 2^31 does not fit: its low 32 bits read back as the same minimum.
    QTest::newRow("minimum") << std::numeric_limits<int>::min() << std::numeric_limits<int>::min();
}

void tst_Rules::absolute()
{
    QFETCH(int, value);
    QFETCH(int, expected);
    QCOMPARE(rules::absolute(value), expected);
}

void tst_Rules::writeIntervalZeroStops()
{
    QTimer timer;
    timer.start(30000);
    rules::writeInterval(&timer, 0);
    QVERIFY(!timer.isActive());
    // Zero is stored as the interval as well, not only used to stop the timer.
    QCOMPARE(timer.interval(), 0);
}

void tst_Rules::writeIntervalStartsAStoppedTimer()
{
    QTimer timer;
    rules::writeInterval(&timer, 380000);
    QVERIFY(timer.isActive());
    QCOMPARE(timer.interval(), 380000);
}

void tst_Rules::writeIntervalRestartsTheCount()
{
    QTimer timer;
    // A precise timer makes remainingTime exact to the millisecond; a coarse one may be off by up
    // to 5% of 60000, far more than the margins below.
    timer.setTimerType(Qt::PreciseTimer);
    timer.start(60000);
    QTest::qWait(300);
    const int before = timer.remainingTime();
    // Requiring only 200 of the 300 waited milliseconds to show leaves slack for timing.
    QVERIFY2(before <= 59800, qPrintable(QString::number(before)));
    // Writing the same interval again must still reset the countdown.
    rules::writeInterval(&timer, 60000);
    QVERIFY(timer.isActive());
    // The remaining time must climb back by more than 100 ms toward 60000, which only a restart
    // gives.
    QVERIFY2(timer.remainingTime() > before + 100, qPrintable(QString::number(timer.remainingTime())));
}

QTEST_GUILESS_MAIN(tst_Rules)
#include "tst_rules.moc"
