#pragma once

#include <QByteArray>

// The program's three tunes as Standard MIDI Files, each composed in its own
// file. Each refuses to come out unless it keeps its catalogue measures.
namespace tunes {

// Format 0, 130 beats a minute: a bright eight-bar welcome in C major.
QByteArray mainWindowMusic();
// Format 1, 145 beats a minute: the game's fanfare, played five times over.
QByteArray startTune();
// Format 0, 125 beats a minute: a 13-channel chiptune band piece in A minor.
QByteArray reselectTune();

} // namespace tunes
