#pragma once

#include <QList>

#include <string_view>

// Chord symbols as a lead sheet writes them ("C", "Am", "G7", "E"), and the
// keys a part takes from them.
namespace chord {

struct Chord
{
    int root = 0;        // pitch class, C = 0
    QList<int> tones;    // pitch classes, root first
};

Chord parse(std::string_view symbol);

// The chord's root in the octave whose lowest key is `lowest`.
int rootAt(const Chord &chord, int lowest);

// `count` chord tones going up from the first one at or above `lowest`.
QList<int> voicing(const Chord &chord, int lowest, int count);

// The closest chord tone at least `below` semitones under `key`.
int toneUnder(const Chord &chord, int key, int below = 3);

} // namespace chord

namespace chord {

struct Span
{
    int start = 0;
    int length = 0;
    Chord chord;
};

// A progression written like a line of notation: "Am F C G | Dm:2 E:2";
// a chord without a length lasts a whole bar of four quarters.
QList<Span> progression(std::string_view text, int ticksPerQuarter, int start = 0);

} // namespace chord
