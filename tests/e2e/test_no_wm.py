"""With no window manager at all (a bare X session, a kiosk) nobody acts on
"maximised": the main window covers the whole screen by itself from the start,
its state still says maximised, and Esc ends the program."""
import sys
import time

import harness as h

SCREEN = (1024, 768)


def covers_the_screen(app):
    splash = app.window_sized(427, 327)
    main = app.window_named(h.MAIN_CAPTION)
    frame = main.frame()
    print("main window:", frame, "extents", main.extents())
    h.check(main.extents() == (0, 0, 0, 0), "a frame was drawn round the window, so a window manager runs")
    h.check(frame == (0, 0, *SCREEN), f"the main window's outer bounds {frame}, not the whole screen")
    h.check(main.maximised(), f"its state should say maximised: {main.states()!r}")
    # No window manager gives the focus: the pointer over a window does.
    for window in (splash, main):
        cx, cy, cw, ch = window.client()
        h.move_to(cx + cw // 2, cy + ch - 3)
        h.run("xdotool", "windowfocus", "--sync", window.wid)
        h.run("xdotool", "key", "Escape")
        if window is splash:
            h.wait_until(lambda: not splash.viewable(), 3, what="Esc to close the splash")
            # Nothing may happen meanwhile: the main window keeps the whole screen.
            time.sleep(0.3)
            h.check(main.frame() == (0, 0, *SCREEN), f"after the splash the main window is at {main.frame()}")
    h.check(app.wait_exit() == 0, "Esc must end the program with status 0")


if __name__ == "__main__":
    if not h.have_display():
        sys.exit(77)
    xvfb = h.start_xvfb(*SCREEN)
    try:
        h.wait_until(lambda: h.run("xdpyinfo", check=False), 5, what="the X server to answer")
        h.main(covers_the_screen)
    finally:
        xvfb.terminate()
        xvfb.wait()
