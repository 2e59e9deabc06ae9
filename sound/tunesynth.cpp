#include "sound/tunesynth.h"

#include "sound/fluidsynthlib.h"
#include "sound/smfheader.h"
#include "sound/soundlog.h"

#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <mutex>

#if defined(Q_OS_LINUX)
#include <dlfcn.h>
#endif

namespace {

void toQtLog(int level, const char *message, void *)
{
    switch (level) {
    case FLUID_PANIC:
        qCWarning(lcFluidSynth, "%s", message);
        break;
    case FLUID_ERR:
    case FLUID_WARN:
        qCInfo(lcFluidSynth, "%s", message);
        break;
    default:
        qCDebug(lcFluidSynth, "%s", message);
        break;
    }
}

#if defined(Q_OS_LINUX)
// ALSA's library prints its own errors (no card, no "default" device) straight
// to stderr; FluidSynth's log function never sees them.
extern "C" void alsaToQtLog(const char *, int, const char *, int, const char *format, ...)
{
    char text[512];
    va_list args;
    va_start(args, format);
    std::vsnprintf(text, sizeof text, format, args);
    va_end(args);
    qCInfo(lcFluidSynth, "ALSA: %s", text);
}

void routeAlsaLog()
{
    using Handler = void (*)(const char *, int, const char *, int, const char *, ...);
    using SetHandler = int (*)(Handler);
    // Looked up rather than linked: libasound is there only when FluidSynth uses it.
    void *alsa = dlopen("libasound.so.2", RTLD_LAZY | RTLD_NOLOAD);
    if (!alsa)
        return;
    if (auto set = reinterpret_cast<SetHandler>(dlsym(alsa, "snd_lib_error_set_handler")))
        set(alsaToQtLog);
    dlclose(alsa); // only the reference NOLOAD took
}
#else
void routeAlsaLog() { }
#endif

void routeFluidSynthLog(const fluid::Library *fs)
{
    static std::once_flag once;
    std::call_once(once, [fs] {
        for (int level : {FLUID_PANIC, FLUID_ERR, FLUID_WARN, FLUID_INFO, FLUID_DBG})
            fs->fluid_set_log_function(level, toQtLog, nullptr);
        routeAlsaLog();
    });
}

} // namespace

TuneSynth::TuneSynth(double sampleRate) : m_fs(fluid::library())
{
    if (!m_fs)
        return;
    routeFluidSynthLog(m_fs);
    m_settings = m_fs->new_fluid_settings();
    m_fs->fluid_settings_setnum(m_settings, "synth.sample-rate", sampleRate);
    m_fs->fluid_settings_setint(m_settings, "synth.dynamic-sample-loading", 1);
    // The default gain of 0.2 leaves a General MIDI tune faint beside other
    // sounds of the desktop; ours peak well below full scale at 0.4.
    m_fs->fluid_settings_setnum(m_settings, "synth.gain", 0.4);
    // A tune uses at most 16 channels; one engine thread is plenty.
    m_fs->fluid_settings_setint(m_settings, "synth.cpu-cores", 1);
    m_synth = m_fs->new_fluid_synth(m_settings);
}

TuneSynth::~TuneSynth()
{
    if (m_player)
        m_fs->delete_fluid_player(m_player);
    if (m_synth)
        m_fs->delete_fluid_synth(m_synth);
    if (m_settings)
        m_fs->delete_fluid_settings(m_settings);
}

bool TuneSynth::loadSoundFont(const QString &path)
{
    if (!m_synth)
        return false;
    // What FluidSynth's own loader turns down goes on to libinstpatch, which
    // complains about junk straight to stderr; the header tells us first.
    const QByteArray file = path.toLocal8Bit();
    if (!m_fs->fluid_is_soundfont(file.constData()))
        return false;
    return m_fs->fluid_synth_sfload(m_synth, file.constData(), 1) != FLUID_FAILED;
}

bool TuneSynth::start(const QByteArray &smf)
{
    if (!m_synth || !smf::hasPlayableHeader(smf))
        return false;
    dropPlayer();
    m_fs->fluid_synth_system_reset(m_synth);
    m_tune = smf;
    m_player = m_fs->new_fluid_player(m_synth);
    if (!m_player)
        return false;
    if (m_fs->fluid_player_add_mem(m_player, m_tune.constData(), size_t(m_tune.size())) != FLUID_OK
        || m_fs->fluid_player_play(m_player) != FLUID_OK) {
        dropPlayer();
        return false;
    }
    return true;
}

bool TuneSynth::isPlaying() const
{
    return m_player && m_fs->fluid_player_get_status(m_player) == FLUID_PLAYER_PLAYING;
}

void TuneSynth::render(int frames, float *left, float *right)
{
    if (!m_synth) {
        std::fill_n(left, frames, 0.0f);
        std::fill_n(right, frames, 0.0f);
        return;
    }
    m_fs->fluid_synth_write_float(m_synth, frames, left, 0, 1, right, 0, 1);
    afterRendering();
}

// At the end of the file's last tick the play is over: the last notes ring
// out with no player left.
void TuneSynth::afterRendering()
{
    if (!m_player)
        return;
    const int end = m_fs->fluid_player_get_total_ticks(m_player); // 0 until the file is read
    const bool atEnd = end > 0 && m_fs->fluid_player_get_current_tick(m_player) >= end;
    if (!atEnd && m_fs->fluid_player_get_status(m_player) == FLUID_PLAYER_PLAYING)
        return;
    dropPlayer();
    m_fs->fluid_synth_all_notes_off(m_synth, -1);
}

void TuneSynth::dropPlayer()
{
    if (!m_player)
        return;
    m_fs->delete_fluid_player(m_player);
    m_player = nullptr;
}
