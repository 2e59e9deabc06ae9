#pragma once

#include <fluidsynth.h>

// FluidSynth, opened on the first tune rather than at start: it brings some
// thirty libraries with it (audio servers, codecs, SDL), a good part of the
// program's start-up. Only its declarations are compiled in.
namespace fluid {

#define XHD_FLUIDSYNTH_FUNCTIONS(F)                                                                \
    F(fluid_set_log_function)                                                                      \
    F(new_fluid_settings)                                                                          \
    F(delete_fluid_settings)                                                                       \
    F(fluid_settings_setint)                                                                       \
    F(fluid_settings_setnum)                                                                       \
    F(fluid_settings_setstr)                                                                       \
    F(new_fluid_synth)                                                                             \
    F(delete_fluid_synth)                                                                          \
    F(fluid_is_soundfont)                                                                          \
    F(fluid_synth_sfload)                                                                          \
    F(fluid_synth_system_reset)                                                                    \
    F(fluid_synth_all_notes_off)                                                                   \
    F(fluid_synth_write_float)                                                                     \
    F(new_fluid_player)                                                                            \
    F(delete_fluid_player)                                                                         \
    F(fluid_player_add_mem)                                                                        \
    F(fluid_player_play)                                                                           \
    F(fluid_player_get_status)                                                                     \
    F(fluid_player_get_current_tick)                                                               \
    F(fluid_player_get_total_ticks)                                                                \
    F(new_fluid_audio_driver2)                                                                     \
    F(delete_fluid_audio_driver)

struct Library
{
#define XHD_FLUIDSYNTH_MEMBER(name) decltype(&::name) name = nullptr;
    XHD_FLUIDSYNTH_FUNCTIONS(XHD_FLUIDSYNTH_MEMBER)
#undef XHD_FLUIDSYNTH_MEMBER
};

// The library, opened on the first call from any thread; nullptr, said once
// on standard error, when it cannot be opened.
const Library *library();

} // namespace fluid
