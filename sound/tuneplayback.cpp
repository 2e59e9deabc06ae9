/*
 * Mixes a TuneRecording into clamped 16-bit stereo, reading only frames already rendered. Each
 * call sums the current play's frames and, from the second play on, the previous play's ring-out
 * into int samples, while m_play and m_at keep the place between calls. After the last play only
 * the ring-out is read, and once all of it is read the playback is finished.
 */
#include "sound/tuneplayback.h"

#include "sound/tunerecording.h"

#include <algorithm>
#include <vector>

TunePlayback::TunePlayback(std::shared_ptr<TuneRecording> recording, int plays)
    : m_recording(std::move(recording)), m_plays(std::max(plays, 1))
{
}

int TunePlayback::read(int frames, qint16 *out)
{
    TuneRecording &tune = *m_recording;
    // Wider than 16 bits so overlapping plays can sum before the clamp.
    std::vector<int> mix(size_t(2 * std::max(frames, 0)), 0);
    qint64 done = 0;
    while (done < frames && !m_finished) {
        const qint64 play = tune.playFrames(); // -1 while the first play is rendering
        const qint64 wanted = frames - done;
        int *to = mix.data() + 2 * done;
        qint64 got = 0;
        if (m_play < m_plays) {
            // Until the play length is known, the frames rendered so far bound the first play.
            qint64 n = std::min(wanted, (play < 0 ? tune.frames() : play) - m_at);
            // The ring-out of the play before sounds under this one: wait for it too.
            if (m_play > 0 && !tune.isRendered())
                n = std::min(n, tune.frames() - play - m_at);
            got = n > 0 ? tune.addTo(m_at, n, to) : 0;
            if (m_play > 0 && got > 0)
                tune.addTo(play + m_at, got, to);
            m_at += got;
            done += got;
            if (play >= 0 && m_at >= play) {
                ++m_play;
                m_at = 0;
                continue;
            }
        } else {
            got = tune.addTo(play + m_at, wanted, to);
            m_at += got;
            done += got;
            if (got < wanted && tune.isRendered() && play + m_at >= tune.frames())
                m_finished = true;
        }
        if (got < wanted)
            break; // the rendering has not got this far yet
    }
    for (qint64 i = 0; i < 2 * done; ++i)
        out[i] = qint16(std::clamp(mix[size_t(i)], -32768, 32767));
    return int(done);
}
