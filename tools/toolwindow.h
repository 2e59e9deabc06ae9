#pragma once

#include <QSize>

class QDialog;

// Frame settings the three small tool windows share.
namespace toolwindow {

// A dialog of its parent with a title bar with a close box only, a fixed
// outer size, centred on the screen.
void setUp(QDialog *window, QSize outer);

} // namespace toolwindow
