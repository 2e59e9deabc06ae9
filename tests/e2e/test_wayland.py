"""The program on a real Wayland compositor with no X server of its own: weston
runs nested in a window on the test's X server (its X11 back end), so that
xdotool's pointer and keys reach weston as a seat's input, and the program
is started with DISPLAY and QT_QPA_PLATFORM unset, WAYLAND_DISPLAY set: a
Wayland client and nothing else. Pictures are read from weston's window,
which shows its output.

The splash keeps its scalloped outline (its corners show what is behind it),
the main window comes up maximised (it covers the output), a
sprite jumps away from the pointer, and Esc ends the program with status 0.
Without weston or Qt's Wayland platform the test says skipped, and why."""
import glob
import os
import shutil
import subprocess
import sys
import tempfile

import harness as h
from desktops import WESTON_INI
from test_game import changed_box, glide_to

SKIPPED = 77
OUTPUT = (1024, 768)
BLUE = (0, 0, 255)
RED = (255, 0, 0)


def missing():
    """Why the test cannot run here, or None."""
    if not h.have_display():
        return "no X server to nest weston in"
    if not shutil.which("weston"):
        return "weston is not installed"
    plugins = glob.glob("/usr/lib/*/qt6/plugins/platforms/libqwayland-*.so")
    if not plugins:
        return "Qt's Wayland platform (qt6-wayland) is not installed"
    return None


class Weston:
    """weston in a window of the test's X server, its socket in a runtime
    folder of the test's own."""

    def __init__(self):
        self.runtime = tempfile.mkdtemp()
        os.chmod(self.runtime, 0o700)
        config = os.path.join(self.runtime, "weston.ini")
        with open(config, "w") as f:
            f.write(WESTON_INI)
        self.log = open(os.path.join(self.runtime, "weston.log"), "w+")
        self.proc = subprocess.Popen(
            ["weston", "--backend=x11-backend.so", "--use-pixman", f"--width={OUTPUT[0]}",
             f"--height={OUTPUT[1]}", "--socket=xhd-wayland", f"--config={config}"],
            env=dict(os.environ, XDG_RUNTIME_DIR=self.runtime), stdout=self.log, stderr=subprocess.STDOUT)
        try:
            self._wait_ready()
        except BaseException:
            # Left running, weston spins on its lost X server for good.
            self.stop()
            raise

    def _wait_ready(self):
        socket = os.path.join(self.runtime, "xhd-wayland")
        h.wait_until(lambda: os.path.exists(socket) or self.proc.poll() is not None, 15,
                     what="weston's socket")
        if self.proc.poll() is not None:
            h.fail(f"weston did not start:\n{self.output()}")

        def window():
            out = h.run("xdotool", "search", "--class", "Weston Compositor", check=False).split()
            return h.Window(out[0]) if out else None
        self.window = h.wait_until(window, 10, what="weston's window")
        h.wait_until(lambda: self.shot_size() == OUTPUT, 10, what="weston's output")
        # The desktop shell's background: the output turns blue once drawn.
        # Its shell is a client started apart; on a busy machine it takes a while.
        try:
            h.wait_until(lambda: self.blue_share() >= 0.95, 45, what="weston's background")
        except AssertionError as e:
            h.fail(f"{e}; {self.blue_share():.0%} of the output is blue; weston said:\n{self.output()}")
        self._show_weston_the_pointer()

    def blue_share(self):
        """How much of the output shows the background, read on a grid.
        weston draws its own pointer into the output, at the output's corner
        until the X pointer first moves over its window (whether it has by
        then depends on the windows earlier tests mapped under it): no one
        pixel can stand for the background."""
        shot = h.Shot(self.window)
        samples = [(x, y) for x in range(5, OUTPUT[0], 64) for y in range(5, OUTPUT[1], 64)]
        return sum(h.near(shot.rgb(x, y), BLUE, 8) for x, y in samples) / len(samples)

    def _show_weston_the_pointer(self):
        """weston's X11 back end moves its pointer by the difference between
        one X motion and the last, starting from where the pointer entered its
        window. Mapped under a resting X pointer and then placed by the window
        manager, the window is entered at a point it no longer has (or not at
        all): weston's pointer stays off the X pointer by that much, and every
        click lands beside its target. So the X pointer leaves the placed
        window and comes back, and weston is seen drawing its pointer there."""
        x, y, w, hgt = self.window.frame()
        sw, sh = h.screen_size()
        outside = (0, 0) if x > 0 and y > 0 else (sw - 1, sh - 1)
        h.check(not (x <= outside[0] < x + w and y <= outside[1] < y + hgt),
                f"weston's window {x},{y} {w}x{hgt} covers the whole screen")
        h.move_to(*outside)
        # Away from where the program's windows show their parts.
        spot = (OUTPUT[0] - 40, OUTPUT[1] - 40)
        h.move_to(*self.to_screen(*spot))
        pointer = (*spot, 10, 16)
        h.wait_until(lambda: h.Shot(self.window).count(pointer, lambda c: not h.near(c, BLUE, 8)) > 20, 10,
                     what=f"weston to draw its pointer at {spot}, where the X pointer is")

    def shot_size(self):
        shot = h.Shot(self.window)
        return shot.width, shot.height

    def client_env(self):
        """The environment of a Wayland client and of nothing else."""
        env = {k: v for k, v in os.environ.items()
               if k not in ("DISPLAY", "QT_QPA_PLATFORM", "XDG_SESSION_TYPE", "XAUTHORITY")}
        env.update(WAYLAND_DISPLAY="xhd-wayland", XDG_RUNTIME_DIR=self.runtime)
        return env

    def to_screen(self, x, y):
        """An output point in the test's X screen coordinates."""
        wx, wy, _, _ = self.window.client()
        return wx + x, wy + y

    def output(self):
        self.log.seek(0)
        return self.log.read()

    def stop(self):
        self.proc.terminate()
        self.proc.wait()
        self.log.close()
        shutil.rmtree(self.runtime, ignore_errors=True)


class WaylandApp(h.App):
    def __init__(self, env):
        if not h.BINARY:
            h.fail("XHD_BINARY is not set")
        self.proc = subprocess.Popen([h.BINARY], env=env, stdout=subprocess.PIPE, stderr=subprocess.PIPE,
                                     text=True)


def red_box(shot):
    """The bounds of the rows and columns with long runs of red: the splash,
    not the red of the icon in the main window's title bar."""
    red = [[h.near(shot.rgb(x, y), RED, 8) for x in range(shot.width)] for y in range(shot.height)]
    rows = [y for y in range(shot.height) if sum(red[y]) >= 100]
    columns = [x for x in range(shot.width) if sum(red[y][x] for y in range(shot.height)) >= 100]
    if not rows or not columns:
        return None
    return (columns[0], rows[0], columns[-1] - columns[0] + 1, rows[-1] - rows[0] + 1)


def splash_keeps_its_outline(weston):
    """The only red on the output is the splash: its bounding box is the
    window's 427 x 327, its corners show the blue behind it."""
    seen = []

    def whole():
        shot = h.Shot(weston.window)
        box = red_box(shot)
        seen[:] = [box]
        return (shot, box) if box and abs(box[2] - 427) <= 3 and abs(box[3] - 327) <= 3 else None
    shot, box = h.wait_until(whole, 15, what=f"the splash's 427x327 of red on weston's output (seen {seen})")
    print("splash on the output:", box)
    x, y, w, hgt = box
    # Behind the splash: the main window or weston's background.
    behind = (h.PINK, BLUE)
    for cx, cy in ((x + 1, y + 1), (x + w - 2, y + 1), (x + 1, y + hgt - 2), (x + w - 2, y + hgt - 2)):
        h.check(any(h.near(shot.rgb(cx, cy), c, 8) for c in behind),
                f"corner {cx},{cy} shows {shot.rgb(cx, cy)}, not what is behind the window: a rectangle")
    # Within the outline the panel is red, scallops included: the midpoint of
    # its top edge is the top of a scallop.
    h.check(h.near(shot.rgb(x + w // 2, y + hgt // 2 + 100), RED, 8), "the splash's panel is not red")
    inside = shot.count(box, lambda c: h.near(c, RED, 8))
    print(f"red pixels in the box: {inside} of {w * hgt}")
    return box


def maximised_main_window(weston):
    """Pink from the left edge of the output to the right along its bottom
    row: an 800 x 600 window could not reach both ends on a 1024 x 768 output."""
    def pink_row():
        # Inside the thin border Qt draws round a window on Wayland; the
        # pointer may hide a sample or two.
        shot = h.Shot(weston.window)
        y = shot.height - 8
        samples = range(8, shot.width - 8, 8)
        return sum(h.near(shot.rgb(x, y), h.PINK, 8) for x in samples) >= 0.95 * len(samples)
    h.wait_until(pink_row, 10, what="the main window to cover the output")
    shot = h.Shot(weston.window)
    # The client area starts where the pink does at the column right of the
    # settings panel (below the window's own title bar and its menu bar).
    top = next((y for y in range(shot.height) if h.near(shot.rgb(470, y), h.PINK, 8)), None)
    h.check(top is not None and top < 120, f"no pink client area near the top of the output ({top})")
    left = next(x for x in range(shot.width) if h.near(shot.rgb(x, top + 40), h.PINK, 8))
    print(f"main window: client area from {left},{top} (menu bar included above)")
    return left, top


def sprite_jumps(weston, client):
    left, top = client
    # 选择框1 shows 图片框1 at 104, 72 (client area, below the menu bar).
    h.move_to(*weston.to_screen(left + 111 + 8, top + 8 + 12))
    h.run("xdotool", "click", "1")
    home = (left + 104, top + 72, 80, 80)
    park = weston.to_screen(left + 600, top + 400)
    h.move_to(*park)
    h.wait_until(lambda: h.Shot(weston.window).count(home, lambda c: not h.near(c, h.PINK, 8)) > 400, 5,
                 what="the first sprite to show")
    before = h.Shot(weston.window)
    glide_to(*weston.to_screen(home[0] + 40, home[1] + 40))
    # The pointer back where it was, so that only the sprite differs.
    h.move_to(*park)

    def overlaps_home(box):
        # changed_box leaves the home out, so a sprite landing partly over it
        # shows as a box that stops at the home's edge, a sample step or two off.
        x, y, w, hgt = box[0] - 4, box[1] - 4, box[2] + 8, box[3] + 8
        return x < home[0] + home[2] and home[0] < x + w and y < home[1] + home[3] and home[1] < y + hgt

    def jumped():
        after = h.Shot(weston.window)
        moved = changed_box(before, after, ignore=home)
        left_home = after.count(home, lambda c: not h.near(c, h.PINK, 8))
        # Where it lands over a part of its home, that part is not pink.
        gone = moved is not None and (left_home < 200 or overlaps_home(moved))
        return (moved, left_home) if gone else None
    try:
        moved, left_home = h.wait_until(jumped, 5, what="the sprite to jump")
    except AssertionError:
        h.fail("the sprite did not jump away from the pointer")
    print(f"the sprite jumped to {moved}; {left_home} pixels of its home are not pink")


def on_wayland(weston):
    env = weston.client_env()
    app = WaylandApp(env)

    def scenario():
        splash_keeps_its_outline(weston)
        weston.window.activate()
        h.run("xdotool", "key", "Escape")
        h.wait_until(lambda: red_box(h.Shot(weston.window)) is None, 5, what="Esc to close the splash")
        client = maximised_main_window(weston)
        sprite_jumps(weston, client)
        h.run("xdotool", "key", "Escape")
        h.check(app.wait_exit() == 0, f"Esc must end the program with status 0 ({app.proc.returncode})")
        stderr = app.proc.stderr.read()
        h.check("cannot open the display" not in stderr, stderr)

    h.drive(app, scenario)


if __name__ == "__main__":
    reason = missing()
    if reason:
        print("skipped:", reason)
        sys.exit(SKIPPED)
    weston = Weston()
    try:
        on_wayland(weston)
    except SystemExit as end:
        if end.code:
            print(weston.output()[-3000:], file=sys.stderr)
        raise
    finally:
        weston.stop()
