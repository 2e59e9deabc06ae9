#pragma once

#include "sound/tunemailbox.h"

#include <QString>

#include <memory>
#include <vector>

class AudioOutput;
class TunePlayback;
class TuneRecording;
class TuneSynth;

// The sound module's one thread: it takes the tunes the window's thread asks
// for, opens the audio output, renders each tune ahead and writes it out,
// and closes the output a while after the last one. Each tune is rendered
// once a run; every later play of it comes from its recording. The output
// is opened before the soundfont is read, so without one no synth memory is
// ever taken, and the synth goes as soon as nothing is left to render.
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
    std::shared_ptr<TuneRecording> recordingOf(const QByteArray &smf);
    void dropUnkept();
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
    std::unique_ptr<TuneSynth> m_spareSynth; // loaded by the set-up, or taken from a tune cut while rendering
    std::unique_ptr<AudioOutput> m_output;
    std::vector<std::shared_ptr<TuneRecording>> m_recordings; // one a tune
    std::unique_ptr<TunePlayback> m_tune;
    quint64 m_serial = 0;
    TuneMailbox::Clock::time_point m_closeAt;
};
