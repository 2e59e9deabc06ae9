#include "app/displaycheck.h"

#include <QByteArray>
#include <QDir>
#include <QLibraryInfo>
#include <QtGlobal>

#include <algorithm>
#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <optional>

#if XHD_HAVE_XCB
#  include <xcb/xcb.h>
#endif

#if defined(Q_OS_UNIX)
#  include <sys/socket.h>
#  include <sys/un.h>
#  include <unistd.h>
#endif

namespace displaycheck {
namespace {

// Whether something accepts a connection on that Unix socket; a leading '@'
// names one in the abstract namespace.
bool listens(const QByteArray &path)
{
#if defined(Q_OS_UNIX)
    sockaddr_un address{};
    if (path.isEmpty() || size_t(path.size()) >= sizeof(address.sun_path))
        return false;
    address.sun_family = AF_UNIX;
    std::memcpy(address.sun_path, path.constData(), size_t(path.size()));
    socklen_t length = sizeof(address);
    if (path.startsWith('@')) {
        address.sun_path[0] = '\0';
        length = socklen_t(offsetof(sockaddr_un, sun_path) + size_t(path.size()));
    }
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return false;
    const bool ok = ::connect(fd, reinterpret_cast<const sockaddr *>(&address), length) == 0;
    ::close(fd);
    return ok;
#else
    Q_UNUSED(path);
    return false;
#endif
}

// The display number of a DISPLAY on this machine reached by a Unix socket,
// ":0", ":0.1" or "unix:0"; nothing for one reached another way.
std::optional<QByteArray> localDisplayNumber(const QByteArray &display)
{
    const qsizetype colon = display.lastIndexOf(':');
    if (colon < 0)
        return std::nullopt;
    const QByteArray host = display.left(colon);
    if (!host.isEmpty() && host != "unix")
        return std::nullopt;
    const QByteArray number = display.mid(colon + 1).split('.').constFirst();
    if (number.isEmpty() || !std::all_of(number.begin(), number.end(), [](char c) { return c >= '0' && c <= '9'; }))
        return std::nullopt;
    return number;
}

// A local server is told by its socket alone, which costs no round trip:
// Qt opens its own connection right after, and a server that then refuses
// it is caught by PlatformOpening. Any other display gets a connection.
bool xServerAnswers()
{
#if XHD_HAVE_XCB
    const QByteArray display = qgetenv("DISPLAY");
    if (display.isEmpty())
        return false;
    if (const auto number = localDisplayNumber(display)) {
        const QByteArray socket = "/tmp/.X11-unix/X" + *number;
        return listens('@' + socket) || listens(socket);
    }
    xcb_connection_t *connection = xcb_connect(nullptr, nullptr);
    const bool ok = !xcb_connection_has_error(connection);
    xcb_disconnect(connection);
    return ok;
#else
    return false;
#endif
}

// The compositor's socket as Wayland clients find it: WAYLAND_DISPLAY, a
// name in XDG_RUNTIME_DIR or an absolute path, "wayland-0" when unset.
QByteArray waylandSocket()
{
    QByteArray name = qgetenv("WAYLAND_DISPLAY");
    if (name.isEmpty())
        name = "wayland-0";
    if (name.startsWith('/'))
        return name;
    const QByteArray runtime = qgetenv("XDG_RUNTIME_DIR");
    return runtime.isEmpty() ? QByteArray() : runtime + '/' + name;
}

bool waylandPlatformInstalled()
{
    const QDir platforms(QLibraryInfo::path(QLibraryInfo::PluginsPath) + QStringLiteral("/platforms"));
    return !platforms.entryList({QStringLiteral("libqwayland-*")}, QDir::Files).isEmpty();
}

QtMessageHandler qtHandler = nullptr;

void endPlainly(QtMsgType type, const QMessageLogContext &context, const QString &message)
{
    if (type == QtFatalMsg) {
        sayNoDisplay();
        std::fflush(stderr);
        std::_Exit(1);
    }
    if (qtHandler)
        qtHandler(type, context, message);
}

} // namespace

bool choosePlatform()
{
#if XHD_HAVE_XCB
    // "name:options", or a list Qt tries in turn: any but xcb alone is Qt's
    // to open or refuse.
    const QByteArray platform = qgetenv("QT_QPA_PLATFORM");
    if (!platform.isEmpty() && platform.split(':').constFirst() != "xcb")
        return true;
    if (xServerAnswers())
        return true;
    if (!platform.isEmpty() || !listens(waylandSocket()) || !waylandPlatformInstalled())
        return false;
    qputenv("QT_QPA_PLATFORM", "wayland");
    return true;
#else
    return true;
#endif
}

void sayNoDisplay()
{
    std::fprintf(stderr, "xihadou: cannot open the display \"%s\"; it needs a desktop to show its windows\n",
                 std::getenv("DISPLAY") ? std::getenv("DISPLAY") : "");
}

PlatformOpening::PlatformOpening()
{
    qtHandler = qInstallMessageHandler(endPlainly);
}

PlatformOpening::~PlatformOpening()
{
    qInstallMessageHandler(qtHandler);
}

} // namespace displaycheck
