/*
 * Tests ColourPicker on its own, without the game around it. One test drives the popup grid from
 * the keyboard and checks which standard colour, if any, it reports. Another opens the menu twice
 * and counts the swatches and menu items each time. A table checks the words the picker gives for
 * sample colours. The keyboard test sends its keys from a timer, because opening the menu blocks
 * until the menu closes.
 */
#include "game/colourpicker.h"

#include <QApplication>
#include <QColorDialog>
#include <QMenu>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <QWidgetAction>

class tst_ColourPicker : public QObject
{
    Q_OBJECT

private slots:
    void keyboardWalksTheGrid_data();
    void keyboardWalksTheGrid();
    void swatchesNamedInChinese();
    void colourWords_data();
    void colourWords();
};

// Expected indexes follow from the grid layout: a colour's index is its column times six plus its
// row. Right then Down reaches column 1, row 1, which is 1 × 6 + 1 = 7. Down twice reaches row 2
// of column 0, and Left from there stays put, so the index is 2.
void tst_ColourPicker::keyboardWalksTheGrid_data()
{
    QTest::addColumn<QList<int>>("keys");
    QTest::addColumn<int>("chosen"); // index of the standard colour, -1 for none

    // The grid has six rows; the standard colours run down its columns.
    QTest::newRow("Space on the first") << QList<int>{Qt::Key_Space} << 0;
    QTest::newRow("right, down, Space") << QList<int>{Qt::Key_Right, Qt::Key_Down, Qt::Key_Space} << 7;
    QTest::newRow("down twice, left at the edge stays") << QList<int>{Qt::Key_Down, Qt::Key_Down, Qt::Key_Left, Qt::Key_Space} << 2;
    QTest::newRow("Esc chooses nothing") << QList<int>{Qt::Key_Right, Qt::Key_Escape} << -1;
}

// The menu comes up with the keyboard in the grid: arrows walk it, Space
// (Enter, in the program) chooses, Esc leaves the colour as it was.
void tst_ColourPicker::keyboardWalksTheGrid()
{
    QFETCH(QList<int>, keys);
    QFETCH(int, chosen);

    QWidget window;
    auto *picker = new ColourPicker(&window);
    picker->setGeometry(10, 10, 72, 24);
    window.show();
    QVERIFY(QTest::qWaitForWindowActive(&window));
    picker->setFocus();
    QSignalSpy changed(picker, &ColourPicker::colourChanged);

    bool walked = false;
    // Runs 200 ms later, inside the menu's own event loop started by the Space below. If the menu
    // never shows, `walked` stays false and the test fails.
    QTimer::singleShot(200, this, [&] {
        auto *menu = picker->findChild<QMenu *>();
        if (!menu || !menu->isVisible())
            return;
        for (int key : keys) {
            // Each key goes to whatever holds focus after the previous key, because focus moves
            // between swatches.
            QWidget *focus = QApplication::focusWidget();
            if (!focus)
                return;
            QTest::keyClick(focus, Qt::Key(key));
        }
        walked = true;
        menu->close(); // in case the keys left it open
    });
    QTest::keyClick(picker, Qt::Key_Space); // returns once the menu has closed
    QVERIFY(walked);
    if (chosen < 0) {
        QCOMPARE(changed.count(), 0);
        // A picker built fresh has no colour yet, so Esc must leave it invalid.
        QVERIFY(!picker->currentColour().isValid());
    } else {
        QCOMPARE(changed.count(), 1);
        QCOMPARE(picker->currentColour(), QColorDialog::standardColor(chosen));
    }
}

// The grid is made as the menu first opens, once, above the menu's own item.
void tst_ColourPicker::swatchesNamedInChinese()
{
    ColourPicker picker;
    // Opening twice shows that a second popup adds neither swatches nor menu items.
    for (int opening = 1; opening <= 2; ++opening) {
        picker.menu()->popup(QPoint());
        const auto swatches = picker.findChildren<QToolButton *>(QRegularExpression(QStringLiteral("^swatch")));
        // 48 is the number of colours in QColorDialog's standard palette, one swatch each.
        QCOMPARE(swatches.size(), 48);
        // Each accessible name must be made only of characters in the CJK Unified Ideographs
        // block.
        const QRegularExpression chinese(QStringLiteral("^[\\x{4e00}-\\x{9fff}]+$"));
        for (const QToolButton *swatch : swatches)
            QVERIFY2(chinese.match(swatch->accessibleName()).hasMatch(), qPrintable(swatch->accessibleName()));
        const QList<QAction *> items = picker.menu()->actions();
        QCOMPARE(items.size(), 3);
        QVERIFY(qobject_cast<QWidgetAction *>(items[0]));
        QVERIFY(items[1]->isSeparator());
        QCOMPARE(items[2]->text(), QStringLiteral("其他颜色…"));
        picker.menu()->close();
    }
}

void tst_ColourPicker::colourWords_data()
{
    QTest::addColumn<QColor>("colour");
    QTest::addColumn<QString>("words");
    QTest::newRow("black") << QColor(0, 0, 0) << "黑色";
    QTest::newRow("white") << QColor(255, 255, 255) << "白色";
    QTest::newRow("dark grey") << QColor(64, 64, 64) << "深灰色";
    QTest::newRow("light grey") << QColor(192, 192, 192) << "浅灰色";
    QTest::newRow("red") << QColor(255, 0, 0) << "红色";
    QTest::newRow("dark red") << QColor(128, 0, 0) << "深红色";
    QTest::newRow("light blue") << QColor(0xaa, 0xaa, 0xff) << "浅蓝色";
    QTest::newRow("yellow") << QColor(255, 255, 0) << "黄色";
    QTest::newRow("green") << QColor(0, 255, 0) << "绿色";
    QTest::newRow("cyan") << QColor(0, 255, 255) << "青色";
    QTest::newRow("purple") << QColor(128, 0, 255) << "紫色";
    QTest::newRow("orange") << QColor(255, 128, 0) << "橙色";
    QTest::newRow("pink, the window's own") << QColor(255, 128, 192) << "浅紫红色";
    // Hue here is about 351 degrees (blue 40 against red 255), so hues near 360 still count as
    // red.
    QTest::newRow("red past 340 degrees") << QColor(255, 0, 40) << "红色";
}

void tst_ColourPicker::colourWords()
{
    QFETCH(QColor, colour);
    QFETCH(QString, words);
    QCOMPARE(ColourPicker::colourWords(colour), words);
}

QTEST_MAIN(tst_ColourPicker)
#include "tst_colourpicker.moc"
