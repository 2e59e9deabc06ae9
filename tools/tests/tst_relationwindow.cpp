/*
 * Drives the relation dialog the way a user would: it types into the two line edits, clicks the
 * button, and checks the verdict label and the global RelationIndex. The Relation helper finds the
 * controls by object name, so renaming a control breaks every test that uses it. complete() guards
 * against a missing control before any pointer is used. RelationIndex lives outside the window; it
 * is reset to 0 before each test and is expected to survive closing and reopening. Layout, fonts,
 * accessibility, keyboard behaviour and closing are checked against fixed values.
 */
#include "base/convert.h"
#include "base/fonts.h"
#include "tools/relation.h"
#include "tools/relationwindow.h"
#include "tools/tests/windowchecks.h"

#include <QAccessible>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

#include <limits>

namespace {

// The window with its controls found by their names.
struct Relation
{
    // Declared first because members initialise in declaration order, so the findChild lookups
    // below run only after the window and its controls exist.
    RelationWindow window;
    QLineEdit *mine = window.findChild<QLineEdit *>(QStringLiteral("编辑框1"));
    QLineEdit *theirs = window.findChild<QLineEdit *>(QStringLiteral("编辑框2"));
    QLabel *verdict = window.findChild<QLabel *>(QStringLiteral("标签5"));
    QPushButton *button = window.findChild<QPushButton *>(QStringLiteral("按钮1"));

    // findChild returns null for a missing name, so each test checks this before touching the
    // pointers.
    bool complete() const { return mine && theirs && verdict && button; }

    // Clicks to focus the box, then selects everything so the typed text replaces what was there
    // instead of being appended.
    void enter(QLineEdit *edit, const QString &text)
    {
        QTest::mouseClick(edit, Qt::LeftButton);
        edit->selectAll();
        QTest::keyClicks(edit, text);
    }

    void ask(const QString &a, const QString &b)
    {
        enter(mine, a);
        enter(theirs, b);
        QTest::mouseClick(button, Qt::LeftButton);
    }
};

} // namespace

class TestRelationWindow : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void frame();
    void controls_data();
    void controls();
    void fontsAndColours();
    void verdict_data();
    void verdict();
    void indexOutsideTableKeepsVerdict();
    void verdictAnnounced();
    void enterDoesNothing();
    void closing_data();
    void closing();
    void reopeningStartsEmptyAndKeepsIndex();
};

void TestRelationWindow::initTestCase()
{
    installFontSubstitutes();
}

void TestRelationWindow::init()
{
    // RelationIndex is global and outlives each window, so it is reset here to keep one test's
    // result from leaking into the next.
    RelationIndex = 0;
}

void TestRelationWindow::frame()
{
    RelationWindow window;
    // 380×250 is the outer size with the frame included, not the client area.
    windowchecks::checkFrame(window, QStringLiteral("神奇测试——你和他的关系"), QSize(380, 250));
}

void TestRelationWindow::controls_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QByteArray>("kind");
    QTest::addColumn<QString>("parent");
    QTest::addColumn<QRect>("geometry");
    QTest::addColumn<QString>("text");

    // Parents are compared by object name: 标签6 and 标签5 sit inside the group box, and the rest sit
    // directly on the window.
    const QString window = QStringLiteral("RelationWindow");
    const QString group = QStringLiteral("分组框1");
    QTest::newRow("标签1") << "标签1" << QByteArray("QLabel") << window << QRect(24, 24, 176, 16)
                           << "请输入您的名字的总笔画数：";
    QTest::newRow("编辑框1") << "编辑框1" << QByteArray("QLineEdit") << window << QRect(208, 24, 120, 24) << "";
    QTest::newRow("标签3") << "标签3" << QByteArray("QLabel") << window << QRect(336, 24, 24, 24) << "笔";
    QTest::newRow("标签2") << "标签2" << QByteArray("QLabel") << window << QRect(24, 56, 184, 24)
                           << "请输入他（她）名字的总笔画数：";
    QTest::newRow("编辑框2") << "编辑框2" << QByteArray("QLineEdit") << window << QRect(208, 56, 120, 24) << "";
    QTest::newRow("标签4") << "标签4" << QByteArray("QLabel") << window << QRect(336, 56, 24, 24) << "笔";
    QTest::newRow("分组框1") << "分组框1" << QByteArray("QGroupBox") << window << QRect(16, 96, 344, 80) << "";
    QTest::newRow("标签6") << "标签6" << QByteArray("QLabel") << group << QRect(16, 0, 80, 16) << "您和他（她）：";
    // The class name is compared exactly, so the verdict label must stay an AnnouncedLabel and not
    // become a plain QLabel.
    QTest::newRow("标签5") << "标签5" << QByteArray("AnnouncedLabel") << group << QRect(24, 24, 312, 40) << "";
    QTest::newRow("按钮1") << "按钮1" << QByteArray("QPushButton") << window << QRect(40, 192, 296, 24)
                           << "点击本按钮显示您和他（她）的关系……";
}

void TestRelationWindow::controls()
{
    QFETCH(QString, name);
    QFETCH(QByteArray, kind);
    QFETCH(QString, parent);
    QFETCH(QRect, geometry);
    QFETCH(QString, text);

    RelationWindow window;
    QWidget *control = window.findChild<QWidget *>(name);
    QVERIFY(control);
    QCOMPARE(control->metaObject()->className(), kind);
    QCOMPARE(control->parentWidget()->objectName(), parent);
    QCOMPARE(control->geometry(), geometry);
    // A group box has no text property; its caption is its title.
    const QByteArray textProperty = kind == "QGroupBox" ? "title" : "text";
    QCOMPARE(control->property(textProperty).toString(), text);
    QVERIFY(control->isEnabled());
    // isHidden is used rather than isVisible, since the window is never shown here.
    QVERIFY(!control->isHidden());
}

void TestRelationWindow::fontsAndColours()
{
    Relation relation;
    QVERIFY(relation.complete());
    QVERIFY(windowchecks::showActive(relation.window));
    for (QLineEdit *edit : {relation.mine, relation.theirs}) {
        QCOMPARE(edit->font().family(), QStringLiteral("宋体"));
        QCOMPARE(edit->font().pixelSize(), 21);
        QCOMPARE(edit->font().weight(), QFont::Normal);
        QCOMPARE(edit->palette().color(QPalette::Text), QColor(Qt::black));
        QCOMPARE(edit->palette().color(QPalette::Base), QColor(Qt::white));
        QVERIFY(edit->hasFrame());
        // The boxes must accept text of any length.
        QVERIFY(edit->maxLength() >= std::numeric_limits<int>::max());
    }
    // The value is in blue-green-red order, so the low byte 0xFF is the red component.
    const QColor red = convert::fromBgr(0x0000FF);
    QCOMPARE(relation.verdict->font().family(), QStringLiteral("楷体_GB2312"));
    QCOMPARE(relation.verdict->font().pixelSize(), 32);
    QCOMPARE(relation.verdict->font().weight(), QFont::Bold);
    QCOMPARE(relation.verdict->palette().color(QPalette::WindowText), red);
    // Only the horizontal bits are compared; the vertical alignment is free.
    QCOMPARE(relation.verdict->alignment() & Qt::AlignHorizontal_Mask, Qt::AlignHCenter);
    const auto *heading = relation.window.findChild<QLabel *>(QStringLiteral("标签6"));
    QVERIFY(heading);
    QCOMPARE(heading->palette().color(QPalette::WindowText), red);
    // It covers the group box's top line, as a title would.
    QVERIFY(heading->autoFillBackground());
}

void TestRelationWindow::verdict_data()
{
    QTest::addColumn<QString>("mine");
    QTest::addColumn<QString>("theirs");
    QTest::addColumn<QString>("verdict");
    QTest::addColumn<int>("index");

    QTest::newRow("12 and 15") << "12" << "15" << "知心朋友！" << 3;
    QTest::newRow("15 and 12") << "15" << "12" << "知心朋友！" << 3;
    QTest::newRow("equal") << "9" << "9" << "亲密无间！" << 0;
    QTest::newRow("difference 4") << "20" << "16" << "心上人！" << 4;
    QTest::newRow("difference 25") << "1" << "26" << "恨你又爱你！" << 25;
    QTest::newRow("10.9 cut") << "10.9" << "0" << "关系马虎！" << 10;
    QTest::newRow("2^32 + 3") << "4294967299" << "0" << "知心朋友！" << 3;
    // 2^63 gives index 0, so the verdict for equal counts appears.
    QTest::newRow("2^63") << "9223372036854775808" << "0" << "亲密无间！" << 0;
    // Empty boxes read as 0 and 0.
    QTest::newRow("boxes left empty") << "" << "" << "亲密无间！" << 0;
}

void TestRelationWindow::verdict()
{
    QFETCH(QString, mine);
    QFETCH(QString, theirs);
    QFETCH(QString, verdict);
    QFETCH(int, index);

    Relation relation;
    QVERIFY(relation.complete());
    QVERIFY(windowchecks::showActive(relation.window));
    // −7 is an index no row expects, so the compare proves the click wrote RelationIndex.
    RelationIndex = -7;
    relation.ask(mine, theirs);
    QCOMPARE(relation.verdict->text(), verdict);
    QCOMPARE(RelationIndex, index);
}

// An index outside 0–25 is still stored in RelationIndex, but the label keeps what it showed
// before: empty on a fresh window, and later the last valid verdict.
void TestRelationWindow::indexOutsideTableKeepsVerdict()
{
    Relation relation;
    QVERIFY(relation.complete());
    QVERIFY(windowchecks::showActive(relation.window));

    relation.ask(QStringLiteral("0"), QStringLiteral("26"));
    QCOMPARE(RelationIndex, 26);
    QVERIFY(relation.verdict->text().isEmpty());

    relation.ask(QStringLiteral("12"), QStringLiteral("15"));
    QCOMPARE(relation.verdict->text(), QStringLiteral("知心朋友！"));

    relation.ask(QStringLiteral("2147483647"), QStringLiteral("0"));
    QCOMPARE(RelationIndex, std::numeric_limits<std::int32_t>::max());
    QCOMPARE(relation.verdict->text(), QStringLiteral("知心朋友！"));

    // 2^31 wraps to the most negative int32, which is still outside the table, so the previous
    // text stays.
    relation.ask(QStringLiteral("2147483648"), QStringLiteral("0"));
    QCOMPARE(RelationIndex, std::numeric_limits<std::int32_t>::min());
    QCOMPARE(relation.verdict->text(), QStringLiteral("知心朋友！"));
}

// A screen reader reads the verdict as a text (the bus sends its changes,
// which the end-to-end test hears).
void TestRelationWindow::verdictAnnounced()
{
    Relation relation;
    QVERIFY(relation.complete());
    QVERIFY(windowchecks::showActive(relation.window));
    relation.ask(QStringLiteral("12"), QStringLiteral("15"));
    // The verdict must reach assistive technology both as the accessible name and through the text
    // interface. The second ask checks that the same interface reports the new text.
    QAccessibleInterface *verdict = QAccessible::queryAccessibleInterface(relation.verdict);
    QVERIFY(verdict && verdict->textInterface());
    QCOMPARE(verdict->text(QAccessible::Name), QStringLiteral("知心朋友！"));
    QAccessibleTextInterface *text = verdict->textInterface();
    QCOMPARE(text->text(0, text->characterCount()), QStringLiteral("知心朋友！"));
    relation.ask(QStringLiteral("4"), QStringLiteral("0"));
    QCOMPARE(text->text(0, text->characterCount()), QStringLiteral("心上人！"));
}

void TestRelationWindow::enterDoesNothing()
{
    Relation relation;
    QVERIFY(relation.complete());
    QVERIFY(windowchecks::showActive(relation.window));
    // The button is neither default nor auto-default, so Return and keypad Enter in a box must not
    // press it. RelationIndex staying −7 proves nothing was computed, and focus and visibility
    // show the dialog did not close.
    QVERIFY(!relation.button->autoDefault());
    QVERIFY(!relation.button->isDefault());
    RelationIndex = -7;
    relation.enter(relation.mine, QStringLiteral("12"));
    relation.enter(relation.theirs, QStringLiteral("15"));
    QTest::keyClick(relation.theirs, Qt::Key_Return);
    QTest::keyClick(relation.theirs, Qt::Key_Enter, Qt::KeypadModifier);
    QVERIFY(relation.window.isVisible());
    QVERIFY(relation.theirs->hasFocus());
    QVERIFY(relation.verdict->text().isEmpty());
    QCOMPARE(RelationIndex, -7);
}

void TestRelationWindow::closing_data()
{
    // Esc is sent to the focused widget; the other row calls close() as the close box would.
    QTest::addColumn<bool>("escape");
    QTest::newRow("Esc") << true;
    QTest::newRow("close box") << false;
}

void TestRelationWindow::closing()
{
    QFETCH(bool, escape);
    RelationWindow window;
    windowchecks::checkClosing(window, escape);
}

// 28 − 4 = 24 shows a verdict, while 40 − 4 = 36 lies outside the table and only sets
// RelationIndex. The inner block destroys the first window before the second is built, so 36 must
// survive both, while the new window starts with empty boxes and an empty label.
void TestRelationWindow::reopeningStartsEmptyAndKeepsIndex()
{
    {
        Relation first;
        QVERIFY(first.complete());
        QVERIFY(windowchecks::showActive(first.window));
        first.ask(QStringLiteral("28"), QStringLiteral("4"));
        QCOMPARE(first.verdict->text(), QStringLiteral("相伴终生！"));
        first.ask(QStringLiteral("40"), QStringLiteral("4"));
        QTest::keyClick(first.theirs, Qt::Key_Escape);
        QVERIFY(!first.window.isVisible());
    }
    QCOMPARE(RelationIndex, 36);

    Relation second;
    QVERIFY(second.complete());
    QVERIFY(windowchecks::showActive(second.window));
    QVERIFY(second.mine->text().isEmpty());
    QVERIFY(second.theirs->text().isEmpty());
    QVERIFY(second.verdict->text().isEmpty());
    QCOMPARE(RelationIndex, 36);
}

// Widgets need a QApplication, unlike the plain-function tests.
QTEST_MAIN(TestRelationWindow)
#include "tst_relationwindow.moc"
