#pragma once

#include <QByteArray>
#include <QString>

#include <fluidsynth/types.h>

#include <functional>
#include <mutex>

namespace fluid {
struct Library;
}

// One FluidSynth synthesizer and the tune it plays. Rendering and replacing
// the tune take the same lock, so a player is never deleted while the synth
// renders from it. Timing follows
// the rendered samples, not the wall clock.
//
// The plays are counted here, not by FluidSynth's own loop: since 2.3.1 its
// player waits for every voice to fall silent, plus two seconds, after the
// end of a file before it ends or starts over, which would put a pause
// between the plays and make a tune outlast its length.
class TuneSynth
{
public:
    explicit TuneSynth(double sampleRate = 44100.0);
    ~TuneSynth();
    TuneSynth(const TuneSynth &) = delete;
    TuneSynth &operator=(const TuneSynth &) = delete;

    // Only the samples of the instruments a tune selects are read into memory.
    bool loadSoundFont(const QString &path);

    // Stops what plays and starts `smf`, `plays` times (at least once); false,
    // and nothing changed, for bytes that are no Standard MIDI File.
    bool start(const QByteArray &smf, int plays = 1);
    // Silences the synth at once.
    void stop();
    bool isPlaying() const;

    // The next `frames` stereo frames, effects mixed in.
    void render(int frames, float *left, float *right);

    // Called on the rendering thread when the last play of a tune has ended.
    void setOnFinished(std::function<void()> onFinished) { m_onFinished = std::move(onFinished); }

    fluid_settings_t *settings() const { return m_settings; }
    double sampleRate() const { return m_sampleRate; }

private:
    bool startPlayer();
    void afterRendering();
    void dropPlayer();

    mutable std::mutex m_mutex;
    double m_sampleRate = 44100.0;
    const fluid::Library *m_fs = nullptr;
    fluid_settings_t *m_settings = nullptr;
    fluid_synth_t *m_synth = nullptr;
    fluid_player_t *m_player = nullptr;
    QByteArray m_tune;
    int m_playsLeft = 0;
    std::function<void()> m_onFinished;
};
