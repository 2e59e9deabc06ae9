#include "sound/tunesynth.h"

#include "sound/smfheader.h"
#include "sound/soundlog.h"

#include <alsa/asoundlib.h>
#include <fluidsynth.h>

#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <mutex>
#include <utility>

namespace {

void toQtLog(int level, const char *message, void *)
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

void TuneSynth::routeLibraryLogs()
{
    static std::once_flag once;
    std::call_once(once, [] {
        for (int level : {FLUID_PANIC, FLUID_ERR, FLUID_WARN, FLUID_INFO, FLUID_DBG})
            fluid_set_log_function(level, toQtLog, nullptr);
        snd_lib_error_set_handler(alsaToQtLog);
    });
}

TuneSynth::TuneSynth(double sampleRate)
{
    routeLibraryLogs();
    m_settings = new_fluid_settings();
    fluid_settings_setnum(m_settings, "synth.sample-rate", sampleRate);
    fluid_settings_setint(m_settings, "synth.dynamic-sample-loading", 1);
    // The default gain of 0.2 leaves a General MIDI tune faint beside other
    // sounds of the desktop; ours peak well below full scale at 0.4.
    fluid_settings_setnum(m_settings, "synth.gain", 0.4);
    // A tune uses at most 16 channels; one engine thread is plenty.
    fluid_settings_setint(m_settings, "synth.cpu-cores", 1);
    // Programs are selected for each tune (start()), not by the player.
    fluid_settings_setint(m_settings, "player.reset-synth", 0);
    m_synth = new_fluid_synth(m_settings);
}

TuneSynth::~TuneSynth()
{
    dropPlayer();
    delete_fluid_synth(m_synth);
    delete_fluid_settings(m_settings);
}

bool TuneSynth::loadSoundFont(const QString &path)
{
    // What FluidSynth's own loader turns down goes on to libinstpatch, which
    // complains about junk straight to stderr; the header tells us first.
    // No program is selected yet: with dynamic sample loading that would read
    // the piano's samples into every channel, which a tune may never use.
    const QByteArray file = path.toLocal8Bit();
    return m_synth && fluid_is_soundfont(file.constData())
        && fluid_synth_sfload(m_synth, file.constData(), 0) != FLUID_FAILED;
}

bool TuneSynth::start(const QByteArray &smf)
{
    if (!m_synth || !smf::hasPlayableHeader(smf))
        return false;
    dropPlayer();
    if (std::exchange(m_used, true))
        fluid_synth_system_reset(m_synth); // all on their defaults, as a fresh synth would be
    // Each channel starts on the program of its first note, so its samples
    // are there in time for it, and no others are read.
    const std::array<int, 16> programs = smf::firstPrograms(smf);
    for (int channel = 0; channel < 16; ++channel) {
        if (programs[channel] >= 0)
            fluid_synth_program_change(m_synth, channel, programs[channel]);
        else
            fluid_synth_unset_program(m_synth, channel);
    }
    m_tune = smf;
    m_player = new_fluid_player(m_synth);
    if (m_player && fluid_player_add_mem(m_player, m_tune.constData(), size_t(m_tune.size())) == FLUID_OK
        && fluid_player_play(m_player) == FLUID_OK)
        return true;
    dropPlayer();
    return false;
}

bool TuneSynth::isPlaying() const
{
    return m_player && fluid_player_get_status(m_player) == FLUID_PLAYER_PLAYING;
}

void TuneSynth::render(int frames, float *left, float *right)
{
    if (!m_synth) {
        std::fill_n(left, frames, 0.0f);
        std::fill_n(right, frames, 0.0f);
        return;
    }
    fluid_synth_write_float(m_synth, frames, left, 0, 1, right, 0, 1);
    afterRendering();
}

// At the end of the file's last tick the play is over: the last notes ring
// out with no player left.
void TuneSynth::afterRendering()
{
    if (!m_player)
        return;
    const int end = fluid_player_get_total_ticks(m_player); // 0 until the file is read
    const bool atEnd = end > 0 && fluid_player_get_current_tick(m_player) >= end;
    if (!atEnd && fluid_player_get_status(m_player) == FLUID_PLAYER_PLAYING)
        return;
    dropPlayer();
    fluid_synth_all_notes_off(m_synth, -1);
}

void TuneSynth::dropPlayer()
{
    if (m_player)
        delete_fluid_player(m_player);
    m_player = nullptr;
}
