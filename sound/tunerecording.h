#pragma once

#include <QByteArray>

#include <atomic>
#include <chrono>
#include <memory>

class TuneSynth;

// One tune rendered ahead of time and played back from the rendering.
//
// A General MIDI soundfont costs a synth 10 to 30 MiB of samples and tables
// for as long as it lives, and rendering in real time keeps a core busy all
// through the tune. So the whole tune is rendered at once, many times faster
// than it plays, and then its synth is deleted; the sound waits in an unnamed
// file, where it is page cache the kernel may reclaim rather than the
// program's own memory. Playback starts with the first rendered frames and
// never overtakes the rendering.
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

    // Renders on for about `budget`; true once all is rendered and the synth
    // deleted. One thread, not necessarily the reader's.
    bool render(std::chrono::nanoseconds budget);

    // For the audio device's thread alone: the next `frames` stereo frames.
    // What is not rendered yet is silence, and the playback waits for it
    // there. Returns true once the last play has rung out.
    bool read(int frames, float *left, float *right);
    bool isFinished() const { return m_finished.load(std::memory_order_acquire); }

    bool isRendered() const { return m_rendered.load(std::memory_order_acquire); }
    // Frames of one play, and of the ring-out after the end of the file;
    // both known once rendered.
    qint64 playFrames() const { return m_playFrames.load(std::memory_order_acquire); }
    qint64 ringOutFrames() const;

private:
    bool renderChunk();
    void endRendering();
    bool append(const float *left, const float *right);
    bool moveToMemory(qint64 bytes);
    qint64 addFrom(qint64 at, qint64 frames, float *left, float *right) const;

    const int m_plays;
    const double m_sampleRate;
    std::unique_ptr<TuneSynth> m_synth;
    qint64 m_quiet = 0; // frames of silence at the end of the ring-out so far
    // The reader may still be reading the file on disk when the rendering
    // moves to memory; both hold what was written before.
    std::atomic<int> m_spool{-1};
    int m_disk = -1;
    // Published by the rendering (release), read by the device's thread (acquire).
    std::atomic<qint64> m_written{0};
    std::atomic<qint64> m_playFrames{-1};
    std::atomic<bool> m_rendered{false};
    std::atomic<bool> m_finished{false};
    // The device's thread alone: which play, and the frame within it or
    // within the last ring-out.
    int m_play = 0;
    qint64 m_at = 0;
};
