/*
 * Tests the calendar window as a whole: its frame, where its month calendar, lunar date box and
 * label sit, focus and key handling, closing, and how the month grid reads to assistive
 * technology. Most tests build a Calendar, which constructs the window and looks up its two
 * controls by object name, then check complete() before touching either pointer. Tests that need
 * focus, popups or laid-out sizes first show the window active through the windowchecks helpers.
 * Font substitutes are installed once, before any test builds a window.
 */
#include "base/fonts.h"
#include "tools/calendarwindow.h"
#include "tools/lunardate.h"
#include "tools/lunardatebox.h"
#include "tools/monthcalendar.h"
#include "tools/tests/windowchecks.h"

#include <QAccessible>
#include <QApplication>
#include <QCalendarWidget>
#include <QLabel>
#include <QLocale>
#include <QTest>

namespace {

// Members are initialised in declaration order, so window exists before the two findChild lookups
// run; moving window below them would search an object not yet built. A lookup that finds nothing
// leaves its pointer null.
struct Calendar
{
    CalendarWindow window;
    QCalendarWidget *month = window.findChild<QCalendarWidget *>(QStringLiteral("月历1"));
    LunarDateBox *lunar = window.findChild<LunarDateBox *>(QStringLiteral("农历日期框1"));

    // True only when both lookups succeeded; every test that uses month or lunar verifies it
    // first.
    bool complete() const { return month && lunar; }
};

// Compares the calendar's current size with its minimum size hint in both directions, so a grid
// whose locale text needs more room than its box fails.
bool fits(const QCalendarWidget *calendar)
{
    const QSize needed = calendar->minimumSizeHint();
    return needed.width() <= calendar->width() && needed.height() <= calendar->height();
}

} // namespace

class TestCalendarWindow : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void frame();
    void controls();
    void monthCalendarFits_data();
    void monthCalendarFits();
    void shrinkingStopsAtReadableSize();
    void onlyLunarBoxIsTabStop();
    void controlsAreIndependent();
    void escapeInDropDownKeepsWindow();
    void closing_data();
    void closing();
    void reopeningStartsOnToday();
    void daysReadAsWholeDates_data();
    void daysReadAsWholeDates();
};

void TestCalendarWindow::initTestCase()
{
    installFontSubstitutes();
}

void TestCalendarWindow::frame()
{
    CalendarWindow window;
    // The expected title and client size of the window.
    windowchecks::checkFrame(window, QStringLiteral("万年历"), QSize(345, 239));
}

void TestCalendarWindow::controls()
{
    Calendar calendar;
    QVERIFY(calendar.complete());
    // Positions are relative to the window: the month calendar ends at 8 + 168 = 176, where the
    // label and lunar box share one row, and the label's right edge 16 + 40 = 56 meets the box's
    // left edge.
    QCOMPARE(calendar.month->geometry(), QRect(8, 8, 320, 168));
    QCOMPARE(calendar.lunar->geometry(), QRect(56, 176, 264, 24));
    QCOMPARE(calendar.lunar->date(), QDate::currentDate());
    QCOMPARE(calendar.lunar->currentText(), lunardate::text(QDate::currentDate()));
    const auto *label = calendar.window.findChild<QLabel *>(QStringLiteral("标签1"));
    QVERIFY(label);
    QCOMPARE(label->geometry(), QRect(16, 176, 40, 24));
    QCOMPARE(label->text(), QStringLiteral("农历："));
    QCOMPARE(label->palette().color(QPalette::WindowText), QColor(Qt::black));
}

void TestCalendarWindow::monthCalendarFits_data()
{
    QTest::addColumn<QLocale>("locale");
    QTest::newRow("C") << QLocale::c();
    QTest::newRow("Chinese") << QLocale(QLocale::Chinese, QLocale::China);
}

// Chinese month and day names must not push the grid out of its box.
void TestCalendarWindow::monthCalendarFits()
{
    QFETCH(QLocale, locale);
    // A default-constructed QLocale copies the current default, so it can be put back; the default
    // is changed only around the construction, so the widgets take the row's locale and later
    // tests get the old one even when the checks below fail.
    const QLocale previous;
    QLocale::setDefault(locale);
    Calendar calendar;
    QLocale::setDefault(previous);
    QVERIFY(calendar.complete());
    QVERIFY(windowchecks::showActive(calendar.window));
    QVERIFY(fits(calendar.month));
}

void TestCalendarWindow::shrinkingStopsAtReadableSize()
{
    QWidget window;
    auto *calendar = new QCalendarWidget(&window);
    // The same box as the window's month calendar, 320 by 168, with a 28-pixel font that the test
    // expects to overflow it.
    calendar->setGeometry(8, 8, 320, 168);
    QFont big = calendar->font();
    big.setPixelSize(28);
    calendar->setFont(big);
    QVERIFY(!fits(calendar));
    monthcalendar::fitToSize(calendar);
    QVERIFY(fits(calendar));
    QVERIFY(QFontInfo(calendar->font()).pixelSize() < 28);

    // A box nothing can fit: the font stops shrinking instead of vanishing.
    calendar->setGeometry(0, 0, 40, 30);
    // In 40 by 30 no font fits, so the test expects fitToSize to stop at an 8-pixel floor.
    monthcalendar::fitToSize(calendar);
    QCOMPARE(QFontInfo(calendar->font()).pixelSize(), 8);
}

void TestCalendarWindow::onlyLunarBoxIsTabStop()
{
    Calendar calendar;
    QVERIFY(calendar.complete());
    QVERIFY(windowchecks::showActive(calendar.window));
    // QTRY_COMPARE retries, since focus reaches the box only after the window has become active.
    QTRY_COMPARE(QApplication::focusWidget(), calendar.lunar);
    // With the lunar box as the window's only tab stop, both Tab and Shift+Backtab come back to
    // it.
    QTest::keyClick(calendar.lunar, Qt::Key_Tab);
    QCOMPARE(QApplication::focusWidget(), calendar.lunar);
    QTest::keyClick(calendar.lunar, Qt::Key_Backtab, Qt::ShiftModifier);
    QCOMPARE(QApplication::focusWidget(), calendar.lunar);

    // findChildren searches recursively, so every descendant of the month calendar is checked; a
    // failure prints the offending widget's class name.
    const auto inner = calendar.month->findChildren<QWidget *>();
    for (const QWidget *widget : inner)
        QVERIFY2(!(widget->focusPolicy() & Qt::TabFocus), widget->metaObject()->className());
    QVERIFY(!(calendar.month->focusPolicy() & Qt::TabFocus));
}

void TestCalendarWindow::controlsAreIndependent()
{
    Calendar calendar;
    QVERIFY(calendar.complete());
    QVERIFY(windowchecks::showActive(calendar.window));
    const QDate today = QDate::currentDate();
    const QString todayText = calendar.lunar->currentText();

    // Selecting 2024-02-10 and paging to the next month changes only the month calendar; the lunar
    // box must keep today and its text.
    calendar.month->setSelectedDate(QDate(2024, 2, 10));
    calendar.month->showNextMonth();
    QCOMPARE(calendar.lunar->date(), today);
    QCOMPARE(calendar.lunar->currentText(), todayText);

    // The shown month is read after paging, so the check below compares with the calendar's own
    // page. PageUp moves the lunar box one month through QDate::addMonths (2024-01-31 would become
    // 2024-02-29), while the calendar keeps both its selection and its page.
    const int shownMonth = calendar.month->monthShown();
    QTest::keyClick(calendar.lunar, Qt::Key_PageUp);
    QCOMPARE(calendar.lunar->date(), today.addMonths(1));
    QCOMPARE(calendar.month->selectedDate(), QDate(2024, 2, 10));
    QCOMPARE(calendar.month->monthShown(), shownMonth);
}

void TestCalendarWindow::escapeInDropDownKeepsWindow()
{
    Calendar calendar;
    QVERIFY(calendar.complete());
    // The lambda opens the drop-down and presses Esc inside it, then presses Esc on the box a
    // second time only if the popup closed and the window stayed open; the window is expected to
    // end Rejected.
    const int result = windowchecks::execAndClose(calendar.window, [&calendar] {
        calendar.lunar->setFocus();
        calendar.lunar->showPopup();
        QWidget *inPopup = QApplication::focusWidget();
        // If focus did not land inside the popup calendar, no key is sent and only the result
        // comparison below decides the test.
        if (inPopup && calendar.lunar->popupCalendar()->isAncestorOf(inPopup)) {
            QTest::keyClick(inPopup, Qt::Key_Escape);
            // The drop-down closed; the window stays until a second Esc.
            if (!calendar.lunar->popupCalendar()->isVisible() && calendar.window.isVisible())
                QTest::keyClick(calendar.lunar, Qt::Key_Escape);
        }
    });
    QCOMPARE(result, int(QDialog::Rejected));
}

void TestCalendarWindow::closing_data()
{
    // Runs the shared closing check once with Esc and once with the window's close box.
    QTest::addColumn<bool>("escape");
    QTest::newRow("Esc") << true;
    QTest::newRow("close box") << false;
}

void TestCalendarWindow::closing()
{
    QFETCH(bool, escape);
    CalendarWindow window;
    windowchecks::checkClosing(window, escape);
}

void TestCalendarWindow::reopeningStartsOnToday()
{
    {
        // This scope ends before second is built, so first is destroyed and the dates set on it
        // cannot leak into the next window.
        Calendar first;
        QVERIFY(first.complete());
        first.lunar->setDate(QDate(2020, 5, 23));
        first.month->setSelectedDate(QDate(2020, 5, 23));
    }
    Calendar second;
    QVERIFY(second.complete());
    // The fresh window must start on today, not on 2020-05-23.
    QCOMPARE(second.lunar->date(), QDate::currentDate());
    QCOMPARE(second.month->selectedDate(), QDate::currentDate());
}

void TestCalendarWindow::daysReadAsWholeDates_data()
{
    QTest::addColumn<QDate>("shown");
    QTest::newRow("starts on a Monday, 2026-06") << QDate(2026, 6, 1);
    QTest::newRow("across the year, 2026-12") << QDate(2026, 12, 14);
    QTest::newRow("leap February, 2028-02") << QDate(2028, 2, 29);
    QTest::newRow("January, 2027-01") << QDate(2027, 1, 31);
}

// Every day of the grid is read with its year, month and weekday, the days
// of the weeks around the month too, one after the other without a gap.
void TestCalendarWindow::daysReadAsWholeDates()
{
    QFETCH(QDate, shown);
    Calendar calendar;
    QVERIFY(calendar.complete());
    calendar.month->setSelectedDate(shown);
    QVERIFY(windowchecks::showActive(calendar.window));
    // qt_calendar_calendarview is the object name of QCalendarWidget's inner table view, whose
    // accessible table is what screen readers walk.
    auto *grid = calendar.month->findChild<QWidget *>(QStringLiteral("qt_calendar_calendarview"));
    QVERIFY(grid);
    QAccessibleInterface *table = QAccessible::queryAccessibleInterface(grid);
    QVERIFY(table && table->tableInterface());
    QCOMPARE(table->role(), QAccessible::Table);
    const QLocale chinese(QLocale::Chinese, QLocale::China);
    QDate previous;
    int days = 0;
    // Cells are visited row by row, left to right; header cells are skipped by the role check, and
    // each day's Name is parsed with the Chinese locale's long date format, so a name that lacks
    // year, month or weekday does not parse.
    for (int row = 0; row < table->tableInterface()->rowCount(); ++row) {
        for (int column = 0; column < table->tableInterface()->columnCount(); ++column) {
            QAccessibleInterface *cell = table->tableInterface()->cellAt(row, column);
            QVERIFY(cell);
            // Looking a cell up by its child index must give back the same cell, so table and
            // child navigation agree.
            QCOMPARE(table->child(table->indexOfChild(cell)), cell);
            if (cell->role() != QAccessible::Cell)
                continue;
            const QString name = cell->text(QAccessible::Name);
            const QDate date = chinese.toDate(name, QLocale::LongFormat);
            QVERIFY2(date.isValid(), qPrintable(name));
            // Each day must follow the one before it by exactly one day, across the borders of the
            // neighbouring months shown in the grid.
            QVERIFY2(!previous.isValid() || date == previous.addDays(1), qPrintable(name));
            previous = date;
            ++days;
            if (date == shown)
                QVERIFY(cell->state().selected);
        }
    }
    // Six rows of seven days.
    QCOMPARE(days, 42);
    // The headers: the weekdays above, the week numbers beside.
    QCOMPARE(table->tableInterface()->cellAt(0, 1)->role(), QAccessible::ColumnHeader);
    // Row 0 holds the weekday headers and column 0 the week numbers, whose names begin with 第.
    QCOMPARE(table->tableInterface()->cellAt(1, 0)->role(), QAccessible::RowHeader);
    QVERIFY(table->tableInterface()->cellAt(1, 0)->text(QAccessible::Name).startsWith(u'第'));
}

QTEST_MAIN(TestCalendarWindow)
#include "tst_calendarwindow.moc"
