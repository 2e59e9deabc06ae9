#pragma once

#include <QByteArray>

// The game's timers run for minutes. An end-to-end test that must see them
// fire sets XHD_TESTING_GAME_SPEEDUP=N in the program's environment, and every
// interval the game writes is divided by N. For tests only; unset, or set to
// anything but a whole number from 2 to 1000, the game keeps its own times.
namespace gameclock {

inline constexpr char SpeedUpVariable[] = "XHD_TESTING_GAME_SPEEDUP";
inline constexpr int MaxSpeedUp = 1000;

// The speed-up a value of the variable asks for; 1 for none or nonsense.
int speedUpFrom(const QByteArray &value);

// `milliseconds` as the game's timers run it (never below 1 ms for a
// running timer).
int interval(int milliseconds);

} // namespace gameclock
