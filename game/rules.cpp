#include "game/rules.h"

#include "base/convert.h"
#include "game/gameclock.h"

#include <QTimer>

#include <cmath>

namespace rules {

int modifierState(Qt::KeyboardModifiers modifiers)
{
    int state = 0;
    if (modifiers & Qt::ControlModifier)
        state += 1;
    if (modifiers & Qt::ShiftModifier)
        state += 2;
    if (modifiers & Qt::AltModifier)
        state += 4;
    return state;
}

int jumpBound(int outer, int margin)
{
    return convert::toInt32(double(outer) - double(margin));
}

int absolute(int value)
{
    return convert::toInt32(std::fabs(double(value)));
}

void writeInterval(QTimer *timer, int milliseconds)
{
    if (milliseconds == 0) {
        timer->stop();
        timer->setInterval(0);
    } else {
        timer->start(gameclock::interval(milliseconds));
    }
}

} // namespace rules
