/*
 * Widget tests of AgeWindow that drive it as a user would, through QTest mouse and key events. Age
 * builds a window and finds its five controls by object name; each test checks complete() before
 * using them. init resets the global AgeTrickNumber, so no test sees the trick of an earlier one.
 * These tests expect the trick to be computed whenever the focus leaves the number box, even when
 * its text is unchanged. Checking a radio button writes the shown number into the result box.
 * Enter does nothing, and the layout is checked control by control and down to the pixels of the
 * explanation.
 */
#include "base/convert.h"
#include "base/fonts.h"
#include "tools/agetrick.h"
#include "tools/agewindow.h"
#include "tools/tests/windowchecks.h"

#include <QApplication>
#include <QImage>
#include <QLabel>
#include <QtMath>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>
#include <QTextDocumentFragment>

#include <limits>

namespace {

// The window with its controls found by their names.
struct Age
{
    AgeWindow window;
    // findChild gives null when a control is renamed in the form; complete() catches that before
    // any test uses it.
    QLineEdit *number = window.findChild<QLineEdit *>(QStringLiteral("编辑框1"));
    QRadioButton *passed = window.findChild<QRadioButton *>(QStringLiteral("单选框1"));
    QRadioButton *toCome = window.findChild<QRadioButton *>(QStringLiteral("单选框2"));
    QLineEdit *result = window.findChild<QLineEdit *>(QStringLiteral("编辑框2"));
    QPushButton *button = window.findChild<QPushButton *>(QStringLiteral("按钮1"));

    bool complete() const { return number && passed && toCome && result && button; }

    // A click where the user would click: focus moves first, then clicked fires.
    static void click(QWidget *control) { QTest::mouseClick(control, Qt::LeftButton); }

    void typeNumber(const QString &text)
    {
        // Clicking first gives the box the focus, so a later click elsewhere is a real focus
        // change that computes the trick.
        click(number);
        QTest::keyClicks(number, text);
    }
};

} // namespace

class TestAgeWindow : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void frame();
    void controls_data();
    void controls();
    void fontsAndColours();
    void trickShownAfterFocusLeaves_data();
    void trickShownAfterFocusLeaves();
    void unchangedTextIsComputedAgain();
    void editingAfterClickLeavesResult();
    void radioButtonsAreOneGroup();
    void enterDoesNothing();
    void longNumberShowsFromItsFirstDigit();
    void closing_data();
    void closing();
    void numberSurvivesReopening_data();
    void numberSurvivesReopening();
    void typingWorksAtOnce();
    void explanationLinesApart_data();
    void explanationLinesApart();
};

void TestAgeWindow::initTestCase()
{
    installFontSubstitutes();
}

void TestAgeWindow::init()
{
    // 0 stands for "never computed", so each test starts as a freshly opened program would.
    AgeTrickNumber = 0;
}

void TestAgeWindow::frame()
{
    AgeWindow window;
    windowchecks::checkFrame(window, QStringLiteral("这是个神奇的测试，马上知道你的年龄，想隐瞒都不行！"),
                             QSize(380, 250));
}

void TestAgeWindow::controls_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QByteArray>("kind");
    QTest::addColumn<QRect>("geometry");
    QTest::addColumn<QString>("text");

    // Geometries are in the window's coordinates; controls() checks that each control is a direct
    // child of the window.
    QTest::newRow("标签1") << "标签1" << QByteArray("QLabel") << QRect(16, 24, 296, 24)
                           << "1.挑一个数字（0—7）表示每个星期想出去走走的次数：";
    QTest::newRow("编辑框1") << "编辑框1" << QByteArray("QLineEdit") << QRect(320, 24, 32, 24) << "";
    QTest::newRow("标签2") << "标签2" << QByteArray("QLabel") << QRect(16, 48, 160, 24)
                           << "2.你今年的生日已经过了吗？";
    QTest::newRow("单选框1") << "单选框1" << QByteArray("QRadioButton") << QRect(184, 48, 32, 24) << "是";
    QTest::newRow("单选框2") << "单选框2" << QByteArray("QRadioButton") << QRect(232, 48, 32, 24) << "否";
    QTest::newRow("标签3") << "标签3" << QByteArray("QLabel") << QRect(16, 72, 240, 24)
                           << "3.最后，用后面这个数字减去你的出生年份：";
    QTest::newRow("编辑框2") << "编辑框2" << QByteArray("QLineEdit") << QRect(256, 72, 80, 24) << "";
    QTest::newRow("标签4") << "标签4" << QByteArray("QLabel") << QRect(16, 112, 344, 64)
                           << "现在，经过计算，你会得到一个三位数的数字。第一个数是你一开始选择的数目"
                              "（也就是每个星期你希望出去走走的次数），接下来的两个数字就是你的年龄（承认吧）。 ";
    QTest::newRow("按钮1") << "按钮1" << QByteArray("QPushButton") << QRect(80, 184, 200, 24)
                           << "嗯，果然神奇耶！";
}

void TestAgeWindow::controls()
{
    QFETCH(QString, name);
    QFETCH(QByteArray, kind);
    QFETCH(QRect, geometry);
    QFETCH(QString, text);

    AgeWindow window;
    QWidget *control = window.findChild<QWidget *>(name);
    QVERIFY(control);
    QCOMPARE(control->metaObject()->className(), kind);
    QCOMPARE(control->parentWidget(), &window);
    QCOMPARE(control->geometry(), geometry);
    // The explanation is laid out as rich text; what it reads is the same.
    const auto *label = qobject_cast<QLabel *>(control);
    // A label shown as rich text is turned into plain text so markup does not take part in the
    // comparison. Other controls are compared by their "text" property.
    const QString shown = label && label->textFormat() != Qt::PlainText && Qt::mightBeRichText(label->text())
                              ? QTextDocumentFragment::fromHtml(label->text()).toPlainText()
                              : control->property("text").toString();
    QCOMPARE(shown, text);
    QVERIFY(control->isEnabled());
    QVERIFY(!control->isHidden());
}

void TestAgeWindow::fontsAndColours()
{
    Age age;
    QVERIFY(age.complete());
    QVERIFY(windowchecks::showActive(age.window));
    const QColor red = convert::fromBgr(0x0000FF);
    for (QLineEdit *edit : {age.number, age.result}) {
        QCOMPARE(edit->font().family(), QStringLiteral("宋体"));
        QCOMPARE(edit->font().pixelSize(), 19);
        QCOMPARE(edit->font().weight(), QFont::Normal);
        QCOMPARE(edit->palette().color(QPalette::Text), red);
        QCOMPARE(edit->palette().color(QPalette::Base), QColor(Qt::white));
        QVERIFY(edit->hasFrame());
        // QLineEdit's default maxLength is 32767, so this checks that the limit was raised to the
        // largest int.
        QVERIFY(edit->maxLength() >= std::numeric_limits<int>::max());
    }
    const auto *explanation = age.window.findChild<QLabel *>(QStringLiteral("标签4"));
    QVERIFY(explanation);
    QCOMPARE(explanation->font().pixelSize(), 14);
    QCOMPARE(explanation->palette().color(QPalette::WindowText), red);
    QVERIFY(explanation->wordWrap());
    // With neither button checked at the start, nothing can show until one is clicked.
    QVERIFY(!age.passed->isChecked());
    QVERIFY(!age.toCome->isChecked());
}

void TestAgeWindow::trickShownAfterFocusLeaves_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<bool>("birthdayPassed");
    QTest::addColumn<QString>("shown");
    QTest::addColumn<int>("trick");

    QTest::newRow("3, 是") << "3" << true << "2304" << 550;
    QTest::newRow("3, 否") << "3" << false << "2303" << 550;
    QTest::newRow("0, 是") << "0" << true << "2004" << 250;
    QTest::newRow("0, 否") << "0" << false << "2003" << 250;
    QTest::newRow("7, 是") << "7" << true << "2704" << 950;
    QTest::newRow("7, 否") << "7" << false << "2703" << 950;
    QTest::newRow("3.5, 是") << "3.5" << true << "2354" << 600;
    QTest::newRow("-3, 是") << "-3" << true << "1704" << -50;
    QTest::newRow("not a number, 是") << "abc" << true << "2004" << 250;
    QTest::newRow("wraps past 2^31, 是") << "21474836" << true << "-2147481692" << -2147483446;
    QTest::newRow("1e17 reaches 2^63, 否") << "1e17" << false << "1753" << 0;
}

// Typing and then clicking a radio button at once: the box loses the focus
// to the radio button before its click is handled, so the new number shows.
void TestAgeWindow::trickShownAfterFocusLeaves()
{
    QFETCH(QString, typed);
    QFETCH(bool, birthdayPassed);
    QFETCH(QString, shown);
    QFETCH(int, trick);

    Age age;
    QVERIFY(age.complete());
    QVERIFY(windowchecks::showActive(age.window));
    age.typeNumber(typed);
    QVERIFY(age.number->hasFocus());
    // 0 is the value init set; keystrokes alone leave it unchanged.
    QCOMPARE(AgeTrickNumber, 0); // typing alone computes nothing

    QRadioButton *radio = birthdayPassed ? age.passed : age.toCome;
    // The press moves the focus out of the number box before the radio button handles its click.
    Age::click(radio);
    QVERIFY(radio->hasFocus());
    QVERIFY(radio->isChecked());
    QCOMPARE(AgeTrickNumber, trick);
    QCOMPARE(age.result->text(), shown);
}

// Leaving the box recomputes even when its text did not change.
void TestAgeWindow::unchangedTextIsComputedAgain()
{
    Age age;
    QVERIFY(age.complete());
    QVERIFY(windowchecks::showActive(age.window));
    // 12345 is not the trick of any text in these tests. Seeing 250, the trick of the empty box,
    // proves that a computation ran.
    AgeTrickNumber = 12345;
    Age::click(age.number);
    QVERIFY(age.number->hasFocus());
    Age::click(age.passed);
    QCOMPARE(AgeTrickNumber, 250);
    QCOMPARE(age.result->text(), QStringLiteral("2004"));

    AgeTrickNumber = 12345;
    Age::click(age.number);
    // The box still holds the same empty text, yet leaving it computes again; 否 shows 250 + 1753 =
    // 2003.
    Age::click(age.toCome);
    QCOMPARE(age.result->text(), QStringLiteral("2003"));
}

void TestAgeWindow::editingAfterClickLeavesResult()
{
    Age age;
    QVERIFY(age.complete());
    QVERIFY(windowchecks::showActive(age.window));
    age.typeNumber(QStringLiteral("3"));
    Age::click(age.passed);
    QCOMPARE(age.result->text(), QStringLiteral("2304"));

    // The keys are added after the existing "3", giving "35".
    age.typeNumber(QStringLiteral("5"));
    QCOMPARE(age.number->text(), QStringLiteral("35"));
    QCOMPARE(age.result->text(), QStringLiteral("2304"));
    // Leaving for the result box computes (70 + 5) × 50 = 3750. No radio button was clicked, so
    // the old 2304 stays.
    Age::click(age.result); // focus leaves: computed, not shown
    QCOMPARE(AgeTrickNumber, 3750);
    QCOMPARE(age.result->text(), QStringLiteral("2304"));

    Age::click(age.passed);
    // 3750 + 1754 = 5504.
    QCOMPARE(age.result->text(), QStringLiteral("5504"));
}

void TestAgeWindow::radioButtonsAreOneGroup()
{
    Age age;
    QVERIFY(age.complete());
    QVERIFY(windowchecks::showActive(age.window));
    Age::click(age.passed);
    QVERIFY(age.passed->isChecked());
    Age::click(age.toCome);
    QVERIFY(age.toCome->isChecked());
    QVERIFY(!age.passed->isChecked());
    // The first click took the focus from the empty number box: 0 computed.
    QCOMPARE(age.result->text(), QStringLiteral("2003"));
}

void TestAgeWindow::enterDoesNothing()
{
    Age age;
    QVERIFY(age.complete());
    QVERIFY(windowchecks::showActive(age.window));
    // With no default or auto-default button, Return in the line edit presses nothing and does not
    // close the dialog.
    QVERIFY(!age.button->autoDefault());
    QVERIFY(!age.button->isDefault());
    age.typeNumber(QStringLiteral("3"));
    QTest::keyClick(age.number, Qt::Key_Return);
    // The keypad Enter arrives with KeypadModifier, as a real keyboard sends it.
    QTest::keyClick(age.number, Qt::Key_Enter, Qt::KeypadModifier);
    QVERIFY(age.window.isVisible());
    QVERIFY(age.number->hasFocus());
    // The focus stayed in the number box, so no computation ran.
    QCOMPARE(AgeTrickNumber, 0);
    QVERIFY(age.result->text().isEmpty());
}

// A number wider than the box shows its first digits; the cursor Qt leaves
// at the end would show the tail.
void TestAgeWindow::longNumberShowsFromItsFirstDigit()
{
    Age age;
    QVERIFY(age.complete());
    QVERIFY(windowchecks::showActive(age.window));
    // (28201300 + 5) × 50 = 1410065250, and adding 1754 gives 1410067004, which is wider than the
    // 80-pixel box.
    age.typeNumber(QStringLiteral("14100650"));
    Age::click(age.passed);
    QCOMPARE(age.result->text(), QStringLiteral("1410067004"));
    QVERIFY(age.result->fontMetrics().horizontalAdvance(age.result->text()) > age.result->width());
    QCOMPARE(age.result->cursorPosition(), 0);
    // Where the first character starts: inside the box, at its left.
    const int first = age.result->inputMethodQuery(Qt::ImCursorRectangle).toRect().center().x();
    QVERIFY2(first >= 0 && first < age.result->width() / 4, qPrintable(QString::number(first)));
}

void TestAgeWindow::closing_data()
{
    QTest::addColumn<QString>("how");
    QTest::newRow("按钮1") << "button";
    QTest::newRow("Esc") << "escape";
    QTest::newRow("close box") << "close";
}

void TestAgeWindow::closing()
{
    QFETCH(QString, how);
    Age age;
    QVERIFY(age.complete());
    const int result = windowchecks::execAndClose(age.window, [&age, how] {
        if (how == QLatin1String("button"))
            Age::click(age.button);
        else if (how == QLatin1String("escape"))
            windowchecks::pressEscape(age.window);
        else
            age.window.close();
    });
    QVERIFY(result != -1);
    QVERIFY(!age.window.isVisible());
}

void TestAgeWindow::numberSurvivesReopening_data()
{
    QTest::addColumn<QString>("typed");
    QTest::newRow("3 before") << "3";
    QTest::newRow("never computed") << QString();
}

// A new window starts with empty boxes and the focus in the number box, so
// a radio button clicked first computes the trick from the empty box (0),
// whatever the previous window left.
void TestAgeWindow::numberSurvivesReopening()
{
    QFETCH(QString, typed);

    // The "never computed" row has a null string and skips the first window.
    if (!typed.isNull()) {
        Age first;
        QVERIFY(first.complete());
        QVERIFY(windowchecks::showActive(first.window));
        first.typeNumber(typed);
        Age::click(first.passed);
        QCOMPARE(AgeTrickNumber, 550);
        // Escape closes the first dialog, but AgeTrickNumber stays at 550.
        QTest::keyClick(first.passed, Qt::Key_Escape);
        QVERIFY(!first.window.isVisible());
    }

    Age second;
    QVERIFY(second.complete());
    QVERIFY(windowchecks::showActive(second.window));
    QVERIFY(second.number->text().isEmpty());
    QVERIFY(second.result->text().isEmpty());
    QVERIFY(!second.passed->isChecked() && !second.toCome->isChecked());
    // The focus may arrive only after the events from showing are processed, so the test waits for
    // it.
    QTRY_VERIFY(second.number->hasFocus());
    Age::click(second.passed);
    // 2004 is 250 + 1754, the trick of the empty box; the 550 left by the first window does not
    // show.
    QCOMPARE(second.result->text(), QStringLiteral("2004"));
    Age::click(second.toCome);
    QCOMPARE(second.result->text(), QStringLiteral("2003"));
}

// The window opens with the focus in the number box, so the first digit typed
// lands there; leaving it computes the trick as a click would.
void TestAgeWindow::typingWorksAtOnce()
{
    // A value no computation here produces, so a recompute from typing alone would show.
    AgeTrickNumber = 12345;
    Age age;
    QVERIFY(age.complete());
    QVERIFY(windowchecks::showActive(age.window));
    QTRY_COMPARE(QApplication::focusWidget(), age.number);
    QTest::keyClicks(QApplication::focusWidget(), QStringLiteral("3"));
    QCOMPARE(age.number->text(), QStringLiteral("3"));
    QCOMPARE(AgeTrickNumber, 12345);
    // Tab moves the focus to 单选框1, and leaving the box computes (6 + 5) × 50 = 550.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    QCOMPARE(QApplication::focusWidget(), age.passed);
    QCOMPARE(AgeTrickNumber, 550);
    // Space checks the focused radio button: 550 + 1754 = 2304.
    QTest::keyClick(age.passed, Qt::Key_Space);
    QCOMPARE(age.result->text(), QStringLiteral("2304"));
}

void TestAgeWindow::explanationLinesApart_data()
{
    QTest::addColumn<qreal>("scale");
    QTest::newRow("1x") << 1.0;
    QTest::newRow("1.5x") << 1.5;
    QTest::newRow("2x") << 2.0;
}

// The red explanation as a screen of that scale draws it: its lines stand
// apart, each with clear pixels above and below, and the last is not cut off.
void TestAgeWindow::explanationLinesApart()
{
    QFETCH(qreal, scale);

    AgeWindow window;
    auto *label = window.findChild<QLabel *>(QStringLiteral("标签4"));
    QVERIFY(label);
    window.ensurePolished();
    // The image is sized in device pixels: 344 by 64 at 1.5 gives 516 by 96. The device pixel
    // ratio lets render draw in the label's own coordinates.
    QImage picture((QSizeF(label->size()) * scale).toSize(), QImage::Format_ARGB32);
    picture.setDevicePixelRatio(scale);
    picture.fill(Qt::white);
    label->render(&picture);

    // Rows with red ink, in bands of touching rows.
    QList<std::pair<int, int>> bands; // first row, last row
    for (int y = 0; y < picture.height(); ++y) {
        bool ink = false;
        for (int x = 0; x < picture.width() && !ink; ++x) {
            const QRgb p = picture.pixel(x, y);
            // A pixel counts as red ink only when red is strong, green is low and red leads green
            // by more than 60. Pure red (255, 0) counts, while a pale edge such as (255, 200) does
            // not.
            ink = qRed(p) > 128 && qGreen(p) < 160 && qRed(p) - qGreen(p) > 60;
        }
        if (!ink)
            continue;
        // A row right after the last band's end extends that band; any other inked row starts a
        // new one.
        if (!bands.isEmpty() && bands.last().second == y - 1)
            bands.last().second = y;
        else
            bands.append({y, y});
    }
    QStringList shown;
    for (const auto &[first, last] : bands)
        shown << QStringLiteral("%1-%2").arg(first).arg(last);
    const QString where = shown.join(u' ');
    // The text needs three lines at least in its width; lines that touch
    // would show as one band twice as tall.
    QVERIFY2(bands.size() >= 3, qPrintable(where));
    // The tallest allowed band is one glyph plus a row: a 14-pixel font at 1.5 gives 21, so a band
    // over 22 rows means two lines touched.
    const int glyph = qCeil(label->font().pixelSize() * scale);
    for (const auto &[first, last] : bands)
        QVERIFY2(last - first + 1 <= glyph + 1, qPrintable(where));
    // A band reaching the image's last row means the last line runs into the edge and is cut off.
    QVERIFY2(bands.last().second < picture.height() - 1, qPrintable(where));
}

// QTEST_MAIN creates a QApplication, which these tests need to show windows.
QTEST_MAIN(TestAgeWindow)
#include "tst_agewindow.moc"
