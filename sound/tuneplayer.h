#pragma once

#include <QObject>
#include <QStringList>

#include <chrono>
#include <memory>
#include <thread>

class TuneMailbox;

// Plays the program's tunes, on the window's thread, without ever waiting on
// sound: it hands each tune to the sound module's one thread. The module
// (FluidSynth, the soundfont, the audio device) is loaded by that thread at
// the first tune. Without any of them the player stays silent and says why
// once, in one line on standard error.
class TunePlayer : public QObject
{
    Q_OBJECT

public:
    explicit TunePlayer(QObject *parent = nullptr);
    // The module's file, then soundfont files and audio outputs, each tried
    // in order: "pulseaudio" (or PipeWire, which serves PulseAudio's clients)
    // and "alsa".
    TunePlayer(const QString &module, const QStringList &soundFonts, const QStringList &audioOutputs,
               QObject *parent = nullptr);
    // Gives the sound thread a moment to end; one caught in a frozen sound
    // server is left behind, so that the program can still end.
    ~TunePlayer() override;

    // Starts a Standard MIDI File `plays` times (at least once) and returns at
    // once; it stops the tune playing. Bytes that are no such file are ignored.
    void play(const QByteArray &smf, int plays = 1);
    void stop();
    // True from a play until the tune has rung out, unless silent.
    bool isPlaying() const;
    // True while the audio output is open: from a play until a while after its end.
    bool isOutputOpen() const;
    // How long the output stays open after a tune; before the first one.
    void setRestDelay(std::chrono::milliseconds delay);

    static QString defaultModule();
    static QStringList defaultSoundFonts();
    static QStringList defaultAudioOutputs();

signals:
    // The set-up at the first play is over: sound, or silence for good.
    void setUpFinished(bool withSound);

private:
    QString m_module;
    std::shared_ptr<TuneMailbox> m_mailbox;
    std::thread m_thread;
};
