#include "sound/outputprobe.h"

#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>

#include <unistd.h>

namespace outputprobe {

namespace {

bool exists(const QString &path)
{
    return !path.isEmpty() && QFileInfo::exists(path);
}

// PULSE_SERVER is a list of servers; anything but a local socket that is not
// there (another machine, a TCP port) may answer.
bool pulseServerMayAnswer(const QString &servers)
{
    static const QRegularExpression machine(QStringLiteral("^\\{[^}]*\\}"));
    for (QString server : servers.split(QRegularExpression(QStringLiteral("\\s+")), Qt::SkipEmptyParts)) {
        server.remove(machine);
        if (server.startsWith(QLatin1String("unix:")))
            server = server.mid(5);
        if (!server.startsWith(QLatin1Char('/')) || exists(server))
            return true;
    }
    return false;
}

bool pulseAudioMayOpen()
{
    if (qEnvironmentVariableIsSet("PULSE_SERVER"))
        return pulseServerMayAnswer(qEnvironmentVariable("PULSE_SERVER"));
    const QString runtime = qEnvironmentVariable("XDG_RUNTIME_DIR");
    const QString sockets[] = {
        qEnvironmentVariable("PULSE_RUNTIME_PATH") + QLatin1String("/native"),
        runtime.isEmpty() ? QString() : runtime + QLatin1String("/pulse/native"),
        QStringLiteral("/run/user/%1/pulse/native").arg(::getuid()),
        QStringLiteral("/run/pulse/native"), // a system-wide server
        QStringLiteral("/var/run/pulse/native"),
    };
    return std::any_of(std::begin(sockets), std::end(sockets), [](const QString &s) { return exists(s); });
}

bool alsaMayOpen()
{
    // A configuration of the user's or the machine's own may name any device;
    // an empty one names none.
    const QString config = qEnvironmentVariable("ALSA_CONFIG_PATH");
    if (!config.isEmpty())
        return QFileInfo(config).size() > 0;
    const QString home = QDir::homePath();
    if (exists(home + QLatin1String("/.asoundrc")) || exists(home + QLatin1String("/.config/alsa/asoundrc"))
        || exists(QStringLiteral("/etc/asound.conf")))
        return true;
    return !QDir(QStringLiteral("/dev/snd")).entryList({QStringLiteral("pcmC*")}, QDir::System).isEmpty();
}

} // namespace

bool mayOpen(const QStringList &names)
{
    return std::any_of(names.begin(), names.end(), [](const QString &name) {
        if (name == QLatin1String("pulseaudio"))
            return pulseAudioMayOpen();
        if (name == QLatin1String("alsa"))
            return alsaMayOpen();
        return true;
    });
}

} // namespace outputprobe
