#include "app/desktopservices.h"
#include "base/fonts.h"

#include <QApplication>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>
#include <QTimer>

class tst_DesktopServices : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { installFontSubstitutes(); }
    void boxKeepsLinesWhole_data();
    void boxKeepsLinesWhole();
};

void tst_DesktopServices::boxKeepsLinesWhole_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("lines");
    QTest::newRow("Start") << QStringLiteral(
        "移动你的鼠标到每个图像上面然后尽力点击图像，如果能点击的话，你就成功了！\r\n"
        "如果你的鼠标移动速度不够快，当然点击不到图像中的人物。\r\n"
        "实在做不到也不要紧，十分钟后系统会自动给出提示的，祝你好运！") << 3;
    QTest::newRow("Taunt") << QStringLiteral("怎么样，我老人家的身法够灵活吧！快认输吧……嘻嘻。") << 1;
    QTest::newRow("Real hint") << QStringLiteral("按住Alt键，然后去点击该按钮即可！^-^") << 1;
}

// Each line of a box's text shows as one line: QMessageBox wraps at a width
// of its own otherwise, and the Start box's first line broke in two.
void tst_DesktopServices::boxKeepsLinesWhole()
{
    QFETCH(QString, text);
    QFETCH(int, lines);
    DesktopServices services;
    QString seen;
    int shownLines = 0;
    bool checked = false;
    QTimer::singleShot(0, this, [&] {
        auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
        if (!box)
            return;
        QVERIFY(QTest::qWaitForWindowExposed(box));
        const auto *label = box->findChild<QLabel *>(QStringLiteral("qt_msgbox_label"));
        if (label) {
            seen = label->text();
            const QFontMetrics metrics(label->font());
            shownLines = label->contentsRect().height() / metrics.lineSpacing();
            for (const QString &line : seen.split(QLatin1Char('\n')))
                QVERIFY2(metrics.horizontalAdvance(line) <= label->contentsRect().width(), qPrintable(line));
            checked = true;
        }
        box->button(QMessageBox::Ok)->click();
    });
    QTimer::singleShot(5000, this, [] {
        if (QWidget *box = QApplication::activeModalWidget())
            box->close();
    });
    services.messageBox(nullptr, text, QStringLiteral("标题"));
    QVERIFY(checked);
    QCOMPARE(seen, QString(text).replace(QStringLiteral("\r\n"), QStringLiteral("\n")));
    QCOMPARE(shownLines, lines);
}

QTEST_MAIN(tst_DesktopServices)
#include "tst_desktopservices.moc"
