/*
 * Checks that qtchinese::install turns Qt's own dialog buttons, edit-box menu, file-type column
 * and calendar names into Simplified Chinese. It also checks that a folder without the toolkit's
 * translation brings exactly one warning, and that the program then keeps the toolkit's English.
 * Each case installs onto the application itself, and cleanup takes those translators away again,
 * so no case sees another's.
 */
#include "app/qtchinese.h"
#include "app/toolkitwords.h"

#include <QApplication>
#include <QDate>
#include <QDialogButtonBox>
#include <QFileIconProvider>
#include <QLineEdit>
#include <QLocale>
#include <QMenu>
#include <QMessageBox>
#include <QPushButton>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>
#include <QTranslator>

#include <memory>

namespace {

// Latin letters other than an access key's "(&X)" or "(X)".
bool hasLatinWords(QString text)
{
    // Strips a bracketed access key such as "(&O)" or "(O)" first, so "打开(&O)" counts as Chinese;
    // a bare "&O" or "Open" stays and is caught below.
    text.remove(QRegularExpression(QStringLiteral("\\(&?[A-Za-z]\\)")));
    return text.contains(QRegularExpression(QStringLiteral("[A-Za-z]")));
}

} // namespace

class tst_QtChinese : public QObject
{
    Q_OBJECT

private slots:
    void cleanup();
    void toolkitWordsInChinese();
    void editBoxMenuInChinese();
    void fileTypesInChinese();
    void calendarNamesInChinese_data();
    void calendarNamesInChinese();
    void missingTranslationsSaidOnce();
};

// Each case starts from the toolkit's own English and the C locale.
void tst_QtChinese::cleanup()
{
    // Each translator parented directly on the application is unhooked from it, detached and then
    // deleted by the unique_ptr at the end of its iteration.
    const auto translators = qApp->findChildren<QTranslator *>(Qt::FindDirectChildrenOnly);
    for (QTranslator *translator : translators) {
        QCoreApplication::removeTranslator(translator);
        translator->setParent(nullptr);
        std::unique_ptr<QTranslator> gone(translator);
    }
    // calendarNamesInChinese reads Chinese names from the default QLocale() after install, so the
    // default goes back to C before the next case.
    QLocale::setDefault(QLocale::c());
}

void tst_QtChinese::toolkitWordsInChinese()
{
    QVERIFY(qtchinese::install(qApp));
    QMessageBox box(QMessageBox::Information, QStringLiteral("操作说明："), QStringLiteral("文字"),
                    QMessageBox::Ok);
    QCOMPARE(box.button(QMessageBox::Ok)->text(), QStringLiteral("确定"));
    QDialogButtonBox buttons(QDialogButtonBox::Open | QDialogButtonBox::Cancel);
    // Only Latin words are rejected, so an access key after the Chinese passes; the message shows
    // the text actually read.
    QVERIFY2(!hasLatinWords(buttons.button(QDialogButtonBox::Open)->text()),
             qPrintable(buttons.button(QDialogButtonBox::Open)->text()));
    QCOMPARE(buttons.button(QDialogButtonBox::Cancel)->text(), QStringLiteral("取消"));
}

void tst_QtChinese::editBoxMenuInChinese()
{
    QVERIFY(qtchinese::install(qApp));
    QLineEdit edit;
    edit.setText(QStringLiteral("12"));
    const std::unique_ptr<QMenu> menu(edit.createStandardContextMenu());
    int entries = 0;
    const auto actions = menu->actions();
    for (const QAction *action : actions) {
        if (action->isSeparator())
            continue;
        ++entries;
        // The key after the tab reads Ctrl+Z and the like, as everywhere.
        const QString words = action->text().section(QLatin1Char('\t'), 0, 0);
        QVERIFY2(!hasLatinWords(words), qPrintable(action->text()));
    }
    // At least six of the seven listed entries must be there; separators are not counted.
    QVERIFY(entries >= 6); // undo, redo, cut, copy, paste, delete, select all
}

// The file dialog's type column: Qt's own translation has no "Folder".
void tst_QtChinese::fileTypesInChinese()
{
    QVERIFY(qtchinese::install(qApp));
    const QTemporaryDir folder;
    // A real folder makes the provider give its folder type, which comes from ToolkitWords' table.
    QCOMPARE(QFileIconProvider().type(QFileInfo(folder.path())), QStringLiteral("文件夹"));
}

void tst_QtChinese::calendarNamesInChinese_data()
{
    QTest::addColumn<int>("month");
    QTest::addColumn<QString>("name");
    QTest::newRow("January") << 1 << QStringLiteral("一月");
    QTest::newRow("December") << 12 << QStringLiteral("十二月");
}

// The month and day names come with the locale, translations or not.
void tst_QtChinese::calendarNamesInChinese()
{
    QFETCH(int, month);
    QFETCH(QString, name);
    const QTemporaryDir empty;
    // The empty folder holds no qtbase_zh_CN, so this warning must appear and is then not
    // reported; install's result is not checked.
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("qtbase_zh_CN")));
    qtchinese::install(qApp, empty.path());
    // These names come from QLocale's own data, so they hold with no translation loaded.
    QCOMPARE(QLocale().standaloneMonthName(month), name);
    QCOMPARE(QLocale().dayName(1, QLocale::ShortFormat), QStringLiteral("周一"));
    QCOMPARE(QLocale().dayName(7, QLocale::ShortFormat), QStringLiteral("周日"));
}

void tst_QtChinese::missingTranslationsSaidOnce()
{
    const QTemporaryDir empty;
    // The warning must name qtbase_zh_CN, the folder (escaped, since a path may hold regex
    // characters) and qt6-translations-l10n. ignoreMessage absorbs one warning, and failOnWarning
    // with "." fails the case on any other, such as a second report.
    QTest::ignoreMessage(QtWarningMsg,
                         QRegularExpression(QStringLiteral("qtbase_zh_CN.*%1.*qt6-translations-l10n")
                                                .arg(QRegularExpression::escape(empty.path()))));
    QTest::failOnWarning(QRegularExpression(QStringLiteral(".")));
    QVERIFY(!qtchinese::install(qApp, empty.path()));
    // The program's own few words only.
    const auto translators = qApp->findChildren<QTranslator *>();
    QCOMPARE(translators.size(), 1);
    QVERIFY(dynamic_cast<ToolkitWords *>(translators.constFirst()));
    // The program runs on with the toolkit's English.
    QMessageBox box(QMessageBox::Information, QString(), QString(), QMessageBox::Ok);
    QCOMPARE(box.button(QMessageBox::Ok)->text(), QStringLiteral("OK"));
}

QTEST_MAIN(tst_QtChinese)
#include "tst_qtchinese.moc"
