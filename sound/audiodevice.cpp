/*
 * Opens the first sound output that works and plays whichever recording is on deck. A PulseAudio
 * stream is fed by the sound thread calling write(), which waits on pa_simple until the server has
 * room. A FluidSynth driver's own thread calls pull() instead. Both paths read through pull()
 * under m_mutex, which put() also takes to change the deck.
 */
#include "sound/audiodevice.h"

#include "sound/tunerecording.h"
#include "sound/tunesynth.h"

#include <fluidsynth.h>
#include <pulse/simple.h>

#include <algorithm>

namespace {

constexpr int Period = 4096; // frames: the sound thread wakes about ten times a second
constexpr pa_usec_t QueuedUsec = 250'000;

} // namespace

std::unique_ptr<AudioDevice> AudioDevice::open(const QStringList &drivers, double sampleRate)
{
    TuneSynth::routeLibraryLogs();
    std::unique_ptr<AudioDevice> device(new AudioDevice);
    for (const QString &name : drivers) {
        if (name == QLatin1String("pulseaudio")) {
            const pa_sample_spec format{PA_SAMPLE_FLOAT32NE, uint32_t(sampleRate), 2};
            // A quarter second queued on the server: writes wait, not the sound.
            const auto queued = uint32_t(pa_usec_to_bytes(QueuedUsec, &format));
            // A field of -1 is left to the server, so only the target length is set: 250 ms, which
            // at 44100 Hz is 11025 frames of 8 bytes, or 88200 bytes.
            const pa_buffer_attr buffer{uint32_t(-1), queued, uint32_t(-1), uint32_t(-1), uint32_t(-1)};
            // Null when the server cannot be reached, and the next name is then tried.
            device->m_stream = pa_simple_new(nullptr, "嘻哈豆", PA_STREAM_PLAYBACK, nullptr, "tune", &format,
                                             nullptr, &buffer, nullptr);
        } else {
            // The settings are made once and shared by every FluidSynth name tried.
            if (!device->m_settings) {
                device->m_settings = new_fluid_settings();
                fluid_settings_setnum(device->m_settings, "synth.sample-rate", sampleRate);
                // Music needs no low latency: large periods wake the driver's
                // thread a sixtieth as often as FluidSynth's default of 64 frames.
                fluid_settings_setint(device->m_settings, "audio.period-size", Period);
                fluid_settings_setint(device->m_settings, "audio.periods", 2);
            }
            // Fails for a name FluidSynth does not know. The driver made here calls pull() with
            // this device.
            if (fluid_settings_setstr(device->m_settings, "audio.driver", name.toUtf8().constData()) == FLUID_OK)
                device->m_driver = new_fluid_audio_driver2(device->m_settings, &AudioDevice::pull, device.get());
        }
        if (device->m_stream || device->m_driver)
            return device;
    }
    return nullptr;
}

AudioDevice::~AudioDevice()
{
    if (m_stream)
        pa_simple_free(m_stream);
    // The driver goes before the settings it was made from.
    if (m_driver)
        delete_fluid_audio_driver(m_driver);
    if (m_settings)
        delete_fluid_settings(m_settings);
}

void AudioDevice::put(std::shared_ptr<TuneRecording> recording, bool cut)
{
    {
        std::lock_guard lock(m_mutex);
        // The old recording ends up in `recording` and is released after the lock is let go, so
        // its release does not hold up the driver's thread.
        m_deck.swap(recording);
    }
    // Only a PulseAudio stream is flushed here.
    if (cut && m_stream)
        pa_simple_flush(m_stream, nullptr);
}

bool AudioDevice::write()
{
    // Three float arrays take 64 KiB on the stack.
    float left[Period], right[Period], both[2 * Period];
    float *channels[] = {left, right};
    pull(this, Period, 0, nullptr, 2, channels);
    for (int i = 0; i < Period; ++i) {
        both[2 * i] = left[i];
        both[2 * i + 1] = right[i];
    }
    return pa_simple_write(m_stream, both, sizeof both, nullptr) == 0;
}

// FluidSynth's fluid_audio_func_t, on the driver's thread.
int AudioDevice::pull(void *self, int frames, int, float *[], int nout, float *out[])
{
    auto *device = static_cast<AudioDevice *>(self);
    // With fewer than two outputs, nothing is written.
    if (nout < 2)
        return FLUID_OK;
    std::lock_guard lock(device->m_mutex);
    if (device->m_deck) {
        device->m_deck->read(frames, out[0], out[1]);
    } else {
        // Plays silence while nothing is on deck.
        std::fill_n(out[0], frames, 0.0f);
        std::fill_n(out[1], frames, 0.0f);
    }
    return FLUID_OK;
}
