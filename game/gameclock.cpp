/*
 * Shortens every game timer interval by a test-only factor read from the environment;
 * rules::writeInterval passes each nonzero interval through interval().
 */
#include "game/gameclock.h"

#include "game/gamelog.h"

#include <QtGlobal>

namespace gameclock {
namespace {

int speedUp()
{
    // Read and warned about once, on the first interval written; later changes to the environment
    // are not seen.
    static const int factor = [] {
        const int n = speedUpFrom(qgetenv(SpeedUpVariable));
        if (n > 1)
            qCWarning(lcGame, "game timers run %d times faster (%s, for tests only)", n, SpeedUpVariable);
        return n;
    }();
    return factor;
}

} // namespace

int speedUpFrom(const QByteArray &value)
{
    bool ok = false;
    const int n = value.trimmed().toInt(&ok);
    return ok && n >= 2 && n <= MaxSpeedUp ? n : 1;
}

int interval(int milliseconds)
{
    const int n = speedUp();
    if (n == 1 || milliseconds == 0)
        return milliseconds;
    // E.g. 380000 ms at 1000 gives 380; 1 ms at 1000 would give 0, kept at 1 so the timer still
    // runs.
    return qMax(1, milliseconds / n);
}

} // namespace gameclock
