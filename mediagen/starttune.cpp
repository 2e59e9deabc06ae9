#include "mediagen/tunes.h"

#include "mediagen/chord.h"
#include "mediagen/notation.h"
#include "mediagen/parts.h"
#include "mediagen/smftrack.h"

#include <string>

namespace tunes {

namespace {

constexpr int tpq = 120;
constexpr int bar = 4 * tpq;
constexpr int end = 9303; // the held chord rings out before the next play
enum Channel { Drums = 10, Trumpet = 12, Piano = 14 };
enum Drum { Kick = 36, Snare = 38, ClosedHat = 42, LowTom = 45, MidTom = 47, HighTom = 50, Crash = 49 };

int barStart(int number)
{
    return (number - 1) * bar;
}

// A count-in, sixteen bars of rock beat with a crash on each phrase and a
// fill at each phrase's end, two bars of hits and one last crash.
void drums(SmfTrack &track)
{
    const auto hit = [&](int barNumber, Drum drum, const char *grid, int velocity = 90) {
        parts::steps(track, Drums, drum, barStart(barNumber), tpq, grid, velocity);
    };
    hit(1, Kick, "x...|....|....|....");
    hit(1, ClosedHat, "x...|x...|....|....", 70);
    hit(1, Snare, "....|....|....|oxxX");
    for (int b = 2; b <= 17; ++b) {
        hit(b, Kick, b == 17 ? "X...|....|....|...." : "X...|....|x...|....");
        if (b == 9)
            hit(b, Snare, "....|x...|....|oxxX");
        else if (b == 17)
            hit(b, Snare, "....|x...|....|....");
        else
            hit(b, Snare, "....|x...|....|x...");
        if (b == 9)
            hit(b, ClosedHat, "x.o.|x.o.|x.o.|....", 72);
        else if (b == 17)
            hit(b, ClosedHat, "x.o.|x.o.|....|....", 72);
        else
            hit(b, ClosedHat, "x.o.|x.o.|x.o.|x.o.", 72);
        if (b == 2 || b == 6 || b == 10 || b == 14)
            hit(b, Crash, "x...|....|....|....", 84);
    }
    hit(17, HighTom, "....|....|xxxx|....");
    hit(17, MidTom, "....|....|....|xx..");
    hit(17, LowTom, "....|....|....|..xX");
    hit(18, Kick, "X...|....|X...|....");
    hit(18, Crash, "x...|....|x...|....", 90);
    hit(18, Snare, "....|....|....|oxxX");
    hit(19, Kick, "X...|....|....|....");
    hit(19, Crash, "X...|....|....|....", 96);
}

// Bass on one and three, off-beat stabs on two and four; a phrase's first
// bar stabs with the whole triad, the others with its top two notes.
void piano(SmfTrack &track)
{
    parts::play(track, Piano, notation::parse("c3&c4&e4&g4:2", tpq), 84);
    const QList<chord::Span> spans = chord::progression(
        "C G Am F C G F G | C G Am F Dm G C G", tpq, barStart(2));
    for (qsizetype i = 0; i < spans.size(); ++i) {
        const chord::Span &span = spans.at(i);
        const int bass = chord::rootAt(span.chord, 40);
        track.note(span.start, Piano, bass, 88, tpq);
        track.note(span.start + 2 * tpq, Piano, bass, 80, tpq);
        QList<int> stab = chord::voicing(span.chord, 64, 3);
        if (i % 4 != 0)
            stab.removeFirst();
        for (int beat : {1, 3}) {
            for (int key : stab)
                track.note(span.start + beat * tpq, Piano, key, 76, tpq / 2);
        }
    }
    for (const chord::Span &span : chord::progression("F:2 G:2", tpq, barStart(18))) {
        track.note(span.start, Piano, chord::rootAt(span.chord, 40), 92, span.length);
        for (int key : chord::voicing(span.chord, 64, 3))
            track.note(span.start, Piano, key, 86, span.length);
    }
    parts::play(track, Piano, notation::parse("c2&c3&e4&g4&c5:1+4", tpq, barStart(19)), 92);
}

} // namespace

// | C | G | Am | F | twice over, then a second phrase that rises to D and
// turns on G back to the top, ending on a held C. The trumpet has the tune.
QByteArray startTune()
{
    SmfTrack tempoTrack;
    tempoTrack.trackName(0, "Start Tune");
    tempoTrack.tempo(0, 413793);
    tempoTrack.timeSignature(0, 4, 2);
    tempoTrack.keySignature(0, 0, false);
    tempoTrack.endAt(end);

    QList<SmfTrack> noteTracks(3);
    const int channels[] = {Drums, Trumpet, Piano};
    const int programs[] = {1, 57, 1}; // on the percussion channel, 1 is the standard kit
    const int volumes[] = {112, 120, 110};
    for (int i = 0; i < 3; ++i) {
        SmfTrack &track = noteTracks[i];
        track.trackName(0, {});
        track.port(0, 0);
        track.program(0, channels[i], programs[i]);
        track.controller(0, channels[i], 7, volumes[i]);
        track.endAt(end);
    }
    drums(noteTracks[0]);
    parts::play(noteTracks[1], Trumpet,
                notation::parse(
                    "g4:8 c5 e5 g5 r e5 g5:4 | f5:4. e5:8 d5:2 | e5:8 e5 a5 e5 c5:4 e5 | f5:4. e5:8 c5:2 |"
                    "g4:8 c5 e5 g5 r e5 g5:4 | a5:4. g5:8 d5:2 | c6:4 a5:8 f5 a5:4 c6 | b5:4. a5:8 g5:2 |"
                    "e5:8 g5 c6:4 g5:8 e5 c5:4 | d5:4 g5 b5:2 | c5:8 e5 a5:4 g5:8 e5 c5:4 | f5:4 a5 c6:2 |"
                    "d6:4. c6:8 a5:4 f5 | g5:8 a5 b5:4 d6 b5 | c6:4. g5:8 e5:2 | b5:2 d6 |"
                    "c6:4 a5 b5 d6 | c6:1+4",
                    tpq, barStart(2)),
                100);
    piano(noteTracks[2]);

    const int counts[] = {216, 72, 121};
    for (int i = 0; i < 3; ++i) {
        const SmfTrack &track = noteTracks.at(i);
        parts::expect(track.noteCount(channels[i]) == counts[i] && track.noteCount() == counts[i],
                      "StartTune has " + std::to_string(counts[i]) + " notes on channel "
                          + std::to_string(channels[i]) + ", found " + std::to_string(track.noteCount()));
        parts::expect(!track.hasOverlappingNotes(), "StartTune strikes no sounding key");
        parts::expect(track.lastTick() <= end, "StartTune lasts 9303 ticks");
    }
    return SmfTrack::file(1, tpq, {tempoTrack, noteTracks[0], noteTracks[1], noteTracks[2]});
}

} // namespace tunes
