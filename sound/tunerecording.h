#pragma once

#include <QByteArray>

#include <chrono>
#include <memory>

class TuneSynth;

// One tune rendered ahead of time and played back from the rendering, on
// the sound thread alone.
//
// A General MIDI soundfont costs a synth 10 to 30 MiB of samples and tables
// for as long as it lives, and rendering in real time keeps a core busy all
// through the tune. So the tune is rendered many times faster than it plays
// and then its synth is deleted; the sound waits in an unnamed file, where it
// is page cache the kernel may reclaim rather than the program's own memory.
// Playback takes the rendered frames as they come and never overtakes the
// rendering.
//
// A tune is rendered once however many times it plays: each play after the
// first starts while the last notes of the one before still ring out, as
// they would on a synth that plays the file again.
class TuneRecording
{
public:
    // Renders `smf` with `synth`, its soundfont loaded; without one, or for
    // bytes that are no tune, the recording is silent and over at once.
    TuneRecording(std::unique_ptr<TuneSynth> synth, const QByteArray &smf, int plays,
                  double sampleRate = 44100.0);
    ~TuneRecording();
    TuneRecording(const TuneRecording &) = delete;
    TuneRecording &operator=(const TuneRecording &) = delete;

    // Renders the next few milliseconds of sound; false once all is rendered
    // and the synth deleted.
    bool renderChunk();
    // Renders on for about `budget`; true once all is rendered.
    bool render(std::chrono::nanoseconds budget);
    bool isRendered() const { return !m_synth; }

    // The next interleaved stereo frames, at most `frames` of them: fewer
    // where the rendering has not got that far yet, none once the last play
    // has rung out.
    int read(int frames, qint16 *out);
    bool isFinished() const { return m_finished; }

    // Frames of one play, and of the ring-out after the end of the file;
    // both known once rendered.
    qint64 playFrames() const { return m_playFrames; }
    qint64 ringOutFrames() const { return m_playFrames < 0 ? 0 : m_written - m_playFrames; }

private:
    void endRendering();
    bool append(const float *left, const float *right);
    bool moveToMemory(qint64 bytes);
    qint64 addFrom(qint64 at, qint64 frames, int *mix) const;

    const int m_plays;
    const double m_sampleRate;
    std::unique_ptr<TuneSynth> m_synth;
    int m_spool = -1;
    bool m_inMemory = false;
    qint64 m_written = 0;
    qint64 m_playFrames = -1;
    qint64 m_quiet = 0; // frames of silence at the end of the ring-out so far
    // Playback: which play, and the frame within it or within the last ring-out.
    int m_play = 0;
    qint64 m_at = 0;
    bool m_finished = false;
};
