#include "base/firstframe.h"

#include <QTest>
#include <QWidget>

namespace {

class Painted : public QWidget
{
public:
    using QWidget::QWidget;
    int frames = 0;

protected:
    void paintEvent(QPaintEvent *) override { ++frames; }
};

} // namespace

// Work held for a window's first frame runs once that frame is drawn, once
// only, and never for a widget that went first.
class tst_FirstFrame : public QObject
{
    Q_OBJECT

private slots:
    void afterTheFrameOnce();
    void droppedWithTheWidget();
    void childOfAWindowOnScreen();
};

// The call comes after the window has been painted, not as it is shown, and
// showing the window again does not bring it back.
void tst_FirstFrame::afterTheFrameOnce()
{
    Painted window;
    int calls = 0;
    int framesAtCall = -1;
    firstframe::after(&window, [&] {
        ++calls;
        framesAtCall = window.frames;
    });
    window.show();
    QCOMPARE(calls, 0);
    QTRY_COMPARE(calls, 1);
    QVERIFY2(framesAtCall > 0, "called before the window was drawn");
    window.hide();
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    QTest::qWait(50); // nothing may come meanwhile
    QCOMPARE(calls, 1);
}

void tst_FirstFrame::droppedWithTheWidget()
{
    int calls = 0;
    auto *window = new QWidget;
    firstframe::after(window, [&calls] { ++calls; });
    window->show();
    delete window; // before its frame
    QTest::qWait(50); // nothing may come meanwhile
    QCOMPARE(calls, 0);
}

// A widget that joins a window already on screen: its frame is past, so the
// call comes at once.
void tst_FirstFrame::childOfAWindowOnScreen()
{
    QWidget window;
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    auto *child = new QWidget(&window);
    int calls = 0;
    firstframe::after(child, [&calls] { ++calls; });
    QTRY_COMPARE(calls, 1);
}

QTEST_MAIN(tst_FirstFrame)
#include "tst_firstframe.moc"
