#pragma once

#include "sound/tunemailbox.h"

#include <QString>
#include <QStringList>

#include <memory>
#include <vector>

class AudioOutput;
class TuneRecording;
class TuneSynth;

// The sound thread, and all it holds: the audio output, the one synth and
// the recordings. It takes the tunes the window's thread asks for, renders
// each one ahead, once a run, and writes it out; every later play comes from
// its recording. The output is opened before the soundfont is read, so
// without one no synth memory is ever taken; the synth lives only while a
// tune renders, and the output closes a while after the last tune.
class SoundWorker
{
public:
    SoundWorker(TuneMailbox &mailbox, const QString &soundFont, const QStringList &audioOutputs);
    ~SoundWorker();

    // Until the mailbox says quit, or at once after a fault that leaves it silent.
    void run();

private:
    using Clock = TuneMailbox::Clock;

    bool setUp();
    bool loadSynth();
    bool openOutput();
    void start(const TuneMailbox::Tune &tune);
    TuneRecording *recordingOf(const QByteArray &smf);
    void feed();
    qint64 queued() const;
    void renderAhead();
    bool renderChunk();
    void finishRendering(TuneRecording *recording);
    void endTune();
    void dropUnkept();
    Clock::time_point nextWake() const;

    TuneMailbox &m_mailbox;
    const QString m_soundFont;
    const QStringList m_audioOutputs;
    std::unique_ptr<AudioOutput> m_output;
    std::unique_ptr<TuneSynth> m_synth;
    std::vector<std::unique_ptr<TuneRecording>> m_recordings; // one a tune
    TuneRecording *m_rendering = nullptr; // what the synth renders
    TuneRecording *m_tune = nullptr;      // what plays: `m_plays` plays, `m_at` frames of them written out,
    int m_plays = 1;                      // the first at `m_startedAt`
    qint64 m_at = 0;
    Clock::time_point m_startedAt;
    std::vector<qint16> m_frames; // what goes to the output next
    Clock::time_point m_closeAt;
};
