"""The splash at start-up, its own timeout, Esc, and the about item."""
import re
import sys
import time

import harness as h


RED = (255, 0, 0)


def centred(window):
    sw, sh = h.screen_size()
    x, y, w, hgt = window.frame()
    return abs(x - (sw - w) // 2) <= 1 and abs(y - (sh - hgt) // 2) <= 1


def no_caption_but_the_icon(window):
    """Task bars and switchers read the title from WM_NAME or _NET_WM_NAME: both
    empty, not the program's name; the icon is AppIcon's 16 x 16."""
    props = h.xprop(window.wid, "WM_NAME", "_NET_WM_NAME", "_NET_WM_ICON")
    lines = props.splitlines()
    h.check(lines[0] in ("WM_NAME(STRING) = ", "WM_NAME(UTF8_STRING) = ", "WM_NAME(COMPOUND_TEXT) = "),
            f"WM_NAME: {lines[0]!r}")
    h.check(lines[1] == "_NET_WM_NAME(UTF8_STRING) = ", f"_NET_WM_NAME: {lines[1]!r}")
    h.check("Icon (16 x 16)" in props, f"no 16 x 16 icon: {props[:200]}")


def outline_kept(window):
    """The scalloped outline on the screen: the corners of the window's box
    show what is behind it (the main window), not a red rectangle."""
    root = re.search(r"Window id: (0x[0-9a-f]+)", h.run("xwininfo", "-root")).group(1)
    screen = h.Shot(h.Window(root))
    x, y, w, hgt = window.frame()
    corners = [(x + 1, y + 1), (x + w - 2, y + 1), (x + 1, y + hgt - 2), (x + w - 2, y + hgt - 2)]
    seen = [screen.rgb(cx, cy) for cx, cy in corners]
    h.check(not any(h.near(c, RED) for c in seen), f"the corners of the splash are red, a rectangle: {seen}")
    h.check(h.near(screen.rgb(x + w // 2, y + 20), RED), "the splash's panel is not red")


def splash_closes_itself_after_six_seconds(app):
    splash = app.window_sized(427, 327)
    shown = time.monotonic()
    no_caption_but_the_icon(splash)
    outline_kept(splash)
    h.check(centred(splash), f"the splash should be centred, frame {splash.frame()}")
    h.wait_until(lambda: not splash.viewable(), 10, what="the splash to close itself")
    elapsed = time.monotonic() - shown
    h.check(4.5 <= elapsed <= 7.5, f"the splash closed after {elapsed:.1f}s, not about 6s")
    main = app.main_window()
    h.check(app.proc.poll() is None, "closing the splash must not end the program")
    # The about item brings the same window back, counting its seconds afresh.
    h.choose(main, *h.MENU_ABOUT)
    again = app.window_sized(427, 327)
    reopened = time.monotonic()
    no_caption_but_the_icon(again)
    h.check(centred(again), "the reopened about window should be centred")
    h.wait_until(lambda: not again.viewable(), 10, what="the about window to close itself")
    elapsed = time.monotonic() - reopened
    h.check(4.5 <= elapsed <= 7.5, f"the about window closed after {elapsed:.1f}s")
    main.key("Escape")
    h.check(app.wait_exit() == 0, "exit status")


def esc_ends_the_splash_at_once(app):
    splash = app.window_sized(427, 327)
    splash.key("Escape")
    h.wait_until(lambda: not splash.viewable(), 1.5, what="Esc to close the splash at once")
    main = app.main_window()
    time.sleep(0.5)
    h.check(app.proc.poll() is None, "the program keeps running after the splash")
    h.choose(main, *h.MENU_ABOUT)
    again = app.window_sized(427, 327)
    again.key("Escape")
    h.wait_until(lambda: not again.viewable(), 1.5, what="Esc to close the about window")
    main.key("Escape")
    h.check(app.wait_exit() == 0, "exit status")


if __name__ == "__main__":
    if not h.have_display():
        sys.exit(77)
    for scenario in (esc_ends_the_splash_at_once, splash_closes_itself_after_six_seconds):
        print(scenario.__name__)
        h.main(scenario)
