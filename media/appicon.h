#pragma once

#include <QIcon>

namespace media {

// AppIcon for a window: its own 16 pixels and the same face drawn at each
// size the desktop's task bars and switchers ask for (32 to 256).
QIcon appIcon();

// AppIcon's own 16 pixels alone, what a title bar shows: a window's first
// frame has it without decoding and sending the larger drawings first.
QIcon titleBarIcon();

} // namespace media
