/*
 * Composes the reselect tune as one format 0 track. Controller setup goes in at tick 0, then each
 * part function derives its notes from the shared chord progression, using barOf on each span to
 * pick its section. The finished track must match a fixed note count, end within `end` and strike
 * no key that is still sounding, or no bytes are returned.
 */
#include "mediagen/tunes.h"

#include "mediagen/chord.h"
#include "mediagen/notation.h"
#include "mediagen/parts.h"
#include "mediagen/smftrack.h"

#include <QString>

namespace tunes {

namespace {

constexpr int tpq = 480;
constexpr int bar = 4 * tpq;
// The home chord starts at 40320 and its 1620 ticks release at 41940, 24 ticks before this end;
// reselectTune checks lastTick against it.
constexpr int end = 41964; // the last chord fades out a little before
enum Channel {
    Lead = 1, Harmony = 2, MusicBox = 3, Bells = 4, Bass = 5, SubBass = 6,
    SawLow = 7, SawMid = 8, SawHigh = 9, Drums = 10, Strings = 11, Strum = 12, Picking = 13,
};
enum Drum { Kick = 36, Snare = 38, Clap = 39, ClosedHat = 42, OpenHat = 46, Crash = 49 };

int barStart(int number)
{
    // Bar 1 starts at tick 0; bar 5 starts at 4 * 1920 = 7680.
    return (number - 1) * bar;
}

// Four bars of intro, eight of verse, eight of chorus, a turnaround and the
// home chord.
const char *const form = "Am F C G | Am F C G Am F C G | F G Em Am Dm G C G | Dm:2 E:2";
constexpr int finalBar = 22;
constexpr int finalLength = 1620; // 3 quarters, a 16th and a 32nd

QList<chord::Span> chords()
{
    return chord::progression(form, tpq);
}

int barOf(const chord::Span &span)
{
    // A span starting at 7680 gives 7680 / 1920 + 1 = 5; a span shorter than a bar counts in the
    // bar where it starts.
    return span.start / bar + 1;
}

void lead(SmfTrack &track)
{
    const notation::Line melody = notation::parse(
        "a4:8 c5 e5 a5 g5:4 e5 | f5:8 e5 f5 a5 c6:4 a5 | g5:4. e5:8 c5:4 e5 | d5:8 e5 g5 b5 d6:2 |"
        "a5:8 g5 e5 a5 c6:4 b5 | a5:4. f5:8 c5:4 f5 | e5:8 g5 c6 e6 d6:4 c6 | b5:4 d6 g5:2 |"
        "c6:4. a5:8 f5:4 a5 | b5:4. g5:8 d5:4 g5 | e6:4. b5:8 g5:4 e5 | a5:8 b5 c6 e6 a6:2 |"
        "f6:4 e6:8 d6 a5:4 d6 | d6:8 c6 b5 a5 g5:4 b5 | c6:8 b5 c6 e6 g6:4 e6 | d6:4 b5 g5 b5 |"
        "a5:4 f5 g#5 b5 | a5:2+4+16+32",
        tpq, barStart(5));
    // The melody starts at bar 5, and its last length of 2+4+16+32 comes to the same 1620 ticks as
    // finalLength.
    parts::play(track, Lead, melody, 96);

    // The second square voice follows a chord tone under the tune.
    const QList<chord::Span> spans = chords();
    // For each tune note, the last span that contains its start supplies the chord; a note outside
    // every span falls back to Am.
    for (const notation::Note &note : melody.notes) {
        chord::Chord under = chord::parse("Am");
        for (const chord::Span &span : spans) {
            if (note.start >= span.start && note.start < span.start + span.length)
                under = span.chord;
        }
        track.note(note.start, Harmony, chord::toneUnder(under, note.key), 80, note.length);
    }
}

// Up and down the chord in 16ths through intro, chorus and turnaround, in
// 8ths under the verse's tune; a bell on one and three until the turnaround.
void musicBox(SmfTrack &track)
{
    // Indices go up to 3, so the voicing must yield four keys; the pattern climbs 0 to 3 and then
    // turns, cycling every eight steps.
    static constexpr int pattern[] = {0, 1, 2, 3, 2, 1, 2, 3};
    for (const chord::Span &span : chords()) {
        const int number = barOf(span);
        // Bars 5 to 12 are the verse; everything else runs in 16ths.
        const bool verse = number >= 5 && number <= 12;
        const int step = verse ? tpq / 2 : tpq / 4;
        const QList<int> keys = chord::voicing(span.chord, 72, 4);
        // A bar-long span gives 8 notes in the verse (240 ticks each) and 16 elsewhere (120 ticks
        // each).
        for (int t = 0, i = 0; t < span.length; t += step, ++i)
            track.note(span.start + t, MusicBox, keys.at(pattern[i % 8]), verse ? 70 : 78, step);
        // Bars 21 and later make up the turnaround.
        if (number > 20)
            continue; // the turnaround leaves the bells out
        const int bell = chord::voicing(span.chord, 88, 1).first();
        for (int t = 0; t < span.length; t += 2 * tpq)
            track.note(span.start + t, Bells, bell, 82, 2 * tpq);
    }
    track.note(barStart(finalBar), Bells, notation::key("a6"), 90, finalLength);
}

void bass(SmfTrack &track)
{
    // On 8ths, indices 2 and 6 fall on beats two and four and jump an octave.
    static constexpr int octave[] = {0, 0, 12, 0, 0, 0, 12, 0};
    for (const chord::Span &span : chords()) {
        const int root = chord::rootAt(span.chord, 33);
        // Intro bars 1 to 4 hold one root per chord.
        if (barOf(span) <= 4) {
            track.note(span.start, Bass, root, 92, span.length);
            continue;
        }
        for (int t = 0, i = 0; t < span.length; t += tpq / 2, ++i)
            track.note(span.start + t, Bass, root + octave[i % 8], i % 2 ? 84 : 100, tpq / 2 - 40);
        for (int t = 0; t < span.length; t += 2 * tpq)
            track.note(span.start + t, SubBass, root + 12, 76, std::min(2 * tpq, span.length - t));
    }
    track.note(barStart(finalBar), Bass, notation::key("a1"), 100, finalLength);
    track.note(barStart(finalBar), SubBass, notation::key("a2"), 80, finalLength);
}

// Three saw voices: held chords in the verse, off-beat stabs in the chorus.
void saws(SmfTrack &track)
{
    const int voices[] = {SawLow, SawMid, SawHigh};
    for (const chord::Span &span : chords()) {
        const int number = barOf(span);
        if (number < 5)
            continue;
        const QList<int> keys = chord::voicing(span.chord, 62, 3);
        for (int v = 0; v < 3; ++v) {
            // Verse bars hold the chord; from bar 13 on, each voice stabs on the off-beats: ticks
            // 240, 720, 1200 and 1680 of a whole bar, 120 ticks each.
            if (number <= 12) {
                track.note(span.start, voices[v], keys.at(v), 64, span.length);
                continue;
            }
            for (int t = tpq / 2; t < span.length; t += tpq)
                track.note(span.start + t, voices[v], keys.at(v), 88, tpq / 4);
        }
    }
    // The three saws end together on the home chord in the final bar.
    const QList<int> home = chord::voicing(chord::parse("Am"), 62, 3);
    for (int v = 0; v < 3; ++v)
        track.note(barStart(finalBar), voices[v], home.at(v), 84, finalLength);
}

void strings(SmfTrack &track)
{
    for (const chord::Span &span : chords()) {
        for (int key : chord::voicing(span.chord, 57, 3))
            track.note(span.start, Strings, key, 72, span.length);
    }
    for (int key : chord::voicing(chord::parse("Am"), 57, 3))
        track.note(barStart(finalBar), Strings, key, 76, finalLength);
}

// One guitar strums on two and four from the verse on, the strings a few
// ticks apart as a hand sweeps them; the other picks the chord in 8ths.
void guitars(SmfTrack &track)
{
    static constexpr int picking[] = {0, 2, 1, 3, 2, 3, 1, 2};
    for (const chord::Span &span : chords()) {
        const QList<int> keys = chord::voicing(span.chord, 52, 4);
        // Picking runs from bar 1 in 8ths: 76 on downbeats, 66 on off-beats.
        for (int t = 0, i = 0; t < span.length; t += tpq / 2, ++i)
            track.note(span.start + t, Picking, keys.at(picking[i % 8]), i % 2 ? 66 : 76, tpq / 2);
        if (barOf(span) < 5)
            continue;
        const QList<int> strum = chord::voicing(span.chord, 64, 3);
        // Beats 1 and 3 fall at 480 and 1440, which are beats two and four. String s starts 12*s
        // ticks late and is shortened by the same amount, so all three release together at the
        // next beat.
        for (int beat = 1; beat * tpq < span.length; beat += 2) {
            for (int s = 0; s < 3; ++s)
                track.note(span.start + beat * tpq + 12 * s, Strum, strum.at(s), 74, tpq - 12 * s);
        }
    }
}

void drums(SmfTrack &track)
{
    // Each grid is sixteen 16th steps, so one bar; the velocity defaults to 92.
    const auto hit = [&](int barNumber, Drum drum, const char *grid, int velocity = 92) {
        parts::steps(track, Drums, drum, barStart(barNumber), tpq, grid, velocity);
    };
    // The drums enter in bar 3, halfway through the intro.
    hit(3, Kick, "x...|....|....|....");
    hit(3, ClosedHat, "x...|x...|x...|x...", 60);
    hit(4, Kick, "x...|....|x...|....");
    hit(4, ClosedHat, "x.o.|x.o.|x.o.|x.o.", 70);
    hit(4, Snare, "....|....|....|oxxX");
    for (int b = 5; b <= 20; ++b) {
        const bool chorus = b >= 13;
        hit(b, Kick, "X...|x...|x...|x...");
        // Bars 12 and 20 close the verse and the chorus, so a snare fill replaces the clap there.
        hit(b, b == 12 || b == 20 ? Snare : Clap, b == 12 || b == 20 ? "....|x...|....|xxxX" : "....|x...|....|x...");
        hit(b, ClosedHat, chorus ? "oxox|oxox|oxox|oxox" : "..x.|..x.|..x.|..x.", 66);
        // The crash marks the start of the verse, the chorus and the chorus's second half.
        if (b == 5 || b == 13 || b == 17)
            hit(b, Crash, "x...|....|....|....", 92);
        if (chorus && b != 20)
            hit(b, OpenHat, "....|....|....|..x.", 60);
    }
    hit(21, Kick, "X...|....|X...|....");
    hit(21, Crash, "x...|....|x...|....");
    hit(21, Snare, "....|oxxx|....|oxxX");
    hit(finalBar, Kick, "X...|....|....|....");
    hit(finalBar, Crash, "X...|....|....|....", 100);
}

} // namespace

QByteArray reselectTune()
{
    SmfTrack track;
    // Sound set first, so every player starts from General MIDI defaults.
    track.sysex(0, QByteArray("\x7E\x7F\x09\x01", 4));
    track.trackName(0, "Reselect Tune");
    track.text(0, "Made for the sprite reselect button by the media generator");
    // 480000 microseconds per quarter is 60000000 / 480000 = 125 beats a minute.
    track.tempo(0, 480000);

    struct Setup
    {
        int channel;
        int program; // on the percussion channel, 1 is the standard kit
        int volume;
        int pan;     // -1: left in the middle
    };
    const Setup setups[] = {
        {Lead, 81, 84, -1},    {Harmony, 81, 62, -1},  {MusicBox, 11, 80, -1}, {Bells, 11, 64, -1},
        {Bass, 39, 96, -1},    {SubBass, 39, 70, -1},  {SawLow, 82, 50, 28},   {SawMid, 82, 50, 64},
        {SawHigh, 82, 50, 100}, {Drums, 1, 96, -1},     {Strings, 50, 70, -1},  {Strum, 28, 70, 36},
        {Picking, 28, 66, 92},
    };
    // These are Control events, so at tick 0 they sort after the sysex and the names and before
    // any note.
    for (const Setup &s : setups) {
        track.program(0, s.channel, s.program);
        track.controller(0, s.channel, 7, s.volume);
        if (s.pan >= 0)
            track.controller(0, s.channel, 10, s.pan);
    }

    // Events are sorted by tick and rank when written; the call order only decides ties at the
    // same tick and rank.
    lead(track);
    musicBox(track);
    bass(track);
    saws(track);
    strings(track);
    guitars(track);
    drums(track);
    // chunk throws if this is below the last event's tick.
    track.endAt(end);

    // Per-channel counts for channels 1 to 13 go into the message to show where a mismatch lies.
    QString counts = QStringLiteral("ReselectTune has 1434 notes, found %1:").arg(track.noteCount());
    for (int c = 1; c <= 13; ++c)
        counts += QStringLiteral(" %1:%2").arg(c).arg(track.noteCount(c));
    parts::expect(track.noteCount() == 1434, counts.toStdString());
    parts::expect(track.lastTick() <= end, "ReselectTune lasts 41964 ticks");
    parts::expect(!track.hasOverlappingNotes(), "ReselectTune strikes no sounding key");
    // Format 0 holds this single track.
    return SmfTrack::file(0, tpq, {track});
}

} // namespace tunes
