#pragma once

#include <QString>
#include <QStringList>

#include <memory>
#include <thread>

class QByteArray;
class TuneMailbox;

// Plays the program's tunes without ever making the window's thread wait on
// sound: each tune goes to a thread of its own, which loads the sound module
// (FluidSynth, the soundfont, the audio output) at the first tune. Without
// any of them the player stays silent and says why once, in one line on
// standard error.
class TunePlayer
{
public:
    TunePlayer();
    // The module's file, then soundfont files and audio outputs, each tried
    // in order: "pulseaudio" (or PipeWire, which serves PulseAudio's clients)
    // and "alsa".
    TunePlayer(const QString &module, const QStringList &soundFonts, const QStringList &audioOutputs);
    // Gives the sound thread a moment to end; one caught in a frozen sound
    // server is left behind, so that the program can still end.
    ~TunePlayer();
    TunePlayer(const TunePlayer &) = delete;
    TunePlayer &operator=(const TunePlayer &) = delete;

    // Starts a Standard MIDI File `plays` times (at least once) in place of
    // the tune playing, and returns at once. Bytes that are no such file are
    // ignored.
    void play(const QByteArray &smf, int plays = 1);

    static QStringList defaultSoundFonts();

private:
    const QString m_module;
    const QStringList m_soundFonts;
    const QStringList m_audioOutputs;
    std::shared_ptr<TuneMailbox> m_mailbox; // shared with a thread that may outlive the player
    std::thread m_thread;
};
