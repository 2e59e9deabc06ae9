/*
 * Plays a pulled sound source through a PulseAudio server on libpulse's threaded main loop, with
 * libpulse opened at run time and called only through a table of function pointers. connect builds
 * the loop and context, starts the loop's thread, and waits under the loop lock until first the
 * context and then the stream are ready; the state callbacks wake each wait. From then on the
 * loop's thread calls onWrite for data, which write pulls from the source and interleaves. The
 * destructor detaches the callbacks before it disconnects.
 */
#include "sound/pulseoutput.h"

#include "sound/soundlog.h"

#include <QLibrary>

#include <pulse/pulseaudio.h>
#include <pulse/thread-mainloop.h>

// libpulse is opened with the first tune, like FluidSynth, and for the same
// reason: it brings its own libraries with it. Only its declarations are
// compiled in.
namespace pulse {

// Every libpulse function the output calls; each F given this list declares or resolves all of
// them alike, so a new call needs its name here and nowhere else.
#define XHD_PULSE_FUNCTIONS(F)                                                                     \
    F(pa_threaded_mainloop_new)                                                                    \
    F(pa_threaded_mainloop_free)                                                                   \
    F(pa_threaded_mainloop_start)                                                                  \
    F(pa_threaded_mainloop_stop)                                                                   \
    F(pa_threaded_mainloop_lock)                                                                   \
    F(pa_threaded_mainloop_unlock)                                                                 \
    F(pa_threaded_mainloop_wait)                                                                   \
    F(pa_threaded_mainloop_signal)                                                                 \
    F(pa_threaded_mainloop_get_api)                                                                \
    F(pa_context_new)                                                                              \
    F(pa_context_connect)                                                                          \
    F(pa_context_disconnect)                                                                       \
    F(pa_context_unref)                                                                            \
    F(pa_context_get_state)                                                                        \
    F(pa_context_set_state_callback)                                                               \
    F(pa_stream_new)                                                                               \
    F(pa_stream_connect_playback)                                                                  \
    F(pa_stream_disconnect)                                                                        \
    F(pa_stream_unref)                                                                             \
    F(pa_stream_get_state)                                                                         \
    F(pa_stream_set_state_callback)                                                                \
    F(pa_stream_set_write_callback)                                                                \
    F(pa_stream_begin_write)                                                                       \
    F(pa_stream_cancel_write)                                                                      \
    F(pa_stream_write)                                                                             \
    F(pa_usec_to_bytes)

// One pointer per listed function, typed from libpulse's own declaration, so each call through it
// is checked against the compiled-in header.
struct Library
{
#define XHD_PULSE_MEMBER(name) decltype(&::name) name = nullptr;
    XHD_PULSE_FUNCTIONS(XHD_PULSE_MEMBER)
#undef XHD_PULSE_MEMBER
};

namespace {

// nullptr when there is no usable libpulse: then there is no server either.
const Library *library()
{
    // The lambda runs once per process under the language's thread-safe static initialisation, so
    // a failed load is remembered too and never retried.
    static const Library *const opened = [] {
        static Library l;
        QLibrary file(QStringLiteral("pulse"), 0);
        bool complete = file.load();
// A failed load, or any one symbol that does not resolve, leaves the whole table refused.
#define XHD_PULSE_RESOLVE(name)                                                                    \
    l.name = reinterpret_cast<decltype(l.name)>(file.resolve(#name));                              \
    complete = complete && l.name;
        XHD_PULSE_FUNCTIONS(XHD_PULSE_RESOLVE)
#undef XHD_PULSE_RESOLVE
        return complete ? &l : static_cast<Library *>(nullptr);
    }();
    return opened;
}

} // namespace
} // namespace pulse

namespace {

// At 44100 Hz, two float channels make 8 bytes a frame, so pa_usec_to_bytes turns this into 11025
// frames, 88200 bytes, as the target length, and minreq becomes 44100.
constexpr pa_usec_t QueuedUsec = 250'000;

} // namespace

std::unique_ptr<PulseOutput> PulseOutput::open(Source source, void *data, int sampleRate)
{
    const pulse::Library *pa = pulse::library();
    if (!pa)
        return nullptr;
    // Plain new because the constructor is private; when connect fails, dropping out runs the
    // destructor, which undoes whatever part connect had built.
    std::unique_ptr<PulseOutput> out(new PulseOutput(pa, source, data));
    if (!out->connect(sampleRate))
        return nullptr;
    return out;
}

PulseOutput::PulseOutput(const pulse::Library *pa, Source source, void *data)
    : m_pa(pa), m_source(source), m_data(data)
{
}

PulseOutput::~PulseOutput()
{
    // No loop means connect failed at its first step; the context and the stream may each still be
    // null.
    if (!m_loop)
        return;
    // Callbacks are cleared with the loop locked, so the loop's thread cannot call onWrite or
    // onState on this object once it goes.
    m_pa->pa_threaded_mainloop_lock(m_loop);
    if (m_stream) {
        m_pa->pa_stream_set_write_callback(m_stream, nullptr, nullptr);
        m_pa->pa_stream_set_state_callback(m_stream, nullptr, nullptr);
        m_pa->pa_stream_disconnect(m_stream);
        m_pa->pa_stream_unref(m_stream);
    }
    if (m_context) {
        m_pa->pa_context_set_state_callback(m_context, nullptr, nullptr);
        m_pa->pa_context_disconnect(m_context);
        m_pa->pa_context_unref(m_context);
    }
    m_pa->pa_threaded_mainloop_unlock(m_loop);
    m_pa->pa_threaded_mainloop_stop(m_loop);
    m_pa->pa_threaded_mainloop_free(m_loop);
}

void PulseOutput::onState(void *self)
{
    auto *out = static_cast<PulseOutput *>(self);
    // Wakes the waits in connect on every state change of the context or the stream; they read the
    // new state themselves.
    out->m_pa->pa_threaded_mainloop_signal(out->m_loop, 0);
}

void PulseOutput::onWrite(pa_stream *, std::size_t bytes, void *self)
{
    static_cast<PulseOutput *>(self)->write(bytes);
}

bool PulseOutput::connect(int sampleRate)
{
    m_loop = m_pa->pa_threaded_mainloop_new();
    if (!m_loop)
        return false;
    m_context = m_pa->pa_context_new(m_pa->pa_threaded_mainloop_get_api(m_loop), "嘻哈豆");
    if (!m_context)
        return false;
    // Set before connecting, so no state change is missed; a capture-less lambda converts to
    // libpulse's plain C callback pointer.
    m_pa->pa_context_set_state_callback(
        m_context, [](pa_context *, void *self) { onState(self); }, this);
    if (m_pa->pa_context_connect(m_context, nullptr, PA_CONTEXT_NOFLAGS, nullptr) < 0)
        return false;
    if (m_pa->pa_threaded_mainloop_start(m_loop) < 0)
        return false;

    m_pa->pa_threaded_mainloop_lock(m_loop);
    pa_context_state_t context;
    // wait releases the lock while it sleeps; the loop ends at READY, or once the state leaves the
    // good ones, as on failure or termination.
    while ((context = m_pa->pa_context_get_state(m_context)) != PA_CONTEXT_READY
           && PA_CONTEXT_IS_GOOD(context))
        m_pa->pa_threaded_mainloop_wait(m_loop);
    const pa_sample_spec format{PA_SAMPLE_FLOAT32NE, uint32_t(sampleRate), 2};
    bool ok = context == PA_CONTEXT_READY;
    if (ok) {
        m_stream = m_pa->pa_stream_new(m_context, "嘻哈豆", &format, nullptr);
        ok = m_stream;
    }
    if (ok) {
        const auto queued = uint32_t(m_pa->pa_usec_to_bytes(QueuedUsec, &format));
        pa_buffer_attr buffer;
        buffer.maxlength = uint32_t(-1);
        buffer.tlength = queued;
        buffer.prebuf = uint32_t(-1);
        buffer.minreq = queued / 2; // asks come twice per quarter second, no more
        buffer.fragsize = uint32_t(-1);
        m_pa->pa_stream_set_state_callback(m_stream, [](pa_stream *, void *self) { onState(self); }, this);
        m_pa->pa_stream_set_write_callback(m_stream, &PulseOutput::onWrite, this);
        // ADJUST_LATENCY has the server size its own buffering to tlength, so the whole latency
        // stays near the quarter second.
        ok = m_pa->pa_stream_connect_playback(m_stream, nullptr, &buffer, PA_STREAM_ADJUST_LATENCY,
                                              nullptr, nullptr)
            >= 0;
    }
    pa_stream_state_t stream = PA_STREAM_FAILED;
    while (ok && (stream = m_pa->pa_stream_get_state(m_stream)) != PA_STREAM_READY && PA_STREAM_IS_GOOD(stream))
        m_pa->pa_threaded_mainloop_wait(m_loop);
    ok = ok && stream == PA_STREAM_READY;
    // One unlock for both waits and every outcome; the early returns above all come before the
    // lock is taken.
    m_pa->pa_threaded_mainloop_unlock(m_loop);
    return ok;
}

// On the server's thread, with the loop locked.
void PulseOutput::write(std::size_t bytes)
{
    void *buffer = nullptr;
    // begin_write may lower `bytes` to what its buffer holds and hands back memory libpulse owns;
    // on failure this request goes unanswered.
    if (m_pa->pa_stream_begin_write(m_stream, &buffer, &bytes) < 0 || !buffer)
        return;
    // Whole stereo frames only: 44100 bytes give 5512 frames, and the 4 bytes left over are not
    // written.
    const int frames = int(bytes / (2 * sizeof(float)));
    m_left.resize(std::size_t(frames));
    m_right.resize(std::size_t(frames));
    float *channels[2] = {m_left.data(), m_right.data()};
    m_source(m_data, frames, 0, nullptr, 2, channels);
    auto *interleaved = static_cast<float *>(buffer);
    for (std::size_t i = 0; i < std::size_t(frames); ++i) {
        interleaved[2 * i] = m_left[i];
        interleaved[2 * i + 1] = m_right[i];
    }
    // Only whole frames are written, which can be less than begin_write allowed; cancel releases
    // the buffer when the write fails.
    if (m_pa->pa_stream_write(m_stream, buffer, std::size_t(frames) * 2 * sizeof(float), nullptr, 0,
                              PA_SEEK_RELATIVE)
        < 0)
        m_pa->pa_stream_cancel_write(m_stream);
}
