#include "app/enterkey.h"
#include "app/modalkeeper.h"

#include <QApplication>
#include <QDialog>
#include <QLineEdit>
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
    explicit Window(QWidget *window) : window(window)
    {
        auto *layout = new QVBoxLayout(window);
        edit = new QLineEdit(window);
        button = new QPushButton(QStringLiteral("按钮"), window);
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
    modal.showMinimized();
    QTRY_VERIFY(!modal.isMinimized());
    QVERIFY(modal.isVisible());
}

QTEST_MAIN(tst_Keyboard)
#include "tst_keyboard.moc"
