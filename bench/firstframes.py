"""The program's first frames beside the floor (bench/floor): the same
maximised window with the same menu tree and words in the same fonts, and a
frameless splash after its first frame, built the plainest way. Run by
bench.py, parts "floor" (first window, splash and memory, timed),
"instructions" (callgrind's count up to each map request, which the load of
the machine does not move) and "sprites" (how long a sprite takes to show
when a person asks for it at the first moment they can).

With bench.py --before BUILD, a build of an older commit runs in the same
turns, so that its rows and the current ones share the machine's load.
"""
import ctypes
import ctypes.util
import glob
import os
import re
import statistics
import subprocess
import time

import harness as h

SPLASH_SIZE = (427, 327)
MAIN_CAPTION = h.MAIN_CAPTION
START_RATIO = 1.1
MEMORY_ABOVE = 10.0  # MiB
# 选择框1 and 图片框1 in the game's client area, below the menu bar.
FIRST_CHECK_BOX = (111 + 8, 8 + 12)
FIRST_SPRITE = (104, 72, 80, 80)


def spread(values, digits=0):
    return f"{statistics.median(values):.{digits}f} ({min(values):.{digits}f}–{max(values):.{digits}f})"


def load_average():
    with open("/proc/loadavg") as f:
        return " ".join(f.read().split()[:3])


def rss(pid):
    values = {}
    with open(f"/proc/{pid}/status") as f:
        for line in f:
            key, _, rest = line.partition(":")
            if key in ("VmRSS", "RssAnon", "RssFile"):
                values[key] = int(rest.split()[0]) / 1024
    return values


def programs(bench):
    """(label, path) of what is measured, the floor first."""
    out = [("floor", os.path.join(bench.args.build, "bench", "xhd_floor")), ("xihadou", bench.program)]
    if bench.args.before:
        out.append(("before", os.path.join(bench.args.before, "app", "xihadou")))
    return out


def in_turns(names, runs):
    """Each run's order: every program once, the first one moving along."""
    for i in range(runs):
        k = i % len(names)
        yield names[k:] + names[:k]


class Screen:
    """Pixels straight from the X server (GetImage on the root window), a few
    hundred microseconds a look, so a frame is seen within milliseconds."""

    def __init__(self):
        xcb = ctypes.CDLL(ctypes.util.find_library("xcb"))
        self.libc = ctypes.CDLL(None)
        self.libc.free.argtypes = [ctypes.c_void_p]

        class Cookie(ctypes.Structure):
            _fields_ = [("sequence", ctypes.c_uint)]

        class Screen_(ctypes.Structure):
            _fields_ = [("root", ctypes.c_uint32)]

        class Iterator(ctypes.Structure):
            _fields_ = [("data", ctypes.POINTER(Screen_)), ("rem", ctypes.c_int), ("index", ctypes.c_int)]

        xcb.xcb_connect.restype = ctypes.c_void_p
        xcb.xcb_connect.argtypes = [ctypes.c_char_p, ctypes.c_void_p]
        xcb.xcb_get_setup.restype = ctypes.c_void_p
        xcb.xcb_get_setup.argtypes = [ctypes.c_void_p]
        xcb.xcb_setup_roots_iterator.restype = Iterator
        xcb.xcb_setup_roots_iterator.argtypes = [ctypes.c_void_p]
        xcb.xcb_get_image.restype = Cookie
        xcb.xcb_get_image.argtypes = [ctypes.c_void_p, ctypes.c_uint8, ctypes.c_uint32, ctypes.c_int16,
                                      ctypes.c_int16, ctypes.c_uint16, ctypes.c_uint16, ctypes.c_uint32]
        xcb.xcb_get_image_reply.restype = ctypes.c_void_p
        xcb.xcb_get_image_reply.argtypes = [ctypes.c_void_p, Cookie, ctypes.c_void_p]
        xcb.xcb_get_image_data.restype = ctypes.POINTER(ctypes.c_uint8)
        xcb.xcb_get_image_data.argtypes = [ctypes.c_void_p]
        xcb.xcb_get_image_data_length.argtypes = [ctypes.c_void_p]
        xcb.xcb_disconnect.argtypes = [ctypes.c_void_p]
        self.xcb = xcb
        self.connection = xcb.xcb_connect(None, None)
        self.root = xcb.xcb_setup_roots_iterator(xcb.xcb_get_setup(self.connection)).data.contents.root

    def close(self):
        self.xcb.xcb_disconnect(self.connection)

    def pixels(self, x, y, w, hgt):
        """BGRX bytes of that part of the screen."""
        reply = self.xcb.xcb_get_image_reply(
            self.connection, self.xcb.xcb_get_image(self.connection, 2, self.root, x, y, w, hgt, 0xFFFFFFFF), None)
        if not reply:
            return b""
        try:
            return ctypes.string_at(self.xcb.xcb_get_image_data(reply), self.xcb.xcb_get_image_data_length(reply))
        finally:
            self.libc.free(reply)

    def drawn(self, rect, ground, least=20):
        """True when at least `least` pixels of rect differ from the ground colour."""
        data = self.pixels(*rect)
        b, g, r = ground[2], ground[1], ground[0]
        differ = 0
        for i in range(0, len(data) - 3, 4):
            if abs(data[i] - b) + abs(data[i + 1] - g) + abs(data[i + 2] - r) > 60:
                differ += 1
                if differ >= least:
                    return True
        return False

    def changed(self, rect, before):
        """True when rect no longer holds the pixels `before`."""
        return self.pixels(*rect) != before


# --- first window, splash and memory, timed ---------------------------------
def floor(bench):
    runs = bench.args.runs
    progs = programs(bench)
    first = {name: [] for name, _ in progs}
    splash = {name: [] for name, _ in progs}
    memory = {name: [] for name, _ in progs}
    loads = [load_average()]
    for order in in_turns(progs, runs):
        for name, path in order:
            app = bench.launch(path)
            try:
                first[name].append(app.first_map()["ms"])
                splash[name].append(app.wait_map(lambda m: m["size"] == SPLASH_SIZE, what="the splash")["ms"])
                time.sleep(max(0.0, 10.0 - app.since_start()))
                memory[name].append(rss(app.pid))
            finally:
                app.stop()
            time.sleep(0.3)
    loads.append(load_average())

    for name, _ in progs[1:]:
        which = "嘻哈豆" if name == "xihadou" else f"嘻哈豆 as it was ({bench.args.before_label})"
        for label, values in (("first window mapped", first), ("splash mapped", splash)):
            p, f = values[name], values["floor"]
            ratios = [a / b for a, b in zip(p, f)]
            ratio = statistics.median(p) / statistics.median(f)
            bench.rows.append((f"Start-up beside the floor, {which}: {label} (ms, median)", spread(p), spread(f),
                               f"{ratio:.2f}x (pairs {min(ratios):.2f}–{max(ratios):.2f}x)", f"≤ {START_RATIO}x",
                               "yes" if ratio <= START_RATIO else "NO", f"{runs}"))
        p = [m["VmRSS"] for m in memory[name]]
        f = [m["VmRSS"] for m in memory["floor"]]
        above = [a - b for a, b in zip(p, f)]
        pm, fm = statistics.median(p), statistics.median(f)
        parts = {k: statistics.median(m[k] for m in memory[name]) for k in ("RssAnon", "RssFile")}
        fparts = {k: statistics.median(m[k] for m in memory["floor"]) for k in ("RssAnon", "RssFile")}
        bench.rows.append((f"Memory beside the floor, {which}: RSS 10 s after start, left alone (MiB, median)",
                           f"{pm:.1f} (anon {parts['RssAnon']:.1f}, file {parts['RssFile']:.1f})",
                           f"{fm:.1f} (anon {fparts['RssAnon']:.1f}, file {fparts['RssFile']:.1f})",
                           f"{pm - fm:+.1f} MiB (pairs {min(above):+.1f} to {max(above):+.1f})",
                           f"≤ +{MEMORY_ABOVE:.0f} MiB", "yes" if pm - fm <= MEMORY_ABOVE else "NO", f"{runs}"))
    bench.notes.append(
        f"Start-up beside the floor: {', '.join(n for n, _ in progs)} in turns, each run's order moving along; "
        f"a pair is one run of each in the same turn. Left alone: the splash closes itself at 6 s, the main "
        f"window's tune plays on the null sink. Load average {loads[0]} before, {loads[1]} after.")


# --- instructions up to each map request -------------------------------------
def callgrind_totals(path, workdir, tag, timeout=180):
    """Instructions (all threads) up to the first and the second xcb_map_window
    call: the first window's map request and the splash's."""
    prefix = os.path.join(workdir, f"callgrind-{tag}")
    for old in glob.glob(prefix + "*"):
        os.unlink(old)
    proc = subprocess.Popen(["valgrind", "--tool=callgrind", "--dump-before=xcb_map_window",
                             f"--callgrind-out-file={prefix}.%p", path],
                            stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    try:
        deadline = time.monotonic() + timeout
        while not glob.glob(prefix + ".*.2") and time.monotonic() < deadline and proc.poll() is None:
            time.sleep(0.2)
        time.sleep(0.5)  # the dump is written whole
    finally:
        proc.terminate()
        try:
            proc.wait(20)
        except subprocess.TimeoutExpired:
            proc.kill()
            proc.wait()
    totals = []
    for part in (1, 2):
        found = glob.glob(f"{prefix}.*.{part}")
        if not found:
            raise RuntimeError(f"no callgrind dump {part} for {path}")
        with open(found[0]) as f:
            totals.append(int(re.search(r"^totals:\s+(\d+)", f.read(), re.M).group(1)))
    return totals[0], totals[0] + totals[1]


def instructions(bench):
    runs = max(1, bench.args.runs // 5)
    progs = programs(bench)
    first = {name: [] for name, _ in progs}
    splash = {name: [] for name, _ in progs}
    for i, order in enumerate(in_turns(progs, runs)):
        for name, path in order:
            a, b = callgrind_totals(path, bench.args.workdir, f"{name}-{i}")
            first[name].append(a / 1e6)
            splash[name].append(b / 1e6)
    for name, _ in progs[1:]:
        which = "嘻哈豆" if name == "xihadou" else f"嘻哈豆 as it was ({bench.args.before_label})"
        for label, values in (("the first window's map request", first), ("the splash's map request", splash)):
            p, f = statistics.median(values[name]), statistics.median(values["floor"])
            bench.rows.append((f"Start-up beside the floor, {which}: instructions up to {label} (millions, "
                               f"callgrind, median)", spread(values[name], 1), spread(values["floor"], 1),
                               f"{p / f:.3f}x", f"≤ {START_RATIO}x", "yes" if p / f <= START_RATIO else "NO",
                               f"{runs}"))
    bench.notes.append("Instructions: callgrind's count over all threads from the start of the process to the "
                       "first and the second call of xcb_map_window (the main window's map request, then the "
                       "splash's), the dynamic linker included; the X server's and the window manager's work is "
                       "not in it. Unlike the times it does not move with the machine's load.")


# --- a sprite asked for at the first moment a person can ---------------------
def sprites(bench, menu_height):
    """From the check box's mark to the sprite's first frame on the screen,
    the box clicked as soon as the splash has gone (Esc at once)."""
    runs = bench.args.runs
    progs = [p for p in programs(bench) if p[0] != "floor"]
    screen = Screen()
    try:
        # Where the box is: the menu bar's height, read once from a settled window.
        app = bench.launch(progs[0][1])
        try:
            main = bench.main_window(app)
            bench.dismiss_splash(app)
            h.wait_until(main.maximised, 5, what="the main window maximised")
            top = menu_height(main)
        finally:
            app.stop()
        gaps = {name: [] for name, _ in progs}
        since_splash = {name: [] for name, _ in progs}
        loads = [load_average()]
        for order in in_turns(progs, runs):
            for name, path in order:
                gap, whole = sprite_run(bench, path, screen, top)
                gaps[name].append(gap)
                since_splash[name].append(whole)
                time.sleep(0.3)
        loads.append(load_average())
    finally:
        screen.close()
    for name, _ in progs:
        which = "嘻哈豆" if name == "xihadou" else f"嘻哈豆 as it was ({bench.args.before_label})"
        bench.rows.append((f"Sprites, {which}: 一个精灵 clicked as soon as the splash is gone, its mark on "
                           f"screen to the sprite's first frame (ms, median)", spread(gaps[name]), "", "", "", "",
                           f"{runs}"))
        bench.rows.append((f"Sprites, {which}: the same from the splash's map (ms, median)",
                           spread(since_splash[name]), "", "", "", "", f"{runs}"))
    bench.notes.append(f"Sprites: Esc goes to the splash as soon as it is mapped and the click on 一个精灵 as "
                       f"soon as it has gone, sooner than a person could; the check box's mark and the sprite "
                       f"are seen by reading their pixels from the X server every 2 ms (0 ms: the same frame). "
                       f"Load average {loads[0]} before, {loads[1]} after.")


def sprite_run(bench, path, screen, top):
    app = bench.launch(path)
    try:
        main = h.Window(app.wait_map(lambda m: m["title"] == MAIN_CAPTION, what="the main window")["wid"])
        m = app.wait_map(lambda m: m["size"] == SPLASH_SIZE, what="the splash")
        splash_seen = time.monotonic()
        splash = h.Window(m["wid"])
        h.wait_until(main.maximised, 5, step=0.005, what="the main window maximised")
        cx, cy, _, _ = main.client()
        splash.key("Escape")
        h.wait_until(lambda: not splash.viewable(), 5, step=0.005, what="the splash to close")
        x, y = cx + FIRST_CHECK_BOX[0], cy + top + FIRST_CHECK_BOX[1]
        box = (cx + FIRST_SPRITE[0], cy + top + FIRST_SPRITE[1], FIRST_SPRITE[2], FIRST_SPRITE[3])
        # The check box's mark, drawn in the same frame as the sprite when its picture is ready.
        mark = (x - 6, y - 6, 12, 12)
        unchecked = screen.pixels(*mark)
        subprocess.Popen(["xdotool", "mousemove", str(x), str(y), "click", "1"])
        marks = sprite = None
        deadline = time.monotonic() + 5
        while sprite is None and time.monotonic() < deadline:
            now = time.monotonic()
            if marks is None and screen.changed(mark, unchecked):
                marks = now
            if screen.drawn(box, h.PINK):
                sprite = now
                marks = marks or now
            time.sleep(0.002)
        if sprite is None:
            raise RuntimeError("the sprite did not show within 5 s of its check box")
        return (sprite - marks) * 1000, (sprite - splash_seen) * 1000
    finally:
        app.stop()
