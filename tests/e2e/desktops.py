"""The desktops the program is tried on, each started for one test and
stopped after it: an X server of the test's own with a window manager (or
none), or a Wayland compositor nested in a window of such an X server, so
that xdotool's pointer and keys reach it as a seat's input and its output
can be read from that window. A desktop that cannot start is a failure that
says why, never a skip."""
import os
import shutil
import subprocess
import tempfile

import harness as h
import lifetime

OUTPUT = (1024, 768)
HERE = os.path.dirname(os.path.abspath(__file__))


class Desktop:
    """What every desktop offers the test."""

    wayland = False

    def __init__(self, name):
        self.name = name
        self.runtime = None
        self.log = None
        self.processes = []
        self.leaders = set()

    def _scratch(self):
        lifetime.keep()
        self.runtime = tempfile.mkdtemp()
        os.chmod(self.runtime, 0o700)
        self.log = open(os.path.join(self.runtime, "desktop.log"), "w+")

    def _spawn(self, command, env=None, dbus=False):
        """Starts a part of the desktop; with dbus, on a D-Bus session of its own."""
        missing = shutil.which(command[0]) is None and not os.path.exists(command[0])
        if missing:
            h.fail(f"{self.name}: {command[0]} is not installed (scripts/packages-test.txt)")
        if dbus:
            command = ["dbus-run-session", "--", *command]
        process = subprocess.Popen(command, env=dict(os.environ, **(env or {})), stdout=self.log,
                                   stderr=subprocess.STDOUT, start_new_session=True)
        self.processes.append(process)
        self.leaders.add(process.pid)
        return process

    def said(self):
        if not self.log:
            return ""
        self.log.flush()
        self.log.seek(0)
        return self.log.read()[-3000:]

    def wait(self, predicate, timeout, what):
        """wait_until, failing with what the desktop said when it has ended."""
        def ready():
            for process in self.processes:
                if process.poll() is not None:
                    h.fail(f"{self.name} ended ({process.returncode}) while waiting for {what}:\n{self.said()}")
            return predicate()
        try:
            return h.wait_until(ready, timeout, what=f"{self.name}: {what}")
        except AssertionError as e:
            h.fail(f"{e}\n{self.said()}")

    def stop(self):
        for process in reversed(self.processes):
            if process.pid in self.leaders:
                # The whole group, also when its leader has gone: dbus-run-session
                # leaves its bus behind otherwise.
                lifetime.stop_group(process)
            elif process.poll() is None:
                process.terminate()
                try:
                    process.wait(5)
                except subprocess.TimeoutExpired:
                    process.kill()
                    process.wait()
        if self.log:
            self.log.close()
        if self.runtime:
            shutil.rmtree(self.runtime, ignore_errors=True)


class X11Desktop(Desktop):
    """Xvfb with a window manager, or with none (command None)."""

    def __init__(self, name, command, dbus=False, env=None, home=False):
        super().__init__(name)
        self.command = command
        self.dbus = dbus
        self.env = env or {}
        self.home = home

    def start(self):
        self._scratch()
        self.processes.append(h.start_xvfb(*OUTPUT))
        self.wait(lambda: h.run("xdpyinfo", check=False), 5, "the X server")
        if self.command:
            env = dict(self.env, XDG_RUNTIME_DIR=self.runtime)
            if self.home:
                # Configuration of its own, none of the user's.
                env.update(HOME=self.runtime, XDG_CONFIG_HOME=os.path.join(self.runtime, "config"))
            self._spawn(self.command, env, self.dbus)
            self.wait(lambda: "window id" in h.run("xprop", "-root", "_NET_SUPPORTING_WM_CHECK", check=False),
                      30, "the window manager to manage the screen")

    def app_env(self):
        return {}


class NestedCompositor(Desktop):
    """A Wayland compositor in a window of an X server of the test's own; the
    program is its client and nothing else (no DISPLAY)."""

    wayland = True
    SOCKET = "xhd-wayland"

    def __init__(self, name, command, dbus=False, env=None, window_class=None, home=False):
        super().__init__(name)
        self.command = command
        self.dbus = dbus
        self.env = env or {}
        self.window_class = window_class
        self.home = home
        self.window = None

    def prepare(self):
        """Files the compositor reads, written to its runtime folder."""

    def start(self):
        self._scratch()
        self.prepare()
        self.processes.append(h.start_xvfb(1280, 1024))
        self.wait(lambda: h.run("xdpyinfo", check=False), 5, "the X server")
        command = [part.format(runtime=self.runtime, socket=self.SOCKET, display=os.environ["DISPLAY"],
                               width=OUTPUT[0], height=OUTPUT[1], here=HERE) for part in self.command]
        if self.name.startswith("kwin"):
            # The packaged binary carries file capabilities, which a container
            # refuses; a copy has none. KWin finds its platform by its own name.
            copy = os.path.join(self.runtime, "kwin_wayland")
            shutil.copy(shutil.which("kwin_wayland") or h.fail(f"{self.name}: kwin_wayland is not installed "
                                                               "(scripts/packages-test.txt)"), copy)
            command[0] = copy
        env = dict(self.env, XDG_RUNTIME_DIR=self.runtime)
        if self.home:
            # Configuration of its own, none of the user's.
            env.update(HOME=self.runtime, XDG_CONFIG_HOME=os.path.join(self.runtime, "config"))
        self._spawn(command, env, self.dbus)
        socket = os.path.join(self.runtime, self.SOCKET)
        self.wait(lambda: os.path.exists(socket), 30, "the compositor's socket")
        self.window = self.wait(self._output_window, 30, "the compositor's window")
        # The X focus given to it now, not first when a key is due: passing from
        # following the pointer to a window of its own, a nested weston has been
        # seen to take the keyboard from its client and not give it back.
        self.focus()

    def _output_window(self):
        args = ["xdotool", "search", "--onlyvisible", "--class", self.window_class or ""]
        for wid in h.run(*args, check=False).split():
            window = h.Window(wid)
            try:
                if window.client()[2:] == OUTPUT:
                    return window
            except Exception:
                pass
        return None

    def app_env(self):
        """The environment of a Wayland client and of nothing else."""
        return {"WAYLAND_DISPLAY": self.SOCKET, "XDG_RUNTIME_DIR": self.runtime, "QT_QPA_PLATFORM": "wayland",
                "DISPLAY": None, "XDG_SESSION_TYPE": None, "XAUTHORITY": None}

    def shot(self):
        return h.Shot(self.window)

    def to_screen(self, x, y):
        wx, wy, _, _ = self.window.client()
        return wx + x, wy + y

    def focus(self):
        """Keys go to the compositor's window (no window manager hands out the focus)."""
        h.run("xdotool", "windowfocus", "--sync", self.window.wid, check=False)


WESTON_INI = """\
[core]
idle-time=0
[shell]
background-color=0xff0000ff
panel-position=none
locking=false
animation=none
close-animation=none
startup-animation=none
focus-animation=none
"""


class Weston(NestedCompositor):
    def __init__(self):
        super().__init__("weston", ["weston", "--backend=x11-backend.so", "--use-pixman", "--width={width}",
                                    "--height={height}", "--socket={socket}", "--config={runtime}/weston.ini"],
                         window_class="Weston Compositor")

    def prepare(self):
        with open(os.path.join(self.runtime, "weston.ini"), "w") as f:
            f.write(WESTON_INI)

    def start(self):
        super().start()
        # The desktop shell is a client started apart; its background (blue)
        # shows once it is up.
        self.wait(lambda: h.near(self.shot().rgb(5, 5), (0, 0, 255), 8), 45, "weston's background")


def x11(name, *command, **options):
    return X11Desktop(name, list(command) or None, **options)


# KWin and mutter read their settings (keyboard shortcuts included) from a home
# of their own, so the user's never change what the test presses.
DESKTOPS = {
    "weston": Weston,
    "mutter-wayland": lambda: NestedCompositor(
        "mutter-wayland", ["mutter", "--nested", "--wayland", "--no-x11", "--wayland-display={socket}"],
        dbus=True, env={"MUTTER_DEBUG_DUMMY_MODE_SPECS": f"{OUTPUT[0]}x{OUTPUT[1]}"}, home=True),
    "kwin-wayland": lambda: NestedCompositor(
        "kwin-wayland", ["kwin_wayland", "--x11-display", "{display}", "--width", "{width}", "--height", "{height}",
                         "--socket", "{socket}", "--no-lockscreen", "--no-kactivities"], dbus=True, home=True),
    "mutter-x11": lambda: x11("mutter-x11", "mutter", "--x11", "--replace", "--sm-disable", dbus=True, home=True),
    "kwin-x11": lambda: x11("kwin-x11", "kwin_x11", "--replace", dbus=True, home=True,
                            env={"QT_QPA_PLATFORM": "xcb", "KWIN_COMPOSE": "N"}),
    "openbox": lambda: x11("openbox", "openbox", "--config-file", os.path.join(HERE, "openbox-rc.xml")),
    "icewm": lambda: x11("icewm", "icewm", home=True),
    "none": lambda: x11("none"),
}
