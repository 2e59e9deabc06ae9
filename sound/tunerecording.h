#pragma once

#include <QByteArray>

#include <chrono>
#include <memory>

class TuneSynth;

// One tune rendered ahead of time, kept for every later play of it.
//
// A General MIDI soundfont costs a synth 10 to 30 MiB of samples and tables
// for as long as it lives, and rendering in real time keeps a core busy all
// through the tune. So a tune is rendered once, many times faster than it
// plays, and then its synth is deleted; the sound waits in an unnamed file,
// where it is page cache the kernel may reclaim rather than the program's
// own memory, for as long as the program runs. One play of the file is kept,
// then its ring-out: the notes still sounding at the end, and the reverb.
// On the sound thread alone.
class TuneRecording
{
public:
    // Renders `smf` with `synth`, its soundfont loaded; without one, or for
    // bytes that are no tune, the recording is silent, rendered at once and
    // not kept.
    TuneRecording(std::unique_ptr<TuneSynth> synth, const QByteArray &smf, double sampleRate = 44100.0);
    ~TuneRecording();
    TuneRecording(const TuneRecording &) = delete;
    TuneRecording &operator=(const TuneRecording &) = delete;

    const QByteArray &smf() const { return m_smf; }

    // Renders the next few milliseconds of sound; false once all is rendered
    // and the synth let go.
    bool renderChunk();
    // Renders on for about `budget`; true once all is rendered.
    bool render(std::chrono::nanoseconds budget);
    bool isRendered() const { return !m_synth; }
    // Stops rendering and hands over the synth, its soundfont still loaded,
    // for another tune; what is rendered so far can no longer be kept.
    std::unique_ptr<TuneSynth> takeSynth();

    // False once the samples cannot be played again from here (the disk was
    // full and they went to memory, or a read failed): a later play renders
    // the tune again.
    bool isKept() const { return m_kept; }

    // Frames rendered so far; of one play, and of the ring-out after the end
    // of the file, both known once rendered.
    qint64 frames() const { return m_written; }
    qint64 playFrames() const { return m_playFrames; }
    qint64 ringOutFrames() const { return m_playFrames < 0 ? 0 : m_written - m_playFrames; }

    // Adds frames [at, at + count) of the interleaved stereo recording, as far
    // as they are rendered, to `mix`; returns how many.
    qint64 addTo(qint64 at, qint64 count, int *mix);

private:
    void endRendering();
    bool append(const float *left, const float *right);
    bool moveToMemory(qint64 bytes);

    const QByteArray m_smf;
    const double m_sampleRate;
    std::unique_ptr<TuneSynth> m_synth;
    int m_spool = -1;
    bool m_kept = true;
    qint64 m_written = 0;
    qint64 m_playFrames = -1;
    qint64 m_quiet = 0; // frames of silence at the end of the ring-out so far
};
