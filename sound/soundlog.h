#pragma once

#include <QLoggingCategory>

// Our own one-line warnings (no soundfont, no audio device, a bad tune); its
// debug lines (each soundfont load, each tune rendered) only when asked for.
Q_DECLARE_LOGGING_CATEGORY(lcSound)
// FluidSynth's own messages: off unless asked for, since every failure we can
// act on already gets its one line in lcSound.
Q_DECLARE_LOGGING_CATEGORY(lcFluidSynth)

#include <QStringList>

namespace soundlog {

// Why there is no sound: the one line for it, however the program finds out.
void saySilent(const QString &why);
QString noAudioDevice(const QStringList &triedOutputs);

} // namespace soundlog
