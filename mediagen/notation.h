#pragma once

#include <QList>

#include <string_view>

// A small text notation for writing tunes by hand:
//   "e5:8 g5 c6:4 | a4&c5&e5:2. r:4 | g5:2+8"
// A note is a pitch (c4 is middle C, key 60; # and b alter it), "&" stacks
// pitches into a chord, ":" gives the length (1, 2, 4, 8, 16, 32, dotted with
// ".", tied with "+"; the last length when left out), "r" is a rest and "|"
// checks that a bar ends there, so a miscounted bar stops the build.
namespace notation {

struct Note
{
    int start = 0;
    int length = 0;
    int key = 0;
};

struct Line
{
    QList<Note> notes;
    int end = 0; // the tick after the line's last note or rest
};

int key(std::string_view pitch);
// Ticks of a length written as after ":" ("4.", "2+8").
int length(std::string_view text, int ticksPerQuarter);

Line parse(std::string_view text, int ticksPerQuarter, int start = 0, int quartersPerBar = 4);

} // namespace notation
