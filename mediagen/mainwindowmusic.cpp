#include "mediagen/tunes.h"

#include "mediagen/notation.h"
#include "mediagen/parts.h"
#include "mediagen/smftrack.h"

namespace tunes {

// | C | Am | F | G | C | Am | F G | C |: a question of four bars ending on
// the dominant, an answer climbing to E and home to C. The piano sings, a
// distorted guitar holds power chords, melodic toms push each bar over.
QByteArray mainWindowMusic()
{
    constexpr int tpq = 120;
    constexpr int end = 3810; // the last chord lets go a 16th before bar 9
    enum Channel { Melody = 1, Guitar = 2, Piano = 3, Toms = 4 };

    SmfTrack track;
    track.trackName(0, "Main Window Music");
    track.tempo(0, 461538);
    track.timeSignature(0, 4, 2);
    track.keySignature(0, 0, false);
    track.program(0, Melody, 1);
    track.program(0, Guitar, 31);
    track.program(0, Piano, 1);
    track.program(0, Toms, 118);
    track.controller(0, Melody, 10, 58);
    track.controller(0, Guitar, 10, 84);
    track.controller(0, Piano, 10, 46);
    track.controller(0, Toms, 10, 72);

    const auto part = [&](int channel, const char *text, int velocity) {
        parts::play(track, channel, notation::parse(text, tpq), velocity);
    };
    part(Melody,
         "e5:8 g5 c6:4 b5:8 g5 e5:4 | a5:4. g5:8 e5:4 c5 | f5:8 e5 f5 a5 c6:4 a5 | g5:4. f5:8 d5:2 |"
         "e5:8 g5 c6:4 b5:8 g5 e5:4 | a5:8 b5 c6 d6 e6:4 c6 | c6:4 a5:8 f5 g5 b5 d6 b5 |"
         "c6:2+4.+16",
         112);
    part(Piano,
         "c3:4 g3 c4 g3 | a2 e3 a3 e3 | f2 c3 f3 c3 | g2 d3 g3 d3 |"
         "c3 g3 c4 g3 | a2 e3 a3 e3 | f2 c3 g2 d3 | c2&c3:2+4.+16",
         84);
    part(Guitar,
         "c3&g3:2 c3&g3 | a2&e3 a2&e3 | f2&c3 f2&c3 | g2&d3 g2&d3 |"
         "c3&g3 c3&g3 | a2&e3 a2&e3 | f2&c3 g2&d3 | c3&g3:2+4.+16",
         72);
    part(Toms,
         "r:2. g3:8 c4 | r:2. a3:8 e4 | r:2. f3:8 c4 | r:2 g4:16 f4 e4 d4 c4 b3 a3 g3 |"
         "r:2. g3:8 c4 | r:2. a3:8 e4 | r:2. c4:16 b3 a3 g3 | c3:4",
         92);
    track.endAt(end);

    parts::expect(track.noteCount() == 122, "MainWindowMusic has 122 notes");
    parts::expect(track.lastTick() == end, "MainWindowMusic lasts 3810 ticks");
    parts::expect(!track.hasOverlappingNotes(), "MainWindowMusic strikes no sounding key");
    return SmfTrack::file(0, tpq, {track});
}

} // namespace tunes
