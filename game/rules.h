#pragma once

#include <QColor>
#include <Qt>

class QTimer;

// The game's arithmetic, apart from any widget so the tests need no window.
namespace rules {

// A jump lands within the main window's outer size less these margins; the
// help button uses the sprites' margins although it is far wider.
inline constexpr int SideMargin = 120;
inline constexpr int VerticalMargin = 80;

// Modifier states that hold still: Ctrl alone for the sprites, Alt alone for
// the help button (the final hint names Alt for the sprites too; it is a joke).
inline constexpr int SpritesHold = 1;
inline constexpr int HelpButtonHolds = 4;

// 1 for Ctrl, 2 for Shift, 4 for Alt; Meta, keypad and group switch ignored.
int modifierState(Qt::KeyboardModifiers modifiers);

// outer - margin worked on reals and truncated, as every bound is.
int jumpBound(int outer, int margin);

// The absolute value through a real, truncated back to 32 bits.
int absolute(int value);

// The panel's words on the window colour: black wherever black reads at least
// as well as white, else white. One of the two always keeps a contrast of
// 4.5 to 1 or more.
QColor panelText(const QColor &window);

// 0 stops the timer (and reads back as 0); any other value restarts its count.
void writeInterval(QTimer *timer, int milliseconds);

} // namespace rules
