"""Drives the real program on the test X server with real input (xdotool).

Each test script starts the built binary, finds its windows through the
window manager, and acts as a person would. Nothing inside the program is
replaced.
"""
import contextlib
import os
import re
import subprocess
import sys
import time

BINARY = os.environ.get("XHD_BINARY", "")
MAIN_CAPTION = "嘻哈豆v3.0"


def run(*args, check=True):
    out = subprocess.run(args, capture_output=True, text=True)
    if check and out.returncode != 0:
        raise RuntimeError(f"{' '.join(args)} failed: {out.stderr.strip()}")
    return out.stdout


def wait_until(predicate, timeout=10.0, step=0.05, what="condition"):
    deadline = time.monotonic() + timeout
    while time.monotonic() < deadline:
        value = predicate()
        if value:
            return value
        time.sleep(step)
    raise AssertionError(f"timed out after {timeout}s waiting for {what}")


def fail(message):
    print(f"FAIL: {message}", file=sys.stderr)
    sys.exit(1)


def check(condition, message):
    if not condition:
        fail(message)


class Window:
    def __init__(self, wid):
        self.wid = str(wid)

    def __repr__(self):
        return f"Window({self.wid})"

    def name(self):
        return run("xdotool", "getwindowname", self.wid, check=False).strip()

    def client(self):
        """Client area as (x, y, w, h) in screen coordinates."""
        info = run("xwininfo", "-id", self.wid)
        def field(label):
            return int(re.search(label + r":\s+(-?\d+)", info).group(1))
        return (field("Absolute upper-left X"), field("Absolute upper-left Y"),
                field("Width"), field("Height"))

    def extents(self):
        """Frame extents (left, right, top, bottom) the window manager added."""
        out = run("xprop", "-id", self.wid, "_NET_FRAME_EXTENTS", check=False)
        m = re.search(r"=\s*(\d+),\s*(\d+),\s*(\d+),\s*(\d+)", out)
        return tuple(int(v) for v in m.groups()) if m else (0, 0, 0, 0)

    def frame(self):
        """Outer frame as (x, y, w, h): what the program calls its window's size."""
        x, y, w, h = self.client()
        left, right, top, bottom = self.extents()
        return (x - left, y - top, w + left + right, h + top + bottom)

    def states(self):
        return run("xprop", "-id", self.wid, "_NET_WM_STATE", check=False)

    def maximised(self):
        s = self.states()
        return "_NET_WM_STATE_MAXIMIZED_VERT" in s and "_NET_WM_STATE_MAXIMIZED_HORZ" in s

    def activate(self, timeout=5):
        """Made the active window, so that keys reach it; where a modal window
        of its own is open over it, the window manager activates that one
        instead, and keys reach that."""
        # Not --sync: it waits for ever when another window is activated instead.
        run("xdotool", "windowactivate", self.wid, check=False)
        wait_until(self._active_or_its_modal, timeout, what=f"{self} ({self.name()!r}) to become active")

    def _active_or_its_modal(self):
        active = active_window()
        if active == int(self.wid):
            return True
        return bool(active) and f"window id # {hex(int(self.wid))}" in xprop(active, "WM_TRANSIENT_FOR")

    def key(self, *keys):
        self.activate()
        run("xdotool", "key", "--clearmodifiers", *keys)

    def type(self, text):
        self.activate()
        run("xdotool", "type", "--delay", "20", text)

    def click(self, x, y, button=1):
        """Clicks at client coordinates."""
        cx, cy, _, _ = self.client()
        move_to(cx + x, cy + y)
        run("xdotool", "click", str(button))

    def close_box(self):
        """What the title bar's close box does: the window manager asks the window to close."""
        run("wmctrl", "-i", "-c", self.wid)

    def set_maximised(self, on):
        run("wmctrl", "-i", "-r", self.wid, "-b",
            ("add" if on else "remove") + ",maximized_vert,maximized_horz")

    def pid(self):
        out = xprop(self.wid, "_NET_WM_PID")
        m = re.search(r"= (\d+)", out)
        return int(m.group(1)) if m else None

    def exists(self):
        return subprocess.run(["xwininfo", "-id", self.wid], capture_output=True).returncode == 0

    def viewable(self):
        out = subprocess.run(["xwininfo", "-id", self.wid], capture_output=True, text=True)
        return out.returncode == 0 and "IsViewable" in out.stdout


def move_to(x, y):
    # xdotool's --sync waits for a motion that never comes (16 s here) when
    # the pointer is already there.
    if pointer() == (int(x), int(y)):
        return
    run("xdotool", "mousemove", "--sync", str(int(x)), str(int(y)))


def active_window():
    """The window the window manager has made active (0 for none)."""
    out = run("xprop", "-root", "_NET_ACTIVE_WINDOW", check=False)
    m = re.search(r"window id # (0x[0-9a-fA-F]+)", out)
    return int(m.group(1), 16) if m else 0


def pointer():
    out = run("xdotool", "getmouselocation", "--shell")
    values = dict(line.split("=", 1) for line in out.split())
    return int(values["X"]), int(values["Y"])


# X's key masks of the modifiers the game reads.
MODIFIER_MASKS = {"shift": 0x1, "ctrl": 0x4, "alt": 0x8}


def modifiers_down():
    """The X server's modifier mask now (as the pointer's next event carries it)."""
    import ctypes
    import ctypes.util
    x11 = ctypes.CDLL(ctypes.util.find_library("X11") or "libX11.so.6")
    x11.XOpenDisplay.restype = ctypes.c_void_p
    x11.XOpenDisplay.argtypes = [ctypes.c_char_p]
    x11.XDefaultRootWindow.restype = ctypes.c_ulong
    x11.XDefaultRootWindow.argtypes = [ctypes.c_void_p]
    x11.XCloseDisplay.argtypes = [ctypes.c_void_p]
    window, coordinate, mask = ctypes.c_ulong, ctypes.c_int, ctypes.c_uint
    x11.XQueryPointer.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.POINTER(window), ctypes.POINTER(window),
                                  *[ctypes.POINTER(coordinate)] * 4, ctypes.POINTER(mask)]
    display = x11.XOpenDisplay(None)
    if not display:
        raise RuntimeError("cannot open the display")
    try:
        root, child = window(), window()
        xs = [coordinate() for _ in range(4)]
        state = mask()
        x11.XQueryPointer(display, x11.XDefaultRootWindow(display), ctypes.byref(root), ctypes.byref(child),
                          *[ctypes.byref(c) for c in xs], ctypes.byref(state))
        return state.value
    finally:
        x11.XCloseDisplay(display)


@contextlib.contextmanager
def holding(key):
    """A modifier key ("ctrl", "alt") held down through the block. Down and up
    are both waited for on the X server: xdotool only sends them, and the
    motion that follows comes through another connection."""
    mask = MODIFIER_MASKS[key]
    run("xdotool", "keydown", key)
    try:
        wait_until(lambda: modifiers_down() & mask, 5, what=f"{key} to be down")
        yield
    finally:
        run("xdotool", "keyup", key)
        wait_until(lambda: not modifiers_down() & mask, 5, what=f"{key} to be let go")


def screen_size():
    out = run("xdotool", "getdisplaygeometry")
    w, h = out.split()
    return int(w), int(h)


def windows_of(pid, visible=True):
    """The windows a process has made (menus and lists included)."""
    args = ["xdotool", "search"]
    if visible:
        args.append("--onlyvisible")
    args += ["--pid", str(pid)]
    out = subprocess.run(args, capture_output=True, text=True).stdout
    return [Window(w) for w in out.split()]


class App:
    """The program under test, started fresh."""

    def __init__(self, env=None):
        if not BINARY:
            fail("XHD_BINARY is not set")
        full_env = dict(os.environ)
        full_env.pop("QT_QPA_PLATFORM", None)
        # A value of None takes the variable out.
        for name, value in (env or {}).items():
            if value is None:
                full_env.pop(name, None)
            else:
                full_env[name] = value
        self.proc = subprocess.Popen([BINARY], env=full_env, stdout=subprocess.PIPE,
                                     stderr=subprocess.PIPE, text=True)

    def windows(self, visible=True):
        return windows_of(self.proc.pid, visible)

    def window_named(self, name, timeout=15):
        def find():
            for w in self.windows():
                if w.name() == name:
                    return w
            return None
        return wait_until(find, timeout, what=f"window {name!r}")

    def window_sized(self, width, height, timeout=15):
        """A window by its outer size (the splash has no caption)."""
        def find():
            for w in self.windows():
                try:
                    if w.frame()[2:] == (width, height):
                        return w
                except Exception:
                    pass
            return None
        return wait_until(find, timeout, what=f"a {width}x{height} window")

    def main_window(self, timeout=15):
        window = self.window_named(MAIN_CAPTION, timeout)
        # Framed by the window manager: without one no test here means anything.
        wait_until(lambda: window.extents() != (0, 0, 0, 0), 5,
                   what="the window manager to frame the main window")
        return window

    def dismiss_splash(self):
        splash = self.window_sized(427, 327)
        splash.key("Escape")
        wait_until(lambda: not splash.viewable(), 5, what="the splash to close")
        return splash

    def wait_exit(self, timeout=10):
        try:
            self.proc.wait(timeout)
        except subprocess.TimeoutExpired:
            fail("the program did not end")
        return self.proc.returncode

    def stderr(self):
        return self.proc.stderr.read() if self.proc.poll() is not None else ""

    def kill(self):
        if self.proc.poll() is None:
            self.proc.kill()
            self.proc.wait()


def start_xvfb(width=1280, height=1024):
    """An Xvfb of the test's own, with no window manager; DISPLAY names it
    from now on. Returns the process."""
    import tempfile
    with tempfile.TemporaryFile("w+") as fd_file:
        # -noreset: a server that resets when its last client leaves drops a
        # client that connects meanwhile, as a window manager started right
        # after a probe does.
        xvfb = subprocess.Popen(["Xvfb", "-displayfd", str(fd_file.fileno()), "-screen", "0",
                                 f"{width}x{height}x24", "-nolisten", "tcp", "-noreset"],
                                pass_fds=(fd_file.fileno(),),
                                stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)

        def display_number():
            fd_file.seek(0)
            return fd_file.read().strip()
        number = wait_until(display_number, 10, what="Xvfb to start")
    os.environ["DISPLAY"] = f":{number}"
    return xvfb


def have_display():
    """False where no X server was started for the tests (77: skipped)."""
    return bool(os.environ.get("DISPLAY")) and subprocess.run(
        ["xdpyinfo"], capture_output=True).returncode == 0


def drive(app, scenario):
    """Runs scenario() against a started App, always ending the program; on a
    failure what the program wrote on standard error is shown with it."""
    try:
        scenario()
    except AssertionError as e:
        app.kill()
        sys.stderr.write(app.proc.stderr.read())
        fail(str(e))
    finally:
        app.kill()
    print("PASS")


def main(test, env=None):
    """Runs one test function with an App, always ending the program."""
    app = App(env)
    drive(app, lambda: test(app))


class Shot:
    """A screenshot of one window's client area (xwd, 24/32-bit TrueColor)."""

    def __init__(self, window):
        import struct
        said = []

        def grab():
            out = subprocess.run(["xwd", "-silent", "-id", window.wid], capture_output=True)
            said[:] = [out.stderr.decode(errors="replace").strip()]
            return out.stdout if out.returncode == 0 else None
        # A window the window manager is still mapping (or has just framed
        # anew) cannot be read yet.
        try:
            data = wait_until(grab, 5, what=f"a screenshot of {window}")
        except AssertionError as e:
            raise AssertionError(f"{e}: {said[0]}") from None
        header = struct.unpack(">25I", data[:100])
        header_size, width, height = header[0], header[4], header[5]
        bits_per_pixel, bytes_per_line, ncolors = header[11], header[12], header[19]
        byte_order = header[7]
        if bits_per_pixel != 32:
            fail(f"unexpected xwd depth {bits_per_pixel}")
        start = header_size + ncolors * 12
        self.width, self.height = width, height
        self.stride = bytes_per_line
        self.pixels = data[start:start + bytes_per_line * height]
        self.little = byte_order == 0

    def rgb(self, x, y):
        i = y * self.stride + x * 4
        b0, b1, b2 = self.pixels[i], self.pixels[i + 1], self.pixels[i + 2]
        return (b2, b1, b0) if self.little else (self.pixels[i + 1], self.pixels[i + 2], self.pixels[i + 3])

    def count(self, rect, predicate):
        x0, y0, w, hgt = rect
        n = 0
        for y in range(max(0, y0), min(self.height, y0 + hgt)):
            for x in range(max(0, x0), min(self.width, x0 + w)):
                if predicate(self.rgb(x, y)):
                    n += 1
        return n

    def bounds(self, rect, predicate):
        """Bounding box (x, y, w, h) of the pixels in rect that match, or None."""
        x0, y0, w, hgt = rect
        xs, ys = [], []
        for y in range(max(0, y0), min(self.height, y0 + hgt)):
            for x in range(max(0, x0), min(self.width, x0 + w)):
                if predicate(self.rgb(x, y)):
                    xs.append(x)
                    ys.append(y)
        if not xs:
            return None
        return (min(xs), min(ys), max(xs) - min(xs) + 1, max(ys) - min(ys) + 1)


def near(colour, target, tolerance=24):
    return all(abs(a - b) <= tolerance for a, b in zip(colour, target))


PINK = (255, 128, 192)


def choose(main, *keys):
    """Opens the menu bar's first menu by a click and walks on with keys,
    e.g. choose(main, "Right", "Down", "Return") for the first tool."""
    main.activate()
    pid = main.pid()
    before = {w.wid for w in windows_of(pid)}
    main.click(15, 10)
    wait_until(lambda: {w.wid for w in windows_of(pid)} - before, 5, what="the menu to open")
    # The program reads the keys in the order they come: each opens what the next walks.
    if keys:
        run("xdotool", "key", *keys)


# Key walks from the first menu, opened by a click, to each command item.
# A menu reached by keyboard comes up with its first item already selected.
MENU_ABOUT = ("Down", "Return")
MENU_EXIT = ("Down", "Down", "Return")
MENU_CALENDAR = ("Right", "Return")
MENU_RELATION = ("Right", "Down", "Right", "Return")
MENU_AGE = ("Right", "Down", "Right", "Down", "Return")


def xprop(wid, *names):
    """The window's properties as xprop prints them, one per line."""
    return run("xprop", "-id", str(wid), *names, check=False)


def size_changes(window, seconds, command, after=0.1, until=None):
    """Runs `command` `after` seconds into a watch of `seconds` over the
    window's client size, asked of the X server as fast as it answers, and
    returns each size seen with the time it was first seen: [(t, w, h)].
    The watch ends early once until(sizes seen so far) is true."""
    import ctypes
    import ctypes.util

    class Cookie(ctypes.Structure):
        _fields_ = [("sequence", ctypes.c_uint)]

    class Geometry(ctypes.Structure):
        _fields_ = [("response_type", ctypes.c_uint8), ("depth", ctypes.c_uint8),
                    ("sequence", ctypes.c_uint16), ("length", ctypes.c_uint32),
                    ("root", ctypes.c_uint32), ("x", ctypes.c_int16), ("y", ctypes.c_int16),
                    ("width", ctypes.c_uint16), ("height", ctypes.c_uint16),
                    ("border_width", ctypes.c_uint16)]

    xcb = ctypes.CDLL(ctypes.util.find_library("xcb"))
    libc = ctypes.CDLL(None)
    xcb.xcb_connect.restype = ctypes.c_void_p
    xcb.xcb_connect.argtypes = [ctypes.c_char_p, ctypes.c_void_p]
    xcb.xcb_get_geometry.restype = Cookie
    xcb.xcb_get_geometry.argtypes = [ctypes.c_void_p, ctypes.c_uint32]
    xcb.xcb_get_geometry_reply.restype = ctypes.POINTER(Geometry)
    xcb.xcb_get_geometry_reply.argtypes = [ctypes.c_void_p, Cookie, ctypes.c_void_p]
    xcb.xcb_disconnect.argtypes = [ctypes.c_void_p]
    libc.free.argtypes = [ctypes.c_void_p]

    connection = xcb.xcb_connect(None, None)
    seen = []
    started = None
    try:
        t0 = time.monotonic()
        while time.monotonic() - t0 < seconds:
            if started is None and time.monotonic() - t0 >= after:
                started = subprocess.Popen(command)
            reply = xcb.xcb_get_geometry_reply(connection, xcb.xcb_get_geometry(connection, int(window.wid)),
                                               None)
            if not reply:
                break
            size = (reply.contents.width, reply.contents.height)
            libc.free(reply)
            if not seen or seen[-1][1:] != size:
                seen.append((time.monotonic() - t0, *size))
                if started and until and until(seen):
                    break
    finally:
        xcb.xcb_disconnect(connection)
        if started and started.wait() != 0:
            raise RuntimeError(f"{' '.join(command)} failed")
    return seen


def time_at_other_sizes(seen, size, until):
    """How long, in seconds, the sizes in `seen` (size_changes) differ from `size`."""
    total = 0.0
    for i, (t, w, hgt) in enumerate(seen):
        end = seen[i + 1][0] if i + 1 < len(seen) else until
        if (w, hgt) != tuple(size):
            total += end - t
    return total
