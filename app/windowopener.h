#pragma once

// The four windows the menu bar opens. Each opening builds a new instance from
// its layout with no owner, shows it modally and returns once it has been
// destroyed; tests stand in for it to see which window was asked for.
class WindowOpener
{
public:
    enum class Window { About, Relation, Age, Calendar };

    virtual ~WindowOpener() = default;
    virtual void open(Window which) = 0;
};
