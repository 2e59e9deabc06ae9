#pragma once

#include <QSize>

class QDialog;

// Frame settings the three small tool windows share.
namespace toolwindow {

// A top-level window with its own task-bar button, a title bar with a close
// box only, a fixed outer size, centred on the screen.
void setUp(QDialog *window, QSize outer);

} // namespace toolwindow
