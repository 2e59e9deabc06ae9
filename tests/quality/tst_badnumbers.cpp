#include "base/fonts.h"
#include "tools/agetrick.h"
#include "tools/agewindow.h"
#include "tools/relation.h"
#include "tools/relationwindow.h"
#include "tools/tests/windowchecks.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>

namespace {

// How the text gets into the box: typed key by key, inserted as a whole (as
// an input method commits it) or pasted from the clipboard.
enum class Entry { Keys, Insert, Paste };

void enter(QLineEdit *edit, const QString &text, Entry how)
{
    QTest::mouseClick(edit, Qt::LeftButton);
    edit->selectAll();
    edit->del();
    switch (how) {
    case Entry::Keys:
        QTest::keyClicks(edit, text);
        break;
    case Entry::Insert:
        edit->insert(text);
        break;
    case Entry::Paste:
        QGuiApplication::clipboard()->setText(text);
        edit->paste();
        break;
    }
    QCOMPARE(edit->text(), text); // line breaks too, though a single line shows them as spaces
}

template <typename T>
T *control(QWidget &window, const char *name)
{
    return window.findChild<T *>(QString::fromUtf8(name));
}

// Bad texts for the number boxes, each with what the two windows make of it:
// the verdict against 3 and the number 单选框1 ("是") shows.
void addBadTexts()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<Entry>("how");
    QTest::addColumn<int>("index");
    QTest::addColumn<QString>("verdict");
    QTest::addColumn<QString>("shown");

    // No number reads as 0: |0 - 3| is 3, and (0 * 2 + 5) * 50 + 1754 is 2004.
    const QString three = QStringLiteral("知心朋友！");
    // An infinite difference, or one that is no number, gives index 0, and an
    // infinite trick number gives 0 too: 1754.
    const QString zero = QStringLiteral("亲密无间！");
    // 12 against 3 is 9; (12 * 2 + 5) * 50 + 1754 is 3204.
    const QString nine = QStringLiteral("情投意合！");

    QTest::newRow("empty") << QString() << Entry::Keys << 3 << three << "2004";
    QTest::newRow("spaces") << QStringLiteral("   ") << Entry::Keys << 3 << three << "2004";
    QTest::newRow("abc") << QStringLiteral("abc") << Entry::Keys << 3 << three << "2004";
    QTest::newRow("1e400") << QStringLiteral("1e400") << Entry::Keys << 0 << zero << "1754";
    QTest::newRow("-1e400") << QStringLiteral("-1e400") << Entry::Keys << 0 << zero << "1754";
    QTest::newRow("nan") << QStringLiteral("nan") << Entry::Keys << 3 << three << "2004";
    QTest::newRow("inf") << QStringLiteral("inf") << Entry::Keys << 3 << three << "2004";
    QTest::newRow("10,000 digits") << QString(10000, QLatin1Char('7')) << Entry::Insert << 0 << zero << "1754";
    QTest::newRow("full-width 12") << QStringLiteral("１２") << Entry::Insert << 9 << nine << "3204";
    // A single-line box keeps the line break; the number ends there.
    QTest::newRow("pasted 12 LF 34") << QStringLiteral("12\n34") << Entry::Paste << 9 << nine << "3204";
    QTest::newRow("pasted CR LF 12 CR LF") << QStringLiteral("\r\n12\r\n") << Entry::Paste << 9 << nine << "3204";
}

} // namespace

Q_DECLARE_METATYPE(Entry)

// Whatever lands in the number boxes, each window gives a defined result and
// keeps working.
class tst_BadNumbers : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void relation_data();
    void relation();
    void age_data();
    void age();
};

void tst_BadNumbers::initTestCase()
{
    installFontSubstitutes();
}

void tst_BadNumbers::relation_data()
{
    addBadTexts();
}

// The bad text in either box against 3 in the other: the same verdict.
void tst_BadNumbers::relation()
{
    QFETCH(QString, text);
    QFETCH(Entry, how);
    QFETCH(int, index);
    QFETCH(QString, verdict);

    RelationWindow window;
    auto *mine = control<QLineEdit>(window, "编辑框1");
    auto *theirs = control<QLineEdit>(window, "编辑框2");
    auto *label = control<QLabel>(window, "标签5");
    auto *button = control<QPushButton>(window, "按钮1");
    QVERIFY(mine && theirs && label && button);
    QVERIFY(windowchecks::showActive(window));

    for (QLineEdit *bad : {mine, theirs}) {
        QLineEdit *other = bad == mine ? theirs : mine;
        RelationIndex = -7;
        label->clear();
        enter(bad, text, how);
        enter(other, QStringLiteral("3"), Entry::Keys);
        QTest::mouseClick(button, Qt::LeftButton);
        QCOMPARE(RelationIndex, index);
        QCOMPARE(label->text(), verdict);
    }

    // Still working: a sound pair gives its own verdict.
    enter(mine, QStringLiteral("28"), Entry::Keys);
    enter(theirs, QStringLiteral("4"), Entry::Keys);
    QTest::mouseClick(button, Qt::LeftButton);
    QCOMPARE(label->text(), QStringLiteral("相伴终生！"));
    QVERIFY(window.isVisible());
}

void tst_BadNumbers::age_data()
{
    addBadTexts();
}

void tst_BadNumbers::age()
{
    QFETCH(QString, text);
    QFETCH(Entry, how);
    QFETCH(QString, shown);

    AgeWindow window;
    auto *number = control<QLineEdit>(window, "编辑框1");
    auto *passed = control<QRadioButton>(window, "单选框1");
    auto *result = control<QLineEdit>(window, "编辑框2");
    QVERIFY(number && passed && result);
    QVERIFY(windowchecks::showActive(window));

    AgeTrickNumber = 12345; // shows as 14099 unless leaving the box recomputes it
    enter(number, text, how);
    QTest::mouseClick(passed, Qt::LeftButton);
    QCOMPARE(result->text(), shown);

    enter(number, QStringLiteral("3"), Entry::Keys);
    QTest::mouseClick(passed, Qt::LeftButton);
    QCOMPARE(result->text(), QStringLiteral("2304"));
    QVERIFY(window.isVisible());
}

QTEST_MAIN(tst_BadNumbers)
#include "tst_badnumbers.moc"
