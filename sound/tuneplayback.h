#pragma once

#include <memory>

#include <QtGlobal>

class TuneRecording;

// One play of a recording, `plays` times over: each play after the first
// starts while the last notes of the one before still ring out, as they
// would on a synth that plays the file again. It takes the rendered frames
// as they come and never overtakes the rendering.
class TunePlayback
{
public:
    TunePlayback(std::shared_ptr<TuneRecording> recording, int plays);

    TuneRecording &recording() const { return *m_recording; }

    // The next interleaved stereo frames, at most `frames` of them: fewer
    // where the rendering has not got that far yet, none once the last play
    // has rung out.
    int read(int frames, qint16 *out);
    bool isFinished() const { return m_finished; }

private:
    const std::shared_ptr<TuneRecording> m_recording;
    const int m_plays;
    int m_play = 0;   // which play
    qint64 m_at = 0;  // the frame within it, or within the last ring-out
    bool m_finished = false;
};
