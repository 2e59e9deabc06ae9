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

// Whether the module is worth loading: it maps FluidSynth's sixty-odd
// libraries, so not without a soundfont, nor where there is clearly no audio
// output. Each reason is said once, in one line.
bool worthLoading(TuneMailbox &mailbox)
{
    const QStringList &fonts = mailbox.soundFonts;
    const auto font = std::find_if(fonts.begin(), fonts.end(), [](const QString &f) { return QFileInfo::exists(f); });
    QString why;
    if (font == fonts.end())
        why = QStringLiteral("no General MIDI soundfont found (looked for %1)").arg(fonts.join(QLatin1String(", ")));
    else if (!outputprobe::mayOpen(mailbox.audioOutputs))
        why = soundlog::noAudioDevice(mailbox.audioOutputs);
    else
        mailbox.soundFont = *font;
    if (why.isEmpty())
        return true;
    if (!mailbox.quitting())
        soundlog::saySilent(why);
    return false;
}

// The sound thread. It loads the module, not the window's thread.
void runModule(const std::shared_ptr<TuneMailbox> &mailbox, const QString &file)
{
#if defined(Q_OS_LINUX)
    // Named apart from the window's thread in top and /proc.
    pthread_setname_np(pthread_self(), "xhd-sound");
#endif
    if (!worthLoading(*mailbox)) {
        mailbox->setUp(false);
        mailbox->ended();
        return;
    }
    QLibrary module(file);
    // Every symbol bound at once, so a FluidSynth without one of them fails
    // here rather than at its first call; and never unloaded, since a thread
    // left behind in a frozen sound server may still be in there.
    module.setLoadHints(QLibrary::ResolveAllSymbolsHint | QLibrary::PreventUnloadHint);
    if (auto run = reinterpret_cast<void (*)(TuneMailbox *)>(module.resolve("xhd_sound_run"))) {
        run(mailbox.get());
    } else {
        // For a file that is not there QLibrary reports its last guess at another name.
        const bool there = QFileInfo::exists(file);
        const QString why = there ? module.errorString() : file + QLatin1String(": no such file");
        if (there && why.contains(QLatin1String("fluid"))) // libfluidsynth, or one of its fluid_ functions
            soundlog::saySilent(QStringLiteral("FluidSynth could not be opened (%1)").arg(why));
        else
            soundlog::saySilent(QStringLiteral("the sound module could not be opened (%1)").arg(why));
        mailbox->setUp(false);
    }
    mailbox->ended();
}

} // namespace

TunePlayer::TunePlayer(QObject *parent)
    : TunePlayer(defaultModule(), defaultSoundFonts(), defaultAudioOutputs(), parent)
{
}

TunePlayer::TunePlayer(const QString &module, const QStringList &soundFonts,
                       const QStringList &audioOutputs, QObject *parent)
    : QObject(parent), m_module(module), m_mailbox(std::make_shared<TuneMailbox>())
{
    m_mailbox->soundFonts = soundFonts;
    m_mailbox->audioOutputs = audioOutputs;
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
    m_mailbox->post(smf, std::max(plays, 1));
    if (m_thread.joinable())
        return;
    m_mailbox->onSetUp([this](bool withSound) {
        QMetaObject::invokeMethod(this, [this, withSound] { emit setUpFinished(withSound); }, Qt::QueuedConnection);
    });
    m_thread = std::thread(runModule, m_mailbox, m_module);
}

void TunePlayer::stop()
{
    if (m_thread.joinable())
        m_mailbox->post({}, 0);
}

bool TunePlayer::isPlaying() const
{
    return m_mailbox->isPlaying();
}

bool TunePlayer::isOutputOpen() const
{
    return m_mailbox->isOutputOpen();
}

void TunePlayer::setRestDelay(std::chrono::milliseconds delay)
{
    m_mailbox->restDelay = delay;
}

// Found from the program's own place, the same in the build tree as installed.
QString TunePlayer::defaultModule()
{
    return QDir::cleanPath(QCoreApplication::applicationDirPath() + QLatin1Char('/')
                           + QLatin1String(XHD_SOUND_MODULE));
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

QStringList TunePlayer::defaultAudioOutputs()
{
    return {QStringLiteral("pulseaudio"), QStringLiteral("alsa")};
}
