/*
 * Tests MainWindow on fake services and fake window openers. It checks the title, icon and central
 * widget, the menu tree and which window each item asks for, and the three ways the window closes.
 * It checks that start-up, which opens About and plays one tune, runs once and not on each show.
 * It also checks that the tune, the sprite pictures and the larger icon sizes start only after the
 * splash has shown a frame. FakeWindows records the opener's calls; SplashWindows runs a real
 * modal dialog and samples the window's state through the same services.
 */
#include "app/mainwindow.h"
#include "app/windowopener.h"
#include "base/fonts.h"
#include "game/spritebox.h"
#include "media/appicon.h"
#include "media/catalogue.h"
#include "tests/support/fakeservices.h"

#include <QAction>
#include <QDialog>
#include <QMenu>
#include <QMenuBar>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>

#include <algorithm>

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

// What of the start-up work the main window has done at one moment: tunes
// asked for, sprites whose pictures are asked for, its icon's sizes.
struct Started
{
    // -1 marks a moment never sampled, so a test can wait for afterFrame to be filled.
    qsizetype tunes = -1;
    int sprites = -1;
    qsizetype iconSizes = -1;
};

// A splash that shows as the real one does, modal until closed, and notes
// what the main window had started as the splash was built and a moment
// after its first frame.
class SplashWindows : public WindowOpener
{
public:
    explicit SplashWindows(const FakeServices &services) : m_services(services) { }
    // Runs in a nested event loop, as the real opener does, so the main window's code after the
    // open call waits until the dialog closes.
    void open(Window, QWidget *owner) override
    {
        QDialog splash;
        splash.resize(427, 327);
        // Sampled before exec, so anything started while the splash is being built shows up here.
        beforeFrame = started(owner);
        // Queued to run inside exec: it waits for the dialog's first exposure, lets 100 ms of
        // events run, samples again and then ends the dialog's loop.
        QTimer::singleShot(0, &splash, [&] {
            exposed = QTest::qWaitForWindowExposed(&splash);
            QTest::qWait(100);
            afterFrame = started(owner);
            splash.accept();
        });
        splash.exec();
    }
    Started beforeFrame, afterFrame;
    bool exposed = false;

private:
    Started started(const QWidget *owner) const
    {
        const auto boxes = owner->findChildren<SpriteBox *>();
        // A sprite counts as asked for once its content is anything but Empty.
        const auto asked = std::count_if(boxes.begin(), boxes.end(), [](const SpriteBox *box) {
            return box->content() != SpriteBox::Content::Empty;
        });
        return {m_services.tunes.size(), int(asked), owner->windowIcon().availableSizes().size()};
    }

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
    void startUpWorkAfterTheSplash();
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
        // Hidden, disabled or checked entries are marked, so the expected lists also prove that
        // every item is plain.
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
    // Breadth-first over the whole tree, submenus included; the first item with the exact text
    // wins, and null means no item has it.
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
    // Exactly one open call, for the row's window.
    QCOMPARE(windows.opened, QList<Window>{Window(window)});
    // Opened from the main window: desktops keep it above that one.
    QCOMPARE(windows.owners, QList<QWidget *>{&main});
    // Menu levels themselves run nothing.
    findItem(main.menuBar(), QStringLiteral("神奇测试"))->trigger();
    findItem(main.menuBar(), QStringLiteral("关于"))->trigger();
    // Triggering the submenu item and the top menu item added no call.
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
    // The spy is made after the window shows, so it counts only the close caused below.
    QSignalSpy closed(&window, &MainWindow::closed);
    if (how == QLatin1String("menu"))
        findItem(window.menuBar(), QStringLiteral("退出程序"))->trigger();
    else if (how == QLatin1String("esc"))
        QTest::keyClick(&window, Qt::Key_Escape);
    else
        window.close();
    // Each way must emit closed exactly once and leave the window hidden.
    QCOMPARE(closed.size(), 1);
    QVERIFY(!window.isVisible());
}

void tst_MainWindow::createdRunsOnce()
{
    FakeServices services;
    FakeWindows windows;
    MainWindow window(services, windows);
    window.show();
    // The first show opens About by itself, through the event loop, hence the wait.
    QTRY_COMPARE(windows.opened, QList<Window>{Window::About});
    window.hide();
    window.show();
    // A short wait gives the second show time to open About again, if it were going to.
    QTest::qWait(50);
    QCOMPARE(windows.opened.size(), 1);
    QCOMPARE(services.tunes.size(), 1);
    // The tune played is the main window's music, whose bytes start with the MIDI header MThd.
    QCOMPARE(services.tunes[0].smf, media::bytes(media::MainWindowMusic));
    QVERIFY(services.tunes[0].smf.startsWith("MThd"));
    QCOMPARE(services.tunes[0].plays, 1);
}

// What the first frames do not show starts once the splash is on the
// screen, not while it is being built, and only once: the window's tune, the
// sprites' pictures, the icon's larger drawings.
void tst_MainWindow::startUpWorkAfterTheSplash()
{
    FakeServices services;
    SplashWindows windows(services);
    MainWindow window(services, windows);
    // Before showing, the icon holds only the 16x16 drawing.
    QCOMPARE(window.windowIcon().availableSizes(), QList<QSize>{QSize(16, 16)});
    window.show();
    // afterFrame.tunes leaves -1 only when the splash's timer has sampled after the first frame.
    QTRY_VERIFY(windows.afterFrame.tunes >= 0);
    QVERIFY(windows.exposed);
    // While the splash was being built nothing had started: no tune, no sprite asked for, one icon
    // size.
    QCOMPARE(windows.beforeFrame.tunes, 0);
    QCOMPARE(windows.beforeFrame.sprites, 0);
    QCOMPARE(windows.beforeFrame.iconSizes, 1);
    QCOMPARE(windows.afterFrame.tunes, 1);
    // A moment after the first frame, the tune, three sprites and every icon size are in.
    QCOMPARE(windows.afterFrame.sprites, 3);
    QCOMPARE(windows.afterFrame.iconSizes, media::appIcon().availableSizes().size());
    QCOMPARE(window.windowIcon().availableSizes(), media::appIcon().availableSizes());
    QCOMPARE(services.tunes.size(), 1);
    QCOMPARE(services.tunes[0].smf, media::bytes(media::MainWindowMusic));
    // Each sprite must come to hold its picture, waited for since it need not be there at once.
    for (const SpriteBox *sprite : window.findChildren<SpriteBox *>())
        QTRY_VERIFY(sprite->hasImage());
}

QTEST_MAIN(tst_MainWindow)
#include "tst_mainwindow.moc"
