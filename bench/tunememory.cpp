// How much memory the tunes cost: for each installed General MIDI soundfont,
// the resident size of a fresh process after it loads the soundfont the way
// the sound module does (only the samples a tune selects are read in) and
// after each tune is rendered ahead and its synth deleted, beside loading
// every sample at once. Each measurement
// runs in a process of its own, so nothing freed earlier hides in the
// figures. One tab-separated line each:
//   memory <soundfont> <samples> <step> <resident MiB> <MiB over the bare process>

#include "media/catalogue.h"
#include "sound/module/tunerecording.h"
#include "sound/module/tunesynth.h"
#include "sound/tuneplayer.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QProcess>

#include <fluidsynth.h>

#include <cstdio>
#include <memory>

#include <malloc.h>

namespace {

double residentMiB()
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return 0;
    for (const QByteArray &line : status.readAll().split('\n')) {
        if (line.startsWith("VmRSS:"))
            return line.mid(6).trimmed().split(' ').first().toDouble() / 1024.0;
    }
    return 0;
}

void report(const QString &soundFont, const char *samples, const char *step, double bare)
{
    const double now = residentMiB();
    std::printf("memory\t%s\t%s\t%s\t%.1f\t%.1f\n", qPrintable(QFileInfo(soundFont).fileName()), samples,
                step, now, now - bare);
    std::fflush(stdout);
}

// As the module does it: a synth for each tune, deleted once the tune is rendered.
void measureOnDemand(const QString &soundFont)
{
    const double bare = residentMiB();
    auto first = std::make_unique<TuneSynth>();
    if (!first->loadSoundFont(soundFont))
        return;
    report(soundFont, "on demand", "soundfont loaded", bare);
    first.reset();
    const std::pair<const char *, const char *> tunes[] = {
        {"MainWindowMusic", media::MainWindowMusic},
        {"StartTune", media::StartTune},
        {"ReselectTune", media::ReselectTune},
    };
    for (const auto &[name, path] : tunes) {
        auto synth = std::make_unique<TuneSynth>();
        synth->loadSoundFont(soundFont);
        TuneRecording recording(media::bytes(path));
        if (synth->start(recording.smf())) {
            while (recording.renderChunk(*synth)) { }
        }
        synth.reset();
        malloc_trim(0); // as the sound thread does once a tune is rendered
        report(soundFont, "on demand", qPrintable(QStringLiteral("%1 rendered").arg(QLatin1String(name))), bare);
    }
}

void measureAllAtOnce(const QString &soundFont)
{
    const double bare = residentMiB();
    fluid_settings_t *settings = new_fluid_settings();
    fluid_synth_t *synth = new_fluid_synth(settings);
    if (fluid_synth_sfload(synth, QFile::encodeName(soundFont).constData(), 1) != FLUID_FAILED)
        report(soundFont, "all at once", "soundfont loaded", bare);
    delete_fluid_synth(synth);
    delete_fluid_settings(settings);
}

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() == 4 && args.at(1) == QLatin1String("--one")) {
        if (args.at(3) == QLatin1String("on-demand"))
            measureOnDemand(args.at(2));
        else
            measureAllAtOnce(args.at(2));
        return 0;
    }
    QStringList seen;
    for (const QString &candidate : TunePlayer::defaultSoundFonts()) {
        const QString file = QFileInfo(candidate).canonicalFilePath();
        if (file.isEmpty() || seen.contains(file))
            continue;
        seen << file;
        for (const char *mode : {"on-demand", "all-at-once"}) {
            QProcess one;
            one.setProcessChannelMode(QProcess::ForwardedChannels);
            one.start(app.applicationFilePath(), {QStringLiteral("--one"), file, QLatin1String(mode)});
            one.waitForFinished(-1);
        }
    }
    if (seen.isEmpty())
        std::fprintf(stderr, "xhd_tunememory: no General MIDI soundfont installed\n");
    return 0;
}
