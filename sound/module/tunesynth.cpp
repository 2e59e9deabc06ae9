#include "sound/module/tunesynth.h"

#include "sound/smfheader.h"

#include <fluidsynth.h>

#include <algorithm>

TuneSynth::TuneSynth()
{
    m_settings = new_fluid_settings();
    fluid_settings_setnum(m_settings, "synth.sample-rate", double(SampleRate));
    fluid_settings_setint(m_settings, "synth.dynamic-sample-loading", 1);
    // The default gain of 0.2 leaves a General MIDI tune faint beside other
    // sounds of the desktop; ours peak well below full scale at 0.4.
    fluid_settings_setnum(m_settings, "synth.gain", 0.4);
    // A tune uses at most 16 channels; one engine thread is plenty.
    fluid_settings_setint(m_settings, "synth.cpu-cores", 1);
    // The player would reset the synth as it starts, which selects the piano
    // on every channel: its samples would be read for tunes that never play it.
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
    // No channel gets an instrument until the tune selects one, at its first
    // tick: with dynamic sample loading only the samples it plays are read.
    const QByteArray file = path.toLocal8Bit();
    return m_synth && fluid_is_soundfont(file.constData())
        && fluid_synth_sfload(m_synth, file.constData(), 0) != FLUID_FAILED;
}

bool TuneSynth::start(const QByteArray &smf)
{
    if (!m_synth || m_player || !smf::hasPlayableHeader(smf))
        return false;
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
    // At the end of the file's last tick the play is over: the last notes
    // ring out with no player left.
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
