/*
 * Writes notation lines and 16th-step grids into an SmfTrack as notes, and turns a failed measure
 * check into a thrown std::runtime_error.
 */
#include "mediagen/parts.h"

#include "mediagen/smftrack.h"

#include <algorithm>
#include <stdexcept>

namespace parts {

void play(SmfTrack &track, int channel, const notation::Line &line, int velocity)
{
    for (const notation::Note &note : line.notes)
        track.note(note.start, channel, note.key, velocity, note.length);
}

void steps(SmfTrack &track, int channel, int key, int start, int ticksPerQuarter,
           std::string_view grid, int velocity)
{
    // At 480 ticks per quarter a step is 120 ticks and each struck step sounds for 60; '.' and any
    // other unknown character still advance time, while '|' does not.
    const int step = ticksPerQuarter / 4;
    int now = start;
    for (char c : grid) {
        if (c == '|')
            continue;
        int strength = 0;
        if (c == 'X')
            strength = std::min(127, velocity + 20);
        else if (c == 'x')
            strength = velocity;
        else if (c == 'o')
            strength = std::max(1, velocity - 30);
        if (strength > 0)
            track.note(now, channel, key, strength, step / 2);
        now += step;
    }
}

void expect(bool ok, const std::string &what)
{
    if (!ok)
        throw std::runtime_error(what);
}

} // namespace parts
