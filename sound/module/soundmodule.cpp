// The sound module's one entry. The program's sound thread calls it after
// loading the module and stays in it until the mailbox says quit.

#include "sound/module/soundworker.h"
#include "sound/soundlog.h"

#include <alsa/asoundlib.h>
#include <fluidsynth.h>

#include <cstdarg>
#include <cstdio>

namespace {

void fluidToQtLog(int level, const char *message, void *)
{
    if (level == FLUID_PANIC)
        qCWarning(lcFluidSynth, "%s", message);
    else if (level == FLUID_ERR || level == FLUID_WARN)
        qCInfo(lcFluidSynth, "%s", message);
    else
        qCDebug(lcFluidSynth, "%s", message);
}

// ALSA prints its own errors (no card, no "default" device) straight to
// standard error; FluidSynth's log function never sees them.
void alsaToQtLog(const char *, int, const char *, int, const char *format, ...)
{
    char text[512];
    va_list args;
    va_start(args, format);
    std::vsnprintf(text, sizeof text, format, args);
    va_end(args);
    qCInfo(lcFluidSynth, "ALSA: %s", text);
}

} // namespace

extern "C" Q_DECL_EXPORT void xhd_sound_run(TuneMailbox &mailbox, const QString &soundFont,
                                            const QStringList &audioOutputs)
{
    // The libraries' own messages go to a logging category that is off
    // unless asked for: every failure we can act on gets its one line anyway.
    for (int level : {FLUID_PANIC, FLUID_ERR, FLUID_WARN, FLUID_INFO, FLUID_DBG})
        fluid_set_log_function(level, fluidToQtLog, nullptr);
    snd_lib_error_set_handler(alsaToQtLog);
    SoundWorker(mailbox, soundFont, audioOutputs).run();
}
