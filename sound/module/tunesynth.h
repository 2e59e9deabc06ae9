#pragma once

#include <QByteArray>
#include <QString>

// FluidSynth's own types, as its header declares them; only the module's
// sources include that header.
typedef struct _fluid_hashtable_t fluid_settings_t;
typedef struct _fluid_synth_t fluid_synth_t;
typedef struct _fluid_player_t fluid_player_t;

// One FluidSynth synthesizer for one tune, rendered on demand: time follows
// the rendered samples, not the wall clock. A synth fresh for each tune
// renders it to the same samples every time. One thread at a time.
//
// A play ends at the last tick of the file, not when FluidSynth's player
// says so: since 2.3.1 it waits for every voice to fall silent, plus two
// seconds, which would make a tune outlast its length and put a pause
// between its plays.
class TuneSynth
{
public:
    static constexpr int SampleRate = 44100;

    TuneSynth();
    ~TuneSynth();
    TuneSynth(const TuneSynth &) = delete;
    TuneSynth &operator=(const TuneSynth &) = delete;

    // Only the samples of the instruments a tune selects are read into memory.
    bool loadSoundFont(const QString &path);

    // Starts `smf`, once; false, and nothing changed, for bytes that are no
    // Standard MIDI File.
    bool start(const QByteArray &smf);
    // Until the last tick of the tune; its last notes may still ring out.
    bool isPlaying() const;

    // The next `frames` stereo frames, effects mixed in.
    void render(int frames, float *left, float *right);

private:
    void dropPlayer();

    fluid_settings_t *m_settings = nullptr;
    fluid_synth_t *m_synth = nullptr;
    fluid_player_t *m_player = nullptr;
    QByteArray m_tune; // the player reads from it
};
