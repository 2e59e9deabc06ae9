#include "base/fonts.h"
#include "game/gamearea.h"
#include "tests/support/fakeservices.h"

#include <QApplication>
#include <QCheckBox>
#include <QEventLoop>
#include <QFile>
#include <QGroupBox>
#include <QMainWindow>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include <functional>
#include <utility>

#include <unistd.h>

#if defined(__SANITIZE_ADDRESS__)
// The sanitizer runtime's own (GCC ships no header for it).
extern "C" size_t __sanitizer_get_current_allocated_bytes();
#endif

namespace {

constexpr int Day = 24 * 60 * 60;
constexpr qint64 MiB = 1024 * 1024;

#if defined(__SANITIZE_ADDRESS__)
// Under the address sanitizer freed memory waits in a quarantine of up to
// 256 MiB before it is reused, so resident memory grows whatever the program
// keeps; the sanitizer's count of live heap bytes shows what it keeps.
qint64 residentBytes()
{
    return qint64(__sanitizer_get_current_allocated_bytes());
}
#else
qint64 residentBytes()
{
    QFile statm(QStringLiteral("/proc/self/statm"));
    if (!statm.open(QIODevice::ReadOnly))
        return -1;
    const QList<QByteArray> fields = statm.readAll().split(' ');
    return fields.size() > 1 ? fields[1].toLongLong() * sysconf(_SC_PAGESIZE) : -1;
}
#endif

// Hidden ones too: a box that is closed but never freed counts.
int topLevelWidgets()
{
    return int(QApplication::topLevelWidgets().size());
}

// Boxes as a person who has walked away leaves them: while `away`, each is a
// real message box in its own nested event loop that stays open until
// closeAll(); otherwise it is dismissed at once.
class AwayServices : public FakeServices
{
public:
    void messageBox(QWidget *parent, const QString &text, const QString &title) override
    {
        FakeServices::messageBox(parent, text, title);
        if (!away)
            return;
        nestedInItself = nestedInItself || openTitles.contains(title);
        QMessageBox box(QMessageBox::Information, title, text, QMessageBox::Ok, parent);
        open.append(&box);
        openTitles.append(title);
        deepest = qMax(deepest, int(open.size()));
        box.exec();
        open.removeOne(&box);
        openTitles.removeOne(title);
    }

    void closeAll()
    {
        away = false;
        for (QMessageBox *box : std::as_const(open))
            box->done(QMessageBox::Ok);
    }

    bool away = false;
    QList<QMessageBox *> open;
    QStringList openTitles;
    int deepest = 0;
    bool nestedInItself = false;
};

} // namespace

// The game started and left alone for a day, its timers driven fast and every
// box it shows left open.
class tst_LongRun : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void dayAlone();
};

void tst_LongRun::initTestCase()
{
    installFontSubstitutes();
}

void tst_LongRun::dayAlone()
{
    AwayServices services;
    QMainWindow window;
    auto *area = new GameArea(services, &window);
    window.setCentralWidget(area);
    window.resize(800, 600);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    area->loadSprites();
    auto control = [area](const char *name) { return area->findChild<QWidget *>(QString::fromUtf8(name)); };
    auto timer = [area](const char *name) { return area->findChild<QTimer *>(QString::fromUtf8(name)); };
    auto *reselectButton = qobject_cast<QPushButton *>(control("按钮2"));
    QVERIFY(reselectButton && control("分组框1") && control("按钮3"));

    // The player shows all three sprites, starts, waits for the help offer and
    // chases the help button once, which arms the real hint for good; then
    // re-selects and starts again, so that all three timers run, and walks away.
    for (const char *box : {"选择框1", "选择框2", "选择框3"})
        QTest::mouseClick(qobject_cast<QCheckBox *>(control(box)), Qt::LeftButton);
    QTest::mouseClick(qobject_cast<QPushButton *>(control("按钮1")), Qt::LeftButton);
    area->offerHelp();
    QVERIFY(control("按钮3")->isVisible());
    area->chase(0);
    QTest::mouseClick(reselectButton, Qt::LeftButton);
    QTest::mouseClick(qobject_cast<QPushButton *>(control("按钮1")), Qt::LeftButton);
    struct Handler { QTimer *timer; void (GameArea::*run)(); };
    const Handler handlers[] = {
        {timer("时钟2"), &GameArea::taunt},
        {timer("时钟1"), &GameArea::offerHelp},
        {timer("时钟3"), &GameArea::realHint},
    };
    for (const Handler &h : handlers) {
        QVERIFY(h.timer);
        QVERIFY2(h.timer->isActive(), qPrintable(h.timer->objectName()));
    }
    const int widgetsBefore = topLevelWidgets();
    services.away = true;

    // One simulated second per turn of the event loop. Each handler due runs
    // as its own queued call, as its timer's event would, so a box left open
    // by one does not hold up the others.
    int now = 0;
    qint64 baseline = -1;
    qint64 mostResident = 0;
    int mostWidgets = 0;
    QEventLoop day;
    std::function<void()> second = [&] {
        if (++now > Day) {
            services.closeAll();
            day.quit();
            return;
        }
        QMetaObject::invokeMethod(area, second, Qt::QueuedConnection);
        for (const Handler &h : handlers) {
            if (h.timer->isActive() && now % (h.timer->interval() / 1000) == 0)
                QMetaObject::invokeMethod(area, h.run, Qt::QueuedConnection);
        }
        if (now % 3600 == 0) {
            const qint64 resident = residentBytes();
            if (baseline < 0)
                baseline = resident; // after the first hour every box that stays is open
            mostResident = qMax(mostResident, resident);
            mostWidgets = qMax(mostWidgets, topLevelWidgets());
        }
    };
    QMetaObject::invokeMethod(area, second, Qt::QueuedConnection);
    day.exec();
    QTRY_VERIFY(services.open.isEmpty());

    QVERIFY(!services.nestedInItself);
    // One box per timer handler at most, and all three were open at once:
    // the timers kept firing while boxes stood open.
    QCOMPARE(services.deepest, 3);
    QVERIFY2(mostWidgets <= widgetsBefore + 3,
             qPrintable(QStringLiteral("%1 top-level widgets, %2 before").arg(mostWidgets).arg(widgetsBefore)));
    QVERIFY(baseline > 0);
    QVERIFY2(mostResident - baseline < 20 * MiB,
             qPrintable(QStringLiteral("resident memory grew by %1 MiB").arg((mostResident - baseline) / MiB)));
    QTRY_COMPARE(topLevelWidgets(), widgetsBefore);

    // It still answers the player.
    QVERIFY(reselectButton->isVisible());
    QTest::mouseClick(reselectButton, Qt::LeftButton);
    QVERIFY(control("分组框1")->isVisible());
    QVERIFY(!reselectButton->isVisible());
}

QTEST_MAIN(tst_LongRun)
#include "tst_longrun.moc"
