#pragma once

#include <QGuiApplication>

namespace platform {

// A Wayland client: the compositor places, sizes and activates the windows,
// and says little of it to the program.
inline bool wayland()
{
    return QGuiApplication::platformName().startsWith(QLatin1String("wayland"));
}

} // namespace platform
