#include "app/mainwindow.h"
#include "app/windowopener.h"
#include "base/fonts.h"
#include "media/catalogue.h"
#include "tests/support/fakeservices.h"

#include <QAction>
#include <QDialog>
#include <QMenu>
#include <QMenuBar>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>

namespace {

using Window = WindowOpener::Window;

// Records which window the menu asked for instead of opening it.
class FakeWindows : public WindowOpener
{
public:
    void open(Window which, QWidget *owner) override
    {
        opened.append(which);
        owners.append(owner);
    }
    QList<Window> opened;
    QList<QWidget *> owners;
};

// A splash that shows as the real one does, modal until closed, and notes how
// many tunes were asked for as it was built and a moment after its first frame.
class SplashWindows : public WindowOpener
{
public:
    explicit SplashWindows(const FakeServices &services) : m_services(services) { }
    void open(Window, QWidget *) override
    {
        QDialog splash;
        splash.resize(427, 327);
        beforeFrame = m_services.tunes.size();
        QTimer::singleShot(0, &splash, [&] {
            exposed = QTest::qWaitForWindowExposed(&splash);
            QTest::qWait(100);
            afterFrame = m_services.tunes.size();
            splash.accept();
        });
        splash.exec();
    }
    qsizetype beforeFrame = -1, afterFrame = -1;
    bool exposed = false;

private:
    const FakeServices &m_services;
};

} // namespace

class tst_MainWindow : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { installFontSubstitutes(); }
    void frame();
    void menuTree();
    void commands_data();
    void commands();
    void exitEndsProgram_data();
    void exitEndsProgram();
    void createdRunsOnce();
    void musicAfterTheSplash();
};

void tst_MainWindow::frame()
{
    FakeServices services;
    FakeWindows windows;
    MainWindow window(services, windows);
    QCOMPARE(window.windowTitle(), QStringLiteral("嘻哈豆v3.0"));
    QVERIFY(!window.windowIcon().isNull());
    QVERIFY(window.centralWidget());
}

// Each menu as (title, entries); a nested menu shows as "title>".
static QStringList describe(const QList<QAction *> &actions)
{
    QStringList out;
    for (const QAction *action : actions) {
        QString entry = action->isSeparator() ? QStringLiteral("---") : action->text();
        if (action->menu())
            entry += QLatin1Char('>');
        if (!action->isVisible() || !action->isEnabled() || action->isChecked())
            entry += QStringLiteral(" (not plain)");
        out << entry;
    }
    return out;
}

void tst_MainWindow::menuTree()
{
    FakeServices services;
    FakeWindows windows;
    MainWindow window(services, windows);
    const QList<QAction *> top = window.menuBar()->actions();
    QCOMPARE(describe(top), (QStringList{QStringLiteral("关于>"), QStringLiteral("其他小工具>")}));
    QCOMPARE(describe(top[0]->menu()->actions()),
             (QStringList{QStringLiteral("关于本程序"), QStringLiteral("退出程序")}));
    const QList<QAction *> tools = top[1]->menu()->actions();
    QCOMPARE(describe(tools), (QStringList{QStringLiteral("微型万年历"), QStringLiteral("神奇测试>")}));
    QCOMPARE(describe(tools[1]->menu()->actions()),
             (QStringList{QStringLiteral("你和他的关系"), QStringLiteral("猜猜你的年龄")}));
}

static QAction *findItem(QMenuBar *bar, const QString &text)
{
    QList<QAction *> pending = bar->actions();
    while (!pending.isEmpty()) {
        QAction *action = pending.takeFirst();
        if (action->text() == text)
            return action;
        if (action->menu())
            pending += action->menu()->actions();
    }
    return nullptr;
}

void tst_MainWindow::commands_data()
{
    QTest::addColumn<QString>("item");
    QTest::addColumn<int>("window");
    QTest::newRow("about") << QStringLiteral("关于本程序") << int(Window::About);
    QTest::newRow("calendar") << QStringLiteral("微型万年历") << int(Window::Calendar);
    QTest::newRow("relation") << QStringLiteral("你和他的关系") << int(Window::Relation);
    QTest::newRow("age") << QStringLiteral("猜猜你的年龄") << int(Window::Age);
}

void tst_MainWindow::commands()
{
    QFETCH(QString, item);
    QFETCH(int, window);
    FakeServices services;
    FakeWindows windows;
    MainWindow main(services, windows);
    QAction *action = findItem(main.menuBar(), item);
    QVERIFY(action);
    action->trigger();
    QCOMPARE(windows.opened, QList<Window>{Window(window)});
    // Opened from the main window: desktops keep it above that one.
    QCOMPARE(windows.owners, QList<QWidget *>{&main});
    // Menu levels themselves run nothing.
    findItem(main.menuBar(), QStringLiteral("神奇测试"))->trigger();
    findItem(main.menuBar(), QStringLiteral("关于"))->trigger();
    QCOMPARE(windows.opened.size(), 1);
}

void tst_MainWindow::exitEndsProgram_data()
{
    QTest::addColumn<QString>("how");
    QTest::newRow("menu item") << QStringLiteral("menu");
    QTest::newRow("Esc") << QStringLiteral("esc");
    QTest::newRow("close box") << QStringLiteral("close");
}

void tst_MainWindow::exitEndsProgram()
{
    QFETCH(QString, how);
    FakeServices services;
    FakeWindows windows;
    MainWindow window(services, windows);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    QSignalSpy closed(&window, &MainWindow::closed);
    if (how == QLatin1String("menu"))
        findItem(window.menuBar(), QStringLiteral("退出程序"))->trigger();
    else if (how == QLatin1String("esc"))
        QTest::keyClick(&window, Qt::Key_Escape);
    else
        window.close();
    QCOMPARE(closed.size(), 1);
    QVERIFY(!window.isVisible());
}

void tst_MainWindow::createdRunsOnce()
{
    FakeServices services;
    FakeWindows windows;
    MainWindow window(services, windows);
    window.show();
    QTRY_COMPARE(windows.opened, QList<Window>{Window::About});
    window.hide();
    window.show();
    QTest::qWait(50);
    QCOMPARE(windows.opened.size(), 1);
    QCOMPARE(services.tunes.size(), 1);
    QCOMPARE(services.tunes[0].smf, media::bytes(media::MainWindowMusic));
    QVERIFY(services.tunes[0].smf.startsWith("MThd"));
    QCOMPARE(services.tunes[0].plays, 1);
}

// The window's tune starts once the splash is on the screen, not while it is
// being built, and only once.
void tst_MainWindow::musicAfterTheSplash()
{
    FakeServices services;
    SplashWindows windows(services);
    MainWindow window(services, windows);
    window.show();
    QTRY_VERIFY(windows.afterFrame >= 0);
    QVERIFY(windows.exposed);
    QCOMPARE(windows.beforeFrame, 0);
    QCOMPARE(windows.afterFrame, 1);
    QCOMPARE(services.tunes.size(), 1);
    QCOMPARE(services.tunes[0].smf, media::bytes(media::MainWindowMusic));
}

QTEST_MAIN(tst_MainWindow)
#include "tst_mainwindow.moc"
