#include "app/displaycheck.h"

#include <QByteArray>
#include <QDir>
#include <QLibraryInfo>
#include <QtGlobal>

#include <cstring>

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

bool xServerAnswers()
{
#if XHD_HAVE_XCB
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

bool compositorListens()
{
#if defined(Q_OS_UNIX)
    const QByteArray path = waylandSocket();
    sockaddr_un address{};
    if (path.isEmpty() || size_t(path.size()) >= sizeof(address.sun_path))
        return false;
    address.sun_family = AF_UNIX;
    std::memcpy(address.sun_path, path.constData(), size_t(path.size()));
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return false;
    const bool ok = ::connect(fd, reinterpret_cast<const sockaddr *>(&address), sizeof(address)) == 0;
    ::close(fd);
    return ok;
#else
    return false;
#endif
}

bool waylandPlatformInstalled()
{
    const QDir platforms(QLibraryInfo::path(QLibraryInfo::PluginsPath) + QStringLiteral("/platforms"));
    return !platforms.entryList({QStringLiteral("libqwayland-*")}, QDir::Files).isEmpty();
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
    if (!platform.isEmpty() || !compositorListens() || !waylandPlatformInstalled())
        return false;
    qputenv("QT_QPA_PLATFORM", "wayland");
    return true;
#else
    return true;
#endif
}

} // namespace displaycheck
