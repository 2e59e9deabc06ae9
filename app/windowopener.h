#pragma once

class QWidget;

// The four windows the menu bar opens. Each opening builds a new instance from
// its layout, shows it modally and returns once it has been destroyed; tests
// stand in for it to see which window was asked for. The owner is the window
// it is opened from: desktops keep a window above its owner and place it over
// it, so a modal window cannot end up hidden behind the window it blocks.
class WindowOpener
{
public:
    enum class Window { About, Relation, Age, Calendar };

    virtual ~WindowOpener() = default;
    virtual void open(Window which, QWidget *owner) = 0;
};
