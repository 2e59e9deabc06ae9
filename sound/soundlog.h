#pragma once

#include <QLoggingCategory>

// Our own one-line warnings (no soundfont, no audio device, a bad tune).
Q_DECLARE_LOGGING_CATEGORY(lcSound)
// FluidSynth's own messages: off unless asked for, since every failure we can
// act on already gets its one line in lcSound.
Q_DECLARE_LOGGING_CATEGORY(lcFluidSynth)
