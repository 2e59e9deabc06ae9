/*
 * Each test builds a window with a MaximisableFrame set to the same normal frame, shows it and
 * uses QTRY checks to wait for the frame to settle, because geometry reaches the window some time
 * after show, resize or showNormal returns. The checks compare frameGeometry, the outer size with
 * the frame, not the client size, so the frame Qt draws on this platform is counted.
 */
#include "base/maximisableframe.h"

#include <QGuiApplication>
#include <QScreen>
#include <QTest>
#include <QWidget>

// The put-back and the restore on the offscreen platform, whose windows have a
// thin frame of Qt's own making; the X11 hints are left out there.
class tst_MaximisableFrame : public QObject
{
    Q_OBJECT

private slots:
    void resizeIsPutBack_data();
    void resizeIsPutBack();
    void restoreGivesTheFrame();
    void maximisedIsLeftAlone();
};

namespace {

// The frame every test hands to MaximisableFrame and compares against: top-left at 50,50, outer
// size 400 by 300.
constexpr QRect Normal(50, 50, 400, 300);

} // namespace

// A larger, a smaller and a width-only size, so the put-back is checked whether both sides change
// or just one.
void tst_MaximisableFrame::resizeIsPutBack_data()
{
    QTest::addColumn<QSize>("asked");
    QTest::newRow("larger") << QSize(500, 380);
    QTest::newRow("smaller") << QSize(120, 90);
    QTest::newRow("wider only") << QSize(600, 300);
}

void tst_MaximisableFrame::resizeIsPutBack()
{
    QFETCH(QSize, asked);
    QWidget window;
    new MaximisableFrame(&window, Normal);
    window.setGeometry(Normal);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    // Waits first for the normal size, so the next compare sees the put-back and not the geometry
    // from before the resize.
    QTRY_COMPARE(window.frameGeometry().size(), Normal.size());
    window.resize(asked);
    QTRY_COMPARE(window.frameGeometry().size(), Normal.size());
}

void tst_MaximisableFrame::restoreGivesTheFrame()
{
    QWidget window;
    new MaximisableFrame(&window, Normal);
    window.setGeometry(Normal);
    window.showMaximized();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    // Proves the maximise happened before restoring, so the final compare tests the restore and
    // not a window that never left its normal size.
    QTRY_VERIFY(window.width() > Normal.width());
    window.showNormal();
    QTRY_COMPARE(window.frameGeometry(), Normal);
}

void tst_MaximisableFrame::maximisedIsLeftAlone()
{
    QWidget window;
    new MaximisableFrame(&window, Normal);
    window.showMaximized();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    const QSize screen = window.screen()->availableGeometry().size();
    QTRY_COMPARE(window.frameGeometry().size(), screen);
    // The second check, after a pause, catches a put-back that arrives after the frame has first
    // reached the screen size.
    QTest::qWait(50);
    QCOMPARE(window.frameGeometry().size(), screen);
}

QTEST_MAIN(tst_MaximisableFrame)
#include "tst_maximisableframe.moc"
