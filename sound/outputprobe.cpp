#include "sound/outputprobe.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>

#include <cstdlib>
#include <memory>

#include <unistd.h>
#include <xcb/xcb.h>

namespace outputprobe {

namespace {

bool exists(const QString &path)
{
    return !path.isEmpty() && QFileInfo::exists(path);
}

// What libpulse takes from its client.conf, the X11 root window and the
// environment, in that order, each over the one before.
struct PulseConfig
{
    QString server;          // a list of servers; empty: the sockets where a server listens
    bool autospawn = false;  // Debian's libpulse starts no server unless a client.conf says so
    QString daemon = QStringLiteral("/usr/bin/pulseaudio");
};

void readClientConf(const QString &file, PulseConfig &config)
{
    QFile in(file);
    if (!in.open(QIODevice::ReadOnly | QIODevice::Text))
        return;
    static const QStringList yes{"1", "y", "t", "yes", "true", "on"}, no{"0", "n", "f", "no", "false", "off"};
    while (!in.atEnd()) {
        const QString line = QString::fromUtf8(in.readLine()).trimmed();
        const qsizetype equals = line.indexOf(QLatin1Char('='));
        if (line.startsWith(QLatin1Char('#')) || line.startsWith(QLatin1Char(';')) || equals < 0)
            continue;
        const QString key = line.left(equals).trimmed();
        const QString value = line.mid(equals + 1).trimmed();
        if (key == QLatin1String("default-server"))
            config.server = value;
        else if (key == QLatin1String("daemon-binary"))
            config.daemon = value;
        else if (key == QLatin1String("autospawn") && (yes.contains(value.toLower()) || no.contains(value.toLower())))
            config.autospawn = yes.contains(value.toLower());
    }
}

// The one client.conf libpulse reads, then the drop-ins in the folder of its name and ".d".
void readClientConfs(PulseConfig &config)
{
    QStringList files;
    if (qEnvironmentVariableIsSet("PULSE_CLIENTCONFIG")) {
        files << qEnvironmentVariable("PULSE_CLIENTCONFIG");
    } else {
        if (qEnvironmentVariableIsSet("PULSE_CONFIG_PATH"))
            files << qEnvironmentVariable("PULSE_CONFIG_PATH") + QLatin1String("/client.conf");
        else
            files << QDir::homePath() + QLatin1String("/.pulse/client.conf")
                  << QDir::homePath() + QLatin1String("/.config/pulse/client.conf");
        files << QStringLiteral("/etc/pulse/client.conf");
    }
    const auto file = std::find_if(files.begin(), files.end(), [](const QString &f) { return exists(f); });
    if (file == files.end())
        return;
    readClientConf(*file, config);
    const QDir dropIns(*file + QLatin1String(".d"));
    for (const QString &name : dropIns.entryList({QStringLiteral("*.conf")}, QDir::Files, QDir::Name))
        readClientConf(dropIns.filePath(name), config);
}

QString rootProperty(xcb_connection_t *x11, const char *name)
{
    const xcb_screen_t *screen = xcb_setup_roots_iterator(xcb_get_setup(x11)).data;
    const std::unique_ptr<xcb_intern_atom_reply_t, decltype(&std::free)> atom(
        xcb_intern_atom_reply(x11, xcb_intern_atom(x11, 1, uint16_t(qstrlen(name)), name), nullptr), &std::free);
    if (!screen || !atom || atom->atom == XCB_ATOM_NONE)
        return {};
    const std::unique_ptr<xcb_get_property_reply_t, decltype(&std::free)> value(
        xcb_get_property_reply(x11, xcb_get_property(x11, 0, screen->root, atom->atom, XCB_ATOM_STRING, 0, 1023),
                               nullptr),
        &std::free);
    if (!value || value->format != 8)
        return {};
    const int length = xcb_get_property_value_length(value.get());
    return QString::fromUtf8(static_cast<const char *>(xcb_get_property_value(value.get())), length);
}

// A server named on the X11 root window: libpulse looks there only in a
// session over ssh. It starts no server of its own then, unless the
// window names the session it runs in.
void readRootWindow(PulseConfig &config)
{
    const QByteArray display = qgetenv("DISPLAY");
    if (!qEnvironmentVariableIsSet("SSH_CONNECTION") || display.isEmpty())
        return;
    xcb_connection_t *x11 = xcb_connect(display.constData(), nullptr);
    if (!xcb_connection_has_error(x11)) {
        const QString server = rootProperty(x11, "PULSE_SERVER");
        if (!server.isEmpty()) {
            config.server = server;
            const QString session = rootProperty(x11, "PULSE_SESSION_ID");
            if (session.isEmpty() || session != qEnvironmentVariable("XDG_SESSION_ID"))
                config.autospawn = false;
        }
    }
    xcb_disconnect(x11);
}

// Any server of the list but a local socket that is not there (another
// machine, a TCP port) may answer.
bool anyServerMayAnswer(const QString &servers)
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

QString userSocket()
{
    if (qEnvironmentVariableIsSet("PULSE_RUNTIME_PATH"))
        return qEnvironmentVariable("PULSE_RUNTIME_PATH") + QLatin1String("/native");
    if (qEnvironmentVariableIsSet("XDG_RUNTIME_DIR"))
        return qEnvironmentVariable("XDG_RUNTIME_DIR") + QLatin1String("/pulse/native");
    // Without a runtime folder: a link in the home folder, named after the machine.
    const QDir home(QDir::homePath() + QLatin1String("/.pulse"));
    const QStringList links = home.entryList({QStringLiteral("*-runtime")}, QDir::AllEntries | QDir::System);
    return links.isEmpty() ? QString() : home.filePath(links.first() + QLatin1String("/native"));
}

bool pulseAudioMayOpen()
{
    PulseConfig config;
    readClientConfs(config);
    readRootWindow(config);
    if (qEnvironmentVariableIsSet("PULSE_SERVER")) {
        config.server = qEnvironmentVariable("PULSE_SERVER");
        config.autospawn = false;
        if (config.server.isEmpty())
            return false; // libpulse refuses an empty one
    }
    if (qEnvironmentVariableIsSet("PULSE_BINARY"))
        config.daemon = qEnvironmentVariable("PULSE_BINARY");
    const bool listening = config.server.isEmpty()
        ? exists(userSocket()) || exists(QStringLiteral("/var/run/pulse/native"))
        : anyServerMayAnswer(config.server);
    // Where nothing listens, libpulse may start a server, but never for root.
    return listening || (config.autospawn && ::getuid() != 0 && QFileInfo(config.daemon).isExecutable());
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
