#pragma once

#include <QStringList>

#include <memory>

struct pa_simple;
typedef struct _snd_pcm snd_pcm_t;

// Where the sound goes: a PulseAudio (or PipeWire) stream, or an ALSA device
// where there is no sound server. Both take the same 16-bit stereo frames
// through a blocking write, which is what paces the sound thread's loop.
class AudioOutput
{
public:
    // The output asks for more in steps of this many frames, so a blocking
    // write of a step returns within its length (23 ms) and a new tune is
    // never held up for long.
    static constexpr int Step = 1024;

    // The first of `names` that opens: "pulseaudio" or "alsa".
    static std::unique_ptr<AudioOutput> open(const QStringList &names, int sampleRate);
    ~AudioOutput();
    AudioOutput(const AudioOutput &) = delete;
    AudioOutput &operator=(const AudioOutput &) = delete;

    // Returns once the output has taken all `count` interleaved stereo
    // frames, that is once it has room for them; false when it has gone (the
    // sound server ended or died, the device was unplugged).
    bool write(const qint16 *frames, int count);
    // Drops what was written and not heard yet: a tune cut by the next one.
    void drop();

private:
    AudioOutput(int sampleRate) : m_sampleRate(sampleRate) { }
    bool openPulseAudio();
    bool openAlsa();

    const int m_sampleRate;
    pa_simple *m_stream = nullptr;
    snd_pcm_t *m_pcm = nullptr;
};
