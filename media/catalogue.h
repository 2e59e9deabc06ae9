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
// The same animations drawn at twice the size, for screens of device pixel
// ratio 2.
inline constexpr char Sprite1At2x[] = ":/media/sprite1@2x.gif";
inline constexpr char Sprite2At2x[] = ":/media/sprite2@2x.gif";
inline constexpr char Sprite3At2x[] = ":/media/sprite3@2x.gif";
inline constexpr char AppIcon[] = ":/media/AppIcon.ico";
// The sizes AppIcon is drawn at besides its own 16, each at
// ":/media/AppIcon-<size>.png".
inline constexpr int AppIconDrawnSizes[] = {32, 48, 64, 128, 256};

// The whole item; empty when the path names nothing built in.
QByteArray bytes(const char *path);

// Sprite n (1 to 3) as drawn for a screen of that device pixel ratio: the
// larger drawing on any screen finer than 1, which it is shrunk to fit
// rather than blown up. Null for another n.
const char *sprite(int n, double devicePixelRatio);

} // namespace media
