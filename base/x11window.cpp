/*
 * Talks to the X server directly through xcb for what Qt neither tells nor asks a window manager:
 * atoms, emptied titles, Motif function and decoration hints, frame extents, the size the server
 * holds, a direct resize, allowed actions and whether a manager runs at all. Each call first finds
 * Qt's X11 connection and the widget's native window, and returns nothing or does nothing when
 * either is missing. Requests that change the server are flushed at once rather than waiting for
 * Qt's event loop. Without both the build flag and Qt's xcb support, each function is an empty
 * stub.
 */
#include "base/x11window.h"

#include <QGuiApplication>
#include <QWidget>
#include <QWindow>

#if defined(XHD_HAVE_XCB) && QT_CONFIG(xcb)
// Set only when both conditions hold; it chooses between the xcb code and the stubs further down.
#  define XHD_X11_HINTS 1
#  include <xcb/xcb.h>

#  include <cstdlib>
#  include <cstring>
#  include <memory>
#  include <string>
#endif

namespace x11window {

#ifdef XHD_X11_HINTS
namespace {

// Motif window manager hints, as MwmUtil.h numbers them.
constexpr uint32_t HintFunctions = 1u << 0;
// Flag bits for the first word of the hints, telling the window manager which later words to read.
constexpr uint32_t HintDecorations = 1u << 1;
// Decoration bits for the third word; bit 0, which would mean all decorations, is never set here,
// so only the listed parts are asked for.
constexpr uint32_t DecorBorder = 1u << 1;
constexpr uint32_t DecorResizeHandles = 1u << 2;
constexpr uint32_t DecorTitle = 1u << 3;
constexpr uint32_t DecorMenu = 1u << 4;
constexpr uint32_t DecorMinimise = 1u << 5;
constexpr uint32_t DecorMaximise = 1u << 6;

// xcb allocates each reply with malloc; the holder frees it with std::free on every return path.
template <typename Reply>
using ReplyPtr = std::unique_ptr<Reply, decltype(&std::free)>;

// A default Target, with a null connection, is how target() reports that there is nothing to talk
// to.
struct Target
{
    xcb_connection_t *connection = nullptr;
    xcb_window_t window = XCB_WINDOW_NONE;
};

// Null with no QGuiApplication, or when the platform is not X11 and Qt offers no QX11Application.
xcb_connection_t *connection()
{
    auto *x11 = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    return x11 ? x11->connection() : nullptr;
}

// handle() is null until Qt has made the platform window, so a widget not yet shown gets an empty
// Target instead of having a native window created by winId().
Target target(const QWidget *widget)
{
    xcb_connection_t *x11 = connection();
    const QWindow *handle = widget ? widget->windowHandle() : nullptr;
    if (!x11 || !handle || !handle->handle())
        return {};
    return {x11, xcb_window_t(handle->winId())};
}

// Interns the name, creating the atom if it is absent because only_if_exists is false, and blocks
// for the reply; a failed request gives XCB_ATOM_NONE.
xcb_atom_t atom(xcb_connection_t *connection, const char *name)
{
    const ReplyPtr<xcb_intern_atom_reply_t> reply(
        xcb_intern_atom_reply(connection,
                              xcb_intern_atom(connection, false, uint16_t(std::strlen(name)), name),
                              nullptr),
        &std::free);
    return reply ? reply->atom : xcb_atom_t(XCB_ATOM_NONE);
}

} // namespace

// Returns 0 without a connection, the same value XCB_ATOM_NONE has.
quint32 atom(const char *name)
{
    xcb_connection_t *x11 = connection();
    return x11 ? atom(x11, name) : 0;
}

// Replace mode with zero items leaves both properties present but empty.
void clearTitle(const QWidget *window)
{
    const Target to = target(window);
    if (!to.connection)
        return;
    xcb_change_property(to.connection, XCB_PROP_MODE_REPLACE, to.window,
                        atom(to.connection, "_NET_WM_NAME"), atom(to.connection, "UTF8_STRING"), 8,
                        0, nullptr);
    xcb_change_property(to.connection, XCB_PROP_MODE_REPLACE, to.window, XCB_ATOM_WM_NAME,
                        XCB_ATOM_STRING, 8, 0, nullptr);
    xcb_flush(to.connection);
}

void offerFunctions(const QWidget *window, Functions functions)
{
    const Target to = target(window);
    if (!to.connection)
        return;
    // Border, title and menu are always requested; the other parts follow the functions. For
    // example, Minimise with Close gives border, title, menu and the minimise button.
    uint32_t decorations = DecorBorder | DecorTitle | DecorMenu;
    if (functions & Function::Resize)
        decorations |= DecorResizeHandles;
    if (functions & Function::Minimise)
        decorations |= DecorMinimise;
    if (functions & Function::Maximise)
        decorations |= DecorMaximise;
    // Five 32-bit words: flags, functions, decorations, input mode and status. The last two are
    // zero and not flagged, and the functions word is the Function bits unchanged.
    const uint32_t hints[5] = {HintFunctions | HintDecorations, uint32_t(functions.toInt()),
                               decorations, 0, 0};
    const xcb_atom_t motif = atom(to.connection, "_MOTIF_WM_HINTS");
    // The property's type is the hints atom itself.
    xcb_change_property(to.connection, XCB_PROP_MODE_REPLACE, to.window, motif, motif, 32, 5, hints);
    xcb_flush(to.connection);
}

// Requests four CARDINAL words; any other type or format, or a length other than 16 bytes (as with
// an unset property), gives nullopt.
std::optional<QMargins> frameExtents(const QWidget *window)
{
    const Target to = target(window);
    if (!to.connection)
        return std::nullopt;
    const ReplyPtr<xcb_get_property_reply_t> reply(
        xcb_get_property_reply(to.connection,
                               xcb_get_property(to.connection, false, to.window,
                                                atom(to.connection, "_NET_FRAME_EXTENTS"),
                                                XCB_ATOM_CARDINAL, 0, 4),
                               nullptr),
        &std::free);
    if (!reply || reply->type != XCB_ATOM_CARDINAL || reply->format != 32
        || xcb_get_property_value_length(reply.get()) != 4 * 4)
        return std::nullopt;
    // Left, right, top, bottom.
    const auto *sides = static_cast<const uint32_t *>(xcb_get_property_value(reply.get()));
    // The server's order is left, right, top, bottom, and QMargins takes left, top, right, bottom.
    // For example, extents 1,1,30,1 become margins with top 30.
    return QMargins(int(sides[0]), int(sides[2]), int(sides[1]), int(sides[3]));
}

// A round trip that reads the client window's own geometry, with the frame not included.
std::optional<QSize> serverSize(const QWidget *window)
{
    const Target to = target(window);
    if (!to.connection)
        return std::nullopt;
    const ReplyPtr<xcb_get_geometry_reply_t> reply(
        xcb_get_geometry_reply(to.connection, xcb_get_geometry(to.connection, to.window), nullptr), &std::free);
    if (!reply)
        return std::nullopt;
    return QSize(reply->width, reply->height);
}

void requestSize(const QWidget *window, QSize size)
{
    const Target to = target(window);
    if (!to.connection)
        return;
    // Only width and height are configured, so the window keeps its position.
    const uint32_t values[2] = {uint32_t(size.width()), uint32_t(size.height())};
    xcb_configure_window(to.connection, to.window, XCB_CONFIG_WINDOW_WIDTH | XCB_CONFIG_WINDOW_HEIGHT, values);
    xcb_flush(to.connection);
}

// Reads up to 64 atoms. A missing list, or one of the wrong type, gives nullopt; a list that is
// present answers true only when both horizontal and vertical maximise are in it.
std::optional<bool> maximiseAllowed(const QWidget *window)
{
    const Target to = target(window);
    if (!to.connection)
        return std::nullopt;
    const xcb_atom_t allowed = atom(to.connection, "_NET_WM_ALLOWED_ACTIONS");
    const ReplyPtr<xcb_get_property_reply_t> reply(
        xcb_get_property_reply(to.connection,
                               xcb_get_property(to.connection, false, to.window, allowed,
                                                XCB_ATOM_ATOM, 0, 64),
                               nullptr),
        &std::free);
    if (!reply || reply->type != XCB_ATOM_ATOM || reply->format != 32)
        return std::nullopt;
    const auto *actions = static_cast<const xcb_atom_t *>(xcb_get_property_value(reply.get()));
    // The length is in bytes, so 40 bytes hold 10 actions.
    const int count = xcb_get_property_value_length(reply.get()) / int(sizeof(xcb_atom_t));
    const xcb_atom_t horizontal = atom(to.connection, "_NET_WM_ACTION_MAXIMIZE_HORZ");
    const xcb_atom_t vertical = atom(to.connection, "_NET_WM_ACTION_MAXIMIZE_VERT");
    bool horizontalFound = false;
    bool verticalFound = false;
    for (int i = 0; i < count; ++i) {
        horizontalFound = horizontalFound || actions[i] == horizontal;
        verticalFound = verticalFound || actions[i] == vertical;
    }
    return horizontalFound && verticalFound;
}

// Checks the screens in order and answers true at the first sign of a manager. It answers false
// only after every screen shows neither sign, and nullopt only when there is no connection.
std::optional<bool> windowManagerRunning()
{
    xcb_connection_t *x11 = connection();
    if (!x11)
        return std::nullopt;
    // _NET_SUPPORTING_WM_CHECK names a window of the window manager's that
    // names itself the same way; one left by a manager that has ended names
    // a window that is gone.
    const xcb_atom_t checkAtom = atom(x11, "_NET_SUPPORTING_WM_CHECK");
    // Reads one WINDOW value from a window's check property; an unset or malformed property reads
    // as no window.
    const auto checkWindow = [x11, checkAtom](xcb_window_t window) -> xcb_window_t {
        const ReplyPtr<xcb_get_property_reply_t> reply(
            xcb_get_property_reply(x11, xcb_get_property(x11, false, window, checkAtom, XCB_ATOM_WINDOW, 0, 1),
                                   nullptr),
            &std::free);
        if (!reply || reply->type != XCB_ATOM_WINDOW || xcb_get_property_value_length(reply.get()) != 4)
            return XCB_WINDOW_NONE;
        return *static_cast<const xcb_window_t *>(xcb_get_property_value(reply.get()));
    };
    // Every screen of the server: the program's windows are on one of them.
    xcb_screen_iterator_t it = xcb_setup_roots_iterator(xcb_get_setup(x11));
    for (int number = 0; it.rem; ++number, xcb_screen_next(&it)) {
        // The manager selection is named after the screen number: WM_S0 for the first screen, then
        // WM_S1.
        const std::string selection = "WM_S" + std::to_string(number);
        const ReplyPtr<xcb_get_selection_owner_reply_t> owner(
            xcb_get_selection_owner_reply(x11, xcb_get_selection_owner(x11, atom(x11, selection.c_str())),
                                          nullptr),
            &std::free);
        // An owner of the selection is enough; the EWMH check below covers managers that own none.
        if (owner && owner->owner != XCB_WINDOW_NONE)
            return true;
        const xcb_window_t child = checkWindow(it.data->root);
        // The named child must name itself, so a property left on the root by an ended manager,
        // pointing to a window that is gone, fails the second read.
        if (child != XCB_WINDOW_NONE && checkWindow(child) == child)
            return true;
    }
    return false;
}

#else

// Stubs for builds without xcb: every call does nothing, atom gives 0, and every query gives
// nullopt.
quint32 atom(const char *) { return 0; }
void clearTitle(const QWidget *) { }
void offerFunctions(const QWidget *, Functions) { }
std::optional<QMargins> frameExtents(const QWidget *) { return std::nullopt; }
std::optional<QSize> serverSize(const QWidget *) { return std::nullopt; }
void requestSize(const QWidget *, QSize) { }
std::optional<bool> maximiseAllowed(const QWidget *) { return std::nullopt; }
std::optional<bool> windowManagerRunning() { return std::nullopt; }

#endif

} // namespace x11window
