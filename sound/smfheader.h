#pragma once

#include <QByteArray>

namespace smf {

// True when the bytes start like a Standard MIDI File FluidSynth can play
// (format 0 or 1, at least one track, the first track chunk where the header
// says). FluidSynth takes any bytes without complaint, so we look first.
bool hasPlayableHeader(const QByteArray &bytes);

} // namespace smf
