"""What task bars and docks read to match a window to its launcher and to
draw it: the window's X11 class against the desktop entry's StartupWMClass
(or, failing that, the entry's file name), and the sizes of the icon the
window carries (_NET_WM_ICON)."""
import configparser
import os
import re
import time

import harness as h

# The sizes task bars, docks and Alt+Tab switchers draw the icon at.
ICON_SIZES = (16, 32, 48, 64, 128, 256)


def window_class(window):
    """(instance, class) of WM_CLASS."""
    out = h.xprop(window.wid, "WM_CLASS")
    found = re.findall(r'"([^"]*)"', out)
    h.check(len(found) == 2, f"WM_CLASS: {out.strip()!r}")
    return tuple(found)


def startup_class(desktop_file):
    entry = configparser.ConfigParser(interpolation=None, strict=False)
    entry.optionxform = str
    entry.read(desktop_file, encoding="utf-8")
    section = entry["Desktop Entry"]
    return section.get("StartupWMClass") or os.path.basename(desktop_file)[:-len(".desktop")]


def icon_sizes(window):
    # xprop reads only the start of a long property unless told its length.
    out = h.run("xprop", "-len", str(1 << 24), "-id", window.wid, "_NET_WM_ICON", check=False)
    return sorted({(int(w), int(hgt)) for w, hgt in re.findall(r"Icon \((\d+) x (\d+)\)", out)})


def matches_its_launcher(window, desktop_file):
    """The window's class is what the entry says, and its icon comes at every
    size the launcher's icons come in."""
    instance, klass = window_class(window)
    wanted = startup_class(desktop_file)
    print(f"WM_CLASS {instance!r}, {klass!r}; {os.path.basename(desktop_file)}: StartupWMClass {wanted!r}")
    h.check(klass == wanted, f"the window's class {klass!r} is not the entry's {wanted!r}")
    # The title bar's 16 pixels come with the window, the larger pictures
    # once its first frame is on screen.
    deadline = time.monotonic() + 5
    while True:
        sizes = icon_sizes(window)
        missing = [n for n in ICON_SIZES if (n, n) not in sizes]
        if not missing or time.monotonic() > deadline:
            break
        time.sleep(0.05)
    print("_NET_WM_ICON sizes:", sizes)
    h.check(not missing, f"_NET_WM_ICON lacks the {missing} px pictures: {sizes}")
