#pragma once

#include <QStringList>

// Looks, without loading any sound library, whether an audio output could be
// there at all: a PulseAudio (or PipeWire) socket where libpulse would look,
// an ALSA card under /dev/snd, or an ALSA configuration that may name some
// other device. Where there clearly is none, the sound module is not loaded.
namespace outputprobe {

// False only when none of `names` ("pulseaudio", "alsa") can open; names it
// does not know may.
bool mayOpen(const QStringList &names);

} // namespace outputprobe
