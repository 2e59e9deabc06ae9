/*
 * Tests the lunar date box on its own: it starts on today, shows the lunar text for its date and
 * signals changes, steps the date by key and wheel, clamps to its range, opens a drop-down
 * calendar to pick a date, and names itself for screen readers. Tests that need focus build a
 * ShownBox, which places the box as in the calendar window, sets it to New Year 2024 and shows it;
 * activate() must succeed before any key is sent. Font substitutes are installed once, before the
 * first test.
 */
#include "base/fonts.h"
#include "tools/lunardate.h"
#include "tools/lunardatebox.h"

#include <QAccessible>
#include <QApplication>
#include <QCalendarWidget>
#include <QSignalSpy>
#include <QTest>
#include <QWheelEvent>

class TestLunarDateBox : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void startsOnToday();
    void textFollowsDate();
    void keys_data();
    void keys();
    void wheel();
    void rangeIsClamped();
    void takesKeyboardFocus();
    void dropDownPicksDate();
    void dropDownEscapeKeepsDate();
    void clickOnBoxClosesDropDown();
    void screenReaderSaysItIsTheLunarDate();
};

namespace {

// Lunar New Year 2024, 甲辰年正月初一; one day back lands on 癸卯年腊月三十, the last day of the previous lunar
// year.
const QDate newYear2024(2024, 2, 10);

// The box is parented to window, so it is destroyed along with it.
struct ShownBox
{
    QWidget window;
    LunarDateBox *box = new LunarDateBox(&window);

    ShownBox()
    {
        box->setGeometry(56, 176, 264, 24);
        window.resize(345, 239);
        box->setDate(newYear2024);
        window.show();
    }
    // Waits for the window to become active first, because hasFocus is only true in an active
    // window; returns false when either step fails so the test stops early.
    bool activate()
    {
        if (!QTest::qWaitForWindowActive(&window))
            return false;
        box->setFocus();
        return box->hasFocus();
    }
};

} // namespace

void TestLunarDateBox::initTestCase()
{
    installFontSubstitutes();
}

void TestLunarDateBox::startsOnToday()
{
    LunarDateBox box;
    QCOMPARE(box.date(), QDate::currentDate());
    QCOMPARE(box.currentText(), lunardate::text(QDate::currentDate()));
    // The box holds a single entry, the text of its current date.
    QCOMPARE(box.count(), 1);
}

void TestLunarDateBox::textFollowsDate()
{
    LunarDateBox box;
    QSignalSpy changed(&box, &LunarDateBox::dateChanged);
    // 2020-05-23 is the first day of the 2020 leap fourth month; 2101-01-29 lies past the tables,
    // so the text falls back to the Gregorian date with the out-of-range note.
    box.setDate(QDate(2020, 5, 23));
    QCOMPARE(box.currentText(), QStringLiteral("庚子年（鼠年）闰四月初一"));
    box.setDate(QDate(2101, 1, 29));
    QCOMPARE(box.currentText(), QStringLiteral("2101年1月29日（超出农历表范围）"));
    QCOMPARE(changed.count(), 2);
    // The argument of the second emission carries the new date.
    QCOMPARE(changed.at(1).at(0).toDate(), QDate(2101, 1, 29));

    box.setDate(QDate(2101, 1, 29));
    QCOMPARE(changed.count(), 2); // the same date again is no change
}

void TestLunarDateBox::keys_data()
{
    QTest::addColumn<int>("key");
    QTest::addColumn<QDate>("date");
    QTest::addColumn<QString>("text");

    // From 2024-02-10, Up and Right add a day and Down and Left take one away, crossing into 癸卯年;
    // PageUp and PageDown move one Gregorian month, to 2024-03-10 and 2024-01-10; Home and a
    // letter leave the date alone.
    QTest::newRow("Up") << int(Qt::Key_Up) << QDate(2024, 2, 11) << "甲辰年（龙年）正月初二";
    QTest::newRow("Right") << int(Qt::Key_Right) << QDate(2024, 2, 11) << "甲辰年（龙年）正月初二";
    QTest::newRow("Down") << int(Qt::Key_Down) << QDate(2024, 2, 9) << "癸卯年（兔年）腊月三十";
    QTest::newRow("Left") << int(Qt::Key_Left) << QDate(2024, 2, 9) << "癸卯年（兔年）腊月三十";
    QTest::newRow("PageUp") << int(Qt::Key_PageUp) << QDate(2024, 3, 10) << "甲辰年（龙年）二月初一";
    QTest::newRow("PageDown") << int(Qt::Key_PageDown) << QDate(2024, 1, 10) << "癸卯年（兔年）冬月廿九";
    QTest::newRow("Home") << int(Qt::Key_Home) << newYear2024 << "甲辰年（龙年）正月初一";
    QTest::newRow("letter") << int(Qt::Key_A) << newYear2024 << "甲辰年（龙年）正月初一";
}

void TestLunarDateBox::keys()
{
    QFETCH(int, key);
    QFETCH(QDate, date);
    QFETCH(QString, text);

    ShownBox shown;
    QVERIFY(shown.activate());
    QTest::keyClick(shown.box, Qt::Key(key));
    QCOMPARE(shown.box->date(), date);
    QCOMPARE(shown.box->currentText(), text);
}

void TestLunarDateBox::wheel()
{
    ShownBox shown;
    QVERIFY(shown.activate());
    const QPointF pos(shown.box->rect().center());
    // Two notches of QWheelEvent::DefaultDeltasPerStep each, scrolling up; the test expects one
    // day per notch, giving 2024-02-12.
    QWheelEvent up(pos, shown.box->mapToGlobal(pos), QPoint(), QPoint(0, 2 * QWheelEvent::DefaultDeltasPerStep),
                   Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
    QApplication::sendEvent(shown.box, &up);
    QCOMPARE(shown.box->date(), newYear2024.addDays(2));
}

void TestLunarDateBox::rangeIsClamped()
{
    LunarDateBox box;
    // Year 50 lies below minimumDate and an invalid date is not kept, so both end on minimumDate;
    // Up at maximumDate stays there and the text stays non-empty.
    box.setDate(QDate(50, 1, 1));
    QCOMPARE(box.date(), LunarDateBox::minimumDate());
    box.setDate(QDate());
    QCOMPARE(box.date(), LunarDateBox::minimumDate());
    box.setDate(LunarDateBox::maximumDate());
    QTest::keyClick(&box, Qt::Key_Up);
    QCOMPARE(box.date(), LunarDateBox::maximumDate());
    QVERIFY(!box.currentText().isEmpty());
}

void TestLunarDateBox::takesKeyboardFocus()
{
    LunarDateBox box;
    QVERIFY(box.focusPolicy() & Qt::TabFocus);
    QVERIFY(box.focusPolicy() & Qt::ClickFocus);
}

void TestLunarDateBox::dropDownPicksDate()
{
    ShownBox shown;
    QVERIFY(shown.activate());
    // Alt+Down opens the drop-down calendar.
    QTest::keyClick(shown.box, Qt::Key_Down, Qt::AltModifier);
    QCalendarWidget *calendar = shown.box->popupCalendar();
    QVERIFY(calendar);
    QTRY_VERIFY(calendar->isVisible());
    QCOMPARE(calendar->selectedDate(), newYear2024);
    // The popup window must lie wholly below the box's bottom edge or wholly above its top, so it
    // never covers the box.
    QVERIFY(calendar->window()->geometry().top() >= shown.box->mapToGlobal(QPoint(0, 0)).y()
            + shown.box->height()
            || calendar->window()->geometry().bottom() < shown.box->mapToGlobal(QPoint(0, 0)).y());

    // Keyboard in the calendar: a week on, then Enter picks the day.
    QTRY_VERIFY(QApplication::focusWidget() && calendar->isAncestorOf(QApplication::focusWidget()));
    // Down moves the calendar's selection a week, from 2024-02-10 to 2024-02-17, which is 正月初八;
    // Return commits it and the popup closes.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Down);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    QCOMPARE(shown.box->date(), QDate(2024, 2, 17));
    QCOMPARE(shown.box->currentText(), QStringLiteral("甲辰年（龙年）正月初八"));
    QTRY_VERIFY(!calendar->isVisible());
}

void TestLunarDateBox::dropDownEscapeKeepsDate()
{
    ShownBox shown;
    QVERIFY(shown.activate());
    shown.box->showPopup();
    QCalendarWidget *calendar = shown.box->popupCalendar();
    QVERIFY(calendar);
    QTRY_VERIFY(QApplication::focusWidget() && calendar->isAncestorOf(QApplication::focusWidget()));
    // Right moves only the calendar's selection; Escape discards it, so the box keeps its date and
    // the Esc must not close the window.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Right);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
    QTRY_VERIFY(!calendar->isVisible());
    QCOMPARE(shown.box->date(), newYear2024);
    QVERIFY(shown.window.isVisible());
}

void TestLunarDateBox::clickOnBoxClosesDropDown()
{
    ShownBox shown;
    QVERIFY(shown.activate());
    QTest::mouseClick(shown.box, Qt::LeftButton);
    QCalendarWidget *calendar = shown.box->popupCalendar();
    QVERIFY(calendar);
    QTRY_VERIFY(calendar->isVisible());
    // While the drop-down is open it receives the mouse; a click on the box
    // closes it and must not open it again.
    QWidget *popup = calendar->window();
    // The open popup takes the mouse, so the click goes to the popup at the box's point (10, 10),
    // mapped into popup coordinates.
    QTest::mouseClick(popup, Qt::LeftButton, {}, popup->mapFromGlobal(shown.box->mapToGlobal(QPoint(10, 10))));
    QTRY_VERIFY(!calendar->isVisible());
    // Waiting 50 ms lets queued events run, so a popup that opened again would show here.
    QTest::qWait(50);
    QVERIFY(!calendar->isVisible());
    QCOMPARE(shown.box->date(), newYear2024);
}

QTEST_MAIN(TestLunarDateBox)
// Qt's combo boxes are named by their text alone on Linux, so the date was
// read out without saying what it is.
void TestLunarDateBox::screenReaderSaysItIsTheLunarDate()
{
    LunarDateBox box;
    box.setDate(QDate(2024, 6, 10));
    QAccessibleInterface *face = QAccessible::queryAccessibleInterface(&box);
    QVERIFY(face);
    QCOMPARE(face->role(), QAccessible::ComboBox);
    // Name puts the label before the lunar text, Value is the text alone, and Name follows the
    // date after setDate.
    QCOMPARE(face->text(QAccessible::Name), QStringLiteral("农历日期：甲辰年（龙年）五月初五"));
    QCOMPARE(face->text(QAccessible::Value), QStringLiteral("甲辰年（龙年）五月初五"));
    box.setDate(QDate(2024, 9, 17));
    QCOMPARE(face->text(QAccessible::Name), QStringLiteral("农历日期：甲辰年（龙年）八月十五"));
}

#include "tst_lunardatebox.moc"
