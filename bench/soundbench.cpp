// Renders each built-in tune offline through FluidSynth as fast as it goes,
// with the synth settings the program uses, and prints one tab-separated line
// per tune and soundfont:
//   tune <name> <soundfont> <audio s> <median render s> <times real time> <median soundfont load ms> <runs>
// Usage: xhd_soundbench [--runs N] [--tunes DIR] soundfont...
// The tunes come from the program's resources; --tunes names a folder with
// <name>.mid files to use where the resources hold none yet.

#include "media/catalogue.h"

#include <QByteArray>
#include <QFile>
#include <QString>

#include <fluidsynth.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;
constexpr double SampleRate = 44100.0;
constexpr int Block = 512;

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

void quiet(int, const char *, void *) { }

struct Run
{
    double loadMs = 0;
    double renderS = 0;
    double audioS = 0;
    bool ok = false;
};

// A fresh synth each time, as the program builds one per process: the samples
// a tune needs are read on its first notes (dynamic sample loading).
Run renderOnce(const QByteArray &smf, const char *soundFont)
{
    Run run;
    fluid_settings_t *settings = new_fluid_settings();
    fluid_settings_setnum(settings, "synth.sample-rate", SampleRate);
    fluid_settings_setint(settings, "synth.dynamic-sample-loading", 1);
    fluid_settings_setint(settings, "synth.cpu-cores", 1);
    fluid_synth_t *synth = new_fluid_synth(settings);

    const auto loadStart = Clock::now();
    const bool loaded = fluid_synth_sfload(synth, soundFont, 1) != FLUID_FAILED;
    run.loadMs = std::chrono::duration<double, std::milli>(Clock::now() - loadStart).count();

    fluid_player_t *player = loaded ? new_fluid_player(synth) : nullptr;
    if (player && fluid_player_add_mem(player, smf.constData(), size_t(smf.size())) == FLUID_OK
        && fluid_player_play(player) == FLUID_OK) {
        std::vector<int16_t> buffer(2 * Block);
        long frames = 0;
        const auto renderStart = Clock::now();
        while (fluid_player_get_status(player) == FLUID_PLAYER_PLAYING) {
            fluid_synth_write_s16(synth, Block, buffer.data(), 0, 2, buffer.data(), 1, 2);
            frames += Block;
        }
        run.renderS = std::chrono::duration<double>(Clock::now() - renderStart).count();
        run.audioS = frames / SampleRate;
        run.ok = frames > 0;
    }
    if (player)
        delete_fluid_player(player);
    delete_fluid_synth(synth);
    delete_fluid_settings(settings);
    return run;
}

} // namespace

int main(int argc, char *argv[])
{
    int runs = 10;
    QString tunesDir;
    std::vector<const char *> soundFonts;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--runs") == 0 && i + 1 < argc)
            runs = std::max(1, std::atoi(argv[++i]));
        else if (std::strcmp(argv[i], "--tunes") == 0 && i + 1 < argc)
            tunesDir = QString::fromLocal8Bit(argv[++i]);
        else
            soundFonts.push_back(argv[i]);
    }
    if (soundFonts.empty()) {
        std::fprintf(stderr, "usage: %s [--runs N] [--tunes DIR] soundfont...\n", argv[0]);
        return 2;
    }
    for (int level : {FLUID_PANIC, FLUID_ERR, FLUID_WARN, FLUID_INFO, FLUID_DBG})
        fluid_set_log_function(level, quiet, nullptr);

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
        for (const char *soundFont : soundFonts) {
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
                std::printf("failed\t%s\t%s\n", tune.name, soundFont);
                ++failures;
                continue;
            }
            const double renderMedian = median(render);
            std::printf("tune\t%s\t%s\t%.3f\t%.4f\t%.1f\t%.1f\t%zu\t%s\n", tune.name, soundFont, audio,
                        renderMedian, audio / renderMedian, median(load), render.size(), from);
            std::fflush(stdout);
        }
    }
    return failures ? 1 : 0;
}
