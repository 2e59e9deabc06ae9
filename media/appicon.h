#pragma once

#include <QIcon>

namespace media {

// AppIcon for a window: its own 16 pixels and the same face drawn at each
// size the desktop's task bars and switchers ask for (32 to 256).
QIcon appIcon();

} // namespace media
