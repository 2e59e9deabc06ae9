/*
 * Tests that the focus shows on screen. Each focusable control of each of the program's windows
 * must look different with the focus than without it, whether the focus came by activation or by a
 * click. The main window's menu bar must mark the item the keyboard stands on, and must open on
 * F10. Windows are built on fake services and on an opener that opens nothing, with focusmarks
 * installed once on the application first. Looks are compared pixel by pixel on grabbed images.
 */
#include "about/aboutwindow.h"
#include "app/focusmarks.h"
#include "app/mainwindow.h"
#include "app/windowopener.h"
#include "base/fonts.h"
#include "tests/support/fakeservices.h"
#include "tools/agewindow.h"
#include "tools/calendarwindow.h"
#include "tools/relationwindow.h"

#include <QApplication>
#include <QImage>
#include <QMenu>
#include <QMenuBar>
#include <QTest>

#include <functional>
#include <memory>

namespace {

// Menu items open no window here, so each test sees only the window under test.
class NoWindows : public WindowOpener
{
public:
    void open(Window, QWidget *) override { }
};

// How many pixels of a control change between two looks at it.
int changedPixels(const QImage &before, const QImage &after)
{
    // Different sizes count as every pixel of the first image changed, so a control that grows or
    // shrinks with the focus passes as marked.
    if (before.size() != after.size())
        return before.width() * before.height();
    int changed = 0;
    for (int y = 0; y < before.height(); ++y)
        for (int x = 0; x < before.width(); ++x)
            changed += before.pixel(x, y) != after.pixel(x, y);
    return changed;
}

// The controls of a window a person can put the focus on, where they show.
QList<QWidget *> focusable(QWidget *window)
{
    QList<QWidget *> found;
    const auto children = window->findChildren<QWidget *>();
    for (QWidget *child : children) {
        // Controls inside their own top-level windows, hidden ones, ones that take no focus and
        // ones that hand it to a proxy are left out: only what can itself hold the focus in this
        // window is checked.
        if (child->window() == window && child->isVisible() && child->focusPolicy() != Qt::NoFocus
            && !child->focusProxy())
            found.append(child);
    }
    return found;
}

QString describe(const QWidget *control)
{
    return QStringLiteral("%1 %2").arg(QString::fromUtf8(control->metaObject()->className()), control->objectName());
}

} // namespace

class tst_FocusMarks : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void everyFocusedControlShowsIt_data();
    void everyFocusedControlShowsIt();
    void menuBarShowsTheKeyboardItem();
    void f10OpensTheMenuBar();

private:
    FakeServices m_services;
    NoWindows m_windows;
};

void tst_FocusMarks::initTestCase()
{
    installFontSubstitutes();
    focusmarks::install(qApp);
}

void tst_FocusMarks::everyFocusedControlShowsIt_data()
{
    QTest::addColumn<std::function<QWidget *()>>("make");

    // Each row builds its own window, so every top-level window the program has is checked the
    // same way.
    QTest::newRow("MainWindow") << std::function<QWidget *()>([this] { return new MainWindow(m_services, m_windows); });
    QTest::newRow("RelationWindow") << std::function<QWidget *()>([] { return new RelationWindow; });
    QTest::newRow("AgeWindow") << std::function<QWidget *()>([] { return new AgeWindow; });
    QTest::newRow("CalendarWindow") << std::function<QWidget *()>([] { return new CalendarWindow; });
    QTest::newRow("AboutWindow") << std::function<QWidget *()>([this] { return new AboutWindow(m_services); });
}

// Whichever way the focus came, from the window opening, a click or a key,
// the control that has it looks different from when it has not.
void tst_FocusMarks::everyFocusedControlShowsIt()
{
    QFETCH(std::function<QWidget *()>, make);

    const std::unique_ptr<QWidget> window(make());
    window->show();
    QVERIFY(QTest::qWaitForWindowActive(window.get()));
    const QList<QWidget *> controls = focusable(window.get());
    QVERIFY(!controls.isEmpty());
    for (QWidget *control : controls) {
        // Giving the focus to the window itself takes it from every control, so each grab starts
        // from the unfocused look.
        window->setFocus(Qt::OtherFocusReason); // nobody's focus
        QTRY_VERIFY(!control->hasFocus());
        const QImage plain = control->grab().toImage();
        for (const Qt::FocusReason reason : {Qt::ActiveWindowFocusReason, Qt::MouseFocusReason}) {
            control->setFocus(reason);
            QVERIFY2(control->hasFocus(), qPrintable(describe(control)));
            const int changed = changedPixels(plain, control->grab().toImage());
            // At least 8 pixels must change; a reason that draws no mark fails with the control's
            // class, name and the count.
            QVERIFY2(changed >= 8, qPrintable(QStringLiteral("%1 (reason %2): %3 pixels change")
                                                  .arg(describe(control)).arg(int(reason)).arg(changed)));
            window->setFocus(Qt::OtherFocusReason);
        }
    }
}

// Alt, or F10, puts the menu bar in the keyboard's hands: the item it stands
// on is marked, and the arrow keys move the mark.
void tst_FocusMarks::menuBarShowsTheKeyboardItem()
{
    MainWindow window(m_services, m_windows);
    window.show();
    QVERIFY(QTest::qWaitForWindowActive(&window));
    QMenuBar *bar = window.menuBar();
    const QList<QAction *> items = bar->actions();
    QCOMPARE(items.size(), 2);
    // The two items' rectangles let each mark be checked apart: only the item the keyboard stands
    // on may differ from the plain grab.
    const QRect first = bar->actionGeometry(items[0]);
    const QRect second = bar->actionGeometry(items[1]);
    const QImage plain = bar->grab().toImage();

    // Alt alone makes the first item active without opening its menu.
    QTest::keyClick(&window, Qt::Key_Alt);
    QTRY_COMPARE(bar->activeAction(), items[0]);
    QVERIFY(!items[0]->menu()->isVisible());
    QImage marked = bar->grab().toImage();
    QVERIFY2(changedPixels(plain.copy(first), marked.copy(first)) >= 8, "no mark on 关于");
    QCOMPARE(changedPixels(plain.copy(second), marked.copy(second)), 0);

    QTest::keyClick(bar, Qt::Key_Right);
    QTRY_COMPARE(bar->activeAction(), items[1]);
    marked = bar->grab().toImage();
    QCOMPARE(changedPixels(plain.copy(first), marked.copy(first)), 0);
    QVERIFY2(changedPixels(plain.copy(second), marked.copy(second)) >= 8, "no mark on 其他小工具");
    QTest::keyClick(bar, Qt::Key_Escape);
}

void tst_FocusMarks::f10OpensTheMenuBar()
{
    MainWindow window(m_services, m_windows);
    window.show();
    QVERIFY(QTest::qWaitForWindowActive(&window));
    QMenu *first = window.menuBar()->actions().constFirst()->menu();
    QTest::keyClick(&window, Qt::Key_F10);
    // F10 opens the first menu itself, not just marks it; Escape must then close only that menu
    // and leave the main window open.
    QTRY_VERIFY(first->isVisible());
    QTest::keyClick(first, Qt::Key_Escape);
    QTRY_VERIFY(!first->isVisible());
    QVERIFY(window.isVisible());
}

QTEST_MAIN(tst_FocusMarks)
#include "tst_focusmarks.moc"
