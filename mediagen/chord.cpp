/*
 * Turns chord symbols into a root pitch class and a list of tone pitch classes, then answers key
 * questions against that tone set: the root in a given octave, a run of chord tones going up, and
 * the nearest tone under a key. parse reads the root letter and accidental through notation::key,
 * so it follows the notation's spelling rules. progression splits a space-separated line into
 * tokens, parses each symbol and lays the chords end to end from a start tick.
 */
#include "mediagen/chord.h"

#include "mediagen/notation.h"

#include <algorithm>
#include <stdexcept>
#include <string>

namespace chord {

namespace {

bool isTone(const Chord &chord, int key)
{
    // Folds any key, negative ones included, into 0–11 before the lookup: key -1 gives ((-1 % 12)
    // + 12) % 12 = 11.
    return chord.tones.contains(((key % 12) + 12) % 12);
}

} // namespace

Chord parse(std::string_view symbol)
{
    std::size_t at = 1;
    // The root is the first letter plus an optional # or b, and everything after it is the
    // quality, so "Bb7" splits into "Bb" and "7".
    if (symbol.size() > 1 && (symbol[1] == '#' || symbol[1] == 'b'))
        at = 2;
    std::string rootName(symbol.substr(0, at));
    // Lowercases the letter and adds octave 4 so notation::key accepts it, and only the pitch
    // class is kept: "Bb" becomes "bb4", key 70, and 70 % 12 = 10.
    rootName[0] = char(rootName[0] - 'A' + 'a');
    const int root = notation::key(rootName + "4") % 12;
    const std::string_view quality = symbol.substr(at);

    Chord chord{root, {}};
    // Intervals are semitones above the root, wrapped into one octave, and tones keep the order
    // they are added: root, third, fifth, then seventh.
    const auto add = [&chord, root](int interval) { chord.tones.append((root + interval) % 12); };
    add(0);
    // Only major, dominant seventh, minor and minor seventh are accepted; any other suffix throws.
    if (quality == "" || quality == "7") {
        add(4);
        add(7);
        if (quality == "7")
            add(10);
    } else if (quality == "m" || quality == "m7") {
        add(3);
        add(7);
        if (quality == "m7")
            add(10);
    } else {
        throw std::invalid_argument("chord: '" + std::string(symbol) + "'");
    }
    return chord;
}

int rootAt(const Chord &chord, int lowest)
{
    int key = lowest;
    // Steps up one key at a time until the pitch class matches. For example, with lowest 48 and
    // root 9, the result is 57.
    while (key % 12 != chord.root)
        ++key;
    return key;
}

QList<int> voicing(const Chord &chord, int lowest, int count)
{
    QList<int> keys;
    // Walks upward key by key and takes each key whose pitch class is a tone. For C major from 50
    // with count 4, this gives 52, 55, 60 and 64.
    for (int key = lowest; keys.size() < count; ++key) {
        if (isTone(chord, key))
            keys.append(key);
    }
    return keys;
}

int toneUnder(const Chord &chord, int key, int below)
{
    // Starts `below` semitones down rather than at key, so the result is never closer than that.
    // For C major with key 64 and below 3, it starts at 61, and 60 is the first tone.
    int tone = key - below;
    while (!isTone(chord, tone))
        --tone;
    return tone;
}

} // namespace chord

namespace chord {

QList<Span> progression(std::string_view text, int ticksPerQuarter, int start)
{
    QList<Span> spans;
    int now = start;
    std::size_t at = 0;
    while (at < text.size()) {
        // When no space is left, find returns npos and min clamps it to the text's end, so the
        // last token runs to the end.
        const std::size_t end = std::min(text.find(' ', at), text.size());
        const std::string_view token = text.substr(at, end - at);
        at = end + 1;
        // Runs of spaces give empty tokens, and bar lines carry no timing here; both are skipped
        // without moving time.
        if (token.empty() || token == "|")
            continue;
        const std::size_t colon = token.find(':');
        // With no ':', the chord lasts four quarters, which is 480 ticks at 120 per quarter.
        // Otherwise the notation rules apply, so "Dm:2" lasts 240.
        const int length = colon == std::string_view::npos
            ? 4 * ticksPerQuarter
            : notation::length(token.substr(colon + 1), ticksPerQuarter);
        // substr(0, npos) keeps the whole token as the symbol when there is no colon.
        spans.append({now, length, parse(token.substr(0, colon))});
        now += length;
    }
    return spans;
}

} // namespace chord
