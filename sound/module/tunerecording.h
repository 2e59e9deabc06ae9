#pragma once

#include <QByteArray>

class TuneSynth;

// One tune rendered ahead of time, kept for every later play of it.
//
// A General MIDI soundfont costs a synth 10 to 30 MiB of samples and tables
// for as long as it lives, and rendering in real time keeps a core busy all
// through the tune. So a tune is rendered once, many times faster than it
// plays, and the synth is let go; the sound waits in an unnamed file, where
// it is page cache the kernel may reclaim rather than the program's own
// memory, for as long as the program runs. One play of the tune is kept,
// then its ring-out: the notes still sounding at its end, and the reverb.
// Plays after the first start over the ring-out of the one before, as on a
// synth that plays the file again. On the sound thread alone.
class TuneRecording
{
public:
    explicit TuneRecording(const QByteArray &smf);
    ~TuneRecording();
    TuneRecording(const TuneRecording &) = delete;
    TuneRecording &operator=(const TuneRecording &) = delete;

    const QByteArray &smf() const { return m_smf; }

    // Renders the next few milliseconds from `synth`, which plays the tune;
    // false once all is rendered. A disk that fills up ends the recording
    // where it is, and the tune ends there.
    bool renderChunk(TuneSynth &synth);
    // Nothing more to come: what is there is all of it.
    void finish();
    bool isFinished() const { return m_finished; }
    // False once a later play must render the tune again: it is kept in
    // memory, was cut short, or could not be read back.
    bool isKept() const { return m_kept; }

    // Frames of `plays` plays: each play, then the last one's ring-out; -1
    // until all is rendered.
    qint64 length(int plays) const;
    // Frames [at, at + count) of `plays` plays as interleaved stereo, as far
    // as they are rendered; returns how many.
    int read(int plays, qint64 at, int count, qint16 *out);

private:
    bool append(const float *left, const float *right, int frames);
    bool readFrames(qint64 at, int count, qint16 *out);

    const QByteArray m_smf;
    int m_spool = -1;
    bool m_kept = true;
    bool m_finished = false;
    bool m_cutShort = false; // the disk filled up: one play of what is there
    qint64 m_written = 0;
    qint64 m_playFrames = -1;
    qint64 m_quiet = 0; // frames of silence at the end of the ring-out so far
};
