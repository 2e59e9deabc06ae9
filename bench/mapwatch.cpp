// Starts a program and tells, one line per event on standard output, when the
// X server maps each of its top-level windows. It listens on the root window
// (SubstructureNotify) rather than polling, so the time is the server's map
// plus one socket read, not a polling period. Lines:
//   pid <pid> <start, CLOCK_MONOTONIC seconds, for matching with profilers>
//   map <ms since start> <client window> <width> <height> <override-redirect 0|1> <_NET_WM_PID> <title>
//   exit <status> <ms since start>
// With a reparenting window manager the client is mapped inside its frame
// first; it becomes visible when the frame is mapped, which is what counts.
// Closing standard input ends the program.

#include <xcb/xcb.h>

#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <set>
#include <string>

namespace {

using Clock = std::chrono::steady_clock;

xcb_atom_t atom(xcb_connection_t *c, const char *name)
{
    auto *reply = xcb_intern_atom_reply(c, xcb_intern_atom(c, 0, std::strlen(name), name), nullptr);
    const xcb_atom_t a = reply ? reply->atom : XCB_ATOM_NONE;
    std::free(reply);
    return a;
}

std::string property(xcb_connection_t *c, xcb_window_t w, xcb_atom_t prop, xcb_atom_t type)
{
    auto *reply = xcb_get_property_reply(c, xcb_get_property(c, 0, w, prop, type, 0, 1024), nullptr);
    std::string value;
    if (reply && reply->format == 8)
        value.assign(static_cast<const char *>(xcb_get_property_value(reply)),
                     xcb_get_property_value_length(reply));
    std::free(reply);
    return value;
}

long cardinal(xcb_connection_t *c, xcb_window_t w, xcb_atom_t prop)
{
    auto *reply = xcb_get_property_reply(c, xcb_get_property(c, 0, w, prop, XCB_ATOM_CARDINAL, 0, 1), nullptr);
    long value = -1;
    if (reply && reply->format == 32 && xcb_get_property_value_length(reply) >= 4)
        value = *static_cast<const uint32_t *>(xcb_get_property_value(reply));
    std::free(reply);
    return value;
}

} // namespace

int main(int argc, char *argv[])
{
    int first = 1;
    if (first < argc && std::strcmp(argv[first], "--") == 0)
        ++first;
    if (first >= argc) {
        std::fprintf(stderr, "usage: %s [--] program [arguments]\n", argv[0]);
        return 2;
    }

    xcb_connection_t *c = xcb_connect(nullptr, nullptr);
    if (xcb_connection_has_error(c)) {
        std::fprintf(stderr, "xhd_mapwatch: cannot open the display\n");
        return 2;
    }
    const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(c)).data->root;
    const uint32_t mask = XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY;
    // Checked, so no map can slip in between the fork and the selection.
    if (xcb_generic_error_t *error = xcb_request_check(
            c, xcb_change_window_attributes_checked(c, root, XCB_CW_EVENT_MASK, &mask))) {
        std::fprintf(stderr, "xhd_mapwatch: cannot watch the root window (error %d)\n", error->error_code);
        return 2;
    }
    const xcb_atom_t netWmName = atom(c, "_NET_WM_NAME");
    const xcb_atom_t utf8 = atom(c, "UTF8_STRING");
    const xcb_atom_t netWmPid = atom(c, "_NET_WM_PID");

    const auto start = Clock::now();
    const pid_t child = fork();
    if (child < 0) {
        std::perror("fork");
        return 2;
    }
    if (child == 0) {
        // Our standard output carries the event lines; the program's goes aside.
        dup2(STDERR_FILENO, STDOUT_FILENO);
        execvp(argv[first], argv + first);
        std::perror(argv[first]);
        _exit(127);
    }
    std::printf("pid %d %.6f\n", int(child),
                std::chrono::duration<double>(start.time_since_epoch()).count());
    std::fflush(stdout);

    auto ms = [&start] {
        return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
    };

    std::map<xcb_window_t, bool> created;        // children of the root, with override-redirect
    std::map<xcb_window_t, xcb_window_t> framed; // frame -> client
    std::set<xcb_window_t> reported;

    auto report = [&](xcb_window_t client, double when) {
        if (!reported.insert(client).second)
            return;
        int width = 0, height = 0;
        if (auto *g = xcb_get_geometry_reply(c, xcb_get_geometry(c, client), nullptr)) {
            width = g->width;
            height = g->height;
            std::free(g);
        }
        std::string title = property(c, client, netWmName, utf8);
        if (title.empty())
            title = property(c, client, XCB_ATOM_WM_NAME, XCB_ATOM_STRING);
        for (char &ch : title)
            if (ch == '\n')
                ch = ' ';
        std::printf("map %.3f %u %d %d %d %ld %s\n", when, client, width, height,
                    created.count(client) && created[client] ? 1 : 0, cardinal(c, client, netWmPid),
                    title.c_str());
        std::fflush(stdout);
    };

    pollfd fds[2] = {{xcb_get_file_descriptor(c), POLLIN, 0}, {STDIN_FILENO, POLLIN, 0}};
    bool stdinOpen = true;
    for (;;) {
        while (xcb_generic_event_t *event = xcb_poll_for_event(c)) {
            const double when = ms();
            switch (event->response_type & 0x7f) {
            case XCB_CREATE_NOTIFY: {
                auto *e = reinterpret_cast<xcb_create_notify_event_t *>(event);
                if (e->parent == root)
                    created[e->window] = e->override_redirect;
                break;
            }
            case XCB_REPARENT_NOTIFY: {
                auto *e = reinterpret_cast<xcb_reparent_notify_event_t *>(event);
                if (e->parent != root && created.count(e->window))
                    framed[e->parent] = e->window;
                break;
            }
            case XCB_MAP_NOTIFY: {
                auto *e = reinterpret_cast<xcb_map_notify_event_t *>(event);
                if (e->event != root)
                    break;
                if (auto it = framed.find(e->window); it != framed.end())
                    report(it->second, when);
                else if (created.count(e->window))
                    report(e->window, when);
                break;
            }
            case XCB_DESTROY_NOTIFY: {
                auto *e = reinterpret_cast<xcb_destroy_notify_event_t *>(event);
                framed.erase(e->window);
                break;
            }
            default:
                break;
            }
            std::free(event);
        }
        if (xcb_connection_has_error(c)) {
            kill(child, SIGKILL);
            std::fprintf(stderr, "xhd_mapwatch: lost the display\n");
        }

        int status = 0;
        if (waitpid(child, &status, WNOHANG) == child) {
            const int code = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
            std::printf("exit %d %.3f\n", code, ms());
            std::fflush(stdout);
            break;
        }
        fds[1].fd = stdinOpen ? STDIN_FILENO : -1;
        if (poll(fds, 2, 20) > 0 && stdinOpen && (fds[1].revents & (POLLIN | POLLHUP))) {
            char buffer[256];
            if (read(STDIN_FILENO, buffer, sizeof buffer) <= 0) {
                stdinOpen = false;
                kill(child, SIGTERM);
            }
        }
    }
    xcb_disconnect(c);
    return 0;
}
