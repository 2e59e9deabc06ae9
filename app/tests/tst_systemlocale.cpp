#include "app/qtchinese.h"

#include <QApplication>
#include <QDateTime>
#include <QLocale>
#include <QRegularExpression>
#include <QTest>

// The toolkit formats sizes and dates with the system locale, not the
// program's default one: under C.UTF-8 the file dialog read "13 bytes" and
// "14 Dec 03:26:27". Runs in a process of its own, since the system locale
// is read once.
class tst_SystemLocale : public QObject
{
    Q_OBJECT

private slots:
    void environmentLeftAsItWas();
    void sizesAndDatesInChinese_data();
    void sizesAndDatesInChinese();
};

void tst_SystemLocale::environmentLeftAsItWas()
{
    // Programs started later (the mail handler) see the system's own language.
    QVERIFY(!qEnvironmentVariableIsSet("LC_ALL"));
    QCOMPARE(qgetenv("LANG"), QByteArray("C.UTF-8"));
    QCOMPARE(QLocale::system().language(), QLocale::Chinese);
}

void tst_SystemLocale::sizesAndDatesInChinese_data()
{
    QTest::addColumn<QString>("text");
    const QLocale system = QLocale::system();
    QTest::newRow("bytes") << system.formattedDataSize(13);
    QTest::newRow("kilobytes") << system.formattedDataSize(13 * 1024);
    QTest::newRow("date and time")
        << system.toString(QDateTime(QDate(2026, 12, 14), QTime(3, 26, 27)), QLocale::ShortFormat);
    QTest::newRow("month name") << system.toString(QDate(2026, 12, 14), QLocale::LongFormat);
}

void tst_SystemLocale::sizesAndDatesInChinese()
{
    QFETCH(QString, text);
    // Unit symbols (KiB, MiB) are the same in every language; words are not.
    QString words = text;
    words.remove(QRegularExpression(QStringLiteral("\\b[KMGTPE]iB\\b")));
    QVERIFY2(!words.contains(QRegularExpression(QStringLiteral("[A-Za-z]"))), qPrintable(text));
    QVERIFY2(!text.isEmpty(), "empty");
}

int main(int argc, char *argv[])
{
    // A system in another language.
    qputenv("LANG", "C.UTF-8");
    for (const char *variable : {"LC_ALL", "LC_NUMERIC", "LC_TIME", "LANGUAGE"})
        qunsetenv(variable);
    qtchinese::formatLikeChina();
    QApplication app(argc, argv);
    tst_SystemLocale test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_systemlocale.moc"
