#include "sound/module/audiooutput.h"

#include <alsa/asoundlib.h>
#include <pulse/simple.h>

namespace {

constexpr int Channels = 2;
constexpr int FrameBytes = Channels * int(sizeof(qint16));
// Queued ahead of the ear: enough to ride out a busy moment of the machine,
// short enough that the window's thread never waits on sound anyway.
constexpr int QueuedUsec = 250'000;

} // namespace

std::unique_ptr<AudioOutput> AudioOutput::open(const QStringList &names, int sampleRate)
{
    std::unique_ptr<AudioOutput> output(new AudioOutput(sampleRate));
    for (const QString &name : names) {
        if ((name == QLatin1String("pulseaudio") && output->openPulseAudio())
            || (name == QLatin1String("alsa") && output->openAlsa()))
            return output;
    }
    return nullptr;
}

bool AudioOutput::openPulseAudio()
{
    const pa_sample_spec format{PA_SAMPLE_S16NE, uint32_t(m_sampleRate), Channels};
    // Playback starts with the first step written rather than once the whole
    // queue is full, so a tune starts as soon as its first samples are there.
    const pa_buffer_attr buffer{uint32_t(-1), uint32_t(pa_usec_to_bytes(QueuedUsec, &format)),
                                uint32_t(Step * FrameBytes), uint32_t(Step * FrameBytes), uint32_t(-1)};
    m_stream = pa_simple_new(nullptr, "嘻哈豆", PA_STREAM_PLAYBACK, nullptr, "tune", &format, nullptr, &buffer,
                             nullptr);
    return m_stream;
}

bool AudioOutput::openAlsa()
{
    if (snd_pcm_open(&m_pcm, "default", SND_PCM_STREAM_PLAYBACK, 0) < 0) {
        m_pcm = nullptr;
        return false;
    }
    snd_pcm_sw_params_t *software = nullptr;
    const bool ready = snd_pcm_set_params(m_pcm, SND_PCM_FORMAT_S16, SND_PCM_ACCESS_RW_INTERLEAVED, Channels,
                                          unsigned(m_sampleRate), 1, QueuedUsec) == 0
        && snd_pcm_sw_params_malloc(&software) == 0 && snd_pcm_sw_params_current(m_pcm, software) == 0
        && snd_pcm_sw_params_set_start_threshold(m_pcm, software, Step) == 0
        && snd_pcm_sw_params(m_pcm, software) == 0;
    snd_pcm_sw_params_free(software);
    if (!ready) {
        snd_pcm_close(m_pcm);
        m_pcm = nullptr;
    }
    return ready;
}

AudioOutput::~AudioOutput()
{
    if (m_stream)
        pa_simple_free(m_stream);
    if (m_pcm)
        snd_pcm_close(m_pcm);
}

bool AudioOutput::write(const qint16 *frames, int count)
{
    if (m_stream)
        return pa_simple_write(m_stream, frames, size_t(count) * FrameBytes, nullptr) == 0;
    while (count > 0) {
        const snd_pcm_sframes_t written = snd_pcm_writei(m_pcm, frames, snd_pcm_uframes_t(count));
        if (written < 0) {
            // An underrun between two tunes, or a suspend: carry on; a device gone: lost.
            if (snd_pcm_recover(m_pcm, int(written), 1) < 0)
                return false;
            continue;
        }
        frames += written * Channels;
        count -= int(written);
    }
    return true;
}

void AudioOutput::drop()
{
    if (m_stream) {
        pa_simple_flush(m_stream, nullptr);
    } else {
        snd_pcm_drop(m_pcm);
        snd_pcm_prepare(m_pcm);
    }
}
