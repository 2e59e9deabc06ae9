#include "medialog.h"

Q_LOGGING_CATEGORY(lcMedia, "xhd.media")
Q_LOGGING_CATEGORY(lcFluidSynth, "xhd.media.fluidsynth", QtWarningMsg)
