"""The program's widget tree as a screen reader reads it: AT-SPI on a D-Bus
session of the test's own. xdotool and xprop see windows but no control, and
reading pixels would need character recognition. Nothing in the program is
there for the tests."""
import re
import subprocess
import sys

import harness as h

try:
    import dbus
except ImportError:
    dbus = None

ROOT = ("org.a11y.atspi.Registry", "/org/a11y/atspi/accessible/root")
# Bits of AT-SPI's state set.
STATE_FOCUSABLE = 11
STATE_FOCUSED = 12
STATE_SHOWING = 25
STATE_VISIBLE = 30


def require():
    if dbus is None:
        h.fail("python3-dbus is not installed (scripts/packages-test.txt)")


class Accessibility:
    """A D-Bus session with its accessibility bus, and what the program shows on it."""

    def __init__(self):
        require()
        self.daemon = subprocess.Popen(["dbus-daemon", "--session", "--nofork", "--print-address=1"],
                                       stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, text=True)
        self.address = self.daemon.stdout.readline().strip()
        session = dbus.bus.BusConnection(self.address)
        # Started before the program, which looks for it once, at start.
        bus_address = session.get_object("org.a11y.Bus", "/org/a11y/bus").GetAddress(
            dbus_interface="org.a11y.Bus")
        self.bus_address = str(bus_address)
        self.bus = dbus.bus.BusConnection(self.bus_address)
        self.monitors = []

    def env(self):
        return {"DBUS_SESSION_BUS_ADDRESS": self.address, "QT_LINUX_ACCESSIBILITY_ALWAYS_ON": "1"}

    def listen(self, event, member):
        """What the program sends of one kind of event ("object:text-changed",
        signal member "TextChanged") from now on: a screen reader registers
        for it, and a monitor on the bus reads it. Returns a function that
        gives the monitor's text so far."""
        import tempfile
        registry = self.bus.get_object(*ROOT[:1], "/org/a11y/atspi/registry", introspect=False)
        dbus.Interface(registry, "org.a11y.atspi.Registry").RegisterEvent(event, dbus.Array([], signature="s"), "")
        log = tempfile.TemporaryFile("w+")
        monitor = subprocess.Popen(["dbus-monitor", "--address", self.bus_address, "--monitor",
                                    f"type='signal',interface='org.a11y.atspi.Event.Object',member='{member}'"],
                                   stdout=log, stderr=subprocess.DEVNULL, text=True)
        self.monitors.append(monitor)
        import os
        h.wait_until(lambda: os.fstat(log.fileno()).st_size > 0, 5, what="the bus monitor to start")

        def heard():
            log.seek(0)
            return log.read()
        return heard

    def close(self):
        for monitor in self.monitors:
            monitor.terminate()
            monitor.wait()
        self.bus.close()
        self.daemon.terminate()
        self.daemon.wait()

    def _object(self, ref):
        return self.bus.get_object(str(ref[0]), str(ref[1]), introspect=False)

    def _node(self, ref):
        obj = self._object(ref)
        return (dbus.Interface(obj, "org.a11y.atspi.Accessible"),
                dbus.Interface(obj, "org.freedesktop.DBus.Properties"))

    def children(self, ref):
        accessible, _ = self._node(ref)
        return [c for c in accessible.GetChildren() if not str(c[1]).endswith("/null")]

    def describe(self, ref):
        """(role, name) of one object."""
        accessible, props = self._node(ref)
        return str(accessible.GetRoleName()), str(props.Get("org.a11y.atspi.Accessible", "Name"))

    def states(self, ref):
        accessible, _ = self._node(ref)
        low, high = (int(v) for v in accessible.GetState())
        return low | (high << 32)

    def has_state(self, ref, bit):
        return bool(self.states(ref) & (1 << bit))

    def extents(self, ref):
        """(x, y, w, h) on the screen."""
        component = dbus.Interface(self._object(ref), "org.a11y.atspi.Component")
        return tuple(int(v) for v in component.GetExtents(dbus.UInt32(0)))

    def text(self, ref):
        """The whole text of an object with a text (an edit box, a label)."""
        text = dbus.Interface(self._object(ref), "org.a11y.atspi.Text")
        props = dbus.Interface(self._object(ref), "org.freedesktop.DBus.Properties")
        count = int(props.Get("org.a11y.atspi.Text", "CharacterCount"))
        return str(text.GetText(0, count))

    def windows(self):
        """(role, name, ref) of the program's windows."""
        found = []
        for app in self.children(ROOT):
            if self.describe(app)[1] == "xihadou":
                found += [(*self.describe(w), w) for w in self.children(app)]
        return found

    def window(self, name, timeout=5):
        return h.wait_until(lambda: next((w[2] for w in self.windows() if w[1] == name), None), timeout,
                            what=f"{name!r} on the accessibility bus")

    def walk(self, ref, skip=()):
        """(role, name, ref) of everything under ref, depth first, roles in skip left out
        with what they hold."""
        out = []
        for child in self.children(ref):
            role, name = self.describe(child)
            if role in skip:
                continue
            out.append((role, name, child))
            out += self.walk(child, skip)
        return out

    def texts(self, ref, skip=("list item", "table cell", "tree item")):
        """(role, name) of everything in the window, rows of lists and tables left out."""
        return [(role, name) for role, name, _ in self.walk(ref, skip)]

    def find(self, ref, role, name, timeout=3):
        """The first object under ref with that role and name."""
        def look():
            return next((r for ro, n, r in self.walk(ref) if ro == role and n == name), None)
        return h.wait_until(look, timeout, what=f"{role} {name!r}")

    def focusable(self, ref):
        """(role, name) of every control under ref that can take the focus and shows."""
        out = []
        for role, name, child in self.walk(ref, skip=("list item", "table cell", "tree item", "menu item")):
            try:
                states = self.states(child)
            except dbus.exceptions.DBusException:
                continue
            if states & (1 << STATE_FOCUSABLE) and states & (1 << STATE_SHOWING):
                out.append((role, name))
        return out

    def click(self, ref):
        """A real click (xdotool) in the middle of the object."""
        x, y, w, hgt = self.extents(ref)
        h.move_to(x + w // 2, y + hgt // 2)
        h.run("xdotool", "click", "1")


def latin_words(text):
    """Latin letters other than an access key's "(X)", which Chinese uses too."""
    return re.findall(r"[A-Za-z]+", re.sub(r"\([A-Za-z]\)", "", text))


def chinese(text):
    return bool(re.search(r"[\u4e00-\u9fff]", text)) and not latin_words(text)


def main(test, env=None):
    """Runs test(app, a11y) against the program with an accessibility bus of
    its own, always ending both; skipped without a display."""
    if not h.have_display():
        sys.exit(77)
    a11y = Accessibility()
    try:
        app = h.App(dict(env or {}, **a11y.env()))
        h.drive(app, lambda: test(app, a11y))
    finally:
        a11y.close()
