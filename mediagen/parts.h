#pragma once

#include "mediagen/notation.h"

#include <string>
#include <string_view>

class SmfTrack;

// Writing parts into a track.
namespace parts {

void play(SmfTrack &track, int channel, const notation::Line &line, int velocity);

// A part on a grid of 16ths from `start`, one character per step: 'X' loud,
// 'x' normal, 'o' soft, '.' silent; '|' only helps the eye.
void steps(SmfTrack &track, int channel, int key, int start, int ticksPerQuarter,
           std::string_view grid, int velocity);

// The generator writes no item that misses one of its measures.
void expect(bool ok, const std::string &what);

} // namespace parts
