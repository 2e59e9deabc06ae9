#pragma once

#include "game/gamearea.h"
#include "tests/support/fakeservices.h"

#include <QMainWindow>
#include <QTimer>

#include <QTest>

// The game in a shown main window of a given outer size, frame included, its
// sprites' pictures asked for, with the person at the screen replaced by
// FakeServices.
class GameFixture
{
public:
    explicit GameFixture(QSize outer = {800, 600})
    {
        area = new GameArea(services, &window);
        window.setCentralWidget(area);
        window.resize(outer);
        window.show();
        if (QTest::qWaitForWindowExposed(&window))
            resizeOuter(outer);
        // As the main window asks once its first frames are on screen.
        area->loadSprites();
    }

    // Even the offscreen platform draws a thin frame once a window is shown.
    void resizeOuter(QSize outer)
    {
        window.resize(outer - (window.frameGeometry().size() - window.size()));
    }

    template <typename T = QWidget>
    T *control(const char *name) const
    {
        return area->findChild<T *>(QString::fromUtf8(name));
    }

    QTimer *timer(const char *name) const { return control<QTimer>(name); }

    // A timer's interval as the game wrote it: 0 exactly when it is stopped;
    // -1 for a timer that runs at 0 or sits stopped with another interval.
    int interval(const char *name) const
    {
        const QTimer *t = timer(name);
        if (t->isActive())
            return t->interval() > 0 ? t->interval() : -1;
        return t->interval() == 0 ? 0 : -1;
    }

    FakeServices services; // outlives the window, whose game refers to it
    QMainWindow window;
    GameArea *area = nullptr;
};
