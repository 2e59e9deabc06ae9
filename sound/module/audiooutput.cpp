#include "sound/module/audiooutput.h"

#include <alsa/asoundlib.h>
#include <pulse/pulseaudio.h>

#include <algorithm>

namespace {

constexpr int Channels = 2;
constexpr int FrameBytes = Channels * int(sizeof(qint16));
// Held ahead of the ear: enough to ride out any busy moment of the machine,
// and to let the sound thread sleep for a second and more at a time.
constexpr pa_usec_t HeldUsec = 2'000'000;
// The sound server asks for more in steps of this much: few messages.
constexpr pa_usec_t AskedUsec = 500'000;

} // namespace

std::unique_ptr<AudioOutput> AudioOutput::open(const QStringList &names, int sampleRate)
{
    for (const QString &name : names) {
        std::unique_ptr<AudioOutput> output(new AudioOutput(sampleRate));
        if ((name == QLatin1String("pulseaudio") && output->openPulseAudio())
            || (name == QLatin1String("alsa") && output->openAlsa()))
            return output;
    }
    return nullptr;
}

// Serves the connection: takes in what the server said, sends what is
// written. With `wait`, until all is sent and answered, or the stream fails.
bool AudioOutput::settle(bool wait)
{
    for (int i = 0; i < 100 && pa_mainloop_iterate(m_loop, 0, nullptr) > 0; ++i) { }
    while (wait && pa_context_get_state(m_context) == PA_CONTEXT_READY && pa_context_is_pending(m_context)
           && pa_mainloop_iterate(m_loop, 1, nullptr) >= 0) { }
    return pa_stream_get_state(m_stream) == PA_STREAM_READY;
}

bool AudioOutput::openPulseAudio()
{
    m_loop = pa_mainloop_new();
    m_context = m_loop ? pa_context_new(pa_mainloop_get_api(m_loop), "嘻哈豆") : nullptr;
    if (!m_context || pa_context_connect(m_context, nullptr, PA_CONTEXT_NOFLAGS, nullptr) < 0)
        return false;
    pa_context_state_t connection;
    while ((connection = pa_context_get_state(m_context)) != PA_CONTEXT_READY && PA_CONTEXT_IS_GOOD(connection)
           && pa_mainloop_iterate(m_loop, 1, nullptr) >= 0) { }
    const pa_sample_spec format{PA_SAMPLE_S16NE, uint32_t(m_sampleRate), Channels};
    if (connection != PA_CONTEXT_READY || !(m_stream = pa_stream_new(m_context, "tune", &format, nullptr)))
        return false;
    // Playback starts with the first chunk written, rather than once the
    // whole buffer is full, so a tune starts as soon as its first samples
    // are there.
    const pa_buffer_attr buffer{uint32_t(-1), uint32_t(pa_usec_to_bytes(HeldUsec, &format)),
                                uint32_t(FirstChunk * FrameBytes), uint32_t(pa_usec_to_bytes(AskedUsec, &format)),
                                uint32_t(-1)};
    if (pa_stream_connect_playback(m_stream, nullptr, &buffer, PA_STREAM_NOFLAGS, nullptr, nullptr) < 0)
        return false;
    pa_stream_state_t state;
    while ((state = pa_stream_get_state(m_stream)) != PA_STREAM_READY && PA_STREAM_IS_GOOD(state)
           && pa_mainloop_iterate(m_loop, 1, nullptr) >= 0) { }
    if (state != PA_STREAM_READY)
        return false;
    m_capacity = int(pa_stream_get_buffer_attr(m_stream)->tlength / FrameBytes);
    return true;
}

bool AudioOutput::openAlsa()
{
    if (snd_pcm_open(&m_pcm, "default", SND_PCM_STREAM_PLAYBACK, 0) < 0) {
        m_pcm = nullptr;
        return false;
    }
    snd_pcm_sw_params_t *software = nullptr;
    snd_pcm_uframes_t buffer = 0, period = 0;
    const bool ready = snd_pcm_set_params(m_pcm, SND_PCM_FORMAT_S16, SND_PCM_ACCESS_RW_INTERLEAVED, Channels,
                                          unsigned(m_sampleRate), 1, unsigned(HeldUsec)) == 0
        && snd_pcm_get_params(m_pcm, &buffer, &period) == 0 && snd_pcm_sw_params_malloc(&software) == 0
        && snd_pcm_sw_params_current(m_pcm, software) == 0
        && snd_pcm_sw_params_set_start_threshold(m_pcm, software, FirstChunk) == 0
        && snd_pcm_sw_params(m_pcm, software) == 0;
    snd_pcm_sw_params_free(software);
    m_capacity = int(buffer);
    return ready && m_capacity > 0;
}

AudioOutput::~AudioOutput()
{
    if (m_stream)
        pa_stream_unref(m_stream);
    if (m_context) {
        pa_context_disconnect(m_context);
        pa_context_unref(m_context);
    }
    if (m_loop)
        pa_mainloop_free(m_loop);
    if (m_pcm)
        snd_pcm_close(m_pcm);
}

int AudioOutput::room()
{
    if (m_stream) {
        if (!settle(false))
            return -1;
        return int(std::min<size_t>(pa_stream_writable_size(m_stream) / FrameBytes, size_t(m_capacity)));
    }
    snd_pcm_sframes_t frames = snd_pcm_avail_update(m_pcm);
    // An underrun, or a suspend: carry on; a device gone: lost.
    if (frames < 0 && snd_pcm_recover(m_pcm, int(frames), 1) == 0)
        frames = snd_pcm_avail_update(m_pcm);
    return frames < 0 ? -1 : int(std::min<snd_pcm_sframes_t>(frames, m_capacity));
}

bool AudioOutput::write(const qint16 *frames, int count)
{
    if (m_stream) {
        return pa_stream_get_state(m_stream) == PA_STREAM_READY
            && pa_stream_write(m_stream, frames, size_t(count) * FrameBytes, nullptr, 0, PA_SEEK_RELATIVE) == 0
            && settle(true);
    }
    while (count > 0) {
        const snd_pcm_sframes_t written = snd_pcm_writei(m_pcm, frames, snd_pcm_uframes_t(count));
        if (written < 0) {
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
        if (pa_operation *flush = pa_stream_flush(m_stream, nullptr, nullptr))
            pa_operation_unref(flush);
        settle(false);
    } else {
        snd_pcm_drop(m_pcm);
        snd_pcm_prepare(m_pcm);
    }
}
