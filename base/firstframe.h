#pragma once

#include <functional>

class QWidget;

// Work a window's first frame does not show waits until that frame is on
// screen, so that the frame comes as soon as it can.
namespace firstframe {

// Calls `then` once, from the event loop, after the top-level window of
// `widget` has first been drawn; never, if `widget` goes first.
void after(QWidget *widget, std::function<void()> then);

} // namespace firstframe
