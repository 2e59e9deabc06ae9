#include "sound/soundlog.h"

Q_LOGGING_CATEGORY(lcSound, "xhd.sound")
Q_LOGGING_CATEGORY(lcFluidSynth, "xhd.sound.fluidsynth", QtWarningMsg)
