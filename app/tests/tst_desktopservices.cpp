#include "app/desktopservices.h"
#include "base/fonts.h"

#include <QApplication>
#include <QFileDialog>
#include <QTemporaryDir>
#include <QLabel>
#include <QLineEdit>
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
    void cancelKeepsTheNameChosenLast();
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

// A cancelled dialog hands back the name chosen last, so the picture the
// player had stays; before any choice it hands back the empty name.
void tst_DesktopServices::cancelKeepsTheNameChosenLast()
{
    QTemporaryDir folder;
    const QString picture = folder.filePath(QStringLiteral("图.gif"));
    QFile file(picture);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.close();
    QWidget parent;
    DesktopServices services;

    // What the person does in each opening: choose the picture, or cancel.
    const auto open = [&](bool choose) {
        // The dialog is the parent's child while it is open.
        QTimer person;
        person.setInterval(20);
        connect(&person, &QTimer::timeout, this, [&, choose] {
            auto *dialog = parent.findChild<QFileDialog *>();
            if (!dialog || !dialog->isVisible())
                return;
            person.stop();
            if (choose) {
                // Typed into its name box and confirmed.
                auto *name = dialog->findChild<QLineEdit *>(QStringLiteral("fileNameEdit"));
                QVERIFY(name);
                name->setText(picture);
                QMetaObject::invokeMethod(dialog, "accept");
            } else {
                dialog->reject();
            }
        });
        person.start();
        return services.openFileName(&parent, QStringLiteral("GIF文件(*.gif)"));
    };
    QCOMPARE(open(false), QString());
    QCOMPARE(open(true), picture);
    QCOMPARE(open(false), picture);
    QCOMPARE(open(false), picture);
}

QTEST_MAIN(tst_DesktopServices)
#include "tst_desktopservices.moc"
