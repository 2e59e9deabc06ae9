#pragma once

#include <QDialog>
#include <QGuiApplication>
#include <QScreen>
#include <QTest>
#include <QTimer>

// Checks every tool window shares: its frame settings, and that the ways of
// closing it end a modal exec().
namespace windowchecks {

// Shows the window and waits until it is active, so that focus and clicks go
// through the same paths as on a desktop.
inline bool showActive(QWidget &window)
{
    window.show();
    return QTest::qWaitForWindowActive(&window);
}

inline void checkFrame(QDialog &window, const QString &caption, QSize outer)
{
    QCOMPARE(window.windowTitle(), caption);
    const Qt::WindowFlags flags = window.windowFlags();
    // A dialog: transient for the window it is opened from.
    QCOMPARE(window.windowType(), Qt::Dialog);
    QVERIFY(flags & Qt::WindowCloseButtonHint);
    QVERIFY(!(flags & Qt::WindowMaximizeButtonHint));
    QVERIFY(!(flags & Qt::WindowContextHelpButtonHint));
    QVERIFY(!(flags & Qt::WindowStaysOnTopHint));
    QVERIFY(showActive(window));
    // Under a window manager the size is corrected once the frame is known.
    QTRY_COMPARE(window.frameGeometry().size(), outer);
    QCOMPARE(window.minimumSize(), window.maximumSize());
    const QPoint screenCentre = window.screen()->availableGeometry().center();
    QTRY_VERIFY2((window.frameGeometry().center() - screenCentre).manhattanLength() <= 2,
                 qPrintable(QStringLiteral("frame %1,%2 off centre")
                                .arg(window.frameGeometry().x()).arg(window.frameGeometry().y())));
}

// Runs exec() with `close` queued; returns exec()'s result, or -1 when the
// window did not close within a few seconds.
template <typename Close>
int execAndClose(QDialog &window, Close close)
{
    QTimer::singleShot(0, &window, [&window, close] {
        if (QTest::qWaitForWindowExposed(&window))
            close();
    });
    QTimer::singleShot(5000, &window, [&window] { window.done(-1); });
    return window.exec();
}

inline void pressEscape(QDialog &window)
{
    QWidget *target = window.focusWidget() ? window.focusWidget() : &window;
    QTest::keyClick(target, Qt::Key_Escape);
}

// Esc or the close box: either ends exec() as a rejection and hides the window.
inline void checkClosing(QDialog &window, bool escape)
{
    const int result = execAndClose(window, [&window, escape] {
        if (escape)
            pressEscape(window);
        else
            window.close();
    });
    QCOMPARE(result, int(QDialog::Rejected));
    QVERIFY(!window.isVisible());
}

} // namespace windowchecks
