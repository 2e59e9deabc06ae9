#pragma once

#include <QSize>

class QWidget;

// Layouts give window sizes as outer sizes, frame and title bar included.
// The frame is only known once the window manager has decorated the window,
// so the client size is set from the last frame seen and corrected when the
// real one arrives.
namespace windowframe {

// Fixed outer size, centred on the screen; no resizing, no maximise.
void fixOuterSize(QWidget *window, QSize outer);

// The frame margins seen last (width and height the frame adds), or none yet.
QSize lastFrameExtra();

// Records the frame of a window that has been decorated; false while unknown.
bool noteFrame(const QWidget *window);

// Moves a top-level window so that its frame is centred on its screen.
void centre(QWidget *window);

} // namespace windowframe
