#pragma once

#include <QStringList>

#include <memory>

struct pa_mainloop;
struct pa_context;
struct pa_stream;
typedef struct _snd_pcm snd_pcm_t;

// Where the sound goes: a PulseAudio (or PipeWire) stream, or an ALSA device
// where there is no sound server. Both take the same 16-bit stereo frames,
// hold a couple of seconds of them, and are driven the same way: never more
// is written than there is room for, so a write never waits; what the output
// holds plays on while the sound thread sleeps. The stream's connection is
// served by the sound thread itself when it writes, so no thread of
// libpulse's wakes in between.
class AudioOutput
{
public:
    // Written at once after a drop, room or not: a new tune starts with it.
    static constexpr int FirstChunk = 1024;

    // The first of `names` that opens: "pulseaudio" or "alsa".
    static std::unique_ptr<AudioOutput> open(const QStringList &names, int sampleRate);
    ~AudioOutput();
    AudioOutput(const AudioOutput &) = delete;
    AudioOutput &operator=(const AudioOutput &) = delete;

    // Frames it holds at most.
    int capacity() const { return m_capacity; }
    // Frames it takes now without waiting; -1 once it has gone (the sound
    // server ended or died, the device was unplugged).
    int room();
    // Takes `count` interleaved stereo frames, at most room() of them, or
    // FirstChunk after a drop; false once it has gone.
    bool write(const qint16 *frames, int count);
    // Drops what was written and not heard yet: a tune cut by the next one.
    void drop();

private:
    explicit AudioOutput(int sampleRate) : m_sampleRate(sampleRate) { }
    bool openPulseAudio();
    bool openAlsa();

    const int m_sampleRate;
    int m_capacity = 0;
    bool settle(bool wait);

    pa_mainloop *m_loop = nullptr;
    pa_context *m_context = nullptr;
    pa_stream *m_stream = nullptr;
    snd_pcm_t *m_pcm = nullptr;
};
