/*
 * Reads the hand-written tune notation into timed notes. key turns one pitch spelling into a MIDI
 * key number, and length turns a length spec into ticks. parse walks a line token by token,
 * keeping a running tick and the last length, checking each bar line against the bar size and
 * expanding chords into one note per pitch at the same start. Every malformed piece throws
 * std::invalid_argument through fail, naming what went wrong and the offending text.
 */
#include "mediagen/notation.h"

#include <cctype>
#include <stdexcept>
#include <string>

namespace notation {

namespace {

[[noreturn]] void fail(std::string_view what, std::string_view token)
{
    throw std::invalid_argument(std::string(what) + ": '" + std::string(token) + "'");
}

} // namespace

int length(std::string_view text, int ticksPerQuarter)
{
    int total = 0;
    while (!text.empty()) {
        const std::size_t plus = text.find('+');
        std::string_view term = text.substr(0, plus);
        // The terms joined by '+' are summed, so "2+8" at 120 ticks per quarter is 240 + 60 = 300.
        text = plus == std::string_view::npos ? std::string_view() : text.substr(plus + 1);
        bool dotted = false;
        if (!term.empty() && term.back() == '.') {
            dotted = true;
            term.remove_suffix(1);
        }
        const int division = std::stoi(std::string(term));
        // The division must split a whole note's ticks exactly. At 120 per quarter, 3 gives 160
        // and is accepted, while 7 is refused because 480 % 7 ≠ 0.
        if (division <= 0 || (4 * ticksPerQuarter) % division != 0)
            fail("length", term);
        const int ticks = 4 * ticksPerQuarter / division;
        // A dot adds half again, rounded down, so "4." at 120 per quarter is 120 + 60 = 180.
        total += dotted ? ticks + ticks / 2 : ticks;
    }
    // Empty text never enters the loop and leaves total at 0, which fails here.
    if (total <= 0)
        fail("length", text);
    return total;
}

int key(std::string_view pitch)
{
    // Semitones of each letter above C, indexed from 'a'.
    static constexpr int steps[] = {9, 11, 0, 2, 4, 5, 7}; // a b c d e f g
    if (pitch.size() < 2 || pitch[0] < 'a' || pitch[0] > 'g')
        fail("pitch", pitch);
    int semitone = steps[pitch[0] - 'a'];
    std::size_t at = 1;
    for (; at < pitch.size() && (pitch[at] == '#' || pitch[at] == 'b'); ++at)
        semitone += pitch[at] == '#' ? 1 : -1;
    if (at >= pitch.size() || !std::isdigit(static_cast<unsigned char>(pitch[at])))
        fail("pitch", pitch);
    const int octave = std::stoi(std::string(pitch.substr(at)));
    // Octave 4 starts at 60, so c4 = 60 and a4 = 5·12 + 9 = 69.
    const int midi = (octave + 1) * 12 + semitone;
    // Anything below c-1 or above g9 falls outside MIDI's 0–127 and fails.
    if (midi < 0 || midi > 127)
        fail("pitch", pitch);
    return midi;
}

Line parse(std::string_view text, int ticksPerQuarter, int start, int quartersPerBar)
{
    Line line;
    int now = start;
    int length = ticksPerQuarter;
    const int bar = quartersPerBar * ticksPerQuarter;
    std::size_t at = 0;
    while (at < text.size()) {
        if (std::isspace(static_cast<unsigned char>(text[at]))) {
            ++at;
            continue;
        }
        if (text[at] == '|') {
            // Measured from start, not absolute time, so a line may begin mid-song. In 4/4 at 120
            // per quarter, a bar line must fall on a multiple of 480.
            if ((now - start) % bar != 0)
                fail("bar line inside a bar", std::to_string(now - start) + " ticks in");
            ++at;
            continue;
        }
        std::size_t end = at;
        // A token ends at whitespace or at '|', so "c4|" still sees its bar line.
        while (end < text.size() && text[end] != '|' && !std::isspace(static_cast<unsigned char>(text[end])))
            ++end;
        const std::string_view token = text.substr(at, end - at);
        at = end;
        const std::size_t colon = token.find(':');
        // Without ':' the token keeps the previous length, which starts at one quarter.
        if (colon != std::string_view::npos)
            length = notation::length(token.substr(colon + 1), ticksPerQuarter);
        std::string_view pitches = token.substr(0, colon);
        // A rest adds no notes but still advances time.
        if (pitches != "r") {
            while (!pitches.empty()) {
                const std::size_t amp = pitches.find('&');
                // Each '&'-separated pitch becomes its own note with the same start and length.
                line.notes.append({now, length, key(pitches.substr(0, amp))});
                pitches = amp == std::string_view::npos ? std::string_view() : pitches.substr(amp + 1);
            }
        }
        now += length;
    }
    line.end = now;
    return line;
}

} // namespace notation
