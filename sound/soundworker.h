#pragma once

#include "sound/tunequeue.h"

#include <QString>

#include <memory>

class AudioDevice;
class TuneRecording;
class TuneSynth;

// The sound module's one thread: it takes the tunes the window's thread asks
// for, opens the audio device, renders each tune ahead and plays it, and
// closes the device a while after the last one. The device is opened before
// the soundfont is read, so without a device no synth memory is ever taken.
class SoundWorker
{
public:
    explicit SoundWorker(TuneQueue &queue);
    ~SoundWorker();

    // Until the queue says quit, or at once after a fault that leaves it silent.
    void run();

private:
    bool setUp();
    std::unique_ptr<TuneSynth> loadSynth() const;
    void start(const TuneQueue::Tune &tune);
    void playOn();
    void rest(bool cut);
    TuneQueue::Clock::time_point nextWake() const;

    TuneQueue &m_queue;
    QString m_soundFont;
    std::unique_ptr<TuneSynth> m_firstSynth; // loaded by the set-up, for the first tune
    std::unique_ptr<AudioDevice> m_device;
    std::shared_ptr<TuneRecording> m_tune;
    quint64 m_serial = 0;
    TuneQueue::Clock::time_point m_closeAt;
};
