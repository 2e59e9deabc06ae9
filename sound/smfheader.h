#pragma once

#include <QByteArray>

#include <array>

namespace smf {

// True when the bytes start like a Standard MIDI File FluidSynth can play
// (format 0 or 1, at least one track, the first track chunk where the header
// says). FluidSynth takes any bytes without complaint, so we look first.
bool hasPlayableHeader(const QByteArray &bytes);

} // namespace smf

namespace smf {

// For each channel the program it plays its first note with: the first one
// the file selects on it, or the General MIDI default (0) where a note comes
// first; -1 for a channel with no notes. A synth that selects them before
// the tune starts needs load no samples for others. Bytes that cannot be
// read to the end get the default on every channel.
std::array<int, 16> firstPrograms(const QByteArray &bytes);

} // namespace smf
