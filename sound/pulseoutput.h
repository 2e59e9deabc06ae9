#pragma once

#include <memory>
#include <vector>

struct pa_context;
struct pa_stream;
struct pa_threaded_mainloop;

namespace pulse {
struct Library;
}

// Sound to a PulseAudio (or PipeWire) server through its asynchronous API,
// with a quarter second of sound queued on the server: the server asks for
// more a few times a second, so a playing tune costs next to no CPU.
// FluidSynth's own PulseAudio driver, given the same periods, burned 2 to 15 %
// of a core in bursts of seconds while a tune played.
class PulseOutput
{
public:
    // Fills `frames` frames of each of `nout` channel buffers: FluidSynth's
    // fluid_audio_func_t, so one source serves either kind of output.
    using Source = int (*)(void *data, int frames, int nfx, float *fx[], int nout, float *out[]);

    // Connects and starts pulling from `source` on the server's thread;
    // nullptr when there is no server to talk to or no libpulse.
    static std::unique_ptr<PulseOutput> open(Source source, void *data, int sampleRate);
    // Stops pulling and disconnects.
    ~PulseOutput();
    PulseOutput(const PulseOutput &) = delete;
    PulseOutput &operator=(const PulseOutput &) = delete;

private:
    PulseOutput(const pulse::Library *pa, Source source, void *data);
    bool connect(int sampleRate);
    void write(std::size_t bytes);
    static void onState(void *self);
    static void onWrite(pa_stream *stream, std::size_t bytes, void *self);

    const pulse::Library *m_pa;
    Source m_source;
    void *m_data;
    pa_threaded_mainloop *m_loop = nullptr;
    pa_context *m_context = nullptr;
    pa_stream *m_stream = nullptr;
    std::vector<float> m_left, m_right; // the server's thread alone
};
