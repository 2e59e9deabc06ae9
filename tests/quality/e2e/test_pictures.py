"""Pictures a player might pick for the first sprite, chosen in the real file
dialog of the real program, among them pictures made to cost their decoder
far more than their files. The first click after the dialog closes is
answered within 300 ms, and every later one while the picture shows; the
program takes under a quarter of a core once the picture is made, grows by
less than 64 MiB, says in one line why it refuses a picture, and ends within
a second of Esc pressed right after the choice.
"""
import os
import subprocess
import sys
import tempfile
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "e2e"))
import harness as h  # noqa: E402
from test_game import menu_height  # noqa: E402
from xprobe import Probe  # noqa: E402

SKIPPED = 77
CLICK_ANSWER_S = 0.3
CORE_SHARE = 0.25
GROWTH_MIB = 64
ESC_ENDS_S = 1.0
# A worker may spend this much of a processor on a picture before giving up;
# the program is idle again after it.
DECODE_BUDGET_S = 2.0
CLK_TCK = os.sysconf("SC_CLK_TCK")

# Client coordinates of the controls (the selection panel sits at the top of
# the client area, below the menu bar).
ZX = (320 + 8, 10 + 10)
TICK_1 = (111 + 8, 8 + 12)
TICK_2 = (181 + 8, 8 + 12)
SPRITE_1 = (104, 72, 80, 80)
SPRITE_2 = (232, 72, 80, 80)

SHOWS, REFUSED = "shows", "refused"


class Picture:
    def __init__(self, name, outcome, said=None, colours=1, growth=GROWTH_MIB):
        self.name = name
        self.outcome = outcome    # SHOWS or REFUSED
        self.said = said          # the cause named on standard error when refused
        self.colours = colours    # at least this many colours show when it shows
        self.growth = growth      # MiB the program may grow by while it loads


PICTURES = [
    Picture("huge-screen.gif", REFUSED, "is too large to show (5800 x 5700 pixels, 1 frame)"),
    Picture("huge-frames.gif", REFUSED, "is too large to show (5600 x 5600 pixels, 30 frames)"),
    Picture("photo.jpg", SHOWS, colours=101),
    Picture("scan-bomb.jpg", REFUSED, "is too costly to decode (4096 x 4096 pixels, 1 frame, 3000 scans)"),
    # Progressive, grey: libjpeg keeps 122 MiB of coefficients, as for a photo.
    Picture("stray-byte.jpg", SHOWS, growth=160),
    Picture("run-length.bmp", SHOWS, colours=2),
    Picture("large.png", SHOWS, colours=2),
    Picture("xpm-inside.jpg", REFUSED, "is not a picture the program shows (GIF, JPEG, BMP or PNG)"),
    Picture("zeros.jpg", REFUSED, "is not a picture the program shows (GIF, JPEG, BMP or PNG)"),
    Picture("text-chunks.png", SHOWS),  # one blue band
    Picture("separate-scans.jpg", REFUSED, "is too large to show (8192 x 8192 pixels, 1 frame)"),
]
# Made to hurt: each is also chosen in a program of its own and Esc pressed at once.
HURTFUL = ["scan-bomb.jpg", "stray-byte.jpg", "run-length.bmp", "large.png", "xpm-inside.jpg", "zeros.jpg",
           "text-chunks.png", "separate-scans.jpg"]


def status_kib(pid, field):
    with open(f"/proc/{pid}/status") as f:
        for line in f:
            if line.startswith(field + ":"):
                return int(line.split()[1])
    raise AssertionError(f"no {field} in /proc/{pid}/status")


def cpu_seconds(pid):
    with open(f"/proc/{pid}/stat") as f:
        fields = f.read().rsplit(")", 1)[1].split()
    return (int(fields[11]) + int(fields[12])) / CLK_TCK


def reset_peak(pid):
    """The high-water mark starts again from what is resident now."""
    with open(f"/proc/{pid}/clear_refs", "w") as f:
        f.write("5")


def region(top, box):
    x, y, w, hgt = box
    return (x, top + y, w, hgt)


def not_pink(rgb):
    return not h.near(rgb, h.PINK, 8)


def pick(app, main, top, path):
    """Clicks zx, types the file's name into the dialog and accepts it."""
    known = {w.wid for w in app.windows()}
    main.click(ZX[0], top + ZX[1])
    dialog = h.wait_until(lambda: next((w for w in app.windows() if w.wid not in known), None), 10,
                          what="the open-file dialog")
    dialog.activate()
    h.run("xdotool", "type", "--delay", "5", path)
    # The first Return may only take the completer's suggestion, where its
    # list has come up by then; a Return sent once the dialog has gone would
    # reach the main window.
    for _ in range(3):
        if not dialog.viewable():
            return
        h.run("xdotool", "key", "Return")
        try:
            h.wait_until(lambda: not dialog.viewable(), 3, what="the dialog to close")
            return
        except AssertionError:
            pass
    raise AssertionError(f"the dialog did not take {path}")


def inked(probe, main, top, box):
    """Pixels of a sprite's box that are not the window colour."""
    x, y, w, hgt = region(top, box)
    return sum(1 for rgb in probe.pixels(main.wid, (x, y, w, hgt)) if not_pink(rgb))


def click_answer(probe, main, top):
    """Seconds from a click on 选择框2 to 图片框2 showing or hiding on screen."""
    shown = inked(probe, main, top, SPRITE_2) > 200
    cx, cy, _, _ = main.client()
    start = time.monotonic()
    probe.click(cx + TICK_2[0], cy + top + TICK_2[1])
    h.wait_until(lambda: (inked(probe, main, top, SPRITE_2) > 200) != shown, 10, step=0.002,
                 what="the click on 选择框2 to show")
    return time.monotonic() - start


def runnable_threads(pid):
    """How many of the program's threads are running or waiting for a processor."""
    count = 0
    for task in os.listdir(f"/proc/{pid}/task"):
        try:
            with open(f"/proc/{pid}/task/{task}/stat") as f:
                count += f.read().rsplit(")", 1)[1].split()[0] == "R"
        except FileNotFoundError:
            pass
    return count


def quiet(pid, timeout, what):
    """Waits until the program takes less than CORE_SHARE of a core over half
    a second with no thread waiting for a processor: on a busy machine a
    worker held off the processors takes little, yet has not finished."""
    last = [cpu_seconds(pid), time.monotonic()]

    def calm():
        cpu, now = cpu_seconds(pid), time.monotonic()
        if now - last[1] < 0.45:
            return False
        share = (cpu - last[0]) / (now - last[1])
        last[:] = [cpu, now]
        return share < CORE_SHARE and runnable_threads(pid) == 0
    h.wait_until(calm, timeout, step=0.5, what=what)


def sprite_1(probe, main, top):
    """(pixels of 图片框1 that are not the window colour, colours it shows)."""
    pixels = probe.pixels(main.wid, region(top, SPRITE_1))
    return sum(1 for rgb in pixels if not_pink(rgb)), len(set(pixels))


def shows_the_picture(probe, main, top, picture):
    ink, colours = sprite_1(probe, main, top)
    return ink > 2000 and colours >= picture.colours


def shows_picture(app, probe, main, top, folder, picture):
    pid = app.proc.pid
    quiet(pid, 10, "the program to be quiet before the choice")
    rss_before = status_kib(pid, "VmRSS")
    reset_peak(pid)
    cpu_before = cpu_seconds(pid)
    pick(app, main, top, os.path.join(folder, picture.name))
    # The first click after the dialog closes, while the worker is busy.
    first = click_answer(probe, main, top)

    # The worker gives up after DECODE_BUDGET_S of a processor, however busy the machine.
    if picture.outcome == SHOWS:
        h.wait_until(lambda: shows_the_picture(probe, main, top, picture), 10 * DECODE_BUDGET_S,
                     what=f"{picture.name} to show")
    quiet(pid, 10 * DECODE_BUDGET_S, f"{picture.name}: the program to be quiet once the picture is made")
    spent = cpu_seconds(pid) - cpu_before
    cpu0, t0 = cpu_seconds(pid), time.monotonic()
    # Nothing may happen meanwhile: the program stays quiet while the picture shows.
    time.sleep(3)
    share = (cpu_seconds(pid) - cpu0) / (time.monotonic() - t0)
    answers = [click_answer(probe, main, top) for _ in range(4)]  # shows 图片框2, hides it, twice
    growth = (status_kib(pid, "VmHWM") - rss_before) / 1024
    print(f"{picture.name}: first click answered in {first * 1000:.0f} ms; {spent:.2f} s of CPU until quiet, "
          f"then {share * 100:.1f} % of a core, "
          "clicks answered in " + ", ".join(f"{a * 1000:.0f}" for a in answers) + f" ms, grew by {growth:.1f} MiB")
    h.check(first < CLICK_ANSWER_S, f"{picture.name}: the first click took {first * 1000:.0f} ms to show")
    h.check(share < CORE_SHARE, f"{picture.name}: the program took {share * 100:.0f} % of a core")
    h.check(max(answers) < CLICK_ANSWER_S, f"{picture.name}: a click took {max(answers) * 1000:.0f} ms to show")
    h.check(growth < picture.growth, f"{picture.name}: the program grew by {growth:.0f} MiB")

    ink, colours = sprite_1(probe, main, top)
    if picture.outcome == SHOWS:
        h.check(shows_the_picture(probe, main, top, picture),
                f"{picture.name}: the sprite shows {ink} pixels in {colours} colours, not the picture")
    else:
        h.check(ink == 0, f"{picture.name}: the sprite shows {ink} pixels of a picture it cannot afford")


def own_pictures(app, folder):
    main = app.main_window()
    app.dismiss_splash()
    h.wait_until(main.maximised, 5, what="maximised")
    top = menu_height(main)
    probe = Probe()
    main.click(TICK_1[0], top + TICK_1[1])             # 选择框1 shows 图片框1
    h.wait_until(lambda: inked(probe, main, top, SPRITE_1) > 200, 5, what="the first sprite to show")
    for picture in PICTURES:
        shows_picture(app, probe, main, top, folder, picture)
    main.key("Escape")
    h.check(app.wait_exit() == 0, "exit status")
    lines = app.proc.stderr.read().splitlines()
    for picture in PICTURES:
        said = [line for line in lines if f"/{picture.name} " in line]
        if picture.outcome == REFUSED:
            h.check(len(said) == 1 and said[0].endswith(picture.said),
                    f"expected one line about {picture.name}, ending {picture.said!r}:\n" + "\n".join(lines))
            print("said:", said[0])
        else:
            h.check(not said, f"{picture.name} shows, yet: {said}")


def esc_right_after_the_choice(folder, name):
    """A program of its own: the picture chosen, then Esc at once."""
    app = h.App()

    def scenario():
        main = app.main_window()
        app.dismiss_splash()
        h.wait_until(main.maximised, 5, what="maximised")
        top = menu_height(main)
        probe = Probe()
        pick(app, main, top, os.path.join(folder, name))
        main.activate()
        start = time.monotonic()
        probe.key("Escape")
        try:
            app.proc.wait(10)
        except subprocess.TimeoutExpired:
            h.fail(f"{name}: the program did not end within 10 s of Esc")
        ended = time.monotonic() - start
        print(f"{name}: ended {ended * 1000:.0f} ms after Esc")
        h.check(app.proc.returncode == 0, f"{name}: exit status {app.proc.returncode}")
        h.check(ended < ESC_ENDS_S, f"{name}: the program took {ended:.1f} s to end after Esc")

    h.drive(app, scenario)


def main():
    if not h.have_display():
        sys.exit(SKIPPED)
    maker = os.environ.get("XHD_TESTPICTURES", "")
    if not maker:
        h.fail("XHD_TESTPICTURES is not set")
    with tempfile.TemporaryDirectory() as folder:
        subprocess.run([maker, folder], check=True, env={**os.environ, "QT_QPA_PLATFORM": "offscreen"})
        h.main(lambda app: own_pictures(app, folder))
        for name in HURTFUL:
            esc_right_after_the_choice(folder, name)


if __name__ == "__main__":
    main()
