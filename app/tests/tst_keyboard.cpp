/*
 * Tests the application-wide keyboard filters. With EnterKey, Return or keypad Enter clicks only a
 * focused button; with ModalKeeper, a minimised modal dialog comes back. With MenuKeys, keys that
 * arrive before a just-opened menu is exposed still act, in order, once it is. EnterKey and
 * ModalKeeper are installed on the application once for all tests; MenuKeys only for its own test.
 */
#include "app/enterkey.h"
#include "app/menukeys.h"
#include "app/modalkeeper.h"

#include <QApplication>
#include <QDialog>
#include <QLineEdit>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <QVBoxLayout>

#include <memory>

namespace {

// A window with an edit box and a button that is never a default button,
// as the layouts have them.
struct Window
{
    // The layout and both controls are children of the given window, which owns and deletes them.
    explicit Window(QWidget *window) : window(window)
    {
        auto *layout = new QVBoxLayout(window);
        edit = new QLineEdit(window);
        button = new QPushButton(QStringLiteral("按钮"), window);
        // Not auto-default, so the button does not answer Enter by itself, even in a dialog; any
        // click comes from the filter.
        button->setAutoDefault(false);
        layout->addWidget(edit);
        layout->addWidget(button);
    }

    QWidget *window;
    QLineEdit *edit = nullptr;
    QPushButton *button = nullptr;
};

} // namespace

class tst_Keyboard : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void enterPressesTheFocusedButton_data();
    void enterPressesTheFocusedButton();
    void minimisedModalWindowComesBack();
    void keysWaitForTheMenuJustOpened();
};

void tst_Keyboard::initTestCase()
{
    qApp->installEventFilter(new EnterKey(qApp));
    qApp->installEventFilter(new ModalKeeper(qApp));
}

void tst_Keyboard::enterPressesTheFocusedButton_data()
{
    QTest::addColumn<bool>("dialog");
    QTest::addColumn<bool>("onButton");
    QTest::addColumn<int>("key");
    QTest::addColumn<Qt::KeyboardModifiers>("modifiers");
    QTest::addColumn<int>("clicks");

    // Return and keypad Enter click the focused button in a dialog and in a plain window; with
    // Ctrl held, or with the focus in the edit box, nothing is clicked.
    QTest::newRow("dialog, Return") << true << true << int(Qt::Key_Return) << Qt::KeyboardModifiers() << 1;
    QTest::newRow("dialog, keypad Enter")
        << true << true << int(Qt::Key_Enter) << Qt::KeyboardModifiers(Qt::KeypadModifier) << 1;
    QTest::newRow("main window, Return") << false << true << int(Qt::Key_Return) << Qt::KeyboardModifiers() << 1;
    QTest::newRow("dialog, Ctrl+Return")
        << true << true << int(Qt::Key_Return) << Qt::KeyboardModifiers(Qt::ControlModifier) << 0;
    QTest::newRow("dialog, Return in the edit box")
        << true << false << int(Qt::Key_Return) << Qt::KeyboardModifiers() << 0;
    QTest::newRow("main window, Return in the edit box")
        << false << false << int(Qt::Key_Return) << Qt::KeyboardModifiers() << 0;
}

void tst_Keyboard::enterPressesTheFocusedButton()
{
    QFETCH(bool, dialog);
    QFETCH(bool, onButton);
    QFETCH(int, key);
    QFETCH(Qt::KeyboardModifiers, modifiers);
    QFETCH(int, clicks);

    // A QDialog or a plain QWidget as the top-level window, so the same layout is tried under
    // both.
    std::unique_ptr<QWidget> top(dialog ? static_cast<QWidget *>(new QDialog) : new QWidget);
    Window window(top.get());
    QSignalSpy clicked(window.button, &QPushButton::clicked);
    top->show();
    QVERIFY(QTest::qWaitForWindowActive(top.get()));
    QWidget *focus = onButton ? static_cast<QWidget *>(window.button) : window.edit;
    focus->setFocus();
    QVERIFY(focus->hasFocus());
    QTest::keyClick(focus, Qt::Key(key), modifiers);
    QCOMPARE(clicked.count(), clicks);
    // Enter never moves the focus on, and never closes a dialog.
    QVERIFY(focus->hasFocus());
    QVERIFY(top->isVisible());
}

void tst_Keyboard::minimisedModalWindowComesBack()
{
    QWidget main;
    main.show();
    QDialog modal;
    modal.setModal(true);
    modal.show();
    QVERIFY(QTest::qWaitForWindowExposed(&modal));
    // Minimised from inside, as a window manager would do it; the wait passes once ModalKeeper has
    // restored it, and it must still be visible.
    modal.showMinimized();
    QTRY_VERIFY(!modal.isMinimized());
    QVERIFY(modal.isVisible());
}

// A menu's window is exposed only once the platform has answered (offscreen:
// through the event queue, as a compositor's configure): keys sent before
// act on nothing until then, and none is lost or reordered.
void tst_Keyboard::keysWaitForTheMenuJustOpened()
{
    MenuKeys keys;
    qApp->installEventFilter(&keys);
    QMainWindow window;
    QMenu *first = window.menuBar()->addMenu(QStringLiteral("关于"));
    first->addAction(QStringLiteral("关于本程序"));
    QMenu *second = window.menuBar()->addMenu(QStringLiteral("其他小工具"));
    second->addAction(QStringLiteral("微型万年历"));
    QMenu *sub = second->addMenu(QStringLiteral("神奇测试"));
    QAction *last = sub->addAction(QStringLiteral("你和他的关系"));
    sub->addAction(QStringLiteral("猜猜你的年龄"));
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));

    // Activating the bar's first item opens its menu at once, but that menu's window is not
    // exposed until the queued platform answer is handled.
    window.menuBar()->setActiveAction(first->menuAction());
    QCOMPARE(QApplication::activePopupWidget(), first);
    QVERIFY(!first->windowHandle()->isExposed());
    // Sent as the platform delivers them, with no event processing between.
    for (Qt::Key key : {Qt::Key_Right, Qt::Key_Down, Qt::Key_Right}) {
        for (QEvent::Type type : {QEvent::KeyPress, QEvent::KeyRelease}) {
            QKeyEvent event(type, key, Qt::NoModifier);
            // sendEvent delivers each press and release straight to the main window's handle,
            // leaving the exposure no chance to arrive in between.
            QCoreApplication::sendEvent(window.windowHandle(), &event);
        }
    }
    // None of the keys has acted yet: the first menu is still the active popup and the second
    // stays closed.
    QCOMPARE(QApplication::activePopupWidget(), first);
    QVERIFY(!second->isVisible());

    // Once events run, the three keys act in order and end in the submenu, with last as its active
    // entry.
    QTRY_COMPARE(QApplication::activePopupWidget(), sub);
    QCOMPARE(sub->activeAction(), last);
    // Escape closes only the submenu, leaving the second menu as the active popup.
    QTest::keyClick(window.windowHandle(), Qt::Key_Escape);
    QTRY_COMPARE(QApplication::activePopupWidget(), second);
}

QTEST_MAIN(tst_Keyboard)
#include "tst_keyboard.moc"
