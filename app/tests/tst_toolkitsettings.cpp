/*
 * Checks that toolkitsettings::keepInMemory keeps Qt's file and colour dialogs from leaving any
 * file under the user's home. initTestCase points HOME and XDG_CONFIG_HOME into a fresh temporary
 * folder and then calls keepInMemory. Each case shows a dialog or writes QtProject settings, then
 * expects filesUnderHome to find nothing.
 */
#include "app/toolkitsettings.h"

#include <QColorDialog>
#include <QDir>
#include <QDirIterator>
#include <QFileDialog>
#include <QSettings>
#include <QTemporaryDir>
#include <QTest>

// Qt's dialogs write their state into the user's QtProject.conf when they
// go; the program writes nothing.
class tst_ToolkitSettings : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void dialogsWriteNothing();
    void customColoursLastTheRun();

private:
    QStringList filesUnderHome() const;

    QTemporaryDir m_home;
};

void tst_ToolkitSettings::initTestCase()
{
    QVERIFY(m_home.isValid());
    // Set before keepInMemory and before any settings are made, so a write that slipped through
    // would land in m_home and be listed.
    qputenv("HOME", QFile::encodeName(m_home.path()));
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(m_home.filePath(QStringLiteral(".config"))));
    toolkitsettings::keepInMemory();
}

QStringList tst_ToolkitSettings::filesUnderHome() const
{
    QStringList found;
    QDirIterator it(m_home.path(), QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                    QDirIterator::Subdirectories);
    while (it.hasNext())
        found << it.next();
    return found;
}

void tst_ToolkitSettings::dialogsWriteNothing()
{
    {
        QFileDialog dialog;
        dialog.setViewMode(QFileDialog::Detail);
        dialog.setDirectory(m_home.path());
        dialog.show();
        QVERIFY(QTest::qWaitForWindowExposed(&dialog));
        dialog.reject();
    } // saves its state as it goes
    {
        QSettings settings(QSettings::UserScope, QStringLiteral("QtProject"));
        settings.setValue(QStringLiteral("Qt/customColors/0"), 0xff0000u);
        settings.sync();
    }
    // Even an explicit sync must leave the temporary home empty.
    QCOMPARE(filesUnderHome(), QStringList());
    // Nor is anything read back as if it had been kept.
    const QSettings settings(QSettings::UserScope, QStringLiteral("QtProject"));
    QVERIFY(!settings.contains(QStringLiteral("FileDialog/viewMode")));
}

void tst_ToolkitSettings::customColoursLastTheRun()
{
    // The custom colour outlives the call through Qt's own store, with no file behind it.
    QColorDialog::setCustomColor(3, QColor(12, 34, 56));
    QColorDialog dialog;
    QCOMPARE(QColorDialog::customColor(3), QColor(12, 34, 56));
    QCOMPARE(filesUnderHome(), QStringList());
}

QTEST_MAIN(tst_ToolkitSettings)
#include "tst_toolkitsettings.moc"
