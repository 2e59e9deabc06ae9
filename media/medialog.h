#pragma once

#include <QLoggingCategory>

// Our own one-line warnings (no soundfont, no audio device, a bad tune).
Q_DECLARE_LOGGING_CATEGORY(lcMedia)
// FluidSynth's own messages: off unless asked for, since every failure we can
// act on already gets its one line in lcMedia.
Q_DECLARE_LOGGING_CATEGORY(lcFluidSynth)
