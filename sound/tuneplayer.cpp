#include "sound/tuneplayer.h"

#include "sound/outputprobe.h"
#include "sound/smfheader.h"
#include "sound/soundlog.h"
#include "sound/tunemailbox.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QLibrary>
#include <QStandardPaths>

#include <algorithm>

#if defined(Q_OS_LINUX)
#include <pthread.h>
#endif

namespace {

// Well under a second: the window is gone by then.
constexpr std::chrono::milliseconds QuitPatience{300};

using Entry = void (*)(TuneMailbox &, const QString &soundFont, const QStringList &audioOutputs);

// Found from the program's own place, the same in the build tree as installed.
QString defaultModule()
{
    return QDir::cleanPath(QCoreApplication::applicationDirPath() + QLatin1Char('/')
                           + QLatin1String(XHD_SOUND_MODULE));
}

// The sound thread: it loads the module, not the window's thread. The module
// maps FluidSynth's sixty-odd libraries, so it is not loaded without a
// soundfont, nor where there is clearly no audio output.
void runModule(const std::shared_ptr<TuneMailbox> &mailbox, const QString &file, const QStringList &soundFonts,
               const QStringList &audioOutputs)
{
#if defined(Q_OS_LINUX)
    // Named apart from the window's thread in top and /proc.
    pthread_setname_np(pthread_self(), "xhd-sound");
#endif
    const auto font = std::find_if(soundFonts.begin(), soundFonts.end(),
                                   [](const QString &f) { return QFileInfo::exists(f); });
    QString why;
    if (font == soundFonts.end())
        why = QStringLiteral("no General MIDI soundfont found (looked for %1)").arg(soundFonts.join(QLatin1String(", ")));
    else if (!outputprobe::mayOpen(audioOutputs))
        why = soundlog::noAudioDevice(audioOutputs);
    if (why.isEmpty()) {
        QLibrary module(file);
        // Every symbol bound at once, so a FluidSynth without one of them
        // fails here rather than at its first call; and never unloaded,
        // since a thread left behind in a frozen sound server may still be
        // in there.
        module.setLoadHints(QLibrary::ResolveAllSymbolsHint | QLibrary::PreventUnloadHint);
        if (const auto run = reinterpret_cast<Entry>(module.resolve("xhd_sound_run"))) {
            run(*mailbox, *font, audioOutputs);
        } else {
            // For a file that is not there QLibrary reports its last guess at another name.
            const bool there = QFileInfo::exists(file);
            const QString error = there ? module.errorString() : file + QLatin1String(": no such file");
            if (there && error.contains(QLatin1String("fluid"))) // libfluidsynth, or one of its fluid_ functions
                why = QStringLiteral("FluidSynth could not be opened (%1)").arg(error);
            else
                why = QStringLiteral("the sound module could not be opened (%1)").arg(error);
        }
    }
    if (!why.isEmpty() && !mailbox->quitting())
        soundlog::saySilent(why);
    mailbox->ended();
}

} // namespace

TunePlayer::TunePlayer() : TunePlayer(defaultModule(), defaultSoundFonts(), {QStringLiteral("pulseaudio"), QStringLiteral("alsa")})
{
}

TunePlayer::TunePlayer(const QString &module, const QStringList &soundFonts, const QStringList &audioOutputs)
    : m_module(module), m_soundFonts(soundFonts), m_audioOutputs(audioOutputs),
      m_mailbox(std::make_shared<TuneMailbox>())
{
}

TunePlayer::~TunePlayer()
{
    if (!m_thread.joinable())
        return;
    if (m_mailbox->quit(QuitPatience))
        m_thread.join();
    else
        m_thread.detach(); // it keeps the mailbox alive; the module stays loaded
}

void TunePlayer::play(const QByteArray &smf, int plays)
{
    if (!smf::hasPlayableHeader(smf)) {
        qCWarning(lcSound, "ignored a tune that is no Standard MIDI File (%lld bytes)", qlonglong(smf.size()));
        return;
    }
    m_mailbox->post({smf, std::max(plays, 1)});
    if (!m_thread.joinable())
        m_thread = std::thread(runModule, m_mailbox, m_module, m_soundFonts, m_audioOutputs);
}

QStringList TunePlayer::defaultSoundFonts()
{
    QStringList paths{QStringLiteral("/usr/share/sounds/sf2/default-GM.sf2")};
    // The distributions' default General MIDI names first, then known sets.
    const char *const names[] = {
        "sounds/sf2/default-GM.sf2", "sounds/sf3/default-GM.sf3", "soundfonts/default.sf2",
        "sounds/sf2/FluidR3_GM.sf2", "soundfonts/FluidR3_GM.sf2", "sounds/sf2/TimGM6mb.sf2",
    };
    const QStringList dataDirs = QStandardPaths::standardLocations(QStandardPaths::GenericDataLocation);
    for (const char *name : names) {
        for (const QString &dir : dataDirs)
            paths << dir + QLatin1Char('/') + QLatin1String(name);
    }
    paths.removeDuplicates();
    return paths;
}
