/*
 * Defines the sound module's two logging categories, lcSound enabled from info level up and
 * lcFluidSynth from warnings up, and builds the silence messages.
 */
#include "sound/soundlog.h"

Q_LOGGING_CATEGORY(lcSound, "xhd.sound", QtInfoMsg)
Q_LOGGING_CATEGORY(lcFluidSynth, "xhd.sound.fluidsynth", QtWarningMsg)

namespace soundlog {

void saySilent(const QString &why)
{
    qCWarning(lcSound, "%s; tunes stay silent", qUtf8Printable(why));
}

QString noAudioDevice(const QStringList &triedOutputs)
{
    return QStringLiteral("no audio device (tried %1)")
        .arg(triedOutputs.isEmpty() ? QStringLiteral("no output") : triedOutputs.join(QLatin1String(", ")));
}

} // namespace soundlog
