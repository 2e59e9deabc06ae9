#pragma once

#include <QByteArray>

// The tunes, sprite pictures and icon built into the program, by resource path.
namespace media {

inline constexpr char StartTune[] = ":/media/StartTune.mid";
inline constexpr char ReselectTune[] = ":/media/ReselectTune.mid";
inline constexpr char MainWindowMusic[] = ":/media/MainWindowMusic.mid";
inline constexpr char Sprite1[] = ":/media/sprite1.gif"; // 图片框1
inline constexpr char Sprite2[] = ":/media/sprite2.gif"; // 图片框2
inline constexpr char Sprite3[] = ":/media/sprite3.gif"; // 图片框3
inline constexpr char AppIcon[] = ":/media/AppIcon.ico";
// The sizes AppIcon is drawn at besides its own 16, each at
// ":/media/AppIcon-<size>.png".
inline constexpr int AppIconDrawnSizes[] = {32, 48, 64, 128, 256};

// The whole item; empty when the path names nothing built in.
QByteArray bytes(const char *path);

} // namespace media
