"""The toolkit's own words in Chinese on a system whose language is not:
the program runs with LANG=C.UTF-8 and no LANGUAGE.

The texts are read from the real program's widget tree through the
accessibility bus (AT-SPI on a D-Bus session of the test's own), the way a
screen reader reads them: xdotool and xprop see windows but no button text,
and reading pixels would need character recognition. Nothing in the program
is there for the test."""
import datetime
import os
import re
import subprocess
import sys
import tempfile

import harness as h
from test_game import START_TITLE, menu_height

try:
    import dbus
except ImportError:
    dbus = None

FILE_DIALOG_TITLE = "打开"
CALENDAR = "万年历"
MONTHS = ["一月", "二月", "三月", "四月", "五月", "六月", "七月", "八月", "九月", "十月", "十一月", "十二月"]
WEEKDAYS = {"周一", "周二", "周三", "周四", "周五", "周六", "周日"}


class Accessibility:
    """A D-Bus session with its accessibility bus, and what the program shows on it."""

    def __init__(self):
        self.daemon = subprocess.Popen(["dbus-daemon", "--session", "--nofork", "--print-address=1"],
                                       stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, text=True)
        self.address = self.daemon.stdout.readline().strip()
        session = dbus.bus.BusConnection(self.address)
        # Started before the program, which looks for it once, at start.
        bus_address = session.get_object("org.a11y.Bus", "/org/a11y/bus").GetAddress(
            dbus_interface="org.a11y.Bus")
        self.bus = dbus.bus.BusConnection(str(bus_address))

    def env(self):
        return {"DBUS_SESSION_BUS_ADDRESS": self.address, "QT_LINUX_ACCESSIBILITY_ALWAYS_ON": "1"}

    def close(self):
        self.bus.close()
        self.daemon.terminate()
        self.daemon.wait()

    def _node(self, ref):
        obj = self.bus.get_object(str(ref[0]), str(ref[1]), introspect=False)
        return (dbus.Interface(obj, "org.a11y.atspi.Accessible"),
                dbus.Interface(obj, "org.freedesktop.DBus.Properties"))

    def _children(self, ref):
        accessible, _ = self._node(ref)
        return [c for c in accessible.GetChildren() if not str(c[1]).endswith("/null")]

    def _describe(self, ref):
        accessible, props = self._node(ref)
        return str(accessible.GetRoleName()), str(props.Get("org.a11y.atspi.Accessible", "Name"))

    def windows(self):
        """(role, name, ref) of the program's windows."""
        root = ("org.a11y.atspi.Registry", "/org/a11y/atspi/accessible/root")
        found = []
        for app in self._children(root):
            if self._describe(app)[1] == "xihadou":
                found += [(*self._describe(w), w) for w in self._children(app)]
        return found

    def window(self, name, timeout=5):
        return h.wait_until(lambda: next((w[2] for w in self.windows() if w[1] == name), None), timeout,
                            what=f"{name!r} on the accessibility bus")

    def texts(self, ref, skip=("list item", "table cell", "tree item")):
        """(role, name) of everything in the window, rows of lists and tables left out."""
        out = []
        for child in self._children(ref):
            role, name = self._describe(child)
            if role in skip:
                continue
            out.append((role, name))
            out += self.texts(child, skip)
        return out


def latin_words(text):
    """Latin letters other than an access key's "(X)", which Chinese uses too."""
    return re.findall(r"[A-Za-z]+", re.sub(r"\([A-Za-z]\)", "", text))


def file_dialog_in_chinese(app, a11y, main, top):
    main.click(320 + 67, top + 10 + 10)                # zx: 用自己的图片做精灵
    dialog = app.window_named(FILE_DIALOG_TITLE)
    texts = a11y.texts(a11y.window(FILE_DIALOG_TITLE))
    buttons = [name for role, name in texts if role == "push button"]
    print("file dialog:", FILE_DIALOG_TITLE, buttons)
    h.check(len(buttons) >= 2, f"the file dialog's buttons: {texts}")
    for text in [FILE_DIALOG_TITLE, *buttons]:
        h.check(not latin_words(text), f"the file dialog shows {text!r}")
    dialog.key("Escape")
    h.wait_until(lambda: not dialog.viewable(), 3, what="the file dialog to close")


def calendar_in_chinese(app, a11y, main):
    month = MONTHS[datetime.date.today().month - 1]
    h.choose(main, *h.MENU_CALENDAR)
    window = app.window_named(CALENDAR)
    texts = a11y.texts(a11y.window(CALENDAR), skip=("list item",))
    names = {name for _, name in texts}
    print("calendar:", month in names and month, sorted(names & WEEKDAYS))
    h.check(month in names, f"the calendar's header does not show {month}: {sorted(names)}")
    h.check(WEEKDAYS <= names, f"the calendar's weekday names: {sorted(names)}")
    window.key("Escape")
    h.wait_until(lambda: not window.viewable(), 3, what="the calendar to close")


def start_box_says_ok_in_chinese(app, a11y, main, top):
    main.click(326 + 62, top + 37 + 12)                # 按钮1: 开始游戏
    box = app.window_named(START_TITLE)
    buttons = [name for role, name in a11y.texts(a11y.window(START_TITLE)) if role == "push button"]
    print("Start box:", buttons)
    h.check(buttons == ["确定"], f"the Start box's buttons read {buttons}, not 确定")
    box.key("Return")
    h.wait_until(lambda: not box.viewable(), 3, what="the Start box to close")


def toolkit_speaks_chinese(app, a11y):
    main = app.main_window()
    app.dismiss_splash()
    h.wait_until(main.maximised, 5, what="maximised")
    top = menu_height(main)
    file_dialog_in_chinese(app, a11y, main, top)
    calendar_in_chinese(app, a11y, main)
    start_box_says_ok_in_chinese(app, a11y, main, top)
    main.key("Escape")
    h.check(app.wait_exit() == 0, "exit status")


if __name__ == "__main__":
    if not h.have_display():
        sys.exit(77)
    if dbus is None:
        h.fail("python3-dbus is not installed (scripts/packages-test.txt)")
    # A system in another language: C.UTF-8 and nothing more.
    for variable in ("LANGUAGE", "LC_ALL", "LC_MESSAGES"):
        os.environ.pop(variable, None)
    os.environ["LANG"] = "C.UTF-8"
    with tempfile.TemporaryDirectory() as folder:
        # The file dialog opens in the working folder: a small one.
        os.chdir(folder)
        a11y = Accessibility()
        try:
            print(toolkit_speaks_chinese.__name__)
            app = h.App(a11y.env())
            h.drive(app, lambda: toolkit_speaks_chinese(app, a11y))
        finally:
            a11y.close()
