/*
 * The game's pure arithmetic: modifier codes, jump bounds, panel text colour, and timer writes
 * that apply the test speed-up.
 */
#include "game/rules.h"

#include "base/convert.h"
#include "game/gameclock.h"

#include <QTimer>

#include <cmath>

namespace rules {

int modifierState(Qt::KeyboardModifiers modifiers)
{
    // Bits add up, so Ctrl with Alt gives 5 and matches neither SpritesHold (1) nor
    // HelpButtonHolds (4).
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
    // Worked in double, e.g. a window 800 wide with margin 120 gives 680.
    return convert::toInt32(double(outer) - double(margin));
}

int absolute(int value)
{
    return convert::toInt32(std::fabs(double(value)));
}

namespace {

// Relative luminance, as the web's accessibility guidelines measure it.
double luminance(const QColor &colour)
{
    const auto linear = [](double channel) {
        return channel <= 0.03928 ? channel / 12.92 : std::pow((channel + 0.055) / 1.055, 2.4);
    };
    return 0.2126 * linear(colour.redF()) + 0.7152 * linear(colour.greenF()) + 0.0722 * linear(colour.blueF());
}

} // namespace

QColor panelText(const QColor &window)
{
    const double ground = luminance(window);
    // Contrast ratios against black (luminance 0) and white (1); mid-grey at 0.2 gives 5.0 against
    // 4.2, so black.
    const double onBlack = (ground + 0.05) / 0.05;
    const double onWhite = 1.05 / (ground + 0.05);
    return onBlack >= onWhite ? QColor(Qt::black) : QColor(Qt::white);
}

void writeInterval(QTimer *timer, int milliseconds)
{
    if (milliseconds == 0) {
        timer->stop();
        // Interval set to 0 after stopping so it reads back as 0.
        timer->setInterval(0);
    } else {
        timer->start(gameclock::interval(milliseconds));
    }
}

} // namespace rules
