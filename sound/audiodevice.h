#pragma once

#include <QStringList>

#include <memory>
#include <mutex>

class TuneRecording;
struct pa_simple;
typedef struct _fluid_hashtable_t fluid_settings_t;
typedef struct _fluid_audio_driver_t fluid_audio_driver_t;

// Where the sound goes: a PulseAudio (or PipeWire) stream that the sound
// thread writes to, or one of FluidSynth's drivers (ALSA), whose own thread
// pulls. Either plays the recording on deck.
class AudioDevice
{
public:
    // The first of `drivers` that opens: "pulseaudio", or a FluidSynth driver's name.
    static std::unique_ptr<AudioDevice> open(const QStringList &drivers, double sampleRate);
    ~AudioDevice();
    AudioDevice(const AudioDevice &) = delete;
    AudioDevice &operator=(const AudioDevice &) = delete;

    // Puts `recording` on deck; with `cut`, what is queued of the one before
    // is dropped rather than played out.
    void put(std::shared_ptr<TuneRecording> recording, bool cut);
    // True when the sound thread feeds the device through write().
    bool isWritten() const { return m_stream; }
    // The next stretch of the recording on deck, once the server has room
    // for it; false when the server has gone.
    bool write();

private:
    AudioDevice() = default;
    static int pull(void *self, int frames, int nfx, float *fx[], int nout, float *out[]);

    pa_simple *m_stream = nullptr;
    fluid_settings_t *m_settings = nullptr;
    fluid_audio_driver_t *m_driver = nullptr;
    std::mutex m_mutex; // the deck, against the driver's thread
    std::shared_ptr<TuneRecording> m_deck;
};
