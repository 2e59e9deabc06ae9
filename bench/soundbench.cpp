// Renders each built-in tune ahead as the sound module does (a TuneRecording
// from a fresh TuneSynth: dynamic sample loading, the program's settings, the
// unnamed file) as fast as it goes, and prints one tab-separated line per
// tune and soundfont:
//   tune <name> <soundfont> <audio s> <median render s> <times real time> <median soundfont load ms> <runs> <source>
// Usage: xhd_soundbench [--runs N] [--tunes DIR] soundfont...
//        xhd_soundbench --dump TUNE FILE soundfont
// --dump writes one play of the tune and its ring-out, as the module renders
// it, to FILE as 16-bit stereo: what a null sink must receive.
// The tunes come from the program's resources; --tunes names a folder with
// <name>.mid files to use where the resources hold none yet.

#include "media/catalogue.h"
#include "sound/module/tunerecording.h"
#include "sound/module/tunesynth.h"

#include <QByteArray>
#include <QFile>
#include <QString>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;
constexpr double SampleRate = TuneSynth::SampleRate;

struct Tune
{
    const char *name;
    const char *resource;
};

constexpr Tune Tunes[] = {
    {"StartTune", media::StartTune},
    {"ReselectTune", media::ReselectTune},
    {"MainWindowMusic", media::MainWindowMusic},
};

double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    const size_t n = values.size();
    return n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

struct Run
{
    double loadMs = 0;
    double renderS = 0;
    double audioS = 0;
    bool ok = false;
};

// A fresh synth each time, as the module makes one per tune: the samples a
// tune needs are read on its first notes.
Run renderOnce(const QByteArray &smf, const QString &soundFont)
{
    Run run;
    const auto loadStart = Clock::now();
    TuneSynth synth;
    if (!synth.loadSoundFont(soundFont))
        return run;
    run.loadMs = std::chrono::duration<double, std::milli>(Clock::now() - loadStart).count();

    const auto renderStart = Clock::now();
    TuneRecording recording(smf);
    if (!synth.start(smf))
        return run;
    while (recording.renderChunk(synth)) { }
    run.renderS = std::chrono::duration<double>(Clock::now() - renderStart).count();
    std::vector<qint16> pcm(2 * 4096);
    qint64 frames = 0;
    while (const int got = recording.read(1, frames, 4096, pcm.data()))
        frames += got;
    run.audioS = double(frames) / SampleRate;
    run.ok = frames > 0;
    return run;
}

int dump(const char *name, const char *path, const QString &soundFont)
{
    const auto tune = std::find_if(std::begin(Tunes), std::end(Tunes),
                                   [name](const Tune &t) { return std::strcmp(t.name, name) == 0; });
    TuneSynth synth;
    if (tune == std::end(Tunes) || !synth.loadSoundFont(soundFont))
        return 1;
    const QByteArray smf = media::bytes(tune->resource);
    TuneRecording recording(smf);
    if (!synth.start(smf))
        return 1;
    while (recording.renderChunk(synth)) { }
    QFile out(QString::fromLocal8Bit(path));
    if (!out.open(QIODevice::WriteOnly))
        return 1;
    std::vector<qint16> frames(2 * 4096);
    qint64 at = 0;
    while (const int got = recording.read(1, at, 4096, frames.data())) {
        out.write(reinterpret_cast<const char *>(frames.data()), qint64(got) * 4);
        at += got;
    }
    return 0;
}

} // namespace

int main(int argc, char *argv[])
{
    if (argc == 5 && std::strcmp(argv[1], "--dump") == 0)
        return dump(argv[2], argv[3], QString::fromLocal8Bit(argv[4]));
    int runs = 10;
    QString tunesDir;
    std::vector<QString> soundFonts;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--runs") == 0 && i + 1 < argc)
            runs = std::max(1, std::atoi(argv[++i]));
        else if (std::strcmp(argv[i], "--tunes") == 0 && i + 1 < argc)
            tunesDir = QString::fromLocal8Bit(argv[++i]);
        else
            soundFonts.push_back(QString::fromLocal8Bit(argv[i]));
    }
    if (soundFonts.empty()) {
        std::fprintf(stderr, "usage: %s [--runs N] [--tunes DIR] soundfont...\n", argv[0]);
        return 2;
    }

    int failures = 0;
    for (const Tune &tune : Tunes) {
        QByteArray smf = media::bytes(tune.resource);
        const char *from = "resource";
        if (smf.isEmpty() && !tunesDir.isEmpty()) {
            QFile file(tunesDir + QLatin1Char('/') + QLatin1String(tune.name) + QLatin1String(".mid"));
            if (file.open(QIODevice::ReadOnly))
                smf = file.readAll();
            from = "file";
        }
        if (smf.isEmpty()) {
            std::printf("missing\t%s\n", tune.name);
            ++failures;
            continue;
        }
        for (const QString &soundFont : soundFonts) {
            std::vector<double> load, render;
            double audio = 0;
            for (int r = 0; r < runs; ++r) {
                const Run run = renderOnce(smf, soundFont);
                if (!run.ok)
                    break;
                load.push_back(run.loadMs);
                render.push_back(run.renderS);
                audio = run.audioS;
            }
            if (render.empty()) {
                std::printf("failed\t%s\t%s\n", tune.name, qPrintable(soundFont));
                ++failures;
                continue;
            }
            const double renderMedian = median(render);
            std::printf("tune\t%s\t%s\t%.3f\t%.4f\t%.1f\t%.1f\t%zu\t%s\n", tune.name, qPrintable(soundFont), audio,
                        renderMedian, audio / renderMedian, median(load), render.size(), from);
            std::fflush(stdout);
        }
    }
    return failures ? 1 : 0;
}
