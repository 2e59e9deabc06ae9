#pragma once

#include <QStringList>

// Looks, without loading any sound library, whether an audio output could be
// there at all: a PulseAudio (or PipeWire) server wherever libpulse would
// look for one, an ALSA card under /dev/snd, or an ALSA configuration that
// may name some other device. Where there clearly is none, the sound module
// is not loaded; where it cannot be sure, the module tries.
namespace outputprobe {

// False only when none of `names` ("pulseaudio", "alsa") can open; names it
// does not know may.
bool mayOpen(const QStringList &names);

} // namespace outputprobe
