#pragma once

#include "sound/tunemailbox.h"

#include <QString>

#include <memory>

class AudioOutput;
class TuneRecording;
class TuneSynth;

// The sound module's one thread: it takes the tunes the window's thread asks
// for, opens the audio output, renders each tune ahead and writes it out,
// and closes the output a while after the last one. The output is opened
// before the soundfont is read, so without one no synth memory is ever taken.
class SoundWorker
{
public:
    explicit SoundWorker(TuneMailbox &mailbox);
    ~SoundWorker();

    // Until the mailbox says quit, or at once after a fault that leaves it silent.
    void run();

private:
    bool setUp();
    std::unique_ptr<TuneSynth> loadSynth() const;
    bool openOutput();
    void closeOutput();
    void start(const TuneMailbox::Tune &tune);
    void writeNextStep();
    void renderAhead();
    void cutTune();
    void endTune();
    TuneMailbox::Clock::time_point nextWake() const;

    TuneMailbox &m_mailbox;
    QString m_soundFont;
    std::unique_ptr<TuneSynth> m_firstSynth; // loaded by the set-up, for the first tune
    std::unique_ptr<AudioOutput> m_output;
    std::unique_ptr<TuneRecording> m_tune;
    quint64 m_serial = 0;
    TuneMailbox::Clock::time_point m_closeAt;
};
