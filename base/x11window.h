#pragma once

#include <QFlags>
#include <QMargins>
#include <QSize>
#include <QtGlobal>

#include <optional>

class QWidget;

// What an X11 window manager is told beyond what Qt tells it. Off X11, or
// while the window does not exist on the server yet, each call does nothing.
namespace x11window {

// The X11 atom of that name; 0 off X11.
quint32 atom(const char *name);

// Empties both titles a window manager reads, WM_NAME and _NET_WM_NAME: for
// an empty title Qt writes the program's name into the second.
void clearTitle(const QWidget *window);

// Title-bar functions the window manager is asked to offer (Motif hints).
enum class Function : unsigned {
    Resize = 0x2,
    Move = 0x4,
    Minimise = 0x8,
    Maximise = 0x10,
    Close = 0x20,
};
Q_DECLARE_FLAGS(Functions, Function)

// Offers exactly these functions, with a title bar, its menu and the buttons
// that go with them; resize handles only with Resize. Qt writes its own hints
// whenever it sets the window's flags, and always with Resize.
void offerFunctions(const QWidget *window, Functions functions);

// The frame the window manager has put round the window (_NET_FRAME_EXTENTS),
// read from the server: Qt's own idea of it is renewed only when the window
// is moved or resized, and a window manager may change the frame without.
std::optional<QMargins> frameExtents(const QWidget *window);

// The window's size as the X server has it: Qt's own idea of it runs ahead
// of a resize the window manager has not carried out (it does none while it
// resizes the window itself, under the pointer).
std::optional<QSize> serverSize(const QWidget *window);

// Asks for that size of the window straight from the X server, even where Qt
// believes the window has it already.
void requestSize(const QWidget *window, QSize size);

// Whether the window manager's list of allowed actions has maximising in it;
// nothing when it keeps no such list for the window.
std::optional<bool> maximiseAllowed(const QWidget *window);

// Whether a window manager runs on the X server: one that owns the ICCCM
// selection of the window's screen or says it supports the EWMH. Nothing off X11.
std::optional<bool> windowManagerRunning();

} // namespace x11window

Q_DECLARE_OPERATORS_FOR_FLAGS(x11window::Functions)
